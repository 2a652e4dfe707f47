/*
 * Shared writer for the optical marker formats. OpenFile makes a format's file object on a stream,
 * and CloseFile or the destructor closes and destroys it. WriteMotion dereferences that object
 * without checking it, so a successful OpenFile has to come first. WriteMotion finds the origin,
 * collects and names the selected nodes, and sets up one occlusion curve per node. It then prints
 * the header, and for each frame fills an array of 4-vectors with global translations, using the
 * fourth value as the gap flag. Last it prints the footer and adds the origin and non-number
 * messages.
 */
#include "formats/motion/marker/kzeqwritermotionbase.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/karray.h"
#include "base/kzeqmatrix.h"
#include "fcurve/kfcurve.h"
#include "formats/motion/common/kzeqmotionjoint.h"
#include "formats/motion/common/kzeqwrittennames.h"
#include "formats/motion/marker/izeqfilemotionbase.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqtakenode.h"

namespace zeqsdk_400 {

namespace {

// The origin's state from the default take, the origin at the identity.
void SetRootState(KZeqNode* root) {
    root->SetLocalStateFromDefaultTake(true);
    root->SetGlobalState(KZeqXMatrix());
    root->SetGlobalStateId(0, true);
    root->SetGlobalStateId(1, false);
}

// A node to sample and its occlusion curve (null when it has none or gaps
// are written as data), with the curve's search hint; the samples of it that
// were no number.
struct Sampled {
    KZeqNode* mNode;
    KFCurve* mOcclusion;
    int mHint;
    long long mNonFinite;
};

// The caller's points array must hold at least as many entries as nodes. Each node's global state
// is computed at the current time, so the root's state has to be set for that time first.
void UpdateTranslationArray(std::vector<Sampled>& nodes, KTime time, KZeqVector4* points) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Sampled& sampled = nodes[i];
        sampled.mNode->ComputeGlobalState(1, false);
        points[i] = sampled.mNode->GetGlobalState().GetT();
        // A curve value above 0.5 counts as a gap, for example 0.7 is a gap and 0.5 is not. The
        // hint is kept per node across frames, so each search starts from where the previous
        // frame's search ended.
        bool occluded = sampled.mOcclusion && sampled.mOcclusion->Evaluate(time, &sampled.mHint) > 0.5f;
        // A sample that is no number is none: a gap, at the origin, where the format writes gaps as points.
        if (!std::isfinite(points[i][0]) || !std::isfinite(points[i][1]) || !std::isfinite(points[i][2])) {
            points[i] = KZeqVector4();
            occluded = true;
            ++sampled.mNonFinite;
        }
        // The fourth value is 1.0 for a gap and 0.0 for a valid point; the file objects and the
        // origin check read it.
        points[i].SetAt(3, occluded ? 1.0 : 0.0);
    }
}

}  // namespace

KZeqWriterMotionBase::KZeqWriterMotionBase(KZeqSdkManager& manager) : KZeqMotionWriterBase(manager) {}

// Closes any file still open; the system error is dropped because a destructor cannot report it.
KZeqWriterMotionBase::~KZeqWriterMotionBase() {
    int ignored = 0;
    CloseFile(ignored);
}

bool KZeqWriterMotionBase::OpenFile(std::FILE* stream) {
    mFile = CreateFileObject(stream);
    return mFile != nullptr;
}

bool KZeqWriterMotionBase::AcceptMarkers(int count, int) {
    if (count == 0) SayNoNode("marker");
    return true;
}

// With no file this returns true with error 0. The system error is read before Destroy because the
// object is gone afterward. Setting mFile to null makes the destructor's later call do nothing.
bool KZeqWriterMotionBase::CloseFile(int& systemError) {
    systemError = 0;
    if (!mFile) return true;
    const bool closed = mFile->Close();
    systemError = mFile->GetSystemError();
    mFile->Destroy(0);
    mFile = nullptr;
    return closed;
}

int KZeqWriterMotionBase::GetWriteError() const { return mFile ? mFile->GetSystemError() : 0; }

// The options are newly created here, and the caller owns them.
KStreamOptions* KZeqWriterMotionBase::GetWriteOptions() {
    KStreamOptionsMotion* options = KStreamOptionsMotionCreate();
    SetWriteOptions(options);
    return options;
}

