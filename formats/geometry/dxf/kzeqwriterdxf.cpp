/*
 * Writes a scene as ASCII DXF text, through a buffered stream, into a replacement file that takes
 * the target's name only when FileClose follows a successful Write. Write emits fixed HEADER,
 * TABLES and BLOCKS sections and then the ENTITIES section. The LAYER table and the entities walk
 * the same subtrees in the same preorder with one KZeqWrittenMeshes object. Layer caches each
 * node's name, so both passes write the same layer. Every group goes out as a code line
 * right-aligned to three columns, then a value line. Output failures go to mError and mMessage
 * when they surface: at the final flush in Write, or at FileClose.
 */
#include "formats/geometry/dxf/kzeqwriterdxf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "content/kzeqlayer.h"
#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "formats/geometry/deform/kzeqdeformation.h"
#include "formats/geometry/dxf/kdxfcolors.h"
#include "io/kstreamoptionsdxf.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"

namespace zeqsdk_400 {

namespace {

// Face records of groups 71 to 74 hold 16-bit numbers.
constexpr int kMostFaceIndex = 32767;

// What no DXF layer name holds: blanks and control characters, and the
// characters refused from release 2000 on (and by readers of any release).
bool NotInLayerName(char c) {
    // Cast first: a signed char above 0x7F would be negative and would count as a control
    // character. The code < 0x20 test also keeps '\0' from reaching strchr, which would match the
    // string's terminator.
    const unsigned char code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F || c == ' ' || std::strchr("<>/\\\":;?*|,=`", c) != nullptr;
}

// The nearest colour index of a material's diffuse colour; 0 without one.
int ColorIndex(KZeqMaterial* material) { return material ? GetACIFromZEQColor(material->GetDiffuse()) : 0; }

// Every node of a subtree, parents first, with a stack of its own.
template <class Visit>
void ForEachNode(KZeqNode* node, bool recursive, Visit&& visit) {
    // Children are pushed last to first, so they pop first to last: a preorder, parents before
    // children. Without recursive, only the start node is visited.
    std::vector<KZeqNode*> pending{node};
    while (!pending.empty()) {
        KZeqNode* at = pending.back();
        pending.pop_back();
        visit(at);
        if (!recursive) continue;
        for (int i = at->GetChildCount() - 1; i >= 0; --i) pending.push_back(at->GetChild(i));
    }
}

}  // namespace

KZeqWriterDxf::KZeqWriterDxf(KZeqSdkManager& manager) : KZeqWriter(manager) {}

KZeqWriterDxf::~KZeqWriterDxf() {
    // Dropped without FileClose: nothing written is kept.
    mWritten = false;
    KZeqWriterDxf::FileClose();
}

bool KZeqWriterDxf::FileCreate(const char* fileName) {
    // A file still open is closed first, which commits it if its last Write succeeded, before the
    // new one starts with mWritten false.
    if (mFile) FileClose();
    mWritten = false;
    // Through the descriptor the temporary was created with: never reopened by name.
    if (fileName && mReplacement.Begin(fileName)) mFile = mReplacement.OpenStream("wb");
    // A null name or a failed Begin also leaves mFile null, so each failure path reports and
    // discards.
    if (!mFile) {
        // Why the file was refused (not a regular file, no directory ...).
        ReplacementFailed(mReplacement, eFileNotOpened);
        mReplacement.Discard();
        return false;
    }
    // The name is kept for failure messages, and mOut is bound to the stream only once it is open.
    mFileName = fileName;
    mOut.Reset(mFile);
    return true;
}

bool KZeqWriterDxf::FileClose() {
    if (!mFile) return true;
    // The buffered text is flushed before fclose and both results are kept; a failed flush's own
    // message and error number are reported in preference to fclose's.
    const bool flushed = mOut.Flush();
    const KString failure = mOut.GetFailure();
    const int flushError = mOut.GetSystemError();
    mOut.Reset(nullptr);
    const bool closed = std::fclose(mFile) == 0;
    // errno is read right after fclose, before any other call can overwrite it.
    const int error = errno;
    mFile = nullptr;
    if (!flushed || !closed)
        OutputFailed(flushed ? KString(std::strerror(error)) : failure, flushed ? error : flushError);
    bool stored = flushed && closed;
    // Commit happens only when the last Write finished and every byte reached the file; otherwise
    // the target keeps what it held.
    if (mWritten && stored && !mReplacement.Commit()) {
        // Not the disk: the system's reason why the file could not take the name.
        ReplacementFailed(mReplacement, eFileNotCreated);
        stored = false;
    }
    // Discard is called on every path, and the state is reset so the object can take another
    // FileCreate.
    mReplacement.Discard();
    mWritten = false;
    mFileName.Empty();
    return stored;
}

KStreamOptions* KZeqWriterDxf::GetWriteOptions() { return new KStreamOptionsDxf; }

void KZeqWriterDxf::OutputFailed(const KString& failure, int systemError) {
    // Every output failure is reported as eOutOfDiskSpace, with the system error number and a
    // message line naming the file.
    mError.SetLastErrorID(eOutOfDiskSpace);
    mError.SetLastSystemError(systemError);
    mMessage += KString("Error writing \"") + mFileName + "\": " + failure + "\n";
}

void KZeqWriterDxf::Group(int code, const char* value) {
    // Padded(0, 3) gives "  0", so each code line is three columns wide, as in the expected text
    // of the tests.
    mOut.Padded(code, 3) << "\n" << value << "\n";
}

void KZeqWriterDxf::GroupInt(int code, int value) {
    // Integer values are indented three spaces: 1 is written "   1".
    mOut.Padded(code, 3) << "\n   " << value << "\n";
}

void KZeqWriterDxf::GroupReal(int code, double value) {
    mOut.Padded(code, 3) << "\n";
    // Reals go through Fixed, which the tests show with six decimals: -3 as "-3.000000".
    mOut.Fixed(value) << "\n";
}

const std::string& KZeqWriterDxf::Layer(const KZeqNode* node) {
    // A node already named gets its cached string. The LAYER table and the POLYLINE and VERTEX
    // records therefore carry the same name, and the message below is added at most once per node.
    auto layer = mLayers.find(node);
    if (layer != mLayers.end()) return layer->second;
    const std::string name = node->GetNameWithoutNameSpacePrefix().Buffer();
    std::string legal = name;
    // Each refused character becomes one '_': "crowd:squad:helmet" becomes "crowd_squad_helmet".
    std::replace_if(legal.begin(), legal.end(), NotInLayerName, '_');
    // Give returns the name to use. The tests show it numbered when it matches an earlier layer
    // regardless of case: a second "Qu_der01" gets "Qu_der011".
    layer = mLayers.emplace(node, mLayerNames.Give(legal)).first;
    // The reason given depends on which step changed the name: replaced characters take
    // precedence, otherwise the numbering is reported.
    if (layer->second != name)
        mMessage += KString("Node \"") + name.c_str() + "\" is written on the layer \"" + layer->second.c_str() +
                    (legal != name ? "\": a DXF layer name holds no blank, control character or any of < > / \\ \" : ; ? * | , = `\n"
                                   : "\": its name is another node's layer (DXF tells layers apart without regard to case)\n");
    return layer->second;
}

bool KZeqWriterDxf::Write(KZeqScene& scene, KStreamOptions* options) {
    mWritten = false;
    // Options are checked before the file, so wrong options fail even with no file open.
    if (!options || !options->Is(KStreamOptionsDxf::ClassId)) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    if (RefuseSceneWithoutRoot(scene)) return false;
    const KStreamOptionsDxf& dxf = *static_cast<KStreamOptionsDxf*>(options);
    // Only the value 1 turns either option on.
    mForceTriangulation = dxf.GetOption(KStreamOptionsBase::eFORCE_TRIANGULATION) == 1;
    mEvaluateDeformations = dxf.GetOption(KStreamOptionsBase::eEVALUATE_DEFORMATIONS) == 1;
    KZeqNode* root = scene.GetRootNode();
    // GetChildCount(true) counts the descendants of the root; the count is written as group 70 of
    // the LAYER table.
    const int children = root->GetChildCount(true);
    // Names start afresh on each Write, so the same scene written twice gets the same layers.
    mLayerNames.Clear();
    mLayers.clear();

    Group(999, "Vonex Zeq DXF");
    Group(0, "SECTION"), Group(2, "HEADER");
    Group(9, "$ACADVER"), Group(1, "AC1008");
    Group(9, "$UCSORG"), Group(10, "0.0"), Group(20, "0.0"), Group(30, "0.0");
    Group(9, "$UCSXDIR"), Group(10, "1.0"), Group(20, "0.0"), Group(30, "0.0");
    Group(9, "$TILEMODE"), GroupInt(70, 1);
    Group(9, "$UCSYDIR"), Group(10, "0.0"), Group(20, "1.0"), Group(30, "0.0");
    Group(0, "ENDSEC");

    Group(0, "SECTION"), Group(2, "TABLES");
    Group(0, "TABLE"), Group(2, "LTYPE"), GroupInt(70, 1);
    // The CONTINUOUS line type that group 6 of every LAYER record refers to.
    Group(0, "LTYPE"), Group(2, "CONTINUOUS"), GroupInt(70, 64), Group(3, "Solid line"), GroupInt(72, 65),
        GroupInt(73, 0), Group(40, "0.0");
    Group(0, "ENDTAB");
    Group(0, "TABLE"), Group(2, "LAYER"), GroupInt(70, children);
    // One meshes object serves both passes, so the layer table and the entities cover the same
    // nodes.
    KZeqWrittenMeshes meshes(mManager, mForceTriangulation);
    // Each child of the root is walked with its subtree; the root itself gets no layer.
    for (int i = 0; i < root->GetChildCount(); ++i) WriteLayerTable(root->GetChild(i), true, meshes);
    Group(0, "ENDTAB");
    Group(0, "ENDSEC");

    Group(0, "SECTION"), Group(2, "BLOCKS"), Group(0, "ENDSEC");

    Group(0, "SECTION"), Group(2, "ENTITIES");
    KZeqStaticPlacement placement;
    for (int i = 0; i < root->GetChildCount(); ++i) WritePolyfaceMesh(root->GetChild(i), true, placement, meshes);
    Group(0, "ENDSEC");
    Group(0, "EOF");
    // The last buffered text is flushed here, so a full device fails the Write and leaves mWritten
    // false for FileClose.
    if (!mOut.Flush()) {
        OutputFailed(mOut.GetFailure(), mOut.GetSystemError());
        return false;
    }
    mWritten = true;
    return true;
}

void KZeqWriterDxf::WriteLayerTable(KZeqNode* start, bool recursive, KZeqWrittenMeshes& meshes) {
    ForEachNode(start, recursive, [&](KZeqNode* node) {
        // Nodes that meshes gives no mesh for are skipped here and in the entity pass alike.
        KZeqMesh* mesh = meshes.Of(*node);
        if (!mesh) return;
        const int materials = mesh->GetMaterialCount(0);
        // The layer colour is the one of the mesh's last material, or 0 without materials.
        const int color = materials > 0 ? ColorIndex(mesh->GetMaterial(materials - 1)) : 0;
        Group(0, "LAYER");
        Group(2, Layer(node).c_str());
        GroupInt(70, 0);
        // A negative colour marks the layer as off: a hidden red mesh gives -1, while one without
        // materials stays 0 either way.
        GroupInt(62, node->GetVisibility() ? color : -color);
        Group(6, "CONTINUOUS");
    });
}

void KZeqWriterDxf::WritePolyfaceMesh(KZeqNode* start, bool recursive, KZeqStaticPlacement& placement,
                                      KZeqWrittenMeshes& meshes) {
    ForEachNode(start, recursive, [&](KZeqNode* node) {
        KZeqMesh* mesh = meshes.Of(*node);
        if (!mesh) return;
        const int count = mesh->GetControlPointsCount();
        const int polygons = mesh->GetPolygonCount();
        const int materials = mesh->GetMaterialCount(0);
        const KZeqMesh::EMappingType mapping = mesh->GetMaterialMappingType();
        KZeqLayer* layer = mesh->GetLayer(0);
        const KZeqLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
        const KArrayTemplate<int>* indices = element ? &element->GetIndexArray() : nullptr;
        // Null when there is no material index array, when the position lies outside it, or when
        // the mesh has no materials; the caller then writes no colour.
        const auto MaterialAt = [&](int at) -> KZeqMaterial* {
            if (!indices || at < 0 || at >= indices->GetCount() || materials == 0) return nullptr;
            return mesh->GetMaterial((*indices)[at]);
        };
        const KString name = Layer(node).c_str();
        // The node's global transform, used both to deform the points and to place them.
        const KZeqXMatrix global = placement.Of(*node);

        // Deformation works on a copy: the scene keeps its rest shape.
        std::vector<KZeqVector4> points(mesh->GetControlPoints(), mesh->GetControlPoints() + count);
        if (mEvaluateDeformations) KZeqDeformation::Deform(global, mesh, points.data(), count, nullptr, &placement);

        // The mesh is still written in full; only a warning is added.
        if (count > kMostFaceIndex)
            mMessage += KString("Mesh \"") + name + "\" has more than " + kMostFaceIndex +
                        " points: its face records hold numbers that 16-bit readers cannot.\n";

        const int meshColor = materials > 0 ? ColorIndex(mesh->GetMaterial(materials - 1)) : 0;
        Group(0, "POLYLINE");
        Group(8, name.Buffer());
        // The POLYLINE carries group 62 only when the mesh has materials.
        if (materials > 0) GroupInt(62, meshColor);
        // A value of 1 in group 66 says VERTEX records follow up to SEQEND. Flag 64 marks a
        // polyface mesh, whose group 71 counts points and group 72 counts faces.
        GroupInt(66, 1);
        Group(10, "0.0"), Group(20, "0.0"), Group(30, "0.0");
        GroupInt(70, 64);
        GroupInt(71, count);
        // Polygons, not face records: a polygon fanned into triangles is one.
        GroupInt(72, polygons);
        for (int i = 0; i < count; ++i) {
            // Points are written at their global place in z-up axes: (1, 2, 3) becomes (1, -3, 2).
            const KZeqVector4 q = global.MultT(points[static_cast<std::size_t>(i)]);
            Group(0, "VERTEX");
            Group(8, name.Buffer());
            if (mapping == KZeqMesh::eBY_CONTROL_POINT)
                if (KZeqMaterial* material = MaterialAt(i)) GroupInt(62, ColorIndex(material));
            GroupReal(10, q[0]), GroupReal(20, -q[2]), GroupReal(30, q[1]);
            // Flag 192 marks a point vertex of a polyface; the face records below take 128.
            GroupInt(70, 192);
        }
        for (int p = 0; p < polygons; ++p) {
            // A value of -1 writes no 62, so the face follows its layer. A per-polygon material
            // sets the colour; otherwise a positive mesh colour is used.
            int color = -1;
            if (mapping == KZeqMesh::eBY_POLYGON) {
                if (KZeqMaterial* material = MaterialAt(p)) color = ColorIndex(material);
            } else if (meshColor > 0) {
                color = meshColor;
            }
            const int size = mesh->GetPolygonSize(p);
            // Writes one face record from positions within polygon p: a triangle on points 4, 5
            // and 6 gets groups 71 to 73 as 7, 6 and 5.
            const auto Record = [&](const int* vertices, int n) {
                Group(0, "VERTEX");
                Group(8, name.Buffer());
                if (color >= 0) GroupInt(62, color);
                Group(10, "0.0"), Group(20, "0.0"), Group(30, "0.0");
                GroupInt(70, 128);
                // 1-based, in reverse order.
                for (int k = 0; k < n; ++k) GroupInt(71 + k, mesh->GetPolygonVertex(p, vertices[n - 1 - k]) + 1);
            };
            // Up to four vertices fit one record; a polygon of one or two vertices gives a record
            // with that many indexes.
            if (size <= 4) {
                const int vertices[4] = {0, 1, 2, 3};
                Record(vertices, size);
            } else {
                // A larger polygon is fanned from its first vertex: five vertices give {0, 1, 2},
                // {0, 2, 3} and {0, 3, 4}, three records.
                for (int v = 1; v + 1 < size; ++v) {
                    const int fan[3] = {0, v, v + 1};
                    Record(fan, 3);
                }
            }
        }
        // SEQEND closes the vertex sequence that group 66 opened.
        Group(0, "SEQEND");
    });
}

}  // namespace zeqsdk_400
