/*
 * Reads a BVH file into a scene. Read parses the hierarchy and motion header, builds the skeleton
 * nodes under a temporary reference node and checks their names. It then hangs the skeleton below
 * the scene root, with or without that reference node, and keys the frame rows into the nodes'
 * curves. Last, it sets a take that spans those frames. The order matters: CreateNodes gives each
 * joint its curves before ReadFrames fills them.
 */
#include "formats/motion/bvh/kzeqreaderbiovision.h"

#include <vector>

#include "fileio/kpath.h"
#include "formats/motion/bvh/kzeqfilebiovision.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakeinfo.h"

namespace zeqsdk_400 {

KZeqReaderBiovision::KZeqReaderBiovision(KZeqSdkManager& manager) : KZeqMotionFileReader(manager) {}

KZeqReaderBiovision::~KZeqReaderBiovision() = default;

KStreamOptions* KZeqReaderBiovision::GetReadOptions(bool /*parseFile*/) {
    return ReadFileOptions();
}

bool KZeqReaderBiovision::Read(KZeqScene& scene, KStreamOptions* streamOptions) {
    KStreamOptionsMotion* options = CheckRead(streamOptions);
    if (!options) return false;
    BeginRead();
    options->ProgressCallback(nullptr, "Reading BVH nodes", 0.0f);
    // No node exists yet, so a refusal here has nothing to destroy.
    if (!mFile->ReadMain(options)) return RefuseFile();

    // Everything this read adds hangs below these nodes until it succeeds:
    // on failure they go with their subtrees, and the scene is as it was.
    // why: what the refusal says, else the file's own reason.
    std::vector<KZeqNode*> made;
    auto fail = [&](const char* why = nullptr) {
        for (KZeqNode* node : made) mManager.DestroyKZeqNode(node, true);
        return RefuseFile(why);
    };

    const KString takeName = ExtractFileName(mFileName.Buffer(), false);
    KZeqNode* reference = mManager.CreateKZeqNode("BVH:reference");
    if (!reference) return fail("The reference node could not be made.");
    made.push_back(reference);
    if (!mFile->CreateNodes(mManager, reference, takeName.Buffer(), options)) return fail();
    // A file written from a scene read here may have a joint of that name.
    ZeqNameReferenceNode(*reference, "BVH:reference");

    KString duplicates = KString("Duplicate names found in ") + ExtractFileName(mFileName.Buffer(), true) + ":";
    if (!CheckDuplicateNodeNames(reference, duplicates)) {
        options->MessageCallback(1, "Error", duplicates.Buffer(), "Ok", nullptr, nullptr, 0);
        return fail(duplicates.Buffer());
    }

    const char* const namesInUse = "The skeleton's node names are already used in the scene.";
    KZeqNode* sceneRoot = scene.GetRootNode();
    if (!sceneRoot) return fail("The scene has no root node.");
    if (options->GetOption(KStreamOptionsMotion::eImportCreateReferenceNode) == KStreamOptionsMotion::eOn) {
        if (!sceneRoot->AddChild(reference)) return fail(namesInUse);
    } else {
        // AddChild moves the child out of reference, so index 0 reaches each child in turn until
        // none are left; each moved child goes into made so that a later failure destroys it.
        while (reference->GetChildCount() > 0) {
            KZeqNode* child = reference->GetChild(0);
            if (!sceneRoot->AddChild(child)) return fail(namesInUse);
            made.push_back(child);
        }
        // reference is the first entry in made; it is dropped from the list because it is
        // destroyed right here, now without children.
        made.erase(made.begin());
        mManager.DestroyKZeqNode(reference, true);
    }

    // ReadFrames may lower the options' frame count to the file's, so the take's span below is
    // computed only after it.
    if (!mFile->ReadFrames(options)) return fail();
    SayUnendedLastLine(*mFile);

    const KTime start = options->GetStart();
    const int frames = options->GetFrameCount();
    // The span ends on the last frame, not past it: 3 frames at 1/30 s from 0 stop at 2/30 s, and
    // 0 frames give an empty span at start.
    const KTime stop = frames > 0 ? start + options->GetFramePeriod() * (frames - 1) : start;
    KZeqTakeInfo info;
    info.mName = takeName;
    info.mLocalTimeSpan = KTimeSpan(start, stop);
    info.mReferenceTimeSpan = KTimeSpan(start, stop);
    scene.SetTakeInfo(info);
    scene.SetCurrentTake(takeName.Buffer());
    return true;
}

}  // namespace zeqsdk_400
