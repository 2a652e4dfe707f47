/*
 * Shared groundwork for the motion format readers and writers: opening text files with their size,
 * catching non-finite values, warning when an origin node moves, naming reference nodes, and the
 * open, close and refusal logic of both base classes. A reader opens its format's file object
 * through OpenFile, routes that object's error and warning reports into mFileProblem and the
 * message, and refuses with the first error reported since BeginRead. A writer writes into
 * mReplacement beside the target from FileCreate, records in mWritten whether the last Write
 * succeeded, and commits or discards that replacement at FileClose. Writers therefore expect
 * FileCreate, then Write, then FileClose.
 */
#include "formats/motion/common/kzeqmotionfileio.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "fileio/kpath.h"
#include "formats/motion/common/kzeqmotionjoint.h"
#include "io/kstreamoptionsmotion.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqtakeinfo.h"
#include "scene/kzeqtakenode.h"

namespace zeqsdk_400 {

namespace {

// Each of the 16 entries may differ from the identity by at most 1e-12, so a translation of 1e-13
// still counts as none.
bool IsIdentity(const KZeqXMatrix& matrix) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(matrix.mData[r][c] - (r == c ? 1.0 : 0.0)) > 1e-12) return false;
    return true;
}

// Named as the readers name the node they hang what they read below
// ("BVH:reference", "HTR:reference1"): "reference" and a number, maybe, after
// a namespace.
bool IsReferenceName(const KString& name) {
    // The last colon is used, so "a:b:reference2" is judged by "reference2", and a bare
    // "reference" without any namespace is never a reference name.
    const int colon = name.ReverseFind(':');
    if (colon < 0) return false;
    const char* last = name.Buffer() + colon + 1;
    if (std::strncmp(last, "reference", 9) != 0) return false;
    // Only digits may follow, so "reference" and "reference12" pass while "references" and
    // "reference_1" fail.
    for (const char* c = last + 9; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// A reader's reference node that carries nothing a joint would: no
// attribute, one child, no transform and no animation of it in the current
// take. A group of the user's own, however empty, is a joint to write.
bool CarriesNothing(KZeqNode& node) {
    // One child is required because FindSkeletonRoot steps into child 0; an attribute or a layered
    // or warped take disqualifies the node at once.
    if (node.GetNodeAttribute() || node.GetChildCount() != 1 || node.IsTakeLayeredOrWarped()) return false;
    if (!IsReferenceName(node.GetNameWithoutNameSpacePrefix())) return false;
    if (!IsIdentity(node.EvaluateLocalTransform())) return false;
    KZeqTakeNode* take = node.GetCurrentTakeNode();
    // With no current take, or only the default one, there are no curves to inspect, and the
    // identity test above settles it.
    if (!take || take == node.GetDefaultTakeNode()) return true;
    static const char* const kChannels[3] = {"T", "R", "S"};
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    for (const char* channel : kChannels)
        for (const char* axis : kAxes)
            if (take->IsChannelAnimated("Transform", channel, axis)) return false;
    // Curves without keys hold a value of their own.
    return IsIdentity(node.EvaluateLocalTransform(KTime()));
}

}  // namespace

bool ZeqOpenTextFile(KTextFile& file, const char* path, const char* mode, std::uintmax_t& size) {
    size = 0;
    // A null or empty path, or a mode other than reading, goes straight to KTextFile::Open and
    // leaves size at 0.
    if (!path || !*path || (mode && *mode && mode[0] != 'r')) return file.Open(path, mode);
    if (!mode || !*mode) mode = "r";
    // Opened as KTextFile::Open opens a file for reading: a regular file only.
    std::FILE* stream = KOpenFileForReading(path, mode);
    struct stat info;
    // The size comes from the open descriptor. If fstat fails, size stays 0 but the stream is
    // still adopted.
    if (stream && ::fstat(::fileno(stream), &info) == 0) size = static_cast<std::uintmax_t>(info.st_size);
    return file.Adopt(stream, mode);
}

KZeqOriginMotion::KZeqOriginMotion(KZeqScene& scene, KZeqNode& origin, KStreamOptionsMotion& options)
    : mOrigin(&origin == scene.GetRootNode() ? nullptr : &origin), mOptions(options) {
    if (mOrigin) mAtStart = KZeqMotionJoint::Global(*mOrigin, options.GetStart());
}

void KZeqOriginMotion::Frame(KTime time) {
    mMoved = false;
    if (!mOrigin) return;
    mNow = KZeqMotionJoint::Global(*mOrigin, time);
    // Entries are compared exactly, with no tolerance, so any change at all marks the origin as
    // moved. The loops stop at the first difference.
    for (int r = 0; r < 4 && !mMoved; ++r)
        for (int c = 0; c < 4 && !mMoved; ++c) mMoved = mNow.mData[r][c] != mAtStart.mData[r][c];
}

void KZeqOriginMotion::Check(const KZeqVector4& point) {
    if (!mMoved || !mOrigin) return;
    // The point is mapped through the origin at the start and at this frame. Parts receives both
    // results with the start result's length, and the warning follows only where Parts answers
    // true.
    const KZeqVector4 held = mAtStart.MultT(point);
    if (!KZeqMotionJoint::Parts(held, mNow.MultT(point), held.Length())) return;
    const KString line = KString("Positions relative to \"") + mOrigin->GetNameWithoutNameSpacePrefix() +
                         "\", whose motion is not written; the option \"ExportFromGlobalPosition\" "
                         "(KStreamOptionsMotion::SetOption) writes it.";
    mOptions.MessageCallback(1, "Warning", line.Buffer(), "Ok", nullptr, nullptr, 0);
    mLines.push_back(line);
    // Clearing the origin makes the warning appear once per object: later Frame calls return early
    // and leave mMoved false.
    mOrigin = nullptr;
}

// Returns false at the first non-finite value. Only the first failing call across this object's
// life records the node and time; later failures still return false. A count of 0 returns true.
bool KZeqNonFinite::Check(const KZeqNode& node, KTime time, const double* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (std::isfinite(values[i])) continue;
        if (!mNode) mNode = &node, mTime = time;
        return false;
    }
    return true;
}

