/*
 * Exports the selected nodes' animation as MOV rows. WriteMotion reads the enabled groups, finds
 * the top node and the origin, and collects the nodes. For each frame it sets the joint states
 * from the root, has WriteFrame print the time and each node through WriteNode, then checks origin
 * motion and shear. A value that is not finite ends the frame and turns the export into a refusal,
 * while print failures go to WriteFailed.
 */
#include "formats/motion/mov/kzeqwritercorvantismov.h"

#include <vector>

#include "base/kzeqmatrix.h"
#include "formats/motion/common/kzeqjointshear.h"
#include "formats/motion/common/kzeqmotionjoint.h"
#include "formats/motion/mov/kzeqfilecorvantismov.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"

namespace zeqsdk_400 {

KZeqWriterCorvantisMov::KZeqWriterCorvantisMov(KZeqSdkManager& manager) : KZeqMotionFileWriter(manager) {}

KZeqWriterCorvantisMov::~KZeqWriterCorvantisMov() = default;

// The starting options turn every group on and export from global position off.
KStreamOptions* KZeqWriterCorvantisMov::GetWriteOptions() {
    KStreamOptionsMotion* options = KStreamOptionsMotionCreate();
    for (int g = KStreamOptionsMotion::eTranslation; g <= KStreamOptionsMotion::eScaling; ++g)
        options->SetOption(g, KStreamOptionsMotion::eOn);
    options->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    return options;
}

void KZeqWriterCorvantisMov::FillNodeArray(KArrayTemplate<KZeqNode*>& nodes, KZeqNode* node) {
    std::vector<KZeqNode*> selected;
    CollectSelectedNodes(node, selected);
    for (KZeqNode* each : selected) nodes.Add(each);
}

bool KZeqWriterCorvantisMov::WriteMotion(KZeqScene& scene, KStreamOptionsMotion& motion) {
    KStreamOptionsMotion* options = &motion;
    const int frames = options->GetFrameCount();
    const KTime start = options->GetStart(), period = options->GetFramePeriod();
    const bool t = options->GetOption(KStreamOptionsMotion::eTranslation) == 1;
    const bool r = options->GetOption(KStreamOptionsMotion::eRotation) == 1;
    const bool s = options->GetOption(KStreamOptionsMotion::eScaling) == 1;
    if (!t && !r && !s) return Refuse(eFileNotCreated, "No animation to export.");
    const NodesWritten written = FindNodesWritten(scene, motion);
    KZeqNode* origin = written.mOrigin;
    KArrayTemplate<KZeqNode*> nodes;
    FillNodeArray(nodes, written.mTop);
    // A file without rows is empty, which no reader takes.
    if (frames == 0) return RefuseNoFrame("MOV", nodes.GetCount() == 0 ? "node" : nullptr);
    // Time-only rows are still written when no node was collected.
    if (nodes.GetCount() == 0) SayNoNode("node");
    // Full transforms folded in: each node is written from its global state.
    const KZeqMotionJointStates states(*origin);
    KZeqJointNotes notes(options);
    const KZeqJointShear shear(*origin, KZeqJointShear::eROOT_ORIGIN, true);
    // The reset keeps a finding from an earlier export from refusing this one.
    mNonFinite = KZeqNonFinite();
    KZeqOriginMotion moving(scene, *origin, motion);
    for (int k = 0; k < frames; ++k) {
        const KTime time = start + period * k;
        // Progress is reported once every 64 frames.
        if (k % 64 == 0) options->ProgressCallback(nullptr, "Writing MOV animation frames", static_cast<float>(k * 100.0 / frames));
        states.SetFromRoot(time);
        // A value that is not finite refuses the export with its details; any other failure is a
        // failed write.
        if (!WriteFrame(nodes, time, t, r, s))
            return mNonFinite.Found() ? RefuseNonFinite(mNonFinite, *options, "MOV") : WriteFailed();
        moving.Frame(time);
        // Origin motion is checked only when translation is written, using each node's global
        // translation.
        for (int i = 0; i < nodes.GetCount() && t; ++i) moving.Check(nodes[i]->GetGlobalState().GetT());
        shear.Check(time, notes, &states.GetLocals());
    }
    AddMessageLines(notes);
    AddMessageLines(moving.GetLines());
    // When Flush returns false, WriteFailed gives the result.
    return mFile->Flush() || WriteFailed();
}

bool KZeqWriterCorvantisMov::WriteFrame(KArrayTemplate<KZeqNode*>& nodes, KTime time, bool t, bool r, bool s) {
    // Nine digits read back as the same time, and the reader estimates the rate from them.
    bool ok = mFile->Print(0, "%.9g\t", time.GetSecondDouble());
    // WriteNode is called before ok is read, so the remaining nodes are still printed after a
    // failed print; only a value that is not finite stops the row.
    for (int i = 0; i < nodes.GetCount() && !mNonFinite.Found(); ++i) ok = WriteNode(nodes[i], time, t, r, s) && ok;
    // The line always gets its end, and a failed newline fails the row.
    return mFile->Print(0, "\n") && ok;
}

bool KZeqWriterCorvantisMov::WriteNode(KZeqNode* node, KTime time, bool t, bool r, bool s) {
    node->ComputeGlobalState(1, false);
    const KZeqXMatrix& global = node->GetGlobalState();
    // The matrix itself: the angles taken from one that is no number may be numbers.
    if (!mNonFinite.Check(*node, time, global, 16)) return false;
    bool ok = true;
    // Disabled parts stay default vectors and are never printed.
    const KZeqVector4 parts[3] = {t ? global.GetT() : KZeqVector4(),
                                  r ? KZeqMotionJoint::Angles(global, 0) : KZeqVector4(),
                                  s ? global.GetS() : KZeqVector4()};
    const bool wanted[3] = {t, r, s};
    for (int g = 0; g < 3; ++g)
        if (wanted[g]) ok = mFile->Print(0, "%g\t%g\t%g\t", parts[g].GetAt(0), parts[g].GetAt(1), parts[g].GetAt(2)) && ok;
    return ok;
}

}  // namespace zeqsdk_400
