#include "formats/motion/vpm/kzeqwriterpuppeteer.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <new>
#include <vector>

#include "base/kzeqmatrix.h"
#include "formats/motion/common/kzeqjointshear.h"
#include "formats/motion/common/kzeqmotionjoint.h"
#include "formats/motion/common/kzeqwrittennames.h"
#include "formats/motion/vpm/kzeqfilepuppeteer.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"

namespace zeqsdk_400 {

namespace {

constexpr int kMessageChannel = 1;

// The sample buffer: frames x nodes records, refused when the product does
// not fit or the memory is not there.
std::unique_ptr<KVPMFrame[]> AllocateFrames(int frames, int nodes) {
    const std::uint64_t count = static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(nodes);
    if (count > (std::uint64_t(1) << 40) / sizeof(KVPMFrame)) return nullptr;
    return std::unique_ptr<KVPMFrame[]>(new (std::nothrow) KVPMFrame[count > 0 ? count : 1]);
}

}  // namespace

KZeqWriterPuppeteer::KZeqWriterPuppeteer(KZeqSdkManager& manager) : KZeqMotionFileWriter(manager) {}

KZeqWriterPuppeteer::~KZeqWriterPuppeteer() = default;

KStreamOptions* KZeqWriterPuppeteer::GetWriteOptions() {
    KStreamOptionsMotion* options = KStreamOptionsMotionCreate();
    options->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    return options;
}

void KZeqWriterPuppeteer::FillNodeArray(KArrayTemplate<KZeqNode*>& nodes, KZeqNode* node) {
    std::vector<KZeqNode*> selected;
    CollectSelectedNodes(node, selected);
    for (KZeqNode* each : selected) nodes.Add(each);
}

void KZeqWriterPuppeteer::FillAnimationFrames(KArrayTemplate<KZeqNode*>& nodes, KZeqNode* root, KVPMFrame* row, KTime time) {
    // Full transforms folded in: each node is sampled from its global state.
    if (mStates && &mStates->GetRoot() == root)
        mStates->SetFromRoot(time);
    else
        KZeqMotionJointStates(*root).SetFromRoot(time);
    for (int k = 0; k < nodes.GetCount(); ++k) {
        nodes[k]->ComputeGlobalState(1, false);
        const KZeqXMatrix& global = nodes[k]->GetGlobalState();
        row[k].mTranslation = global.GetT();
        row[k].mRotation = KZeqMotionJoint::Angles(global, 0);
    }
}

bool KZeqWriterPuppeteer::WriteNode(KZeqNode*, const KString& name, int frames, KTime period, const KVPMFrame* first,
                                    int stride) {
    bool ok = mFile->PrintHeader(name, frames, period.GetSecondDouble()) && mFile->PrintAnimationHeader();
    const KZeqVector4 scaling(1.0, 1.0, 1.0, 1.0);
    for (int i = 0; i < frames && ok; ++i) {
        const KVPMFrame& frame = first[static_cast<std::size_t>(i) * static_cast<std::size_t>(stride)];
        ok = mFile->PrintAnimationFrame(frame.mTranslation, frame.mRotation, scaling);
    }
    return ok;
}

bool KZeqWriterPuppeteer::WriteMotion(KZeqScene& scene, KStreamOptionsMotion& motion) {
    KStreamOptionsMotion* options = &motion;
    const int frames = options->GetFrameCount();
    const KTime start = options->GetStart(), period = options->GetFramePeriod();
    const NodesWritten written = FindNodesWritten(scene, motion);
    KZeqNode* root = written.mOrigin;
    KArrayTemplate<KZeqNode*> nodes;
    FillNodeArray(nodes, written.mTop);
    const int count = nodes.GetCount();
    // An empty file, which no reader takes.
    if (count == 0) return RefuseNoNode("VPM", "node");
    // The frame time as the file holds it, and the frames from 0 at its rate, as the reader takes them.
    const double frameTime = KZeqFilePuppeteer::FrameTimeReadBack(period.GetSecondDouble());
    const std::string off = frameTime > 0.0 ? ZeqFramesOffTheTimeLine(KTime(), ZeqPeriodOfRate(1.0 / frameTime), frames)
                                            : "its frame time reads as 0";
    if (!off.empty()) {
        char text[300];
        std::snprintf(text, sizeof(text),
                      "A VPM file of %d frames at %g frames a second is refused by its reader (%s): set another "
                      "rate (KStreamOptionsMotion::SetTimeMode) or fewer frames (KStreamOptionsMotion::SetFrameCount).",
                      frames, options->GetFrameRate(), off.c_str());
        return Refuse(eUnidentifiedError, text);
    }
    std::unique_ptr<KVPMFrame[]> buffer = AllocateFrames(frames, count);
    if (!buffer) {
        const char* const noMemory = "Not enough memory to allocate animation buffer.";
        options->MessageCallback(kMessageChannel, "Error", noMemory, "OK", nullptr, nullptr, 0);
        return Refuse(eUnidentifiedError, noMemory);
    }
    // Without their namespaces, numbered where two would read alike.
    KZeqWrittenNames names(KZeqWrittenNames::eLAST_PART, KTextFile::kMaxStringLength, &KZeqFilePuppeteer::ReadBack);
    names.Name(std::vector<KZeqNode*>(nodes.GetArray(), nodes.GetArray() + count));
    if (names.FindTooLong()) return Refuse(eUnidentifiedError, names.TooLongText("VPM").Buffer());
    mStates = std::make_unique<KZeqMotionJointStates>(*root);
    KZeqJointNotes notes(options);
    const KZeqJointShear shear(*root, KZeqJointShear::eROOT_ORIGIN, true);
    KZeqOriginMotion origin(scene, *root, motion);
    KZeqNonFinite nonFinite;
    for (int i = 0; i < frames; ++i) {
        options->ProgressCallback(nullptr, "Computing VPM animation frames", static_cast<float>(i * 50.0 / frames));
        KVPMFrame* row = buffer.get() + static_cast<std::size_t>(i) * static_cast<std::size_t>(count);
        const KTime time = start + period * i;
        FillAnimationFrames(nodes, root, row, time);
        origin.Frame(time);
        for (int k = 0; k < count; ++k) origin.Check(row[k].mTranslation);
        // The global matrices themselves: the angles taken from one that is no number may be numbers.
        for (int k = 0; k < count; ++k)
            if (!nonFinite.Check(*nodes[k], time, nodes[k]->GetGlobalState(), 16)) {
                mStates.reset();
                return RefuseNonFinite(nonFinite, *options, "VPM");
            }
        shear.Check(time, notes, &mStates->GetLocals());
    }
    mStates.reset();
    AddMessageLines(names.GetRenames());
    AddMessageLines(notes);
    AddMessageLines(origin.GetLines());
    for (int j = 0; j < count; ++j) {
        options->ProgressCallback(nullptr, "Writing VPM nodes", static_cast<float>(50.0 + j * 50.0 / count));
        if (!WriteNode(nodes[j], names.Of(*nodes[j]), frames, period, buffer.get() + j, count)) return WriteFailed();
    }
    return mFile->Flush() || WriteFailed();
}

}  // namespace zeqsdk_400
