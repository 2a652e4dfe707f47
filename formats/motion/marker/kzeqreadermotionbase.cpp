/*
 * Turns an optical marker file into marker nodes with animated curves, through the file object
 * that the format's CreateFileObject makes in OpenFile. GetReadOptions reads the header into new
 * options, and the format's SetReadOptions then adjusts them. Read reads the header again, then
 * the names and then the frames, in that order, into a KZeqMarkerSamples. It then builds one node
 * per trajectory under a reference node, keys a take named after the file, and attaches the result
 * to the scene root. Every failure after the nodes exist destroys them, so a refused file leaves
 * nothing in the scene or with the manager.
 */
#include "formats/motion/marker/kzeqreadermotionbase.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/kname.h"
#include "content/kzeqmarker.h"
#include "content/kzeqopticalreference.h"
#include "fcurve/kfcurve.h"
#include "fcurve/kfcurvefilterconstantkeyreducer.h"
#include "fcurve/kfcurvesettings.h"
#include "fileio/kpath.h"
#include "formats/motion/kzeqmotionkeys.h"
#include "formats/motion/marker/izeqfilemotionbase.h"
#include "formats/motion/marker/kzeqmarkersamples.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqglobalsettings.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakeinfo.h"
#include "scene/kzeqtakenode.h"

namespace zeqsdk_400 {

namespace {

// Messages of the motion readers go through the options' second callback.
constexpr int kMessageChannel = 1;

// Name strings the reader owns for the length of one Read.
struct NameList {
    // Owns one KString per marker for ReadAnimationHeader to fill; the destructor deletes them
    // all, so every return path of Read frees them.
    KArrayTemplate<KString*> mNames;
    explicit NameList(int count) {
        for (int i = 0; i < count; ++i) mNames.Add(new KString);
    }
    ~NameList() {
        for (int i = 0; i < mNames.GetCount(); ++i) delete mNames[i];
    }
};

void SetKey(KFCurve* curve, int index, KTime time, float value, unsigned int interpolation) {
    motionkeys::SetKey(curve, index, time, value, interpolation);
}

}  // namespace

KZeqReaderMotionBase::KZeqReaderMotionBase(KZeqSdkManager& manager) : KZeqMotionReaderBase(manager) {}

KZeqReaderMotionBase::~KZeqReaderMotionBase() { CloseFile(); }

bool KZeqReaderMotionBase::OpenFile(const char* path) {
    mFile = CreateFileObject(path);
    // A file object may have no text file; only one that has it gets the type set and is heard.
    if (mFile && mFile->GetTextFile()) {
        // An MCD file is read by the AOA file class: its reports name the format read.
        mFile->GetTextFile()->SetType(mPrefix.Buffer());
        HearFile(*mFile->GetTextFile());
    }
    return mFile != nullptr;
}

bool KZeqReaderMotionBase::RefuseFrom(const char* why) {
    const KString problem = mFile ? mFile->GetReadProblem() : KString();
    // An empty read problem is passed on as null, not as an empty reason.
    return RefuseFile(why ? why : problem.IsEmpty() ? nullptr : problem.Buffer());
}

void KZeqReaderMotionBase::CloseFile() {
    if (mFile) mFile->Destroy(0);
    // Reset so that a later CloseFile, or the destructor after one, does not destroy the object
    // twice.
    mFile = nullptr;
}

KStreamOptions* KZeqReaderMotionBase::GetReadOptions(bool) {
    if (!CheckOpen()) return nullptr;
    BeginRead();
    // Emptied before SetReadOptions, which may add to it (a TRC time code's trouble); Read repeats
    // it.
    mOptionsNote.Empty();
    int markers = 0, frames = 0;
    KTime start;
    double rate = 0.0, scale = 0.0;
    if (!mFile->ReadHeader(markers, start, frames, rate, scale)) {
        RefuseFrom();
        return nullptr;
    }
    // The header's start, frame count and rate come first, so format defaults set by
    // SetReadOptions (a time-code start) replace them.
    KStreamOptionsMotion* options = KStreamOptionsMotionCreate();
    options->SetStart(start);
    options->SetFrameCount(frames);
    options->SetTimeMode(KTime::eModeDefault, rate);
    SetReadOptions(options);
    return options;
}

bool KZeqReaderMotionBase::ReadFrames(KStreamOptionsMotion& options, int markerCount, int frameCount, KTime period,
                                      double scale, KZeqMarkerSamples& samples, int& maxExtra, KString& why) {
    const KTextFile* text = mFile->GetTextFile();
    const bool exactZero = options.GetOption(KStreamOptionsMotion::eImportExactZeroAsOccluded) == 1;
    const bool carry = options.GetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition) == 1;
    // The initial size is clamped to 1..4096: 0 markers give 1 and 10000 give 4096.
    KArrayTemplate<KZeqVector4> frame(std::max(1, std::min(markerCount, 4096)));
    for (int i = 0; i < frameCount; ++i) {
        // Frames fill the first half of the progress: frame 5 of 10 reports 25, and
        // CreateAnimation covers 50 to 100.
        options.ProgressCallback(nullptr, "Reading animation frames", static_cast<float>(i * 50.0 / frameCount));
        frame.SetCount(0);
        KTime time;
        int frameNumber = 0;
        const bool read = mFile->ReadAnimationFrame(frame, markerCount, time, frameNumber, period, exactZero);
        // A frame whose last line has no line end, with frames still to come, is where the file was cut.
        const bool cut = read && text && text->IsLineUnended() && i + 1 < frameCount;
        if (!read || cut) {
            // A file cut short keeps the frames it holds whole, said; anything else refuses it.
            if (!cut && !mFile->EndedInside()) return false;
            const KString where = FileNameForMessages() + " declares " + frameCount + " frames but ends inside ";
            // A file cut inside its first frame has nothing whole to keep, so it is refused.
            if (i == 0) {
                why = where + "its first frame.";
                return false;
            }
            AddMessageLine(where + "frame " + (i + 1) + ": the " + i +
                           (i == 1 ? " frame before it is read." : " frames before it are read."));
            // Read takes the frame count back from the options, so lowering it here to the i
            // frames read limits the keys and the take span.
            options.SetFrameCount(i);
            return true;
        }
        // Points beyond markerCount become extra unnamed nodes: 12 points read for 10 markers make
        // maxExtra 2.
        maxExtra = std::max(maxExtra, frame.GetCount() - markerCount);
        // Carrying occluded points to the last valid position starts at the second frame, since
        // the first has none before it.
        samples.AddFrame(frame, scale, carry && i >= 1);
    }
    if (text) SayUnendedLastLine(*text);
    return mFile->ReadFooter();
}

