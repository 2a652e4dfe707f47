/*
 * Reads an HTR file into a scene. ReadMain parses the file, and CreateNodes builds the segment
 * nodes under a temporary "HTR:reference" node. After the names are checked, either that node or
 * only its first child is attached to the scene root, as the import option says. ReadFrames then
 * keys the frames, and a take covering the requested frames is recorded along with a rest pose.
 * Any failure after the reference node exists goes through the local fail lambda, which destroys
 * every node this read created.
 */
#include "formats/motion/htr/kzeqreadermotionanalysishtr.h"

#include "fileio/kpath.h"
#include "formats/motion/htr/kzeqfilemotionanalysishtr.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakeinfo.h"

namespace zeqsdk_400 {

namespace {

const char* const kNamesInUse = "The skeleton's node names are already used in the scene.";

}  // namespace

KZeqReaderMotionAnalysisHtr::KZeqReaderMotionAnalysisHtr(KZeqSdkManager& manager) : KZeqMotionFileReader(manager) {}

KZeqReaderMotionAnalysisHtr::~KZeqReaderMotionAnalysisHtr() = default;

KStreamOptions* KZeqReaderMotionAnalysisHtr::GetReadOptions(bool) {
    return ReadFileOptions();
}

bool KZeqReaderMotionAnalysisHtr::Read(KZeqScene& scene, KStreamOptions* options) {
    // A null result ends the read with false before the file or scene is touched.
    KStreamOptionsMotion* motion = CheckRead(options);
    if (!motion) return false;
    // The message tells what this read met.
    BeginRead();
    motion->ProgressCallback(nullptr, "Reading HTR nodes", 0.0f);
    if (!mFile->ReadMain(motion)) return RefuseFile();
    const KString takeName = ExtractFileName(mFileName.Buffer(), false);
    KZeqNode* reference = mManager.CreateKZeqNode("HTR:reference");
    KZeqNode* sceneRoot = scene.GetRootNode();
    // Whatever fails from here takes away every node this read made.
    // why: what the refusal says, else the file's own reason.
    auto fail = [&](const char* why = nullptr) {
        // The reference node may already be a child of the scene root when a later step fails, so
        // it is detached before being destroyed.
        mFile->DestroyNodes(mManager);
        if (reference) {
            if (KZeqNode* parent = reference->GetParent()) parent->RemoveChild(reference);
            mManager.DestroyKZeqNode(reference, true);
        }
        return RefuseFile(why);
    };
    // Short-circuiting means CreateNodes runs only when both the reference node and the scene root
    // exist.
    if (!reference || !sceneRoot || !mFile->CreateNodes(mManager, reference, takeName.Buffer(), motion)) return fail();
    // A file written from a scene read here may have a segment of that name.
    ZeqNameReferenceNode(*reference, "HTR:reference");

    KString message = KString("Duplicate names found in ") + ExtractFileName(mFileName.Buffer(), true) + ":";
    if (!CheckDuplicateNodeNames(reference, message)) {
        motion->MessageCallback(1, "Error", message.Buffer(), "Ok", nullptr, nullptr, 0);
        return fail(message.Buffer());
    }
    KZeqNode* top = reference;
    // With the option on, the reference node stays as the top node. Otherwise only its first child
    // moves under the scene root, and the reference node is destroyed.
    if (motion->GetOption(KStreamOptionsMotion::eImportCreateReferenceNode) == KStreamOptionsMotion::eOn) {
        if (!sceneRoot->AddChild(reference)) return fail(kNamesInUse);
    } else {
        KZeqNode* rootNode = reference->GetChild(0);
        reference->RemoveChild(rootNode);
        if (!sceneRoot->AddChild(rootNode)) {
            // The child goes back under the reference node, so fail removes the whole tree in one
            // destroy.
            reference->AddChild(rootNode);
            return fail(kNamesInUse);
        }
        mManager.DestroyKZeqNode(reference, true);
        // Clearing the pointer keeps fail from touching the destroyed node, and frames are then
        // read relative to the scene root.
        reference = nullptr;
        top = sceneRoot;
    }
    if (!mFile->ReadFrames(motion, top)) return fail();
    // A non-negative held count means the frame sections hold fewer or more frames than declared;
    // the read goes on with the held count.
    if (mFile->GetFramesHeld() >= 0) {
        const KString warning = ExtractFileName(mFileName.Buffer(), true) + " declares " +
                                mFile->GetDeclaredFrameCount() + " frames but each frame section holds " +
                                mFile->GetFramesHeld() + ": " + mFile->GetFramesHeld() + " frames read.";
        AddMessageLine(warning);
        motion->MessageCallback(1, "Warning", warning.Buffer(), "Ok", nullptr, nullptr, 0);
    }
    if (mFile->EndsInsideARow()) SayUnendedLastLine(*mFile);

    const KTime start = motion->GetStart();
    const int count = motion->GetFrameCount();
    // For 3 frames at 1/30 s the stop time is start + 2/30 s. A count of zero or less gives an
    // empty span at start.
    const KTime stop = count > 0 ? start + motion->GetFramePeriod() * (count - 1) : start;
    KZeqTakeInfo info;
    info.mName = takeName;
    info.mLocalTimeSpan.Set(start, stop);
    info.mReferenceTimeSpan.Set(start, stop);
    scene.SetTakeInfo(info);
    scene.SetCurrentTake(takeName.Buffer());
    // The rest pose is stored under the top node's name, which is the reference node or the scene
    // root.
    mFile->StoreRestPose(mManager, scene, top->GetNameWithoutNameSpacePrefix().Buffer());
    return true;
}

}  // namespace zeqsdk_400
