/*
 * Writes a scene's meshes as OBJ text, with an MTL material library and copies of texture files,
 * all staged as file replacements that are committed together only when closing after a successful
 * write. FileCreate opens the staged OBJ stream. Write checks the options, scans every node so it
 * knows whether a material file is needed, writes the header and `mtllib`, then visits nodes depth
 * first and has WriteNode emit each mesh. FileClose flushes and closes both streams and commits.
 * OBJ numbers vertices across the whole file, so mNextPosition, mNextTexture and mNextNormal run
 * on from one mesh to the next.
 */
#include "formats/geometry/obj/kzeqwriterobj.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "content/kzeqlayer.h"
#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "content/kzeqtexture.h"
#include "fileio/kpath.h"
#include "formats/geometry/deform/kzeqdeformation.h"
#include "io/kstreamoptionsobj.h"
#include "io/kzeqtextscan.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"

namespace zeqsdk_400 {

namespace {

// Short name for the layer element type, whose mapping and reference enums the helpers test.
typedef KZeqLayerElement E;

// Where an element's value for one polygon vertex lies in its direct array;
// -1 when the element has none for it.
int ElementIndex(const KZeqLayerElement* element, int directCount, int polygon, int polygonVertex,
                 int controlPoint) {
    if (!element) return -1;
    int at = -1;
    // Example: a by-polygon element in an indexed reference mode with index array {2, 0}, read for
    // polygon 1, gives at = 1, then indices[1] = 0, so the result is 0 if the direct array holds
    // at least one value.
    switch (element->GetMappingMode()) {
        case E::eBY_CONTROL_POINT: at = controlPoint; break;
        case E::eBY_POLYGON_VERTEX: at = polygonVertex; break;
        case E::eBY_POLYGON: at = polygon; break;
        case E::eALL_SAME: at = 0; break;
        default: return -1;
    }
    // Any reference mode other than direct goes through the index array first.
    if (element->GetReferenceMode() != E::eDIRECT) {
        const KArrayTemplate<int>& indices = element->GetIndexArray();
        if (at < 0 || at >= indices.GetCount()) return -1;
        at = indices[at];
    }
    // The final range check turns a stale index into -1 rather than a read past the direct array.
    return at >= 0 && at < directCount ? at : -1;
}

// The index an index array gives at a position, -1 outside it.
int IndexAt(const KZeqLayerElement* element, int at) {
    // Reads the index array whatever the element's mapping or reference mode; the per-polygon
    // material and texture choices call it with a polygon number or a control point.
    if (!element) return -1;
    const KArrayTemplate<int>& indices = element->GetIndexArray();
    return at >= 0 && at < indices.GetCount() ? indices[at] : -1;
}

// A statement of numbers, each as "%lf".
void WriteValues(KZeqTextOutput& out, const char* keyword, std::initializer_list<double> values) {
    out << keyword;
    // Each value is written after one space, in the stream's Fixed format, so {1, 2, 3} gives the
    // keyword followed by three numbers on one line.
    for (double value : values) out << " ", out.Fixed(value);
    out << "\n";
}

// The name of an object without its namespace prefix.
KString PlainName(const KZeqObject& object) { return object.GetNameWithoutNameSpacePrefix(); }

// A name as the word of a statement: blanks go in KZeqWordNames, and a
// backslash at its end would join the next line to the statement.
std::string StatementWord(const KString& name) {
    std::string word(name.Buffer());
    // Only the final character is touched, so "a\\" becomes "a_" while an inner backslash stays.
    if (!word.empty() && word.back() == '\\') word.back() = '_';
    return word;
}

// The normals of a mesh laid out as the file will hold them: one per control
// point, polygon vertex, polygon or one for all, as the mesh maps them.
struct NormalLayout {
    // eNONE when the mesh has no usable normals; faces then carry no normal numbers.
    enum EBy { eNONE, eCONTROL_POINT, ePOLYGON_VERTEX, ePOLYGON, eALL } mBy = eNONE;
    std::vector<KZeqVector4> mValues;
    std::vector<int> mControlPoints;  // by polygon vertex: the control point of each