bool KZeqReaderMotionBase::Read(KZeqScene& scene, KStreamOptions* streamOptions) {
    KStreamOptionsMotion* checked = CheckRead(streamOptions);
    if (!checked) return false;
    KStreamOptionsMotion& options = *checked;

    BeginRead();
    AddMessageLine(mOptionsNote);
    int markerCount = 0, headerFrames = 0;
    KTime headerStart;
    double rate = 0.0, scale = 0.0;
    // The marker count and scale come from this read; the start and frame count come from the
    // options, which the caller may have changed.
    if (!mFile->ReadHeader(markerCount, headerStart, headerFrames, rate, scale)) return RefuseFrom();
    // No marker is no failure: the message says so and the scene is left as it was.
    if (markerCount <= 0) {
        AddMessageLine(FileNameForMessages() + " holds no marker: nothing is read.");
        return true;
    }

    // The options may ask for fewer frames than the header declares, never more.
    if (options.GetFrameCount() > headerFrames) options.SetFrameCount(headerFrames);
    const KTime start = options.GetStart();
    const KTime period = options.GetFramePeriod();

    NameList names(markerCount);
    if (!mFile->ReadAnimationHeader(names.mNames, options.GetOption(KStreamOptionsMotion::eImportActorPrefix) == 1))
        return RefuseFrom();
    const KString notes = mFile->GetNotes();
    if (!notes.IsEmpty()) AddMessageLine(notes);

    if (options.GetOption(KStreamOptionsMotion::eRenameDuplicateNames) == 1) {
        KUniqueNameObjectList unique(8, 64);
        KString report;
        for (int i = 0; i < markerCount; ++i) {
            KString& name = *names.mNames[i];
            // Keys are i + 1 so that no key is null; AddObject returns the name it made, which
            // differs from the old one on a clash, giving report lines such as "A  -->  <new
            // name>".
            const char* made = unique.AddObject(name.Buffer(), reinterpret_cast<const void*>(static_cast<std::size_t>(i) + 1));
            if (made && name != made) {
                report += name + "  -->  " + made + "\n";
                name = made;
            }
        }
        if (!report.IsEmpty())
            options.MessageCallback(kMessageChannel, "Warning",
                                    (KString("Some objects have been renamed due to naming conflicts:\n") + report + "\n\n").Buffer(),
                                    "Ok", nullptr, nullptr, 0);
    }

    KZeqMarkerSamples samples;
    int maxExtra = 0;
    KString why;
    if (!ReadFrames(options, markerCount, options.GetFrameCount(), period, scale, samples, maxExtra, why))
        return RefuseFrom(why.IsEmpty() ? nullptr : why.Buffer());
    // The frames read, fewer where the file ends early.
    const int frameCount = options.GetFrameCount();
    // With 100 frames the take stops 99 periods after start; with no frames it stops at start.
    const KTime stop = frameCount > 0 ? start + period * (frameCount - 1) : start;

    KArrayTemplate<KZeqNode*> nodes;
    KString duplicates;
    // When CreateNodes fails it has already destroyed what it made, so InsertNodeArrayInScene is
    // not called.
    KZeqNode* reference = CreateNodes(names.mNames, maxExtra, nodes) ? InsertNodeArrayInScene(options, nodes, duplicates) : nullptr;
    if (!reference) return RefuseFrom(duplicates.IsEmpty() ? "The markers' nodes could not be made." : duplicates.Buffer());
    const KString takeName = ExtractFileName(mFileName.Buffer(), false);
    if (!CreateAnimation(options, nodes, takeName, samples, start, period) || !scene.GetRootNode() ||
        !scene.GetRootNode()->AddChild(reference)) {
        // The reference node holds the markers, so destroying it leaves nothing of the file with
        // the manager.
        mManager.DestroyKZeqNode(reference, true);
        return RefuseFrom("The markers' names are already used in the scene, or their curves could not hold the keys.");
    }

    KZeqTakeInfo info;
    info.mName = takeName;
    info.mLocalTimeSpan.Set(start, stop);
    info.mReferenceTimeSpan.Set(start, stop);
    scene.SetTakeInfo(info);
    scene.SetCurrentTake(takeName.Buffer());
    // GetReadOptions sets the default mode, so the scene's mode changes only when the caller chose
    // another.
    if (options.GetTimeMode() != KTime::eModeDefault) scene.GetGlobalTimeSettings()->SetTimeMode(options.GetTimeMode());
    return true;
}