bool KZeqNonFinite::Check(const KZeqNode& node, KTime time, const KZeqVector4& values) {
    // Only x, y and z are checked; the fourth component is ignored.
    const double xyz[3] = {values[0], values[1], values[2]};
    return Check(node, time, xyz, 3);
}

// ---- Readers ------------------------------------------------------------------------------------

std::string ZeqFramesOffTheTimeLine(KTime start, KTime period, int count) {
    // Zero or one frame always fits, whatever start and period are.
    if (count <= 1) return std::string();
    if (period.Get() <= 0) return "frames closer than a tick (1/46186158000 s)";
    // The last frame's time is computed in long double, so start + period*(count-1) cannot
    // overflow the tick count. For example, start 0, period 10 and count 3 give 20.
    const long double last = static_cast<long double>(start.Get()) +
                             static_cast<long double>(period.Get()) * static_cast<long double>(count - 1);
    // Landing exactly on KTime::Infinite also counts as past the end.
    return last >= static_cast<long double>(KTime::Infinite().Get()) ? "a take past the end of the time line"
                                                                       : std::string();
}

// The period comes from a temporary options object set to the default mode at this rate, so
// readers get the same period the options would give.
KTime ZeqPeriodOfRate(double rate) {
    KStreamOptionsMotion options;
    options.SetTimeMode(KTime::eModeDefault, rate);
    return options.GetFramePeriod();
}

