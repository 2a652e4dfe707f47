// The 3DS writer: the output beside its target, the options, the renaming,
// the scene walk and the scene-wide settings. The chunk layout itself is the
// toolkit's (see the reader for the tree of a mesh file).

#include "formats/geometry/3ds/kzeqwriter3ds.h"
#include "formats/geometry/3ds/kzeqwriter3ds_motion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/kname.h"
#include "content/kzeqcamera.h"
#include "content/kzeqlight.h"
#include "content/kzeqmaterial.h"
#include "content/kzeqmesh.h"
#include "fcurve/kfcurve.h"
#include "fcurve/kfcurvenode.h"
#include "fileio/kpath.h"
#include "formats/geometry/3ds/krenamingstrategy3ds.h"
#include "formats/geometry/3ds/toolkit/toolkit3ds.h"
#include "formats/geometry/deform/kzeqdeformation.h"
#include "io/kstreamoptions3ds.h"
#include "scene/kzeqentity.h"
#include "scene/kzeqglobalsettings.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakenode.h"

namespace zeqsdk_400 {

namespace {

// Used as the master scale when rescaling is on, and at the root-named node to turn its X scale
// into one: a scale of 2.54 gives about 1.0.
constexpr double kInchesPerCentimetre = 0.3937007874015748;

// True only when the first 7 bytes match the prefix exactly; strncmp stops at a shorter name's
// terminator, so a name shorter than the prefix never matches.
bool StartsWithRootName(const char* name) { return std::strncmp(name, "Zeq_Roo", 7) == 0; }

// The strategy's widths: a node name is cut to 7 bytes, a material name to 12, before a number.
constexpr int kNodeNameWidth = 10;
constexpr int kMaterialNameWidth = 15;

// The toolkit's pending errors as one line.
std::string ToolkitErrors() {
    // The entries run up to ErrStackSize3ds and stop at the first zero code. Each entry gives its
    // own text, or else the code's standard text, and they are joined by "; ". An empty list
    // yields "unidentified error", so a failure message always names some reason.
    std::string text;
    const errorentry3ds* list = ReturnErrorList3ds();
    for (int i = 0; list && i < ErrStackSize3ds && list[i].code != 0; ++i) {
        if (!text.empty()) text += "; ";
        text += list[i].text ? list[i].text : ErrCodeToString3ds(list[i].code);
    }
    return text.empty() ? std::string("unidentified error") : text;
}

// Searches the same pending entries for one code, stopping at the first zero code; WriteFailed
// uses it to single out the node-count limit.
bool ToolkitError(std::int32_t code) {
    const errorentry3ds* list = ReturnErrorList3ds();
    for (int i = 0; list && i < ErrStackSize3ds && list[i].code != 0; ++i)
        if (list[i].code == code) return true;
    return false;
}

}  // namespace

KZeqWriter3DS::KZeqWriter3DS(KZeqSdkManager& manager) : KZeqWriter(manager) {}

// The qualified call runs this class's FileClose even from the destructor, so the database, the
// open file and the temporary are all released.
KZeqWriter3DS::~KZeqWriter3DS() { KZeqWriter3DS::FileClose(); }

bool KZeqWriter3DS::FileCreate(const char* fileName) {
    // Closing first drops any temporary and database left by an earlier create, so one writer can
    // be created again for another file.
    FileClose();
    // A null or empty name fails before anything touches the disk.
    if (!fileName || !*fileName) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mTargetPath = fileName;
    // Written beside the target and renamed over it once complete: a refused or failed export
    // leaves an existing file as it was, and never replaces anything but a regular file.
    if (!mReplacement.Begin(fileName)) {
        ReplacementFailed(mReplacement, eFileNotOpened);
        return false;
    }
    // Pending toolkit errors are cleared before the stream is adopted, so the Stop3ds checks that
    // follow reflect this file only.
    ClearErrList3ds();
    // Through the descriptor the temporary was created with: never reopened by name.
    std::FILE* stream = mReplacement.OpenStream("wb");
    mFile3ds = stream ? AdoptFile3ds(stream, mReplacement.GetTemporaryPath()) : nullptr;
    if (!mFile3ds) {
        // errno is read at once, before the message building and Discard below can change it.
        const int reason = errno;
        mMessage += KString("Cannot open \"") + mReplacement.GetTemporaryPath() + "\": " + std::strerror(reason) + ".\n";
        // The temporary is removed, and the target is left as it was.
        mReplacement.Discard();
        ClearErrList3ds();
        mError.SetLastErrorID(eFileNotOpened);
        mError.SetLastSystemError(reason);
        return false;
    }
    return true;
}

bool KZeqWriter3DS::FileClose() {
    // Closing never commits: a file created but never completed by Write leaves the target
    // untouched. Write's failure paths use the same Abandon, so both end in the same state.
    Abandon();
    return true;
}

void KZeqWriter3DS::Abandon() {
    // The pointers are nulled after release, so a second Abandon (the destructor after a failed
    // Write) releases nothing twice.
    if (mMeshSettings) ReleaseMeshSet3ds(&mMeshSettings);
    if (mDatabase) ReleaseDatabase3ds(&mDatabase);
    mMeshSettings = nullptr;
    mDatabase = nullptr;
    if (mFile3ds) CloseFile3ds(mFile3ds);
    mFile3ds = nullptr;
    mReplacement.Discard();
    mTextureCopies.clear();
}

// eOutOfDiskSpace keeps the table's wording, while every other error carries the given text. That
// text is placed ahead of the warnings already gathered.
void KZeqWriter3DS::Fail(int error, const std::string& text) {
    // A refusal is said as what it is; a full disk keeps the table's words, which callers know.
    if (error == eOutOfDiskSpace)
        mError.SetLastErrorID(error);
    else
        mError.SetLastError(error, text.c_str());
    // First: the warnings about textures and names before it may run long.
    mMessage = KString((text + "\n").c_str()) + mMessage;
}

void KZeqWriter3DS::WriteFailed() {
    // Only a failed write or close has the system's reason: the rest the toolkit refused.
    const int code = SystemError3ds();
    // A nonzero system error means the OS refused a write or a close. It is reported as out of
    // disk space, with strerror's words, and the system error code is kept too.
    if (code != 0) {
        Fail(eOutOfDiskSpace, "Error writing \"" + mTargetPath + "\": " + std::strerror(code));
        mError.SetLastSystemError(code);
    } else if (ToolkitError(ERR_TOO_MANY_NODES)) {
        // The toolkit records ERR_TOO_MANY_NODES when the node ids run out. The message names the
        // limit, kMaxNodes3ds.
        Fail(eUnidentifiedError, "Cannot write \"" + mTargetPath + "\": the scene makes more than the " +
                                     std::to_string(kMaxNodes3ds) +
                                     " keyframer nodes a 3DS file can number (its node ids are 16-bit); every "
                                     "object, light, camera and target takes one");
    } else {
        Fail(eUnidentifiedError, "Cannot write \"" + mTargetPath + "\": " + ToolkitErrors());
    }
}

KStreamOptions* KZeqWriter3DS::GetWriteOptions() {
    KStreamOptions3ds* options = KStreamOptions3dsCreate();
    // The options are reset to their defaults before being handed out; the caller releases them.
    options->Reset();
    return options;
}

bool KZeqWriter3DS::Write(KZeqScene& scene, KStreamOptions* options) {
    // Write needs a successful FileCreate; without an open file it fails and touches nothing.
    if (!mFile3ds) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    if (RefuseSceneWithoutRoot(scene)) {
        // A refused scene discards the temporary, so the target keeps its old contents.
        Abandon();
        return false;
    }
    // An error an earlier toolkit user left behind must not fail this export.
    ClearErrList3ds();
    // Set before InitWrite, which reads the root node and the entity from the scene.
    mScene = &scene;
    if (!InitWrite(options)) {
        Fail(eUnidentifiedError, "Cannot prepare the 3DS database: " + ToolkitErrors());
        Abandon();
        return false;
    }
    const long long lastFrame = motion3ds::FrameReaching(mAnimStop);
    // Frame 0 counts too: a stop that reaches frame 100 gives 101 frames, and that total is what
    // the limit checks.
    const long long frames = lastFrame + 1;
    if (mExportAnim && frames > motion3ds::kMaxFrames3ds) {
        Fail(eUnidentifiedError, "The animation runs " + std::to_string(frames) +
                                     " frames at 30 frames per second, more than the " +
                                     std::to_string(motion3ds::kMaxFrames3ds) + " a 3DS file is written with");
        Abandon();
        return false;
    }
    // Runs after InitWrite because every node record needs the names, the target set and the
    // animation range that it prepared.
    ExportZeqNode(mRootNode);

    const KZeqColor ambient = scene.GetGlobalLightSettings()->GetAmbientColor();
    mMeshSettings->ambientlight = mAmbientLight ? fcolor3ds{static_cast<float>(ambient.mRed),
                                                            static_cast<float>(ambient.mGreen),
                                                            static_cast<float>(ambient.mBlue)}
                                                : fcolor3ds{0.0f, 0.0f, 0.0f};
    // The starting value from InitWrite may already have been replaced while exporting, by a
    // root-named node's scale.
    mMeshSettings->masterscale = mRescale ? static_cast<float>(mMasterScale) : 1.0f;
    mMeshSettings->shadowmapsize = 500;
    mMeshSettings->raytracebias = 3.0f;
    mMeshSettings->shadowfilter = 3.0f;
    PutMeshSet3ds(mDatabase, mMeshSettings);
    // Stop3ds is how each toolkit step is checked here: it is true once the toolkit has recorded
    // an error.
    if (Stop3ds()) {
        Fail(eUnidentifiedError, "Cannot store the 3DS mesh settings: " + ToolkitErrors());
        Abandon();
        return false;
    }
    kfsets3ds* settings = nullptr;
    // When the toolkit gives no settings, no keyframer settings are written and the write carries
    // on.
    InitKfSets3ds(&settings);
    if (settings) {
        // The tracks run at 30 frames per second, so the length counts those frames.
        settings->anim.length = static_cast<std::int32_t>(lastFrame);
        PutKfSets3ds(mDatabase, settings);
        ReleaseKfSets3ds(&settings);
    }
    // CleanupWrite reports its own failure and abandons, so here Write only returns.
    if (!CleanupWrite()) return false;
    // Said once the file holds them.
    SayRenames();
    return true;
}

bool KZeqWriter3DS::InitWrite(KStreamOptions* options) {
    mRootNode = mScene->GetRootNode();
    // A false only records eStreamOptionsNotSet; the write goes on with the switches as they
    // stand.
    if (!TakeSwitches(options)) mError.SetLastErrorID(eStreamOptionsNotSet);
    mMasterScale = mRescale ? kInchesPerCentimetre : 1.0;
    mMeshCount = 0;
    mMaterialNames.clear();
    mMaterialNamesGiven.clear();
    // Each toolkit step is checked in turn. A false return makes Write report it and call Abandon,
    // which releases whatever was created so far.
    InitDatabase3ds(&mDatabase);
    if (Stop3ds() || !mDatabase) return false;
    CreateNewDatabase3ds(mDatabase, MeshFile3ds);
    if (Stop3ds()) return false;
    InitMeshSet3ds(&mMeshSettings);
    if (Stop3ds() || !mMeshSettings) return false;

    // Naming comes before any record is converted, because FileName and ParentName read
    // mFileNames.
    NameAll();
    mTargets.clear();
    // The range starts inverted (start later than stop), so it stays inverted unless some time
    // warp widens it.
    KTime warpStart = KTime::Infinite(), warpStop = KTime::MinusInfinite();
    std::vector<KZeqNode*> pending{mRootNode};
    while (!pending.empty()) {
        KZeqNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        motion3ds::WidenOverTimeWarps(node->GetCurrentTakeNode(), warpStart, warpStop);
        // Spotlights and cameras are only looked at when their switch is on. Their targets that
        // are markers, or have no attribute, go into mTargets, and ExportOneNode writes no dummy
        // node for those.
        const bool spot = mLights && node->GetLight() && node->GetLight()->GetLightType() == KZeqLight::eSPOT;
        const bool camera = mCamera && node->GetCamera();
        if (KZeqNode* target = (spot || camera) ? node->GetTarget() : nullptr) {
            KZeqNodeAttribute* attribute = target->GetNodeAttribute();
            const int type = attribute ? attribute->GetAttributeType() : KZeqNodeAttribute::eNULL;
            if (type == KZeqNodeAttribute::eMARKER || type == KZeqNodeAttribute::eNULL) mTargets.insert(target);
        }
        for (int i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
    }

    mExportAnim = mAnim;
    mAnimStart = KTime(0);
    mAnimStop = KTime(0);
    // A take plays as long as its keys and time warps run.
    if (mRootNode && mRootNode->GetAnimationInterval(mAnimStart, mAnimStop) && warpStart <= warpStop) {
        mAnimStart = std::min(mAnimStart, warpStart);
        mAnimStop = std::max(mAnimStop, warpStop);
    }
    // An empty range turns animation off, resets the start to 0 and gives the stop a fixed
    // default, so the file still has a length.
    if (mAnimStart == mAnimStop) {
        mExportAnim = false;
        mAnimStart = KTime(0);
        mAnimStop.SetTime(0, 0, 0, 100, 0, KTime::eMode30);
    }
    return true;
}

// A new scan of the scene's nodes and its entity's materials limits naming to this scene. Nodes
// and materials each get their own strategy, so their numbering is kept apart.
void KZeqWriter3DS::NameAll() {
    mFileNames.clear();
    mRenamed.clear();
    mNamed.clear();
    // Only the scene's own: a manager may hold other scenes, which this export leaves alone.
    std::unordered_set<const KZeqObject*> held;
    std::vector<KZeqNode*> pending{mRootNode};
    while (!pending.empty()) {
        KZeqNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        held.insert(node);
        for (int i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
    }
    if (KZeqEntity* entity = mScene->GetEntity())
        for (int i = 0; i < entity->GetMaterialCount(); ++i) held.insert(entity->GetMaterial(i));
    // In the manager's order, as the names were always given: a scene's file names stay as they were.
    const auto Name = [this, &held](KRenamingStrategy3DS& strategy, KZeqObject* object, int width) {
        // Objects outside this scene get no entry; FileName then falls back to the name without
        // its namespace.
        if (!object || held.count(object) == 0) return;
        KName name;
        name.SetInitialName(object->GetName());
        strategy.Rename(name, width);
        mFileNames[object] = name.GetCurrentName();
    };
    KRenamingStrategy3DS nodes;
    for (int i = 0; i < mManager.GetKZeqNodeCount(); ++i) Name(nodes, mManager.GetKZeqNode(i), kNodeNameWidth);
    KRenamingStrategy3DS materials;
    for (int i = 0; i < mManager.GetKZeqMaterialCount(); ++i)
        Name(materials, mManager.GetKZeqMaterial(i), kMaterialNameWidth);
}

// The fallback covers nodes that NameAll did not name, such as nodes outside the scene.
std::string KZeqWriter3DS::FileName(const KZeqNode* node) const {
    const auto named = mFileNames.find(node);
    return named != mFileNames.end() ? named->second : KRenamingStrategy3DS::WithoutNamespace(node->GetName());
}

std::string KZeqWriter3DS::FileName(const KZeqMaterial* material) const {
    const auto named = mFileNames.find(material);
    return named != mFileNames.end() ? named->second : KRenamingStrategy3DS::WithoutNamespace(material->GetName());
}

// An object is noted once, and only when its written name differs from its name without namespace.
// insert().second is false for an object already noted.
void KZeqWriter3DS::NoteNamed(const KZeqObject* object, const std::string& written, bool material) const {
    if (object && written != KRenamingStrategy3DS::WithoutNamespace(object->GetName()) && mNamed.insert(object).second)
        mRenamed.push_back(Renamed{object, written, material});
}

void KZeqWriter3DS::SayRenames() {
    // One line per renamed object. Both lists are then cleared, so the next Write starts with
    // none.
    for (const Renamed& renamed : mRenamed)
        mMessage += KString(renamed.mMaterial ? "Material \"" : "Node \"") +
                    KRenamingStrategy3DS::WithoutNamespace(renamed.mObject->GetName()).c_str() +
                    "\" is written as \"" + renamed.mName.c_str() +
                    (renamed.mMaterial ? "\": a 3DS material name keeps the first 12 bytes of the name"
                                       : "\": a 3DS object name keeps the first 7 bytes of the name") +
                    " (its namespace left out, cut at a character's end), numbered where two would read alike.\n";
    mRenamed.clear();
    mNamed.clear();
}

// Needs both the animation flag InitWrite left on and a take with curves.
bool KZeqWriter3DS::Animating(KZeqNode* node) const { return mExportAnim && CurvesTake(node); }

KZeqTakeNode* KZeqWriter3DS::CurvesTake(KZeqNode* node) const {
    // Null when the animation switch is off, the node is null, there is no take, or the take has
    // no curve node.
    KZeqTakeNode* take = mAnim && node ? node->GetCurrentTakeNode() : nullptr;
    return take && take->GetKFCurveNode() ? take : nullptr;
}

std::uint32_t KZeqWriter3DS::FrameCount(KZeqNode* node, KTime& start, KTime& stop) const {
    // A node without animation counts as one frame; otherwise KeyCount fills start and stop and
    // gives the key count.
    return Animating(node) ? motion3ds::KeyCount(node->GetCurrentTakeNode(), start, stop) : 1;
}

std::string KZeqWriter3DS::ParentName(KZeqNode* node, bool rootCase) const {
    KZeqNode* parent = node ? node->GetParent() : nullptr;
    if (!parent) return std::string();
    std::string name;
    KZeqNodeAttribute* attribute = parent->GetNodeAttribute();
    const int type = attribute ? attribute->GetAttributeType() : -1;
    // Geometry, light and camera parents are named by their file name. A root-named parent, when
    // rootCase is set, becomes the reference dummy, or no parent when no reference node is made.
    // Any other parent becomes a dummy: DummyName3ds, a dot, then its file name.
    if (type == KZeqNodeAttribute::eMESH || type == KZeqNodeAttribute::eNURB || type == KZeqNodeAttribute::ePATCH ||
        type == KZeqNodeAttribute::eLIGHT || type == KZeqNodeAttribute::eCAMERA)
        name = FileName(parent);
    else if (rootCase && StartsWithRootName(FileName(parent).c_str()))
        name = mCreateReferenceNode ? std::string(DummyName3ds) + ".RootNod" : std::string();
    else
        name = std::string(DummyName3ds) + "." + FileName(parent);
    // Cut to at most 20 bytes, ending on a whole character.
    name.resize(KRenamingStrategy3DS::WholeCharacters(name, 20));
    return name;
}

void KZeqWriter3DS::ExportZeqNode(KZeqNode* node) {
    std::vector<KZeqNode*> pending{node};
    while (!pending.empty()) {
        KZeqNode* current = pending.back();
        pending.pop_back();
        if (!current) continue;
        ExportOneNode(current);
        // Children are pushed in reverse, so they pop and are written in child order, depth-first:
        // for children A, B, C the stack gets C, B, A, and A goes first.
        for (int i = current->GetChildCount(); i-- > 0;) pending.push_back(current->GetChild(i));
    }
}

void KZeqWriter3DS::ExportOneNode(KZeqNode* node) {
    KZeqVector4 t, r, s;
    node->GetDefaultT(t);
    node->GetDefaultR(r);
    node->GetDefaultS(s);
    // A layered or warped take is sampled as a whole at time 0, replacing the default transform.
    if (node->IsTakeLayeredOrWarped()) {
        // Its curves alone do not play the take's layers and time warps.
        const KZeqXMatrix local = node->EvaluateLocalTransform(KTime(0));
        t = local.GetT(), r = local.GetEulerXYZ(), s = local.GetS();
    } else if (KZeqTakeNode* take = node->GetCurrentTakeNode()) {
        KFCurve* ct[3] = {take->GetTranslationX(), take->GetTranslationY(), take->GetTranslationZ()};
        KFCurve* cr[3] = {take->GetEulerRotationX(), take->GetEulerRotationY(), take->GetEulerRotationZ()};
        KFCurve* cs[3] = {take->GetScaleX(), take->GetScaleY(), take->GetScaleZ()};
        // A group is read only when all three of its curves exist; otherwise that group keeps the
        // default values. Each axis starts its search index at -1.
        const auto AtZero = [](KFCurve** curves, KZeqVector4& out) {
            if (!curves[0] || !curves[1] || !curves[2]) return;
            for (int a = 0; a < 3; ++a) {
                int last = -1;
                out[a] = curves[a]->CandidateEvaluate(KTime(0), &last);
            }
        };
        AtZero(ct, t);
        AtZero(cr, r);
        AtZero(cs, s);
    }
    KZeqNodeAttribute* attribute = node->GetNodeAttribute();
    const int type = attribute ? attribute->GetAttributeType() : -1;
    const std::string name = FileName(node);
    if (type == KZeqNodeAttribute::eMESH || type == KZeqNodeAttribute::ePATCH || type == KZeqNodeAttribute::eNURB) {
        if (mGeometries) {
            NoteNamed(node, name, false);
            const bool textureMapping = mTextureMapping;
            // Texture mapping is switched off for NURBS and patches for this node only, and
            // restored after both records are put.
            if (type != KZeqNodeAttribute::eMESH) mTextureMapping = false;
            // NURBS and patches from triangulated copies: the scene keeps its own.
            KZeqWrittenMeshes meshes(mManager, false);
            // The keyframer holds the node's full local transform (below); the mesh matrix is its first frame.
            KZeqVector4 mt = t, mr = r, ms = s;
            KZeqXMatrix geometric;
            const bool full = node->NeedsFullTransform();
            // A node that needs its full transform takes the mesh matrix from its local transform
            // at time 0, and passes its geometric transform as the shape. Otherwise no shape is
            // passed.
            if (full) {
                const KZeqXMatrix local = node->EvaluateLocalTransform(KTime(0));
                mt = local.GetT(), mr = local.GetEulerXYZ(), ms = local.GetS();
                geometric = node->EvaluateGeometricTransform();
            }
            const KZeqXMatrix* shape = full ? &geometric : nullptr;
            // Each converted record is put into the database, then released right after.
            if (mesh3ds* mesh = ConvMeshZeqto3DS(meshes.Of(*node), mt, mr, ms, name.c_str(), shape)) {
                PutMesh3ds(mDatabase, mesh);
                RelMeshObj3ds(&mesh);
            }
            if (kfmesh3ds* motion = ConvMeshNodeZeqto3DS(node)) {
                PutObjectMotion3ds(mDatabase, motion);
                ReleaseObjectMotion3ds(&motion);
            }
            mTextureMapping = textureMapping;
        }
    } else if (type == KZeqNodeAttribute::eLIGHT) {
        KZeqLight* light = node->GetLight();
        // Point lights are written as omnilights and spotlights as spots; any other light type
        // gets no record.
        if (mLights && light->GetLightType() == KZeqLight::ePOINT) {
            NoteNamed(node, name, false);
            if (light3ds* record = ConvOmnilightZeqto3DS(light, t, name.c_str())) {
                PutOmnilight3ds(mDatabase, record);
                ReleaseLight3ds(&record);
            }
            if (kfomni3ds* motion = ConvOmnilightNodeZeqto3DS(node)) {
                PutOmnilightMotion3ds(mDatabase, motion);
                ReleaseOmnilightMotion3ds(&motion);
            }
        } else if (mLights && light->GetLightType() == KZeqLight::eSPOT) {
            NoteNamed(node, name, false);
            if (light3ds* record = ConvSpotlightZeqto3DS(light, t, r, name.c_str())) {
                // The static record aims where the motion's first frame does.
                if (kfspot3ds* motion = ConvSpotlightNodeZeqto3DS(node)) {
                    // The static spot record takes its target from the first target key and its
                    // falloff from the first falloff key. Each is used only when its count is
                    // positive and its array is present.
                    if (record->spot && motion->ntkeys > 0 && motion->tpos) record->spot->target = motion->tpos[0];
                    if (record->spot && motion->nfkeys > 0 && motion->fall) record->spot->falloff = motion->fall[0];
                    PutSpotlight3ds(mDatabase, record);
                    PutSpotlightMotion3ds(mDatabase, motion);
                    ReleaseSpotlightMotion3ds(&motion);
                } else {
                    PutSpotlight3ds(mDatabase, record);
                }
                ReleaseLight3ds(&record);
            }
        }
    } else if (type == KZeqNodeAttribute::eCAMERA) {
        if (mCamera) {
            NoteNamed(node, name, false);
            if (camera3ds* record = ConvCameraZeqto3DS(node->GetCamera(), t, name.c_str())) {
                if (kfcamera3ds* motion = ConvCameraNodeZeqto3DS(node)) {
                    // As with spots, the first target, field-of-view and roll keys overwrite the
                    // static camera's values when present.
                    if (motion->ntkeys > 0 && motion->tpos) record->target = motion->tpos[0];
                    if (motion->nfkeys > 0 && motion->fov) record->fov = motion->fov[0];
                    if (motion->nrkeys > 0 && motion->roll) record->roll = motion->roll[0];
                    PutCamera3ds(mDatabase, record);
                    PutCameraMotion3ds(mDatabase, motion);
                    ReleaseCameraMotion3ds(&motion);
                } else {
                    PutCamera3ds(mDatabase, record);
                }
                ReleaseCamera3ds(&record);
            }
        }
    } else {
        // A root-named node's X scale, converted to inches, becomes the master scale that Write
        // stores; the node itself gets no record.
        if (StartsWithRootName(name.c_str())) mMasterScale = s[0] * kInchesPerCentimetre;
        // No dummy is written for a parentless node unless a reference node is wanted, nor for a
        // root-named node, nor for a collected target.
        const bool skip = (!node->GetParent() && !mCreateReferenceNode) || StartsWithRootName(name.c_str()) ||
                          mTargets.count(node) != 0;
        if (!skip) {
            NoteNamed(node, name, false);
            if (kfmesh3ds* motion = ConvMeshNodeZeqto3DS(node)) {
                // A dummy is written as object motion named DummyName3ds, with the node's file
                // name as its instance, and a unit box around the origin.
                CopyName3ds(motion->name, sizeof(motion->name), DummyName3ds);
                CopyName3ds(motion->instance, sizeof(motion->instance), name.c_str());
                motion->bboxmin = point3ds{-0.5f, -0.5f, -0.5f};
                motion->bboxmax = point3ds{0.5f, 0.5f, 0.5f};
                PutObjectMotion3ds(mDatabase, motion);
                ReleaseObjectMotion3ds(&motion);
            }
        }
    }
}

bool KZeqWriter3DS::CleanupWrite() {
    // The order matters: write the database, release it, close the file, then commit. A toolkit
    // failure at either check is reported through WriteFailed, and Abandon removes the temporary.
    WriteDatabase3ds(mFile3ds, mDatabase);
    if (Stop3ds()) {
        WriteFailed();
        Abandon();
        return false;
    }
    ReleaseMeshSet3ds(&mMeshSettings);
    ReleaseDatabase3ds(&mDatabase);
    mMeshSettings = nullptr;
    mDatabase = nullptr;
    CloseFile3ds(mFile3ds);
    mFile3ds = nullptr;
    if (Stop3ds()) {
        WriteFailed();
        Abandon();
        return false;
    }
    // The texture copies take their names with the file that names them (it goes last), all or none.
    std::vector<KFileReplacement*> group;
    for (auto& copy : mTextureCopies) group.push_back(copy.get());
    group.push_back(&mReplacement);
    // The texture copies and the file are committed as one group, with the file last. A non-null
    // result is the replacement that failed.
    if (const KFileReplacement* failed = KFileReplacement::CommitTogether(group.data(), group.size())) {
        // The failure message goes ahead of earlier warnings: they are saved, cleared, and added
        // back after ReplacementFailed writes its text.
        const KString warnings = mMessage;
        mMessage.Empty();
        ReplacementFailed(*failed, eFileNotCreated);
        mMessage += warnings;
        Abandon();
        return false;
    }
    // A texture copy that could not take its name was left out alone.
    ReportTextureCopiesLeftOut(mTextureCopies);
    mTextureCopies.clear();
    return true;
}

// ---- Deformed positions ----------------------------------------------------------------

void KZeqWriter3DS::ComputeShapeDeformation(KZeqNode*, KZeqMesh* mesh, KZeqVector4* points) {
    // Deforms every control point of the mesh; a null mesh or point array leaves the points
    // unchanged.
    if (mesh && points) KZeqDeformation::ComputeShapeDeformation(mesh, points, mesh->GetControlPointsCount());
}

void KZeqWriter3DS::ComputeLinkDeformation(KZeqXMatrix& global, KZeqMesh* mesh, KZeqVector4* points) {
    // A mesh without links keeps its points.
    if (mesh && points && mesh->GetLinkCount() > 0)
        KZeqDeformation::ComputeLinkDeformation(global, mesh, points, mesh->GetControlPointsCount());
}

// These matrix and position helpers forward to KZeqDeformation unchanged.
void KZeqWriter3DS::MatrixScale(KZeqXMatrix& matrix, double factor) { KZeqDeformation::MatrixScale(matrix, factor); }

void KZeqWriter3DS::MatrixAddToDiagonal(KZeqXMatrix& matrix, double value) {
    KZeqDeformation::MatrixAddToDiagonal(matrix, value);
}

void KZeqWriter3DS::MatrixAdd(KZeqXMatrix& matrix, KZeqXMatrix& other) { KZeqDeformation::MatrixAdd(matrix, other); }

KZeqXMatrix KZeqWriter3DS::GetLocalPosition(KZeqNode* node) { return KZeqDeformation::GetLocalPosition(node); }

KZeqXMatrix KZeqWriter3DS::GetGlobalPosition(KZeqNode* node) { return KZeqDeformation::GetGlobalPosition(node); }

}  // namespace zeqsdk_400