bool KZeqReaderMotionBase::CreateNodes(const KArrayTemplate<KString*>& names, int extra, KArrayTemplate<KZeqNode*>& nodes) {
    const int count = names.GetCount();
    for (int i = 0; i < count + extra; ++i) {
        // Extra nodes are numbered from the count of names: 10 names and 2 extra give
        // "*Unnamed_11" and "*Unnamed_12".
        const KString name = i < count ? *names[i] : KString("*Unnamed_") + (i + 1);
        KZeqNode* node = mManager.CreateKZeqNode(name.Buffer());
        KZeqMarker* marker = node ? mManager.CreateKZeqMarker() : nullptr;
        // A marker that cannot be made undoes every node made so far and leaves nodes empty.
        if (!marker) {
            if (node) mManager.DestroyKZeqNode(node, true);
            for (int k = 0; k < nodes.GetCount(); ++k) mManager.DestroyKZeqNode(nodes[k], true);
            nodes.Clear();
            return false;
        }
        marker->SetType(KZeqMarker::eOPTICAL_MARKER);
        node->SetNodeAttribute(marker);
        nodes.Add(node);
    }
    return true;
}

KZeqNode* KZeqReaderMotionBase::InsertNodeArrayInScene(KStreamOptionsMotion& options, KArrayTemplate<KZeqNode*>& nodes,
                                                       KString& duplicates) {
    const bool optical = options.GetOption(KStreamOptionsMotion::eImportAsOpticalSegments) == 1;
    // For example "TRC:optical" when eImportAsOpticalSegments is on, else "TRC:reference".
    KZeqNode* reference = mManager.CreateKZeqNode((mPrefix + (optical ? ":optical" : ":reference")).Buffer());
    KZeqOpticalReference* attribute = reference ? mManager.CreateKZeqOpticalReference() : nullptr;
    if (attribute) reference->SetNodeAttribute(attribute);
    // Without a reference node no child is added; the cleanup below still destroys the marker
    // nodes.
    for (int i = 0; reference && i < nodes.GetCount(); ++i) reference->AddChild(nodes[i]);

    KString message = KString("Duplicate names found in ") + ExtractFileName(mFileName.Buffer(), true) + ":";
    // Only a made attribute and a passing duplicate check return the node; otherwise the message
    // goes to the user and into duplicates.
    if (attribute && CheckDuplicateNodeNames(reference, message)) return reference;
    if (attribute) {
        options.MessageCallback(kMessageChannel, "Error", message.Buffer(), "Ok", nullptr, nullptr, 0);
        duplicates = message;
    }
    // Nothing of a refused file stays with the manager either.
    for (int i = 0; i < nodes.GetCount(); ++i) mManager.DestroyKZeqNode(nodes[i], true);
    if (reference) mManager.DestroyKZeqNode(reference, true);
    nodes.Clear();
    return nullptr;
}