bool KZeqWriterMotionBase::WriteMotion(KZeqScene& scene, KStreamOptionsMotion& options) {
    const NodesWritten placed = FindNodesWritten(scene, options);
    if (!placed.mTop) return Refuse(eUnidentifiedError, "The scene has no root node.");
    SetRootState(placed.mOrigin);

    std::vector<KZeqNode*> nodes;
    CollectSelectedNodes(placed.mTop, nodes);
    const int nodeCount = static_cast<int>(nodes.size());
    // The marker count is checked before the header is printed, so a refusal prints nothing.
    if (!AcceptMarkers(nodeCount, options.GetFrameCount())) return false;
    // Without their namespaces, numbered where two would read alike.
    KZeqWrittenNames written(KZeqWrittenNames::eLAST_PART, mNameLength, mReadAs);
    // Names are checked and renamed only for a format that writes names; otherwise the written
    // names are used just for the header list.
    if (mNameLength > 0) {
        written.Name(nodes);
        if (written.FindTooLong()) return Refuse(eUnidentifiedError, written.TooLongText(mFormat).Buffer());
        AddMessageLines(written.GetRenames());
    }
    KArrayTemplate<KString*> names;
    for (KZeqNode* node : nodes) names.Add(new KString(written.Of(*node)));
    // Frees the name copies on every return path, including each WriteFailed return below.
    struct NameRelease {
        KArrayTemplate<KString*>& mNames;
        ~NameRelease() {
            for (int i = 0; i < mNames.GetCount(); ++i) delete mNames[i];
        }
    } release{names};
    std::vector<KZeqVector4> points(nodes.size() + 1);
    // When gaps are written as data, no occlusion curve is attached, so only a non-number sample
    // becomes a gap.
    const bool gapsAsValid = options.GetOption(KStreamOptionsMotion::eExportGapsAsValidData) == 1;
    std::vector<Sampled> sampled;
    for (KZeqNode* node : nodes) {
        KZeqTakeNode* take = gapsAsValid ? nullptr : node->GetCurrentTakeNode();
        sampled.push_back({node, take ? take->GetOcclusion() : nullptr, 0, 0});
    }

    const KZeqMotionJointStates states(*placed.mOrigin);
    KZeqOriginMotion origin(scene, *placed.mOrigin, options);
    const int frameCount = options.GetFrameCount();
    KTime time = options.GetStart();
    const KTime period = options.GetFramePeriod();
    const double scale = options.GetOption(KStreamOptionsMotion::eExportC3DRealFormat) == 1 ? -1.0 : 1.0;

    if (!mFile->PrintHeader(nodeCount, time, frameCount, options.GetFrameRate(), scale) ||
        !mFile->PrintAnimationHeader(names))
        return WriteFailed();
    // Frames are numbered from 1. Frame 250 of 500 reports 50 percent. With a frame count of 0
    // only the header and footer are printed.
    for (int i = 1; i <= frameCount; ++i) {
        options.ProgressCallback(nullptr, "Writing animation frames", static_cast<float>(i * 100.0 / frameCount));
        // Full transforms folded in: each node is sampled from its global state.
        states.SetFromRoot(time);
        UpdateTranslationArray(sampled, time, points.data());
        origin.Frame(time);
        for (int k = 0; k < nodeCount; ++k)
            if (points[static_cast<std::size_t>(k)][3] == 0.0) origin.Check(points[static_cast<std::size_t>(k)]);
        if (!mFile->PrintAnimationFrame(points.data(), nodeCount, time, i)) return WriteFailed();
        // Frame i is sampled at the start plus (i - 1) periods.
        time += period;
    }
    if (!mFile->PrintFooter()) return WriteFailed();
    AddMessageLines(origin.GetLines());
    // One line per node that had non-number samples; a count of 1 takes the singular wording.
    for (const Sampled& each : sampled)
        if (each.mNonFinite > 0)
            AddMessageLine((KString("\"") + each.mNode->GetName() + "\": " + std::to_string(each.mNonFinite).c_str() +
                            (each.mNonFinite == 1 ? " sample is no number (NaN or infinite), written as a gap."
                                                  : " samples are no number (NaN or infinite), written as gaps."))
                               .Buffer());
    return true;
}

}  // namespace zeqsdk_400
