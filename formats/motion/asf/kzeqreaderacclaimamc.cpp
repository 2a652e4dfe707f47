/*
 * Imports an AMC motion onto the skeleton that an earlier ASF read stored in the motion options,
 * as a new take named after the file. Read checks that the options hold a KZeqAsfScene and lets
 * the AMC file object read onto that skeleton's bones. It then reports a cut or empty file and
 * merges the skeleton into the scene under a fresh take name, below a reference node when asked.
 * If the merge or the attach fails, the take nodes and created nodes that MergeASFToZEQ recorded
 * are undone. Once the file has read, the skeleton's curves are deleted on every path, so the
 * options' skeleton is bare for the next AMC read.
 */
#include "formats/motion/asf/kzeqreaderacclaimamc.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/karray.h"
#include "fileio/kpath.h"
#include "formats/motion/asf/kzeqasfscene.h"
#include "formats/motion/asf/kzeqfileacclaimamc.h"
#include "formats/motion/common/kzeqmotionfileio.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakeinfo.h"

namespace zeqsdk_400 {

const char* const KZeqReaderAcclaimAmc::kNeedsItsSkeleton =
    "An AMC file holds the motion of an ASF skeleton: import the ASF file first, then the AMC file with the "
    "same options (the ASF import leaves its skeleton in them).";

KZeqReaderAcclaimAmc::KZeqReaderAcclaimAmc(KZeqSdkManager& manager) : KZeqMotionFileReader(manager) {}

KZeqReaderAcclaimAmc::~KZeqReaderAcclaimAmc() = default;

// The parse flag is not used: the options always come from ReadFileOptions.
KStreamOptions* KZeqReaderAcclaimAmc::GetReadOptions(bool) {
    return ReadFileOptions();
}

KString KZeqReaderAcclaimAmc::GenerateTakeName(KZeqScene& scene, const char* fileName) {
    // A null file name counts as an empty one.
    const KString base = ExtractFileName(fileName ? fileName : "", false);
    KArrayTemplate<KString*> names;
    // FillTakeNameArray hands out allocated strings: each is copied into taken and deleted here.
    scene.FillTakeNameArray(names);
    std::vector<std::string> taken;
    for (int i = 0; i < names.GetCount(); ++i) {
        taken.emplace_back(names[i]->Buffer());
        delete names[i];
    }
    auto used = [&taken](const KString& name) {
        return std::find(taken.begin(), taken.end(), std::string(name.Buffer())) != taken.end();
    };
    if (!used(base)) return base;
    // The loop always ends, because taken is finite. For example, with "walk" and "walk 1" taken,
    // it tries "walk 1" and then returns "walk 2".
    for (int number = 1;; ++number) {
        KString candidate = base + " " + number;
        if (!used(candidate)) return candidate;
    }
}

bool KZeqReaderAcclaimAmc::Read(KZeqScene& scene, KStreamOptions* options) {
    KStreamOptionsMotion* motion = CheckRead(options);
    if (!motion) return false;
    BeginRead();
    KObject* object = motion->GetASFScene();
    // The class check guards the static_cast below; any other object, or none, is refused like a
    // missing skeleton.
    if (!object || !object->Is(KZeqAsfScene::ClassId)) {
        mError.SetLastError(eStreamOptionsNotSet, kNeedsItsSkeleton);
        // The same text goes into the message, so GetMessage tells the caller what the error says.
        AddMessageLine(kNeedsItsSkeleton);
        return false;
    }
    auto* asf = static_cast<KZeqAsfScene*>(object);
    KZeqFileAcclaimAmc::Outcome outcome;
    // The file object reads the motion onto the skeleton's bones and fills outcome with the frames
    // read, where a cut fell and the last frame's time.
    if (!mFile->Read(asf, motion, &outcome)) return RefuseFile();
    if (outcome.mCutFrame != 0 && outcome.mFrames == 0) {
        asf->GetRoot()->DeleteCurvesRecursive();
        return RefuseFile((FileNameForMessages() + " ends inside its first frame (" + outcome.mCutFrame + ", line " +
                           outcome.mCutLine + ").")
                              .Buffer());
    }
    if (outcome.mFrames == 0) {
        // A header alone (as a writer leaves a take of no frame): a take of no motion, said.
        AddMessageLine(FileNameForMessages() + " holds no frame: the take holds no motion.");
    } else if (outcome.mCutFrame != 0) {
        AddMessageLine(FileNameForMessages() + " ends inside frame " + outcome.mCutFrame + " (line " +
                       outcome.mCutLine + "): the " + outcome.mFrames + (outcome.mFrames == 1 ? " frame" : " frames") +
                       " before it " + (outcome.mFrames == 1 ? "is" : "are") + " read.");
        // The take ends with the last frame read.
        if (motion->GetFrameCount() > outcome.mFrames) motion->SetFrameCount(outcome.mFrames);
    } else {
        // A whole file may still lack a line end after its last line; this reports it.
        SayUnendedLastLine(*mFile);
    }
    // The name is fixed before the merge, so the undo below can remove the take by this name.
    const KString takeName = GenerateTakeName(scene, mFileName.Buffer());
    const bool withLimits = motion->GetOption(KStreamOptionsMotion::eImportLimits) == KStreamOptionsMotion::eOn;

    KZeqNode* sceneRoot = scene.GetRootNode();
    KZeqNode* target = sceneRoot;
    KZeqNode* createdReference = nullptr;
    // Without a scene root nothing is merged, and the read is refused through the undo path with
    // an empty record.
    bool ok = sceneRoot != nullptr;
    if (ok && motion->GetOption(KStreamOptionsMotion::eImportCreateReferenceNode) == KStreamOptionsMotion::eOn) {
        // The node the skeleton's ASF read made, else one made here and attached once the bones
        // hang below it, named apart from them.
        const KString name = asf->GetReferenceName();
        // The search covers the whole tree below the scene's root: this is the node the ASF read
        // named in the skeleton.
        target = sceneRoot->FindChild(name.Buffer(), true);
        if (!target) {
            // A node made here stays unattached until the merge has succeeded, so a failed merge
            // leaves the scene as it was.
            target = createdReference = mManager.CreateKZeqNode(name.Buffer());
            ok = target != nullptr;
        }
    }
    KZeqAsfScene::MergeRecord record;
    // MergeASFToZEQ fills record with the nodes it gave the take (mTaken) and the nodes it created
    // (mCreated), which the undo below relies on.
    if (ok) ok = asf->MergeASFToZEQ(mManager, target, takeName.Buffer(), withLimits, record);
    if (ok && createdReference) {
        ZeqNameReferenceNode(*createdReference, asf->GetReferenceName().Buffer());
        // AddChild can refuse the node; that sends the read through the undo.
        ok = sceneRoot->AddChild(createdReference);
    }
    if (!ok) {
        // Undo: the take on the nodes that got it, then the nodes made here.
        for (KZeqNode* node : record.mTaken) node->RemoveTakeNode(takeName.Buffer());
        // The created nodes are destroyed newest first.
        for (auto created = record.mCreated.rbegin(); created != record.mCreated.rend(); ++created)
            mManager.DestroyKZeqNode(*created, true);
        if (createdReference) mManager.DestroyKZeqNode(createdReference, true);
        asf->GetRoot()->DeleteCurvesRecursive();
        return RefuseFile("The skeleton could not take the motion in the scene: a node it adds has a name the "
                          "scene already uses.");
    }
    // The motion now lives in the scene's take, so the skeleton's copy is dropped.
    asf->GetRoot()->DeleteCurvesRecursive();

    const KTime start = motion->GetStart();
    const int count = motion->GetFrameCount();
    // Options asking for every frame (none counted) get a take over the frames read.
    const KTime stop = count > 0 ? start + motion->GetFramePeriod() * (count - 1) : outcome.mLast;
    KZeqTakeInfo info;
    info.mName = takeName;
    info.mLocalTimeSpan.Set(start, stop);
    info.mReferenceTimeSpan.Set(start, stop);
    // The local and reference spans are the same, and the new take becomes the current one.
    scene.SetTakeInfo(info);
    scene.SetCurrentTake(takeName.Buffer());
    return true;
}

}  // namespace zeqsdk_400