bool KZeqReaderMotionBase::CreateAnimation(KStreamOptionsMotion& options, KArrayTemplate<KZeqNode*>& nodes,
                                           const KString& takeName, const KZeqMarkerSamples& samples, KTime start,
                                           KTime period) {
    const int frameCount = samples.GetFrameCount();
    const int nodeCount = nodes.GetCount();
    for (int n = 0; n < nodeCount; ++n) {
        options.ProgressCallback(nullptr, "Loading animation frames in nodes", static_cast<float>(50.0 + n * 50.0 / nodeCount));
        KZeqNode* node = nodes[n];
        node->CreateTakeNode(takeName.Buffer());
        node->SetCurrentTakeNode(takeName.Buffer());
        KZeqTakeNode* take = node->GetCurrentTakeNode();
        KFCurve* curves[4] = {take ? take->GetTranslationX() : nullptr, take ? take->GetTranslationY() : nullptr,
                              take ? take->GetTranslationZ() : nullptr, take ? take->GetOcclusion() : nullptr};
        // Any missing curve or failed buffer stops the read; nodes keyed before this one are
        // destroyed by Read.
        for (KFCurve* curve : curves)
            if (!curve || !curve->InitBuffers(frameCount)) return false;
        for (KFCurve* curve : curves) curve->KeyModifyBegin(frameCount);
        for (int f = 0; f < frameCount; ++f) {
            const KTime time = start + period * f;
            // A node beyond this frame's points (an extra node on a shorter frame) is keyed at the
            // origin and occluded.
            if (n < samples.GetPointCount(f)) {
                const KZeqMarkerSamples::Point& p = samples.GetPoint(f, n);
                SetKey(curves[0], f, time, p.mX, 8);
                SetKey(curves[1], f, time, p.mY, 8);
                SetKey(curves[2], f, time, p.mZ, 8);
                // The occlusion curve holds 1 for an occluded point and 0 for a visible one.
                SetKey(curves[3], f, time, samples.IsOccluded(f, n) ? 1.0f : 0.0f, 2);
            } else {
                for (int c = 0; c < 3; ++c) SetKey(curves[c], f, time, 0.0f, 8);
                SetKey(curves[3], f, time, 1.0f, 2);
            }
        }
        for (KFCurve* curve : curves) curve->KeyModifyEnd(frameCount);
        // The three translation curves are reduced together and the occlusion curve on its own.
        if (KFCURVE_GetUseConstantKeyReducer()) {
            KFCurveFilterConstantKeyReducer reducer;
            reducer.Apply(curves, 3);
            reducer.Apply(&curves[3], 1);
        }
    }
    return true;
}

}  // namespace zeqsdk_400
