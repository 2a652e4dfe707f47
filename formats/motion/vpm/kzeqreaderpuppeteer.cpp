#include "formats/motion/vpm/kzeqreaderpuppeteer.h"

#include <string>
#include <vector>

#include "fileio/kpath.h"
#include "formats/motion/kzeqmotionkeys.h"
#include "formats/motion/vpm/kzeqfilepuppeteer.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqtakenode.h"

namespace zeqsdk_400 {

namespace {

// Messages of the motion readers go through the options' second callback.
constexpr int kMessageChannel = 1;

}  // namespace

KZeqReaderPuppeteer::KZeqReaderPuppeteer(KZeqSdkManager& manager) : KZeqMotionFileReader(manager) {}

KZeqReaderPuppeteer::~KZeqReaderPuppeteer() = default;

KStreamOptions* KZeqReaderPuppeteer::GetReadOptions(bool) {
    if (!CheckOpen()) return nullptr;
    BeginRead();
    KString name;
    int frames = 0;
    double frameTime = 0.0;
    if (!mFile->ReadHeader(name, frames, frameTime, true)) {
        RefuseFile(GetFileProblem().IsEmpty() ? "The file holds no segment." : nullptr);
        return nullptr;
    }
    KStreamOptionsMotion* options = KStreamOptionsMotionCreate();
    options->SetStart(KTime());
    options->SetFrameCount(frames);
    options->SetTimeMode(KTime::eModeDefault, 1.0 / frameTime);
    options->SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOff);
    return options;
}

KZeqReaderPuppeteer::ENodeRead KZeqReaderPuppeteer::ReadNode(KZeqNode* parent, const KString& take,
                                                             KStreamOptionsMotion* options, bool first) {
    KString name, written;
    int segmentFrames = 0;
    double frameTime = 0.0;
    const bool header = mFile->ReadHeader(name, segmentFrames, frameTime, first, &written);
    mSegment = name;
    // Past the last segment the file ends, unreported; anything else is a header that does not read.
    if (!header) return GetFileProblem().IsEmpty() ? eNoMore : eBad;
    if (!mFile->ReadAnimationHeader()) return eBad;
    const int rows = std::min(options->GetFrameCount(), segmentFrames);
    const KTime start = options->GetStart(), period = options->GetFramePeriod();

    // The rows first, grown as they are read (the header's count is only a
    // claim): a row that does not read rejects the segment before anything is made.
    std::vector<float> values;
    KZeqVector4 t, r, s;
    for (int i = 0; i < rows; ++i) {
        if (i % 64 == 0) options->ProgressCallback(nullptr, "Reading VPM nodes", static_cast<float>(i * 100.0 / rows));
        if (!mFile->ReadAnimationFrame(t, r, s)) return eBad;
        for (const KZeqVector4* v : {&t, &r, &s})
            for (int c = 0; c < 3; ++c) values.push_back(motionkeys::ToFloat(v->GetAt(c)));
    }

    KZeqNode* node = motionkeys::CreateMarkerNode(mManager, name.Buffer());
    if (!node) return eBad;
    node->CreateTakeNode(take.Buffer());
    node->SetCurrentTakeNode(take.Buffer());
    KZeqTakeNode* takeNode = node->GetCurrentTakeNode();
    KFCurve* curves[9] = {};
    if (takeNode) {
        KFCurve* found[9] = {takeNode->GetTranslationX(),   takeNode->GetTranslationY(),   takeNode->GetTranslationZ(),
                             takeNode->GetEulerRotationX(), takeNode->GetEulerRotationY(), takeNode->GetEulerRotationZ(),
                             takeNode->GetScaleX(),         takeNode->GetScaleY(),         takeNode->GetScaleZ()};
        std::copy(found, found + 9, curves);
    }
    if (!takeNode || !motionkeys::BeginKeys(curves, 9, rows)) {
        mManager.DestroyKZeqNode(node, true);
        return eBad;
    }
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < 9; ++c)
            motionkeys::SetKey(curves[c], i, start + period * i, values[static_cast<std::size_t>(i) * 9 + static_cast<std::size_t>(c)]);
    motionkeys::EndKeys(curves, 9, rows);
    motionkeys::FilterRotation(curves + 3);
    for (int group = 0; group < 3; ++group) motionkeys::ReduceConstantKeys(curves + 3 * group, 3);
    parent->AddChild(node);
    if (written != name)
        AddMessageLine(KString("The segment \"") + written + "\" is read as \"" + name +
                       "\": a VPM name ends at its first blank.");
    // Rows beyond the options' count are passed over so the next segment is found.
    int skipped = rows;
    while (skipped < segmentFrames && mFile->SkipRow()) ++skipped;
    if (skipped < segmentFrames) {
        // The frames read of it are whole; whatever followed them is not in the file.
        AddMessageLine(FileNameForMessages() + " ends inside the rows of the segment \"" + name + "\" (line " +
                       mFile->GetLineNumber() + ") that follow the frames read: any segment after it is not in the file.");
    }
    return eRead;
}

