/*
 * Reads an OBJ file into a scene: polygon groups become mesh nodes, and free-form surfaces become
 * geometry nodes. Read checks the options and the open file, then ReadStatements walks the
 * statements and fills a ReadState with vertex lists, materials, faces sorted into meshes by group
 * name, and curve settings. Surfaces are added to the scene as soon as they are read. BuildScene
 * then turns the collected meshes into nodes. On failure Read calls Undo on a rollback made at its
 * start and refuses the file with the problem stored in the state. Warnings gather in mMessage.
 */
#include "formats/geometry/obj/kzeqreaderobj.h"

#include <cerrno>
#include <climits>

#include "base/kset.h"
#include "content/kzeqgeometry.h"
#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "fileio/kpath.h"
#include "formats/geometry/obj/kobjtext.h"
#include "formats/geometry/obj/kzeqreaderobj_internal.h"
#include "io/kstreamoptionsobj.h"
#include "io/kzeqscenerollback.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"

namespace zeqsdk_400 {

// Only ASCII letters are raised, which gives keys that ignore case: "Wood" and "WOOD" both become
// "WOOD".
std::string ObjUpperKey(std::string_view text) {
    std::string key(text);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return key;
}

// The text ends at the first zero byte, so a name holding a NUL is cut there.
std::string ObjText(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

namespace {

// A list read from a file cannot outgrow the int indices that address it.
template <class T>
bool HasRoom(const KObjBlocks<T>& list) {
    // The limit keeps every index, and the count that follows it, inside the range of int.
    return list.size() < static_cast<std::size_t>(INT_MAX) - 1;
}

// The statements of the OBJ format this reader does not take: a file of them is an OBJ file.
// Statements of OBJ files read and not used. The body of a free-form block ("parm", "trim", "hole",
// "scrv", "sp", "end") is read with its "curv", "curv2" or "surf": met alone, it makes no OBJ file
// (an ASF skeleton closes its bones with "end").
bool IsOtherObjStatement(std::string_view keyword) {
    static const char* const kOthers[] = {"p",   "l",         "con",       "bevel", "c_interp", "d_interp",
                                          "lod", "shadow_obj", "trace_obj", "ctech", "stech",    "maplib",
                                          "usemap"};
    for (const char* other : kOthers)
        if (keyword == other) return true;
    return false;
}

// "g" and "o": the rest with its first blank made "_", "default" when empty.
std::string GroupName(std::string_view rest) {
    std::string name = ObjText(rest);
    if (name.empty()) return "default";
    // Only the first blank is replaced, so "left arm piece" becomes "left_arm piece".
    const std::size_t blank = name.find(' ');
    if (blank != std::string::npos) name[blank] = '_';
    return name;
}

// The node name the renaming strategy makes of a name.
KString UniqueName(KNumberRenamingStrategy& renamer, const char* name) {
    // Read passes the same mRenamer for every node it makes.
    KName unique(name);
    renamer.Rename(unique);
    return KString(unique.GetCurrentName());
}

}  // namespace

KZeqReaderObj::KZeqReaderObj(KZeqSdkManager& manager) : KZeqReader(manager) {}

KZeqReaderObj::~KZeqReaderObj() { KZeqReaderObj::FileClose(); }

bool KZeqReaderObj::FileOpen(const char* fileName) {
    // Opening again first closes the file opened before.
    if (mFile) FileClose();
    if (!fileName) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFile = OpenFileForReading(fileName, "rb");
    if (!mFile) return false;
    mPath = fileName;
    return true;
}

bool KZeqReaderObj::FileClose() {
    bool closed = true;
    // Fails only when fclose fails. Closing with no file open succeeds.
    if (mFile) closed = std::fclose(mFile) == 0;
    mFile = nullptr;
    mPath.Empty();
    return closed;
}

KStreamOptions* KZeqReaderObj::GetReadOptions(bool) { return new KStreamOptionsObj; }

bool KZeqReaderObj::Read(KZeqScene& scene, KStreamOptions* options) {
    // Only KStreamOptionsObj options are taken, and the static_cast below relies on this check.
    if (!options || !options->Is(KStreamOptionsObj::ClassId)) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // Each read starts from a fresh ReadState, so vertices, materials and meshes never carry over
    // from an earlier read.
    ReadState state;
    state.mCreateReferenceNode =
        static_cast<KStreamOptionsObj*>(options)->GetOption(KStreamOptionsBase::eCREATE_REFERENCE_NODE) != 0;
    mMessage.Empty();
    KZeqSceneRollback rollback(mManager, &scene);
    bool read = ReadStatements(scene, state);
    // Example: in a file whose lines all fall into the unknown branch, mObjStatements ends at 0
    // and mOtherLine holds the first line's number. The file is then refused, with that line and
    // its word named.
    if (read && state.mObjStatements == 0 && state.mOtherLine != 0) {
        // Not one line of it is an OBJ statement: a file of another kind.
        state.mProblem = "It is no OBJ file: none of its lines is an OBJ statement (line " +
                         std::to_string(state.mOtherLine) + " begins \"" + state.mOtherWord + "\").";
        // Each of its lines was "not supported": the refusal says it once.
        mMessage.Empty();
        read = false;
    }
    if (read && !BuildScene(scene, state)) {
        state.mProblem = "Its meshes could not be made.";
        read = false;
    }
    if (read) {
        // Here the file held only comments, blank lines or nothing at all. It reads as empty, with
        // a note.
        if (state.mObjStatements == 0)
            mMessage += ExtractFileName(mPath.Buffer(), true) + " holds no OBJ statement: nothing is read.\n";
        return true;
    }
    // Undo runs only when the read is refused, after whatever ReadStatements and BuildScene had
    // already added.
    rollback.Undo();
    return RefuseCorrupted(state.mProblem.c_str());
}

bool KZeqReaderObj::ReadStatements(KZeqScene& scene, ReadState& state) {
    // Continuations are on, so an OBJ statement may run over several lines that end in a
    // backslash.
    KObjLineReader reader(mFile, true);
    std::string_view keyword, rest;
    // line: what fails the read, naming its line.
    auto fail = [&](const std::string& what) {
        state.mProblem = "Line " + std::to_string(reader.GetLineNumber()) + ": " + what;
        return false;
    };
    while (reader.Next(keyword, rest)) {
        // This is checked after each statement, so binary bytes in any line read so far stop the
        // read. That includes a comment line or a line of blanks.
        if (const int line = reader.GetBinaryLine()) {
            state.mProblem = "Line " + std::to_string(line) + " holds bytes no text holds: it is no OBJ file.";
            return false;
        }
        // keyword is never empty here, so keyword[0] exists. Any keyword that starts with '#' is a
        // comment, "#text" included.
        if (keyword[0] == '#') continue;
        ++state.mObjStatements;
        if (keyword == "v" || keyword == "vt" || keyword == "vn" || keyword == "vp") {
            if (!ReadVertex(keyword, rest, state)) {
                // A vertex line that is too short fails the whole read, unless it is the file's
                // unended last line. That line is taken as cut: reading stops with what came
                // before, and the end-of-file checks below are skipped.
                if (!reader.IsStatementUnended()) return fail(ObjText(keyword) + " without the numbers it needs.");
                // The file was cut inside its last line: what came before it is read.
                mMessage += ExtractFileName(mPath.Buffer(), true) + " ends inside line " + reader.GetLineNumber() +
                            ", which does not read and is left out: the lines before it are read.\n";
                return true;
            }
        } else if (keyword == "f") {
            ReadFace(rest, state);
        } else if (keyword == "g" || keyword == "o") {
            // An object selects a mesh as a group does; files without objects read as they always did.
            state.mGroupName = GroupName(rest);
            // With no current mesh, the next face looks up or makes the mesh of the new name.
            state.mMesh = nullptr;
            const std::string written = ObjText(KObjScanner::Trim(rest));
            // A note is given only when the name was changed, for example "g my part" read as
            // "my_part". An empty name reads as "default" with no note.
            if (!written.empty() && written != state.mGroupName)
                mMessage += KString("Line ") + reader.GetLineNumber() + ": the group \"" + written.c_str() +
                            "\" is read as \"" + state.mGroupName.c_str() + "\": a group name's first blank becomes \"_\".\n";
        } else if (keyword == "usemtl") {
            UseMaterial(rest, state);
        } else if (keyword == "mtllib") {
            ReadMaterialLibraries(rest, state);
        } else if (keyword == "s") {
            KObjScanner scanner(rest);
            int group = 0;
            // "s 3" selects smoothing group 3 and "s off" selects 0. Anything else leaves the
            // group as it was.
            if (scanner.Int(group))
                state.mSmoothing = static_cast<unsigned int>(group);
            else if (KObjScanner(rest).Word() == "off")
                state.mSmoothing = 0;
        } else if (keyword == "cstype") {
            KObjScanner scanner(rest);
            std::string_view type = scanner.Word();
            // "rat" in front of the type marks later surfaces as rational. Once set, the flag
            // stays set for the rest of the file.
            if (type == "rat") {
                state.mRational = true;
                type = scanner.Word();
            }
            static const char* const kTypes[] = {"bmatrix", "bezier", "bspline", "cardinal", "taylor"};
            // The value is the list position plus one, so "bspline" gives 3. An unknown type
            // leaves the previous value in place.
            for (int i = 0; i < 5; ++i)
                if (type == kTypes[i]) state.mCurveType = static_cast<KObjSurf::ECurveType>(i + 1);
        } else if (keyword == "deg") {
            KObjScanner scanner(rest);
            int degree = 0;
            // "deg 3" sets only U; "deg 3 2" sets both U and V.
            if (scanner.Int(degree)) {
                state.mDegreeU = degree;
                if (scanner.Int(degree)) state.mDegreeV = degree;
            }
        } else if (keyword == "curv" || keyword == "curv2") {
            // The statements of a curve up to its "end" are passed over without being counted or
            // checked for binary bytes. With no "end", the rest of the file is passed over.
            while (reader.Next(keyword, rest) && keyword != "end") {
            }
        } else if (keyword == "surf") {
            // A surface takes its kind, rationality, degrees and material from whatever the last
            // cstype, deg and usemtl left in the state.
            if (state.mCurveType == KObjSurf::eNONE) return fail("surf before the cstype that says its kind.");
            KObjSurf surface;
            surface.mType = state.mCurveType;
            surface.mRational = state.mRational;
            surface.mDegreeU = state.mDegreeU;
            surface.mDegreeV = state.mDegreeV;
            surface.mMaterial = state.mMaterial;
            const bool parsed = surface.Parse(rest, state.Counts());
            while (reader.Next(keyword, rest) && keyword != "end")
                if (keyword == "parm") surface.ReadParm(rest);
            // A surf line that does not parse is dropped once its body has been passed over. Only
            // a surface whose node cannot be made stops the read.
            if (parsed && !AddSurface(surface, scene, state)) return fail("its surface could not be made.");
        } else if (keyword == "step" || keyword == "mg" || keyword == "bmat") {
            // Read and not used.
        } else {
            // Known statements that are not read stay counted. Unknown ones are uncounted, and the
            // first one's line and its word, cut to 32 bytes, are kept for a refusal.
            if (!IsOtherObjStatement(keyword)) {
                --state.mObjStatements;
                if (state.mOtherLine == 0) {
                    state.mOtherLine = reader.GetLineNumber();
                    state.mOtherWord = ObjText(keyword.substr(0, 32));
                }
            }
            // The note is added for known and unknown statements alike.
            mMessage += KString("Object not supported : ") + ObjText(keyword).c_str() + "\n";
        }
    }
    // A read error fails the whole read, even after many statements have been read.
    if (reader.Failed()) return fail("it could not be read.");
    // A last line without its line end may have been cut: say so.
    if (reader.IsStatementUnended())
        mMessage += ExtractFileName(mPath.Buffer(), true) + " ends without a line end after line " +
                    reader.GetLineNumber() + ": if the file was cut there, its last statement may be cut too.\n";
    return true;
}

bool KZeqReaderObj::ReadVertex(std::string_view keyword, std::string_view rest, ReadState& state) {
    KObjScanner scanner(rest);
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    int count = 0;
    // "v" takes up to four numbers, the fourth being a weight; "vt", "vn" and "vp" take up to
    // three. Extra numbers are ignored.
    const int most = keyword.size() == 1 ? 4 : 3;
    while (count < most && scanner.Double(values[count])) ++count;
    if (keyword.size() == 1) {
        if (count < 3 || !HasRoom(state.mPositions)) return false;
        const double weight = count == 4 ? values[3] : 1.0;
        // Fourth values are kept only from the first one that is not 1.
        if (weight != 1.0 && state.mWeights.empty())
            for (std::size_t i = 0; i < state.mPositions.size(); ++i) state.mWeights.push_back(1.0);
        if (!state.mWeights.empty() || weight != 1.0) state.mWeights.push_back(weight);
        state.mPositions.push_back(KObjPoint{{values[0], values[1], values[2]}});
    } else if (keyword[1] == 'n') {
        if (count < 3 || !HasRoom(state.mNormals)) return false;
        state.mNormals.push_back(KObjPoint{{values[0], values[1], values[2]}});
    } else if (keyword[1] == 't') {
        if (count < 1 || !HasRoom(state.mTextures)) return false;
        // A "vt" with one number gets 0 as its second value.
        state.mTextures.push_back(KZeqVector2(values[0], count > 1 ? values[1] : 0.0));
    } else if (keyword[1] == 'p') {
        if (count < 1) return false;
        // "vp" lines are only counted, not kept.
        ++state.mParameterVertices;
    }
    return true;
}

void KZeqReaderObj::ReadMaterialLibraries(std::string_view rest, ReadState& state) {
    state.mLibrarySeen = true;
    KObjScanner scanner(rest);
    bool all = true, any = false;
    for (std::string_view word = scanner.Word(); !word.empty(); word = scanner.Word()) {
        any = true;
        const std::string name = ObjText(word);
        // Beside the OBJ file first: a library of that name where the
        // program runs is another file.
        const KString beside = KResolvePath(KFolderOfPath(mPath.Buffer()).Buffer(), name.c_str());
        KString refusal, elsewhere;
        int reason = 0, elsewhereReason = 0;
        // Each library loads into the single mLibrary. The second path is tried only when the
        // first one fails.
        if (state.mLibrary.Load(beside.Buffer(), &refusal, &reason) ||
            state.mLibrary.Load(name.c_str(), &elsewhere, &elsewhereReason))
            continue;
        all = false;
        // Why the library beside the file was not read, unless there is none and
        // the one where the program runs was refused.
        if (reason == ENOENT && elsewhereReason != ENOENT && !elsewhere.IsEmpty()) refusal = elsewhere;
        if (!refusal.IsEmpty()) mMessage += refusal + "\n";
    }
    // One note covers the whole line. It is added when the line names no file or when any named
    // file failed to load.
    if (!any || !all) mMessage += "Unable to load material library\n";
}

void KZeqReaderObj::UseMaterial(std::string_view rest, ReadState& state) {
    const std::string name = ObjText(KObjScanner(rest).Word());
    // A usemtl without a name leaves the current material as it is.
    if (name.empty()) return;
    const std::string key = ObjUpperKey(name);
    // Materials match ignoring case, so "usemtl red" after "usemtl Red" reuses the same material.
    // The library lookup below, however, uses the name exactly as written.
    auto found = state.mMaterialsByName.find(key);
    if (found != state.mMaterialsByName.end()) {
        state.mMaterial = found->second;
        return;
    }
    // A new name always makes a material, with its defaults when no library holds it.
    KZeqMaterial* material = mManager.CreateKZeqMaterial(name.c_str());
    // When the manager makes no material, the previous material stays current.
    if (!material) return;
    KZeqTexture* texture = nullptr;
    if (const KObjMtlEntry* entry = state.mLibrary.Find(name)) {
        texture = KObjMtlLibrary::Apply(*entry, *material, mManager, name.c_str());
        if (texture) state.mTexturedMaterialUsed = true;
    } else {
        mMessage += KString("Unable to read material \"") + name.c_str() + "\" in .mtl file\n";
    }
    // The new material's index in mMaterials becomes the current material for the faces that
    // follow.
    state.mMaterial = static_cast<int>(state.mMaterials.size());
    state.mMaterials.push_back(MaterialUse{material, texture});
    state.mMaterialsByName.emplace(key, state.mMaterial);
}

void KZeqReaderObj::ReadFace(std::string_view rest, ReadState& state) {
    // Meshes are made only when a face arrives, so a group with no faces makes no node. Group
    // names that differ only in case share one mesh, which keeps the first spelling.
    if (!state.mMesh) {
        const std::string key = ObjUpperKey(state.mGroupName);
        auto found = state.mMeshesByName.find(key);
        if (found != state.mMeshesByName.end()) {
            state.mMesh = found->second;
        } else {
            state.mMeshes.push_back(std::make_unique<KObjMesh>(state.mGroupName.c_str()));
            state.mMesh = state.mMeshes.back().get();
            state.mMeshesByName.emplace(key, state.mMesh);
        }
    }
    // A negative mMaterial means no material is current, so the face is not textured.
    const bool textured = state.mMaterial >= 0 && state.mMaterials[state.mMaterial].mTexture;
    state.mMesh->AddFace(rest, state.Counts(), state.mSmoothing, state.mMaterial, textured);
}

bool KZeqReaderObj::AddSurface(const KObjSurf& surface, KZeqScene& scene, ReadState& state) {
    KZeqGeometry* geometry = CreateZeqGeometryFromObjSurf(surface, state);
    // No geometry is not an error: the surface is left out and the read goes on.
    if (!geometry) return true;
    KZeqNode* node = mManager.CreateKZeqNode(UniqueName(mRenamer, state.mGroupName.c_str()).Buffer());
    if (!node) {
        // The geometry belongs to no node, so it is destroyed here.
        mManager.DestroyKZeqNodeAttribute(geometry);
        return false;
    }
    node->SetNodeAttribute(geometry);
    return scene.GetRootNode()->AddChild(node);
}

bool KZeqReaderObj::BuildScene(KZeqScene& scene, ReadState& state) {
    KZeqNode* parent = scene.GetRootNode();
    // With this option set, the meshes go under a node named from the file name plus "_root".
    if (state.mCreateReferenceNode) {
        const KString name = ExtractFileName(mPath.Buffer(), false) + "_root";
        KZeqNode* reference = mManager.CreateKZeqNode(UniqueName(mRenamer, name.Buffer()).Buffer());
        if (!reference || !parent->AddChild(reference)) return false;
        parent = reference;
    }
    // Nodes in the order of their names, ignoring case.
    KCharPtrSet byName(20);
    // Mesh names are already distinct ignoring case, because ReadFace merges names that differ
    // only in case.
    for (const auto& mesh : state.mMeshes) byName.Add(mesh->GetName().Buffer(), reinterpret_cast<kReference>(mesh.get()));
    for (int i = 0; i < byName.GetCount(); ++i) {
        KObjMesh& source = *reinterpret_cast<KObjMesh*>(byName.GetFromIndex(i));
        KZeqNode* node = mManager.CreateKZeqNode(UniqueName(mRenamer, source.GetName().Buffer()).Buffer());
        // Any failure returns at once. Nodes made before it are left for Read's rollback.
        if (!node) return false;
        KZeqMesh* mesh = CreateZeqMeshFromObjMesh(source, state);
        if (!mesh) return false;
        node->SetNodeAttribute(mesh);
        // Once any textured material has been used, every mesh node gets texture shading,
        // including meshes that use no texture.
        if (state.mTexturedMaterialUsed) node->SetShadingMode(KZeqNode::eLIGHT_TEXTURE_SHADING);
        if (!parent->AddChild(node)) return false;
        // Its faces are no longer needed.
        source.mCorners.clear();
        source.mGroups.clear();
    }
    return true;
}

}  // namespace zeqsdk_400