    // Gives the offset from the mesh's first written normal. For eALL it is 0, the single shared
    // normal. The caller checks for eNONE before asking.
    int Slot(int polygon, int polygonVertex, int controlPoint) const {
        switch (mBy) {
            case eCONTROL_POINT: return controlPoint;
            case ePOLYGON_VERTEX: return polygonVertex;
            case ePOLYGON: return polygon;
            default: return 0;
        }
    }
};

// Deformed normals need one entry per control point they follow: normals
// for a whole polygon or mesh are then laid out by polygon vertex.
NormalLayout LayOutNormals(KZeqMesh& mesh, bool deform) {
    NormalLayout layout;
    KZeqLayer* layer = mesh.GetLayer(0);
    const KZeqLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    // No normal element, or an empty direct array, leaves the layout at eNONE.
    if (!normals || normals->GetDirectArray().GetCount() == 0) return layout;
    const int direct = normals->GetDirectArray().GetCount();
    const KZeqVector4* values = normals->GetDirectArray().GetArray();
    const auto Value = [&](int polygon, int polygonVertex, int controlPoint) {
        const int at = ElementIndex(normals, direct, polygon, polygonVertex, controlPoint);
        return at >= 0 ? values[at] : KZeqVector4();
    };
    switch (normals->GetMappingMode()) {
        case E::eBY_CONTROL_POINT: layout.mBy = NormalLayout::eCONTROL_POINT; break;
        case E::eBY_POLYGON_VERTEX: layout.mBy = NormalLayout::ePOLYGON_VERTEX; break;
        // When deforming, a by-polygon normal is repeated for each corner so that every entry has
        // a control point to follow.
        case E::eBY_POLYGON: layout.mBy = deform ? NormalLayout::ePOLYGON_VERTEX : NormalLayout::ePOLYGON; break;
        case E::eALL_SAME: layout.mBy = deform ? NormalLayout::ePOLYGON_VERTEX : NormalLayout::eALL; break;
        default: return layout;
    }
    if (layout.mBy == NormalLayout::eCONTROL_POINT) {
        // Only the control point matters for a by-control-point element, so the other arguments
        // are -1.
        for (int k = 0; k < mesh.GetControlPointsCount(); ++k) layout.mValues.push_back(Value(-1, -1, k));
    } else if (layout.mBy == NormalLayout::eALL) {
        layout.mValues.push_back(Value(0, 0, 0));
    } else {
        // Counts corners across all polygons, the running index that by-polygon-vertex elements
        // use: two triangles give corners 0 to 5.
        int polygonVertex = 0;
        for (int p = 0; p < mesh.GetPolygonCount(); ++p) {
            if (layout.mBy == NormalLayout::ePOLYGON) layout.mValues.push_back(Value(p, -1, -1));
            // For ePOLYGON the loop still runs, only to keep the corner count; it adds nothing.
            for (int v = 0; v < mesh.GetPolygonSize(p); ++v, ++polygonVertex) {
                if (layout.mBy != NormalLayout::ePOLYGON_VERTEX) continue;
                const int controlPoint = mesh.GetPolygonVertex(p, v);
                layout.mValues.push_back(Value(p, polygonVertex, controlPoint));
                // mControlPoints stays parallel to mValues, one control point per entry.
                layout.mControlPoints.push_back(controlPoint);
            }
        }
    }
    return layout;
}

}  // namespace

KZeqWriterObj::KZeqWriterObj(KZeqSdkManager& manager) : KZeqWriter(manager) {}

// Clearing mWritten first makes the close discard every staged file rather than commit it.
KZeqWriterObj::~KZeqWriterObj() {
    // Dropped without FileClose: nothing written is kept.
    mWritten = false;
    KZeqWriterObj::FileClose();
}

bool KZeqWriterObj::FileCreate(const char* fileName) {
    // A file still open is closed first, which commits it if its Write succeeded; mWritten is
    // cleared only after that.
    if (mFile) FileClose();
    mWritten = false;
    // Through the descriptor the temporary was created with: never reopened by name. The
    // folders on the way are made in the same walk.
    if (fileName && mReplacement.Begin(fileName, true)) mFile = mReplacement.OpenStream("wb");
    // A null name or a refused replacement ends here: the cause is reported and the staged
    // replacement is dropped.
    if (!mFile) {
        // Why the file was refused (not a regular file, no directory ...).
        ReplacementFailed(mReplacement, eFileNotOpened);
        mReplacement.Discard();
        return false;
    }
    // Kept for failure messages and as the base of the material file's name.
    mPath = fileName;
    mOut.Reset(mFile);
    return true;
}

bool KZeqWriterObj::FileClose() {
    if (!mFile) return true;
    // The material stream closes first, and its outcome counts toward whether anything is
    // committed.
    bool stored = CloseMaterialFile();
    const bool flushed = mOut.Flush();
    // The stream's failure and error are read before Reset(nullptr) detaches it.
    const KString failure = mOut.GetFailure();
    const int flushError = mOut.GetSystemError();
    mOut.Reset(nullptr);
    const bool closed = std::fclose(mFile) == 0;
    // errno is read immediately after fclose, before later calls can change it.
    const int error = errno;
    mFile = nullptr;
    // A failed flush reports the stream's own failure; otherwise the failure came from fclose and
    // is described by its errno.
    if (!flushed || !closed)
        OutputFailed(mPath.Buffer(), flushed ? KString(std::strerror(error)) : failure, flushed ? error : flushError);
    stored = stored && flushed && closed;
    // Commits only if Write succeeded and every flush and close above succeeded.
    if (mWritten && stored) {
        // The material file and texture copies take their names with the OBJ
        // file that names them (it goes last), all or none.
        std::vector<KFileReplacement*> group{&mMtlReplacement};
        for (auto& texture : mTextures) group.push_back(texture.get());
        group.push_back(&mReplacement);
        // CommitTogether returns the replacement that failed, or null when every one took its
        // name.
        if (const KFileReplacement* failed = KFileReplacement::CommitTogether(group.data(), group.size())) {
            ReplacementFailed(*failed, eFileNotCreated);
            stored = false;
        }
        // A texture copy that could not take its name was left out alone.
        if (stored) ReportTextureCopiesLeftOut(mTextures);
    }
    // Whatever the outcome, the writer is left ready for the next FileCreate.
    mMtlReplacement.Discard();
    mTextures.clear();
    mReplacement.Discard();
    mWritten = false;
    mPath.Empty();
    return stored;
}

KStreamOptions* KZeqWriterObj::GetWriteOptions() { return new KStreamOptionsObj; }

// Every output failure is recorded as eOutOfDiskSpace with the system error. Messages accumulate,
// and mFailed makes Write return false.
void KZeqWriterObj::OutputFailed(const char* path, const KString& failure, int systemError) {
    mFailed = true;
    mError.SetLastErrorID(eOutOfDiskSpace);
    mError.SetLastSystemError(systemError);
    mMessage += KString("Error writing \"") + path + "\": " + failure + "\n";
}

bool KZeqWriterObj::Write(KZeqScene& scene, KStreamOptions* options) {
    mWritten = false;
    // The options are checked before the file, so both missing options and wrong options report
    // eStreamOptionsNotSet.
    if (!options || !options->Is(KStreamOptionsObj::ClassId)) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    if (RefuseSceneWithoutRoot(scene)) return false;
    const KStreamOptionsObj& obj = *static_cast<KStreamOptionsObj*>(options);
    mForceTriangulation = obj.GetOption(KStreamOptionsBase::eFORCE_TRIANGULATION) != 0;
    mEvaluateDeformations = obj.GetOption(KStreamOptionsBase::eEVALUATE_DEFORMATIONS) != 0;
    KZeqNode* root = scene.GetRootNode();
    if (!root) return false;
    // Reset here so that only this write's failures decide the result.
    mFailed = false;
    KZeqWrittenMeshes meshes(mManager, mForceTriangulation);
    // Must run before the header, since mHasMaterials decides whether `mtllib` is written.
    InitNodes(root, meshes);

    mOut << "# \n# Corvantis OBJ file\n# Written by the Zeq SDK\n# \n";
    if (mHasMaterials) {
        // If the library cannot be made, mMtlFile stays null and UseMaterial then writes no
        // `usemtl`. mMtlPath still holds the attempted path for the message.
        if (CreateMaterialFile())
            mOut << "mtllib " << KNameOfPath(mMtlPath.Buffer()).Buffer() << "\n\n";
        else
            mMessage += KString("Unable to create material file \"") + mMtlPath + "\"" +
                        (*mMtlReplacement.GetError() ? KString(": ") + mMtlReplacement.GetError() : KString()) +
                        ": the OBJ file names no materials.\n";
        // The default name is taken from mMaterialNames before any scene material's name.
        mDefaultMaterial = mManager.CreateKZeqMaterial(mMaterialNames.Give("default").c_str());
    }

    // Depth first in child order, with a stack of its own.
    KZeqStaticPlacement placement;
    std::vector<KZeqNode*> pending{root};
    while (!pending.empty()) {
        KZeqNode* node = pending.back();
        pending.pop_back();
        WriteNode(node, placement, meshes);
        // Children are pushed last to first, so with children A, B, C the stack pops A first: a
        // preorder walk in child order.
        for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
    }

    // The temporary default material is destroyed and the material list emptied, so no selection
    // outlives this write.
    if (mDefaultMaterial) mManager.DestroyKZeqMaterial(mDefaultMaterial);
    mDefaultMaterial = nullptr;
    mMaterials.clear();
    // Closing the library here leaves the call in FileClose with nothing to do.
    CloseMaterialFile();
    if (!mOut.Flush()) OutputFailed(mPath.Buffer(), mOut.GetFailure(), mOut.GetSystemError());
    // FileClose commits the staged files only when this is true.
    mWritten = !mFailed;
    return mWritten;
}

// Visits every node in the same order as Write. It only ever sets mHasMaterials, to true when some
// mesh's first layer has a material or texture.
void KZeqWriterObj::InitNodes(KZeqNode* root, KZeqWrittenMeshes& meshes) {
    std::vector<KZeqNode*> pending{root};
    while (!pending.empty()) {
        KZeqNode* node = pending.back();
        pending.pop_back();
        for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
        KZeqMesh* mesh = meshes.Of(*node);
        if (mesh && (mesh->GetMaterialCount(0) > 0 || mesh->GetTextureCount(0) > 0)) mHasMaterials = true;
    }
}

bool KZeqWriterObj::CreateMaterialFile() {
    // The OBJ file's name as it is, its '\\' a part of it: lower-cased, "Box.obj" would replace the
    // library "box.obj" names; split at a '\\', "a\\b.obj" would replace the library of "b.obj".
    const KString objName = KNameOfPath(mPath.Buffer());
    KString name = KChangeExtensionOfPath(objName.Buffer(), ".mtl");
    // Keeps the library from replacing the OBJ file itself: "x.mtl" would give "x.mtl" again, so
    // it becomes "x.mtl.mtl".
    if (name == objName) name += ".mtl";
    // "mtllib" names its libraries one word each, and a reader takes a '\\' in one for a folder's end.
    for (char* c = name.Buffer(); *c; ++c)
        if (ZeqIsBlank(*c) || *c == '\\') *c = '_';
    // Beside the OBJ file, in the folder its replacement holds: never found by a walk of its own.
    KHeldFolder folder;
    // mMtlPath is set even when no folder is held, for the failure message, but the file is opened
    // only inside a held folder.
    const bool held = mReplacement.GetFolder(folder);
    const KString beside = KFolderOfPath(mPath.Buffer());
    mMtlPath = held ? KString(folder.PathOf(name.Buffer()).c_str())
                    : KAbsolutePath(beside.IsEmpty() ? name.Buffer() : (beside + "/" + name).Buffer());
    if (held && mMtlReplacement.Begin(folder, name.Buffer())) mMtlFile = mMtlReplacement.OpenStream("wb");
    if (!mMtlFile) {
        mMtlReplacement.Discard();
        return false;
    }
    mMtl.Reset(mMtlFile);
    mMtl << "# \n# Corvantis material file\n# Written by the Zeq SDK\n# \n";
    return true;
}

bool KZeqWriterObj::CloseMaterialFile() {
    if (!mMtlFile) return true;
    const bool flushed = mMtl.Flush();
    const KString failure = mMtl.GetFailure();
    const int flushError = mMtl.GetSystemError();
    mMtl.Reset(nullptr);
    const bool closed = std::fclose(mMtlFile) == 0;
    const int error = errno;
    mMtlFile = nullptr;
    if (!flushed || !closed)
        OutputFailed(mMtlPath.Buffer(), flushed ? KString(std::strerror(error)) : failure,
                     flushed ? error : flushError);
    // Cleared only after a real close; a failed CreateMaterialFile leaves its path for Write's
    // message.
    mMtlPath.Empty();
    return flushed && closed;
}

int KZeqWriterObj::FindObjMaterial(KZeqMaterial* material, KZeqTexture* texture) const {
    // A linear search on the pair, so one material used with two different textures becomes two
    // OBJ materials.
    for (std::size_t i = 0; i < mMaterials.size(); ++i)
        if (mMaterials[i].mMaterial == material && mMaterials[i].mTexture == texture) return static_cast<int>(i);
    return -1;
}

void KZeqWriterObj::SayName(const char* what, const KString& own, const std::string& written) {
    // Silent when the name went out unchanged. Otherwise the reason is chosen in order: a blank,
    // then a trailing backslash, else a clash with another name.
    if (written == own.Buffer()) return;
    const std::string name = own.Buffer();
    const bool blank = std::any_of(name.begin(), name.end(), ZeqIsBlank);
    const char* why = blank ? "an OBJ name holds no blank, each becomes '_'"
                      : !name.empty() && name.back() == '\\' ? "an OBJ name ending in '\\' would join the next line"
                                                              : "its name is another's in the file (OBJ tells names "
                                                                "apart without regard to case)";
    mMessage += KString(what) + " \"" + own + "\" is written as \"" + written.c_str() + "\": " + why + "\n";
}

void KZeqWriterObj::UseMaterial(KZeqMaterial* material, KZeqTexture* texture) {
    // Without its library the file names no material: a name no file defines means nothing.
    if (!mMtlFile) return;
    // The first use of a pair writes its `newmtl` block; later uses write only `usemtl`.
    int index = FindObjMaterial(material, texture);
    if (index < 0) {
        const std::string name = mMaterialNames.Give(StatementWord(PlainName(*material)));
        SayName("Material", PlainName(*material), name);
        mMaterials.push_back(KObjMaterial{material, texture, KString(name.c_str())});
        index = static_cast<int>(mMaterials.size()) - 1;
        WriteMaterial(mMaterials.back().mName.Buffer(), material, texture);
    }
    mOut << "usemtl " << mMaterials[static_cast<std::size_t>(index)].mName.Buffer() << "\n";
}

bool KZeqWriterObj::WriteMaterial(const char* name, KZeqMaterial* material, KZeqTexture* texture) {
    if (!mMtlFile) return false;
    mMtl << "\nnewmtl " << name << "\n";
    // Only textures of standard use become `map_Kd`. The texture file is copied beside the OBJ,
    // and the library refers to it by the name ExtractFileName gives.
    if (texture && texture->GetTextureUse() == KZeqTexture::eSTANDARD) {
        CopyTextureFile(texture->GetFileName());
        mMtl << "map_Kd " << ExtractFileName(texture->GetFileName(), true).Buffer() << "\n";
    }
    const KZeqColor ambient = material->GetAmbient(), diffuse = material->GetDiffuse(),
                    specular = material->GetSpecular();
    WriteValues(mMtl, "Ka", {ambient.mRed, ambient.mGreen, ambient.mBlue});
    WriteValues(mMtl, "Kd", {diffuse.mRed, diffuse.mGreen, diffuse.mBlue});
    WriteValues(mMtl, "Ks", {specular.mRed, specular.mGreen, specular.mBlue});
    mMtl << "illum 2\n";
    // Shininess is scaled by 100: 0.5 becomes Ns 50.
    WriteValues(mMtl, "Ns", {material->GetShininess() * 100.0});
    // The opacity as "d" (dissolve), which every reader takes as the opacity; readers part on
    // "Tr", some taking it as the transparency.
    WriteValues(mMtl, "d", {material->GetOpacity()});
    return true;
}

void KZeqWriterObj::CopyTextureFile(const char* path) {
    // Copies are staged into mTextures next to the OBJ's replacement and are committed with it in
    // FileClose.
    CopyTextureBeside(path, mReplacement, mTextures);
}

void KZeqWriterObj::WriteNode(KZeqNode* node, KZeqStaticPlacement& placement, KZeqWrittenMeshes& meshes) {
    KZeqMesh* mesh = meshes.Of(*node);
    if (!mesh) return;
    const int pointCount = mesh->GetControlPointsCount();
    const int polygonCount = mesh->GetPolygonCount();
    const int materialCount = mesh->GetMaterialCount(0);
    const int textureCount = mesh->GetTextureCount(0);
    KZeqLayer* layer = mesh->GetLayer(0);
    const KZeqLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    const KZeqLayerElementTexture* textures = layer ? layer->GetTextures() : nullptr;
    const KZeqLayerElementUV* uvElement = layer ? layer->GetUVs() : nullptr;
    const int uvCount = uvElement ? uvElement->GetDirectArray().GetCount() : 0;
    const KZeqMesh::EMappingType materialMapping = mesh->GetMaterialMappingType();
    const KZeqMesh::EMappingType textureMapping = mesh->GetTextureMappingType();
    // These are the file-wide numbers of this mesh's first position, texture coordinate and
    // normal; faces add offsets to them.
    const int positionBase = mNextPosition, textureBase = mNextTexture, normalBase = mNextNormal;

    const KZeqXMatrix global = placement.Of(*node);
    // Normals go through the inverse transpose so that they stay perpendicular to the surface
    // under non-uniform scaling.
    const KZeqXMatrix normalTransform = global.Inverse().Transpose();
    const std::string group = mGroupNames.Give(StatementWord(PlainName(*node)));
    SayName("Node", PlainName(*node), group);
    mOut << "g " << group << "\n";

    // Deformation works on copies: the scene keeps its rest shape.
    const bool deform = mEvaluateDeformations && (mesh->GetShapeCount() > 0 || mesh->GetLinkCount() > 0);
    std::vector<KZeqVector4> points(mesh->GetControlPoints(), mesh->GetControlPoints() + pointCount);
    NormalLayout normals = LayOutNormals(*mesh, deform);
    if (deform) {
        // Normal tips go through the deformation with their control points.
        const int* map = normals.mBy == NormalLayout::ePOLYGON_VERTEX ? normals.mControlPoints.data() : nullptr;
        std::vector<KZeqVector4> tips = normals.mValues;
        for (std::size_t e = 0; e < tips.size(); ++e) {
            const int k = map ? map[e] : static_cast<int>(e);
            // Example: point (1,0,0) with normal (0,1,0) gives tip (1,1,0). If both move by
            // (2,0,0), subtracting the moved point (3,0,0) from the moved tip (3,1,0) leaves the
            // normal (0,1,0).
            if (k >= 0 && k < pointCount) tips[e] += points[static_cast<std::size_t>(k)];
        }
        KZeqDeformation::Deform(global, mesh, points.data(), pointCount, nullptr, &placement);
        KZeqDeformation::Deform(global, mesh, tips.data(), static_cast<int>(tips.size()), map, &placement);
        for (std::size_t e = 0; e < tips.size(); ++e) {
            const int k = map ? map[e] : static_cast<int>(e);
            if (k >= 0 && k < pointCount) normals.mValues[e] = tips[e] - points[static_cast<std::size_t>(k)];
        }
    }

    // Positions are written in global space and lose their fourth value.
    for (const KZeqVector4& point : points) {
        const KZeqVector4 p = global.MultT(point);
        WriteValues(mOut, "v", {p[0], p[1], p[2]});
    }

    // Texture coordinates: per polygon corner when textures change by
    // polygon (each swapped as its polygon's texture says), else the mesh's
    // own list in order. A corner without one gets no number.
    const bool perCorner = uvCount > 0 && textureCount > 0 && textureMapping == KZeqMesh::eBY_POLYGON;
    std::vector<int> cornerTexture;  // per polygon vertex: the texture-coordinate number, 0 for none
    if (uvCount > 0) {
        const KZeqVector2* uvs = uvElement->GetDirectArray().GetArray();
        const auto WriteUV = [&](const KZeqVector2& uv, bool swap) {
            WriteValues(mOut, "vt", {uv[swap ? 1 : 0], uv[swap ? 0 : 1]});
            ++mNextTexture;
        };
        if (!perCorner) {
            // Without per-corner output the whole direct array is written once, in order.
            // Coordinates are swapped only when the last texture applies to all polygons and asks
            // for a swap.
            KZeqTexture* last = textureCount > 0 ? mesh->GetTexture(textureCount - 1) : nullptr;
            const bool swap = last && textureMapping == KZeqMesh::eALL_SAME && last->GetSwapUV();
            for (int i = 0; i < uvCount; ++i) WriteUV(uvs[i], swap);
        }
        int polygonVertex = 0;
        for (int p = 0; p < polygonCount; ++p) {
            // The polygon's texture is found through the texture element's index array.
            KZeqTexture* texture = perCorner ? mesh->GetTexture(IndexAt(textures, p)) : nullptr;
            for (int v = 0; v < mesh->GetPolygonSize(p); ++v, ++polygonVertex) {
                const int at = ElementIndex(uvElement, uvCount, p, polygonVertex, mesh->GetPolygonVertex(p, v));
                if (at < 0) {
                    cornerTexture.push_back(0);
                } else if (perCorner) {
                    // Per corner, each corner gets its own new coordinate: a triangle starting at
                    // number 10 uses 10, 11 and 12.
                    cornerTexture.push_back(mNextTexture);
                    WriteUV(uvs[at], texture && texture->GetSwapUV());
                } else {
                    // Otherwise the corner points into the list already written: textureBase plus
                    // its direct index.
                    cornerTexture.push_back(textureBase + at);
                }
            }
        }
    }

    for (KZeqVector4 normal : normals.mValues) {
        normal = normalTransform.MultT(normal);
        normal.Normalize();
        WriteValues(mOut, "vn", {normal[0], normal[1], normal[2]});
    }
    // The counters advance only after this mesh's values are written, so faces use the saved
    // bases.
    mNextNormal += static_cast<int>(normals.mValues.size());
    mNextPosition += pointCount;

    const bool hasMaterials = materialCount > 0 || textureCount > 0;
    const bool uniform = !((materialCount > 0 && materialMapping != KZeqMesh::eALL_SAME) ||
                           (textureCount > 0 && textureMapping != KZeqMesh::eALL_SAME));
    // When every mapping applies to all polygons, one `usemtl` before the faces suffices, using
    // the last material and texture of the layer.
    if (hasMaterials && uniform) {
        KZeqMaterial* material = materialCount > 0 ? mesh->GetMaterial(materialCount - 1) : nullptr;
        KZeqTexture* texture = textureCount > 0 ? mesh->GetTexture(textureCount - 1) : nullptr;
        if (material || mDefaultMaterial) UseMaterial(material ? material : mDefaultMaterial, texture);
    } else if (!hasMaterials && mDefaultMaterial) {
        UseMaterial(mDefaultMaterial, nullptr);
    }

    int polygonVertex = 0;
    bool first = true;
    KZeqMaterial* lastMaterial = nullptr;
    KZeqTexture* lastTexture = nullptr;
    for (int p = 0; p < polygonCount; ++p) {
        // With any by-polygon or by-control-point mapping, a selection is made per polygon.
        if (hasMaterials && !uniform) {
            KZeqMaterial* material = nullptr;
            if (materialCount > 0 && materialMapping == KZeqMesh::eALL_SAME)
                material = mesh->GetMaterial(materialCount - 1);
            else if (materialCount > 0 && materialMapping == KZeqMesh::eBY_POLYGON)
                material = mesh->GetMaterial(IndexAt(materials, p));
            else if (materialCount > 0 && materialMapping == KZeqMesh::eBY_CONTROL_POINT)
                material = mesh->GetMaterial(IndexAt(materials, mesh->GetPolygonVertex(p, 0)));
            KZeqTexture* texture = nullptr;
            if (textureCount > 0 && textureMapping == KZeqMesh::eALL_SAME)
                texture = mesh->GetTexture(textureCount - 1);
            else if (textureCount > 0 && textureMapping == KZeqMesh::eBY_POLYGON)
                texture = mesh->GetTexture(IndexAt(textures, p));
            // A polygon without a material takes the default one rather than its predecessor's.
            if (!material) material = mDefaultMaterial;
            // `usemtl` is written only for the first polygon and whenever the pair changes, never
            // for a repeat.
            if ((first || material != lastMaterial || texture != lastTexture) && material)
                UseMaterial(material, texture);
            first = false;
            lastMaterial = material, lastTexture = texture;
        }
        mOut << "f";
        for (int v = 0; v < mesh->GetPolygonSize(p); ++v, ++polygonVertex) {
            const int controlPoint = mesh->GetPolygonVertex(p, v);
            // A corner comes out as "v/vt/vn", "v//vn" without a coordinate, "v/vt" without
            // normals, or just "v".
            mOut << " " << positionBase + controlPoint;
            const int texture = cornerTexture.empty() ? 0 : cornerTexture[static_cast<std::size_t>(polygonVertex)];
            if (normals.mBy != NormalLayout::eNONE) {
                mOut << "/";
                // Example: position base 1, control point 2, coordinate 5 and normal slot 6 give
                // "3/5/7" when the normal base is 1.
                if (texture > 0) mOut << texture;
                mOut << "/" << normalBase + normals.Slot(p, polygonVertex, controlPoint);
            } else if (texture > 0) {
                mOut << "/" << texture;
            }
        }
        mOut << "\n";
    }
}

}  // namespace zeqsdk_400