bool KZeqReaderPuppeteer::Read(KZeqScene& scene, KStreamOptions* streamOptions) {
    KStreamOptionsMotion* options = CheckRead(streamOptions);
    if (!options) return false;
    BeginRead();
    // Keys past the end of the time line, or closer than a tick, would not keep their order.
    const std::string off =
        ZeqFramesOffTheTimeLine(options->GetStart(), options->GetFramePeriod(), options->GetFrameCount());
    if (!off.empty())
        return RefuseFile((KString() + options->GetFrameCount() + " frames of that frame time do not fit on the time "
                                                                  "line: " + off.c_str() + ".").Buffer());
    const bool optical = options->GetOption(KStreamOptionsMotion::eImportAsOpticalSegments) == 1;
    KZeqNode* reference = motionkeys::CreateReferenceNode(mManager, "VPM", optical);
    const KString take = ExtractFileName(mFileName.Buffer(), false);
    const ENodeRead firstRead = reference ? ReadNode(reference, take, options, true) : eBad;
    if (firstRead != eRead) {
        if (reference) mManager.DestroyKZeqNode(reference, true);
        return RefuseFile(firstRead == eNoMore ? "The file holds no segment." : nullptr);
    }
    int segments = 1;
    ENodeRead next;
    while ((next = ReadNode(reference, take, options, false)) == eRead) ++segments;
    if (next == eBad) {
        // Whole segments before a bad one are kept: say where the file stops being read, and why.
        const KString before = KString(" the ") + segments +
                               (segments == 1 ? " segment before it is read" : " segments before it are read");
        if (mFile->IsEndOfFile() || mFile->IsLineUnended())
            AddMessageLine(FileNameForMessages() + " ends inside " +
                           (mSegment.IsEmpty() ? KString("a segment's header") : KString("the segment \"") + mSegment + "\"") +
                           " (line " + mFile->GetLineNumber() + "):" + before + ".");
        else
            AddMessageLine(FileNameForMessages() + ": " + GetFileProblem() + ":" + before + ", nothing after it.");
    } else {
        SayUnendedLastLine(*mFile);
    }
    KString message = KString("Duplicate names found in ") + ExtractFileName(mFileName.Buffer(), true) + ":";
    if (!CheckDuplicateNodeNames(reference, message)) {
        options->MessageCallback(kMessageChannel, "Error", message.Buffer(), "Ok", nullptr, nullptr, 0);
        mManager.DestroyKZeqNode(reference, true);
        return RefuseFile(message.Buffer());
    }
    if (!scene.GetRootNode() || !scene.GetRootNode()->AddChild(reference)) {
        mManager.DestroyKZeqNode(reference, true);
        return RefuseFile("The segments' names are already used in the scene.");
    }
    const KTime start = options->GetStart();
    const int frames = options->GetFrameCount();
    motionkeys::SetTake(scene, take, start, frames > 0 ? start + options->GetFramePeriod() * (frames - 1) : start);
    return true;
}

}  // namespace zeqsdk_400
