/*
 * Writes the selected nodes' motion as BRD lines. WriteMotion steps through the frames set in the
 * options and sets the joint states at each frame's time. WriteFrame then writes every node
 * through WriteNode, which prints one line per node from its global matrix. mNonFinite is reset
 * once per export, and WriteNode and WriteFrame share it, so the first value that is no number
 * stops the write. After the last frame, the shear and origin notes become message lines and the
 * file is flushed.
 */
#include "formats/motion/brd/kzeqwriterascension.h"

#include <vector>

#include "base/kzeqmatrix.h"
#include "fcurve/kfcurve.h"
#include "formats/motion/brd/kzeqfileascension.h"
#include "formats/motion/common/kzeqjointshear.h"
#include "formats/motion/common/kzeqmotionjoint.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqtakenode.h"

namespace zeqsdk_400 {

KZeqWriterAscension::KZeqWriterAscension(KZeqSdkManager& manager) : KZeqMotionFileWriter(manager) {}

KZeqWriterAscension::~KZeqWriterAscension() = default;

// By default occluded samples are still written as lines, so each frame holds every sensor.
KStreamOptions* KZeqWriterAscension::GetWriteOptions() {
    KStreamOptionsMotion* options = KStreamOptionsMotionCreate();
    options->SetOption(KStreamOptionsMotion::eExportGapsAsValidData, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    return options;
}

// The order of the list is the order of the sensors: WriteFrame passes a node's index as its
// sensor number.
void KZeqWriterAscension::FillNodeArray(KArrayTemplate<KZeqNode*>& nodes, KZeqNode* node) {
    std::vector<KZeqNode*> selected;
    CollectSelectedNodes(node, selected);
    for (KZeqNode* each : selected) nodes.Add(each);
}

// A node with no current take node or no occlusion curve is never occluded; otherwise a curve
// value of 0.5 or more counts as occluded.
bool KZeqWriterAscension::IsOccluded(KZeqNode& node, KTime time) {
    KZeqTakeNode* take = node.GetCurrentTakeNode();
    KFCurve* occlusion = take ? take->GetOcclusion() : nullptr;
    return occlusion && occlusion->Evaluate(time) >= 0.5f;
}

bool KZeqWriterAscension::WriteMotion(KZeqScene& scene, KStreamOptionsMotion& motion) {
    KStreamOptionsMotion* options = &motion;
    const int frames = options->GetFrameCount();
    const KTime start = options->GetStart(), period = options->GetFramePeriod();
    // Samples are skipped only when the option is exactly 0.
    const bool skipOccluded = options->GetOption(KStreamOptionsMotion::eExportGapsAsValidData) == 0;
    const NodesWritten written = FindNodesWritten(scene, motion);
    KZeqNode* root = written.mOrigin;
    KArrayTemplate<KZeqNode*> nodes;
    FillNodeArray(nodes, written.mTop);
    // A file of no node or no frame holds no line, which no reader takes.
    if (frames == 0) return RefuseNoFrame("BRD", nodes.GetCount() == 0 ? "node" : nullptr);
    if (nodes.GetCount() == 0) return RefuseNoNode("BRD", "node");
    // Full transforms folded in: each node is written from its global state.
    const KZeqMotionJointStates states(*root);
    KZeqJointNotes notes(options);
    const KZeqJointShear shear(*root, KZeqJointShear::eROOT_ORIGIN, true);
    mNonFinite = KZeqNonFinite();
    KZeqOriginMotion moving(scene, *root, motion);
    for (int i = 0; i < frames; ++i) {
        // For example, a start of 2.5 s at 30 frames a second puts frame 1 at about 2.5333 s,
        // which is written as 2 s and 533333 µs.
        const KTime time = start + period * i;
        if (i % 64 == 0) options->ProgressCallback(nullptr, "Writing BRD animation frames", static_cast<float>(i * 100.0 / frames));
        states.SetFromRoot(time);
        // A value that is no number is reported as such; any other failure counts as a failed
        // write.
        if (!WriteFrame(nodes, time, i, skipOccluded))
            return mNonFinite.Found() ? RefuseNonFinite(mNonFinite, *options, "BRD") : WriteFailed();
        moving.Frame(time);
        // Only positions that were written this frame go to the origin check, under the same skip
        // rule that WriteNode uses.
        for (int j = 0; j < nodes.GetCount(); ++j)
            if (!skipOccluded || !IsOccluded(*nodes[j], time)) moving.Check(nodes[j]->GetGlobalState().GetT());
        shear.Check(time, notes, &states.GetLocals());
    }
    AddMessageLines(notes);
    AddMessageLines(moving.GetLines());
    return mFile->Flush() || WriteFailed();
}

bool KZeqWriterAscension::WriteFrame(KArrayTemplate<KZeqNode*>& nodes, KTime time, int frame, bool skipOccluded) {
    bool ok = true;
    for (int j = 0; j < nodes.GetCount() && !mNonFinite.Found(); ++j)
        ok = WriteNode(nodes[j], time, frame, j, skipOccluded) && ok;
    return ok;
}

bool KZeqWriterAscension::WriteNode(KZeqNode* node, KTime time, int frame, int sensor, bool skipOccluded) {
    // A skipped sample counts as success, and its sensor simply has no line in this frame.
    if (skipOccluded && IsOccluded(*node, time)) return true;
    node->ComputeGlobalState(1, false);
    const KZeqXMatrix& global = node->GetGlobalState();
    // The matrix itself: the quaternion taken from one that is no number may be numbers.
    if (!mNonFinite.Check(*node, time, global, 16)) return false;
    return mFile->PrintLine(frame, sensor, global.GetT(), global.GetQ(), time);
}

}  // namespace zeqsdk_400