// Every node below the reference (but not the reference itself) is gathered without recursion. A
// clash is resolved by appending 1, 2, and so on: "BVH:reference" held by a joint becomes
// "BVH:reference1", or "BVH:reference2" if that is taken too.
void ZeqNameReferenceNode(KZeqNode& reference, const char* wanted) {
    reference.SetName(wanted);
    std::unordered_set<std::string> taken;
    std::vector<KZeqNode*> pending{&reference};
    while (!pending.empty()) {
        KZeqNode* node = pending.back();
        pending.pop_back();
        if (node != &reference) taken.insert(node->GetName());
        for (int i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
    }
    // Without a clash the wanted name stands and the initial name is left untouched.
    if (taken.count(reference.GetName()) == 0) return;
    for (long long number = 1; taken.count(reference.GetName()) != 0; ++number)
        reference.SetName((KString(wanted) + KString(std::to_string(number).c_str())).Buffer());
    // Made under this name: the name a file written from the scene gives it.
    const KString name(reference.GetName());
    reference.SetInitialName(name.Buffer());
}

// An already open file is closed first, and the name is emptied before trying, so a failed open
// leaves no name behind.
bool KZeqMotionReaderBase::FileOpen(const char* fileName) {
    if (mOpen) FileClose();
    mFileName.Empty();
    if (!fileName) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // The file objects open regular files only; why another did not open is told here.
    if (!OpenFile(fileName)) return FailFileNotOpened(fileName);
    // mOpen is set only after OpenFile succeeded, so CheckOpen fails for every earlier exit.
    mOpen = true;
    mFileName = fileName;
    return true;
}

bool KZeqMotionReaderBase::FileClose() {
    if (!CheckOpen()) return false;
    CloseFile();
    mOpen = false;
    mFileName.Empty();
    return true;
}

bool KZeqMotionReaderBase::CheckOpen() {
    if (mOpen) return true;
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

// The open check comes first, so with no file the options are not examined. The static_cast relies
// on the class-id test just before it.
KStreamOptionsMotion* KZeqMotionReaderBase::CheckRead(KStreamOptions* options) {
    if (!CheckOpen()) return nullptr;
    if (!options || !options->Is(KStreamOptionsMotion::ClassId)) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return nullptr;
    }
    return static_cast<KStreamOptionsMotion*>(options);
}

void KZeqMotionReaderBase::HearFile(KTextFile& file) {
    file.SetMessages(true);
    // A report is "<type> read error (line N): <text>\n": kept without its line end.
    auto line = [](const char* report) {
        KString text(report ? report : "");
        while (!text.IsEmpty() && text[text.GetLen() - 1] == '\n') text = text.Left(text.GetLen() - 1);
        return text;
    };
    file.SetErrorCallback([this, line](const char* report) {
        // Only the first error is kept until BeginRead clears it; later errors are dropped.
        if (mFileProblem.IsEmpty()) mFileProblem = line(report);
    });
    // Every warning becomes its own line of the message.
    file.SetWarningCallback([this, line](const char* report) { AddMessageLine(line(report)); });
}

void KZeqMotionReaderBase::BeginRead() {
    mMessage.Empty();
    mFileProblem.Empty();
}

// A non-empty why wins; otherwise the stored problem is used, which is empty if the file reported
// none.
bool KZeqMotionReaderBase::RefuseFile(const char* why) {
    return RefuseCorrupted(why && *why ? KString(why) : mFileProblem);
}

void KZeqMotionReaderBase::SayUnendedLastLine(const KTextFile& file) {
    // Nothing is said when the last line has its line end.
    if (!file.EndsWithoutLineEnd()) return;
    AddMessageLine(FileNameForMessages() + " ends without a line end after line " + file.GetLineNumber() +
                   ": if the file was cut there, the last value read may be cut too.");
}

KString KZeqMotionReaderBase::FileNameForMessages() const { return ExtractFileName(mFileName.Buffer(), true); }

// ---- Writers ------------------------------------------------------------------------------------

KZeqMotionWriterBase::~KZeqMotionWriterBase() {
    // A writer dropped without FileClose keeps nothing of what it wrote; the
    // derived file object is already gone.
    mReplacement.Discard();
}

// Any open file is closed first, which may commit an earlier successful write, before this target
// is begun.
bool KZeqMotionWriterBase::FileCreate(const char* fileName) {
    if (IsFileOpen()) FileClose();
    mWritten = false;
    mFileName.Empty();
    const bool begun = fileName && mReplacement.Begin(fileName);
    std::FILE* stream = begun ? mReplacement.OpenStream("w") : nullptr;
    // If Begin succeeded but OpenStream failed, errno from that open is the reason; otherwise the
    // replacement's own recorded error is used.
    const int reason = begun && !stream ? errno : mReplacement.GetSystemError();
    if (!stream || !OpenFile(stream)) {
        // Every failure discards the replacement, so no temporary is left beside the target.
        mReplacement.Discard();
        mError.SetLastError(eFileNotOpened,
                            (KString("Cannot open file \"") + (fileName ? fileName : "") + "\" for writing.").Buffer());
        mError.SetLastSystemError(reason);
        // Why the file was refused (not a regular file, no directory ...).
        if (*mReplacement.GetError()) mMessage += KString(mReplacement.GetError()) + ".\n";
        return false;
    }
    mFileName = fileName;
    return true;
}

bool KZeqMotionWriterBase::FileClose() {
    if (!IsFileOpen()) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    int reason = 0;
    // CloseFile runs whether or not anything was written, so the file object is always released.
    bool closed = CloseFile(reason);
    // What a failed Write left is dropped: that Write already said why.
    if (mWritten && !closed) {
        // The buffered tail could not be stored.
        WriteFailed(reason);
    } else if (mWritten && !mReplacement.Commit()) {
        // Not the disk: the system's reason why the file could not take the name.
        mError.SetLastErrorID(eFileNotCreated);
        mError.SetLastSystemError(mReplacement.GetSystemError());
        AddMessageLine(mReplacement.GetError());
        closed = false;
    }
    // Reached on every path, so the replacement is finished before the name and flag are cleared.
    mReplacement.Discard();
    mWritten = false;
    mFileName.Empty();
    return closed;
}

bool KZeqMotionWriterBase::Write(KZeqScene& scene, KStreamOptions* options) {
    // Cleared first, so a refused or failed Write after a successful one leaves nothing to commit
    // at FileClose.
    mWritten = false;
    if (!IsFileOpen()) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    if (!options || !options->Is(KStreamOptionsMotion::ClassId)) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    if (RefuseSceneWithoutRoot(scene)) return false;
    KStreamOptionsMotion& motion = *static_cast<KStreamOptionsMotion*>(options);
    mWritten = WriteMotion(scene, motion);
    // Frames are written only as many as the options ask for: none by default.
    if (mWritten && WritesFrames() && motion.GetFrameCount() == 0 && scene.GetTakeInfo(scene.GetCurrentTakeName()))
        AddMessageLine((KString("No frame written of the take \"") + scene.GetCurrentTakeName() +
                        "\": the options' frame count is 0; set it (KStreamOptionsMotion::SetFrameCount, with "
                        "SetStart and SetTimeMode) to write its frames.").Buffer());
    return mWritten;
}

bool KZeqMotionWriterBase::WriteFailed() { return WriteFailed(GetWriteError()); }

bool KZeqMotionWriterBase::WriteFailed(int systemError) {
    // Every write failure is reported as out of disk space; a systemError of 0 adds no system
    // text.
    mError.SetLastErrorID(eOutOfDiskSpace);
    mError.SetLastSystemError(systemError);
    KString line = KString("Error writing \"") + mFileName + "\"";
    if (systemError != 0) line += KString(": ") + std::strerror(systemError);
    AddMessageLine(line.Buffer());
    return false;
}

bool KZeqMotionWriterBase::RefuseWithoutRoot(int errorId, const char* text, KZeqScene& scene) {
    mError.SetLastError(errorId, text);
    const KZeqNode* root = scene.GetRootNode();
    const int children = root ? root->GetChildCount() : 0;
    KString line = KString(text) + " ";
    // The advice follows the child count. For example, a root node with 3 children yields "The
    // scene's root node has 3 children: ...".
    if (children == 0)
        line += "The scene holds no node below its root node.";
    else if (children > 1)
        line += KString("The scene's root node has ") + children +
                " children: the skeleton must hang alone below it, its top joint selected (KZeqNode::SetSelected).";
    else
        line += "No node is selected on the way down from the scene's root node through nodes of one child: "
                "select the skeleton's top joint (KZeqNode::SetSelected).";
    AddMessageLine(line.Buffer());
    return false;
}

KZeqNode* KZeqMotionWriterBase::FindSkeletonRoot(KZeqScene& scene) {
    KZeqNode* root = FindRootNode(scene);
    while (root && CarriesNothing(*root)) root = root->GetChild(0);
    return root;
}

KZeqMotionWriterBase::NodesWritten KZeqMotionWriterBase::FindNodesWritten(KZeqScene& scene,
                                                                          const KStreamOptionsMotion& options) {
    NodesWritten written;
    // With the option on, mTop stays null and both fields fall back to the scene's root node
    // below.
    if (options.GetOption(KStreamOptionsMotion::eExportFromGlobalPosition) != KStreamOptionsMotion::eOn)
        written.mTop = FindRootNode(scene);
    if (written.mTop) {
        written.mOrigin = written.mTop->GetParent();
    } else {
        written.mTop = scene.GetRootNode();
        written.mOrigin = written.mTop;
    }
    return written;
}

bool KZeqMotionWriterBase::RefuseNoFrame(const char* format, const char* unselected) {
    if (unselected)
        AddMessageLine((KString("No ") + unselected + " selected: select the " + unselected +
                        "s to write (KZeqNode::SetSelected).").Buffer());
    const KString text = KString("No frame to write: ") + format +
                         " files keep their nodes in their frames alone; set the frame count "
                         "(KStreamOptionsMotion::SetFrameCount).";
    return Refuse(eUnidentifiedError, text.Buffer());
}

bool KZeqMotionWriterBase::RefuseNoNode(const char* format, const char* what) {
    const KString text = KString("No ") + what + " selected: select the " + what +
                         "s to write (KZeqNode::SetSelected); " + format + " files hold one at least.";
    return Refuse(eUnidentifiedError, text.Buffer());
}

void KZeqMotionWriterBase::SayNoNode(const char* what) {
    AddMessageLine((KString("No ") + what + " selected: the file holds none; select the " + what +
                    "s to write (KZeqNode::SetSelected).").Buffer());
}

bool KZeqMotionWriterBase::RefuseNonFinite(const KZeqNonFinite& found, KStreamOptionsMotion& options,
                                           const char* format) {
    const double seconds = found.GetTime().GetSecondDouble();
    const kLongLong period = options.GetFramePeriod().Get();
    const kLongLong since = (found.GetTime() - options.GetStart()).Get();
    // The frame is 1-based and rounded to the nearest frame. With period 100 and since 250:
    // (250+50)/100+1 = 4. A period of 0 or less reports frame 1.
    const long long frame = period > 0 ? (since + period / 2) / period + 1 : 1;
    char at[64];
    std::snprintf(at, sizeof(at), "frame %lld (%g s)", frame, seconds);
    const KString text = KString("A value of \"") + (found.GetNode() ? found.GetNode()->GetName() : "") + "\" at " +
                         at + " is no number (NaN or infinite), which no " + format +
                         " file holds: give its keys and values numbers (KFCurveKey::SetValue), or write frames "
                         "without it (KStreamOptionsMotion::SetStart, SetFrameCount).";
    // The error goes to the options' callback and is also kept as the writer's last error and a
    // message line.
    options.MessageCallback(1, "Error", text.Buffer(), "Ok", nullptr, nullptr, 0);
    return Refuse(eUnidentifiedError, text.Buffer());
}

bool KZeqMotionWriterBase::Refuse(int errorId, const char* text) {
    mError.SetLastError(errorId, text);
    AddMessageLine(text);
    return false;
}

bool KZeqMotionWriterBase::RefuseNames(KStreamOptionsMotion& options, const KString& message, const char* what) {
    const KString text = message + "\nGive each a name without " + what + " (KZeqNode::SetName).";
    options.MessageCallback(1, "Error", text.Buffer(), "OK", nullptr, nullptr, 0);
    return Refuse(eUnidentifiedError, text.Buffer());
}

// A null text adds an empty line.
void KZeqMotionWriterBase::AddMessageLine(const char* text) { ZeqAddMessageLine(mMessage, KString(text ? text : "")); }

void KZeqMotionWriterBase::AddMessageLines(const KZeqJointNotes& notes) { AddMessageLines(notes.GetLines()); }

void KZeqMotionWriterBase::AddMessageLines(const std::vector<KString>& lines) {
    for (const KString& line : lines) AddMessageLine(line.Buffer());
}

void KZeqMotionWriterBase::CollectSelectedNodes(KZeqNode* root, std::vector<KZeqNode*>& nodes) {
    // Children are pushed last to first, so they pop first to last: pre-order depth-first from
    // left to right. A null root collects nothing.
    std::vector<KZeqNode*> pending{root};
    while (!pending.empty()) {
        KZeqNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        // An unselected or optical reference node is left out, but its children are still visited.
        if (node->GetSelected(false) && !node->GetOpticalReference()) nodes.push_back(node);
        for (int i = node->GetChildCount(); i-- > 0;) pending.push_back(node->GetChild(i));
    }
}

}  // namespace zeqsdk_400
