/*
 * Reads and writes C3D motion files for the marker interface: a header block, a parameter section
 * of groups and parameters, then per-frame point records followed by analog values. Reading goes
 * ReadHeader (checks the key, loads every parameter into mParameters and settles where header and
 * parameters disagree, noting each case), then ReadAnimationHeader (point group, units, screen
 * axes, labels, seek to the data), then ReadAnimationFrame once per frame. Writing goes
 * PrintHeader, PrintAnimationHeader (which patches the block count and data start once the
 * section's size is known), PrintAnimationFrame per frame, PrintFooter, then Close, which gives
 * the written file its name only if everything was stored. Open and Adopt return true on failure
 * and false on success.
 */
#include "formats/motion/marker/kzeqfilevicon.h"

#include "fileio/kpath.h"
#include "formats/motion/kzeqmotionkeys.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <strings.h>

namespace zeqsdk_400 {

namespace {

// A parameter row may hold 255 texts; longer lists go on in LABELS2, LABELS3 ...
constexpr int kRowsPerParameter = 255;

// Group and parameter names match whatever their case, so "point" finds POINT.
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A label as a name: up to a zero byte, without blanks around it.
std::string Trimmed(std::string text) {
    // Example: "  LASI\0xx" becomes "LASI"; only spaces are trimmed, not tabs.
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    const std::size_t first = text.find_first_not_of(' ');
    // A label of nothing but spaces gives an empty name, which LabelName replaces by the point's
    // place.
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The scale from a UNITS text to centimetres.
double UnitScale(const std::string& units) {
    const std::string text = Trimmed(units);
    // OR-ing 0x20 lowercases an ASCII letter, so "MM" and "mm" read alike.
    const char first = text.empty() ? '\0' : static_cast<char>(text[0] | 0x20);
    switch (first) {
        case 'c': return 1.0;
        case 'f': return 30.48;
        case 'i': return 2.54;
        // "mm" gives 0.1 cm a unit; "m" or any other text starting with m gives 100.
        case 'm': return text.size() > 1 && (text[1] | 0x20) == 'm' ? 0.1 : 100.0;
        // An unknown or empty UNITS is read as millimetres, as is a missing one in
        // ReadAnimationHeader.
        default: return 0.1;
    }
}

// A screen axis text ("+Y", "-z", "X") as a signed axis number (1 = x); 0 when unknown.
int ScreenAxis(const std::string& value) {
    const std::string text = Trimmed(value);
    std::size_t at = 0;
    int sign = 1;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) sign = text[at++] == '-' ? -1 : 1;
    // A bare sign such as "-" has no letter and counts as unknown.
    if (at >= text.size()) return 0;
    const char letter = static_cast<char>(text[at] | 0x20);
    // Example: "-z" gives -3, "+Y" gives 2, "W" gives 0.
    return letter >= 'x' && letter <= 'z' ? sign * (letter - 'x' + 1) : 0;
}

std::string TextOf(const KViconParameter* parameter) {
    const KViconArray* array = parameter ? parameter->GetArray() : nullptr;
    // Only the first row of a character array is used; any other type gives an empty text.
    return array && array->GetType() == KViconArray::eChar ? array->GetRow(0) : std::string();
}

// A count parameter's first value: a 16-bit word read unsigned, or a float holding a whole number;
// -1 where the parameter is absent or holds neither.
long CountOf(const KViconParameter* parameter) {
    const KViconArray* array = parameter ? parameter->GetArray() : nullptr;
    if (!array || array->GetElementCount() < 1) return -1;
    const double value = array->GetValue(0);
    // Going through unsigned short turns a word stored as -25536 into 40000, so counts up to 65535
    // survive a signed store.
    if (array->GetType() == KViconArray::eShort) return static_cast<unsigned short>(static_cast<int>(value));
    // The float must be whole and non-negative; 12.5 or -1.0 give -1.
    if (array->GetType() == KViconArray::eFloat && value >= 0.0 && value < 2147483647.0 && value == std::floor(value))
        return static_cast<long>(value);
    return -1;
}

// A float parameter's first value; NaN where the parameter is absent or holds no float.
double FloatOf(const KViconParameter* parameter) {
    const KViconArray* array = parameter ? parameter->GetArray() : nullptr;
    if (!array || array->GetType() != KViconArray::eFloat || array->GetElementCount() < 1)
        return std::numeric_limits<double>::quiet_NaN();
    return array->GetValue(0);
}

std::string Number(double value) {
    char text[32];
    // %g keeps six significant digits, enough for the disagreement notes.
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

long FileSize(std::FILE* file) {
    struct stat info;
    // A failed fstat reports size 0, the same as an empty file.
    return file && ::fstat(::fileno(file), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

}  // namespace

KZeqFileVicon::KZeqFileVicon() = default;

// Closing here gives any open write the same flush and commit as an explicit Close.
KZeqFileVicon::~KZeqFileVicon() { Close(); }

IKObject* KZeqFileVicon::IQuery(unsigned long interfaceId, int) {
    // Only the motion-base and object interfaces are served; any other id gives nullptr.
    return interfaceId == kIZeqFileMotionBaseInterfaceId || interfaceId == kIKObjectInterfaceId ? this : nullptr;
}

void KZeqFileVicon::Destroy(int) { delete this; }

bool KZeqFileVicon::Open(const char* name, const char* mode) {
    Close();
    // A missing name or mode is a failure, reported after any previous stream is closed.
    if (!name || !mode) return true;
    mWriting = mode[0] == 'w' || mode[0] == 'a';
    if (!mWriting) {
        // Reading takes a regular file only, without waiting on a pipe.
        mFile = KOpenFileForReading(name, mode);
        // True, meaning failure, exactly when no stream opened.
        return mFile == nullptr;
    }
    // The file is written whole, its header patched at the end: there is nothing to append to.
    if (mode[0] == 'a') {
        errno = EINVAL;
        return true;
    }
    // Written beside the file, which takes its name only once complete (Close).
    if (!mReplacement.Begin(name)) {
        errno = mReplacement.GetSystemError();
        return true;
    }
    mFile = mReplacement.OpenStream("wb");
    if (!mFile) {
        // errno is kept across Discard so the caller sees why the stream failed to open, not what
        // Discard left.
        const int reason = errno;
        mReplacement.Discard();
        errno = reason;
        return true;
    }
    BeginWrite(mFile);
    return false;
}

bool KZeqFileVicon::Adopt(std::FILE* stream, const char* mode) {
    Close();
    if (!stream) return true;
    // Without a mode the stream is still taken: it is closed here and the call fails.
    if (!mode) {
        std::fclose(stream);
        return true;
    }
    mWriting = mode[0] == 'w' || mode[0] == 'a';
    mFile = stream;
    // An adopted stream has no replacement, so Close commits nothing for it.
    if (mWriting) BeginWrite(mFile);
    return false;
}

bool KZeqFileVicon::Close() {
    // Closing nothing succeeds.
    if (!mFile) return true;
    bool ok = !mWriting || FlushOutput();
    // Cleared so that any errno found after fclose comes from it.
    errno = 0;
    if (std::fclose(mFile) != 0) {
        if (mWriting) WriteFailed();
        ok = false;
    }
    mFile = nullptr;
    // Parameters belong to the closed file; a reopened one reads its own.
    mParameters.clear();
    // What Open writes takes the file's name only when all of it was stored.
    if (mReplacement.IsActive() && ok && !mReplacement.Commit()) {
        errno = mReplacement.GetSystemError();
        WriteFailed();
        ok = false;
    }
    mReplacement.Discard();
    return ok;
}

int KZeqFileVicon::FindGroup(const char* name) const {
    // Group records carry their group number as Id; 0 means no such group, and the first match
    // wins.
    for (const auto& parameter : mParameters)
        if (parameter->IsGroup() && SameName(parameter->GetName(), name)) return parameter->Id();
    return 0;
}

const KViconParameter* KZeqFileVicon::FindParameter(int group, const char* name) const {
    // A parameter's Id is the number of the group it belongs to.
    for (const auto& parameter : mParameters)
        if (parameter->IsParameter() && parameter->Id() == group && SameName(parameter->GetName(), name))
            return parameter.get();
    return nullptr;
}

bool KZeqFileVicon::ReadParameters() {
    mParameters.clear();
    // The section ends where the data begins, else at the end of the file.
    const long sectionStart = (mParameterBlock - 1) * long(kBlockSize);
    long limit = FileSize(mFile);
    // A data start before the parameter block is ignored, and the section then runs to the end of
    // the file.
    if (mDataStartBlock > mParameterBlock) limit = std::min(limit, (mDataStartBlock - 1) * long(kBlockSize));
    // The section's first four bytes are its own header (the bytes PrintAnimationHeader writes
    // first), not a record.
    long next = sectionStart + 4;
    // Read advances next to the following record; a failed seek or a record that will not read
    // ends the list.
    while (next >= 0 && next < limit && Seek(next)) {
        std::unique_ptr<KViconParameter> parameter = KViconParameter::Read(*this, limit, next);
        if (!parameter) break;
        mParameters.push_back(std::move(parameter));
    }
    // Goto takes the block number from 0; the result is whether the stream could return to the
    // section start.
    return Goto(mParameterBlock - 1);
}

void KZeqFileVicon::ReadLongFrameRange(long& first, long& last) const {
    auto wide = [](const KViconParameter* parameter, long& value) {
        const KViconArray* array = parameter ? parameter->GetArray() : nullptr;
        if (!array || array->GetType() != KViconArray::eShort || array->GetElementCount() < 2) return false;
        // Two 16-bit halves, low first; a word that reads negative is its bits.
        auto half = [&](int i) { return static_cast<long>(static_cast<unsigned short>(static_cast<int>(array->GetValue(i)))); };
        // Example: halves 4464 and 1 give 4464 + 65536 = 70000; the shift binds before the OR.
        value = half(0) | half(1) << 16;
        return true;
    };
    const int trial = FindGroup("TRIAL");
    long start = 0, end = 0;
    // Without both TRIAL fields as two 16-bit words, or with end before start, the header's range
    // stands.
    if (!trial || !wide(FindParameter(trial, "ACTUAL_START_FIELD"), start) ||
        !wide(FindParameter(trial, "ACTUAL_END_FIELD"), end) || end < start)
        return;
    // Only where the header words are the same numbers, cut to 16 bits.
    auto agrees = [](long header, long wideValue) { return header == std::min(wideValue, 65535L) || header == (wideValue & 0xFFFF); };
    if (agrees(first, start) && agrees(last, end)) first = start, last = end;
}

void KZeqFileVicon::ReadByParameters(long& first, long& last) {
    // Without a POINT group, group 1 is searched.
    const int point = FindGroup("POINT") ? FindGroup("POINT") : 1;
    // Each disagreement becomes one line of mHeaderNotes, which GetNotes returns.
    auto say = [this](const std::string& line) {
        if (!mHeaderNotes.IsEmpty()) mHeaderNotes += "\n";
        mHeaderNotes += KString("The C3D header and its parameters disagree: ") + line.c_str();
    };
    const long used = CountOf(FindParameter(point, "USED"));
    if (used > 0 && used != mPointCount) {
        say("the header counts " + std::to_string(mPointCount) + " points, POINT:USED " + std::to_string(used) +
            ", and " + std::to_string(used) + " are read.");
        mPointCount = static_cast<int>(used);
    }
    // 0 is the value a writer leaves before it knows where the data starts.
    const long data = CountOf(FindParameter(point, "DATA_START"));
    // DATA_START must point past the parameter block to be taken, which also rules out 0.
    if (data > mParameterBlock && data != mDataStartBlock) {
        say("the header puts the point data at block " + std::to_string(mDataStartBlock) + ", POINT:DATA_START at " +
            std::to_string(data) + ", where it is read.");
        mDataStartBlock = static_cast<int>(data);
    }
    // A scale that reads: points as floats (below 0), or integers in steps of it.
    const double pointScale = FloatOf(FindParameter(point, "SCALE"));
    // Scales between -0 and 0.001 or from 1000 up are left unused, and the header's scale stays.
    if (std::isfinite(pointScale) && (pointScale < 0.0 || (pointScale > 0.001 && pointScale < 1000.0)) &&
        static_cast<float>(pointScale) != mHeaderScale) {
        say("the header's scale factor is " + Number(mHeaderScale) + ", POINT:SCALE " + Number(pointScale) +
            ", and the points are read as " + (pointScale < 0.0 ? "floats." : "integers of that scale."));
        mScaleFactor = static_cast<float>(pointScale);
    }
    const double rate = FloatOf(FindParameter(point, "RATE"));
    if (std::isfinite(rate) && IsRateRead(static_cast<float>(rate)) && static_cast<float>(rate) != mHeaderRate) {
        say("the header's rate is " + Number(mHeaderRate) + " frames a second, POINT:RATE " + Number(rate) +
            ", at which the frames are read.");
        mFrameRate = static_cast<float>(rate);
    }
    // FRAMES is 16 bits: a longer take holds 65535 there, or its count cut to 16 bits.
    const long frames = CountOf(FindParameter(point, "FRAMES"));
    const long held = last - first + 1;
    // Example: 70000 frames held with FRAMES 4464 or 65535 is the 16-bit limit, not a
    // disagreement.
    if (frames >= 0 && frames != held && !(held > 65535 && (frames == 65535 || frames == (held & 0xFFFF)))) {
        say("the header gives frames " + std::to_string(first) + " to " + std::to_string(last) + ", POINT:FRAMES " +
            std::to_string(frames) + ", and " + std::to_string(frames) + " frames are read from frame " +
            std::to_string(first) + ".");
        // FRAMES 0 gives last = first - 1, an empty take that ReadHeader accepts.
        last = first + frames - 1;
    }
    // Each frame's analog values: the channels times the samples each takes a point frame.
    const int analog = FindGroup("ANALOG");
    const long channels = analog ? CountOf(FindParameter(analog, "USED")) : -1;
    const double analogRate = analog ? FloatOf(FindParameter(analog, "RATE")) : 0.0;
    // Example: ANALOG:RATE 1000 at 100 frames a second gives 10 samples a frame.
    const double samples = analogRate / static_cast<double>(mFrameRate);
    long values = -1;
    if (channels == 0)
        values = 0;
    else if (channels > 0 && samples >= 1.0 && std::fabs(samples - std::round(samples)) < 1e-3)
        values = channels * static_cast<long>(std::round(samples));
    if (values >= 0 && values <= 65535 && values != mAnalogCount) {
        say("the header counts " + std::to_string(mAnalogCount) + " analog values a frame, ANALOG:USED and RATE " +
            std::to_string(values) + " (" + std::to_string(channels) + " channels at " + Number(analogRate) +
            " a second), which the frames are read with.");
        mAnalogCount = static_cast<int>(values);
    }
}

bool KZeqFileVicon::ReadHeader(int& markerCount, KTime& start, int& frameCount, double& frameRate, double& scale) {
    // Reading calls fail on a stream opened for writing.
    if (!mFile || mWriting) return false;
    mReadProblem.Empty();
    mHeaderNotes.Empty();
    mEndedInside = false;
    // Each failure leaves its reason in mReadProblem, and whether the file ended inside, then
    // returns false.
    auto fail = [this](const KString& why, bool ended = false) {
        mReadProblem = why;
        mEndedInside = ended;
        return false;
    };
    int parameterBlock = 0;
    if (!ReadKeyWord(mFile, parameterBlock))
        return fail(FileSize(mFile) == 0 ? "The file is empty." : "The file does not start with a C3D header (its second byte 0x50).",
                    FileSize(mFile) < 2);
    // The processor type decides how ReadAnimationFrame decodes the point records.
    SetFileProcessorType(GetFileProcessorType(mFile, parameterBlock));
    if (!KViconLoaderBase::ReadHeader(mFile)) return fail("The file ends inside its header block (512 bytes).", true);
    // A parameter section starts with its key 0x50 in its second byte, as the header does.
    unsigned char key = 0;
    const long section = (mParameterBlock - 1) * long(kBlockSize);
    // The section needs at least its first two bytes so the key can be checked.
    if (section + 2 > FileSize(mFile))
        return fail(KString("The file ends before its parameter section (block ") + mParameterBlock + ").", true);
    if (!Seek(section + 1) || !GetChar(key) || key != 0x50)
        return fail(KString("The header puts the parameter section at block ") + mParameterBlock +
                    ", where none starts (its second byte is not 0x50).");
    if (!ReadParameters())
        return fail(KString("The file ends before its parameter section (block ") + mParameterBlock + ").", true);
    long first = mFirstFrame, last = mLastFrame;
    // The wide range comes first so the FRAMES check below compares with the true frame count.
    ReadLongFrameRange(first, last);
    ReadByParameters(first, last);
    if (mPointCount <= 0) return fail("The header counts no point.");
    // Each point becomes a node: a file holds at least a byte a point (a frame eight).
    if (static_cast<double>(mPointCount) > static_cast<double>(FileSize(mFile)))
        return fail(KString("The header counts ") + mPointCount + " points, more than the file has bytes.");
    // last = first - 1 is allowed and means no frames.
    if (last < first - 1 || last - first + 1 > 2147483647L)
        return fail(KString("The header's frames ") + static_cast<int>(first) + " to " + static_cast<int>(last) +
                    " are no range of frames.");
    markerCount = mPointCount;
    // Example: first frame 1 at 100 frames a second starts at 0.01 s.
    start.SetSecondDouble(static_cast<double>(first) / mFrameRate);
    frameCount = static_cast<int>(last - first + 1);
    frameRate = mFrameRate;
    // Points are scaled by their UNITS as each frame is decoded, so no further scale is given.
    scale = 1.0;
    return true;
}

KString KZeqFileVicon::GetNotes() const {
    // The newline goes in only when both parts have text.
    return mHeaderNotes.IsEmpty() || mRenames.IsEmpty() ? mHeaderNotes + mRenames : mHeaderNotes + "\n" + mRenames;
}

bool KZeqFileVicon::GetTimeCode(int& hours, int& minutes, int& seconds, int& frames) const {
    for (const auto& parameter : mParameters) {
        const KViconArray* array = parameter->GetArray();
        // The first parameter named TIMECODES in any group decides; one with the wrong shape gives
        // false at once.
        if (!SameName(parameter->GetName(), "TIMECODES") || !array) continue;
        if (array->GetType() != KViconArray::eShort || array->GetElementCount() < 4) return false;
        hours = static_cast<int>(array->GetValue(0));
        minutes = static_cast<int>(array->GetValue(1));
        seconds = static_cast<int>(array->GetValue(2));
        frames = static_cast<int>(array->GetValue(3));
        return true;
    }
    return false;
}

void KZeqFileVicon::ReadAxes() {
    int x = ScreenAxis(TextOf(FindParameter(mPointGroup, "X_SCREEN")));
    int y = ScreenAxis(TextOf(FindParameter(mPointGroup, "Y_SCREEN")));
    if (!x) x = 1;
    if (!y) y = 3;
    // Missing or unknown axes fall back to X_SCREEN +X and Y_SCREEN +Z, as do two on the same
    // axis.
    if (std::abs(x) == std::abs(y)) x = 1, y = 3;
    // The screen's right is scene -x, its up scene y, and scene z their
    // (-right) x up, so that the map stays a rotation.
    const int i = std::abs(x) - 1, j = std::abs(y) - 1, k = 3 - i - j;
    // (i, j, k) in cyclic order, such as (0, 1, 2), gives 1; otherwise -1.
    const int parity = (j - i + 3) % 3 == 1 ? 1 : -1;  // the sign of (e_i x e_j) . e_k
    const int sign = (x < 0 ? -1 : 1) * (y < 0 ? -1 : 1) * parity;
    mAxisMap[0] = -x;
    mAxisMap[1] = y;
    // Example: +X and +Z give i 0, j 2, k 1, parity -1, sign -1 and map {-1, 3, 2}: scene = (-x,
    // z, y) of the file, what PrintAnimationFrame writes.
    mAxisMap[2] = -sign * (k + 1);
}

KZeqNameRead KZeqFileVicon::LabelName(const std::string& label, std::size_t index) {
    KZeqNameRead read;
    read.mName = Trimmed(label);
    if (read.mName.empty()) {
        char place[32];
        // Example: index 7 becomes "0007".
        std::snprintf(place, sizeof(place), "%04zu", index);
        read.mName = place;
        read.mWhy = "a point without a label is named by its place";
    } else if (read.mName != label) {
        read.mWhy = "the blanks around a C3D label are dropped";
    }
    return read;
}

bool KZeqFileVicon::ReadAnimationHeader(KArrayTemplate<KString*>& names, bool actorPrefix) {
    if (!mFile || mWriting) return false;
    mPointGroup = 1;
    bool usesPrefixes = false;
    for (const auto& parameter : mParameters) {
        // With several POINT groups the last one is used.
        if (parameter->IsGroup() && SameName(parameter->GetName(), "POINT")) mPointGroup = parameter->Id();
        // Any parameter named USES_PREFIXES, in any group and whatever its value, counts.
        if (SameName(parameter->GetName(), "USES_PREFIXES")) usesPrefixes = true;
    }
    mKeepPrefixes = actorPrefix && usesPrefixes;
    const KViconParameter* units = FindParameter(mPointGroup, "UNITS");
    mUnitScale = units ? UnitScale(TextOf(units)) : 0.1;
    ReadAxes();

    std::vector<std::string> labels;
    // Labels come from LABELS, LABELS2, ... until names is filled; example: 300 names take 255
    // from LABELS and 45 from LABELS2.
    for (int part = 1; static_cast<int>(labels.size()) < names.GetCount(); ++part) {
        const std::string name = part == 1 ? "LABELS" : "LABELS" + std::to_string(part);
        const KViconParameter* parameter = FindParameter(mPointGroup, name.c_str());
        const KViconArray* array = parameter ? parameter->GetArray() : nullptr;
        if (!array || array->GetType() != KViconArray::eChar) break;
        const int rows = std::min(array->GetRowCount(), kRowsPerParameter);
        for (int r = 0; r < rows && static_cast<int>(labels.size()) < names.GetCount(); ++r)
            labels.push_back(array->GetRow(r));
        // A part of fewer than 255 rows is the last one searched.
        if (rows < kRowsPerParameter) break;
    }
    mRenames.Empty();
    // Each entry of names is overwritten; a point with no label gets its place as its name.
    for (int i = 0; i < names.GetCount(); ++i) {
        std::string name =
            LabelName(i < static_cast<int>(labels.size()) ? labels[static_cast<std::size_t>(i)] : std::string(),
                      static_cast<std::size_t>(i))
                .mName;
        const std::string label = name;
        const std::size_t colon = name.find(':');
        const bool dropped = !mKeepPrefixes && colon != std::string::npos;
        // Example: "Actor1:LASI" becomes "LASI"; when prefixes are kept it becomes "Actor1_LASI"
        // instead.
        if (dropped) name.erase(0, colon + 1);
        const bool replaced = name.find(':') != std::string::npos;
        std::replace(name.begin(), name.end(), ':', '_');
        *names[i] = name.c_str();
        if (!dropped && !replaced) continue;
        if (!mRenames.IsEmpty()) mRenames += "\n";
        mRenames += KString("The marker \"") + label.c_str() + "\" is read as \"" + name.c_str() + "\": " +
                    (dropped ? "its prefix up to the first ':' is left out" : "") + (dropped && replaced ? ", and " : "") +
                    (replaced ? "a ':' in a name becomes '_'" : "") + ".";
    }

    // A negative scale factor means float records; analog values are then 4 bytes, otherwise 2.
    const bool integers = mScaleFactor >= 0.0f;
    // Example: 160 integer analog values make 320 bytes to skip after each frame's points.
    mFrameBytes = static_cast<long>(mAnalogCount) * (integers ? 2 : 4);
    if (mDataStartBlock < 1) {
        mReadProblem = "The header names no block where the point data starts.";
        return false;
    }
    // Goto takes the block number from 0, as in ReadParameters.
    if (Goto(mDataStartBlock - 1)) return true;
    mReadProblem = KString("The file ends before its point data (block ") + mDataStartBlock + ").";
    mEndedInside = true;
    return false;
}

bool KZeqFileVicon::ReadAnimationFrame(KArrayTemplate<KZeqVector4>& frame, int markerCount, KTime& time,
                                       int& frameNumber, KTime period, bool) {
    if (!mFile || mWriting) return false;
    // The frame's points in one read, decoded in place.
    const std::size_t size = KViconDataRecord::Size(mScaleFactor);
    // The buffer is kept between frames and resized to the whole frame's records.
    mFrame.resize(size * static_cast<std::size_t>(markerCount));
    // Points are appended after what frame already holds.
    const int first = frame.GetCount();
    auto ended = [this]() {
        mReadProblem = "The file ends inside the frame's point records.";
        mEndedInside = true;
        return false;
    };
    if (markerCount > 0 && !GetBytes(mFrame.data(), mFrame.size())) return ended();
    // A failed resize gives false without a read problem.
    if (!frame.SetCount(first + markerCount)) return false;
    KZeqVector4* points = frame.GetArray() + first;
    KViconDataRecord record;
    for (int i = 0; i < markerCount; ++i) {
        record.Decode(mFrame.data() + size * static_cast<std::size_t>(i), mFileProcessorType, mScaleFactor, mUnitScale);
        const double file[3] = {record.mX, record.mY, record.mZ};
        double scene[3];
        for (int c = 0; c < 3; ++c) {
            const int m = mAxisMap[c];
            // A map entry is a 1-based file axis with a sign: -1 takes the file's x negated.
            scene[c] = m < 0 ? -file[-m - 1] : file[m - 1];
        }
        // The fourth value is 0 for a valid point and 1 for an occluded one.
        points[i].Set(scene[0], scene[1], scene[2], record.mValid ? 0.0 : 1.0);
    }
    // The frame's analog values must be there too, even though they are not kept.
    if (mFrameBytes > 0 && !Skip(mFrameBytes - 1)) return ended();
    unsigned char last = 0;
    if (mFrameBytes > 0 && !GetChar(last)) return ended();
    // Frame number and time advance by one frame whatever the file's own numbering.
    ++frameNumber;
    time += period;
    return true;
}

bool KZeqFileVicon::PrintHeader(int markerCount, KTime start, int frameCount, double frameRate, double scale) {
    // The header keeps the count in a 16-bit word.
    if (!mFile || !mWriting || markerCount > 65535 || markerCount < 0 || frameCount < 0) return false;
    mPointCount = markerCount;
    mAnalogCount = 0;
    // Example: a start of 0.5 s at 120 frames a second gives frame 60.
    const double first = std::floor(start.GetSecondDouble() * frameRate + 0.5);
    // Frame numbers are unsigned; a file of no frames still has first <= last + 1.
    mFirstFrameLong = first > 0.0 && first < 2147483647.0 ? static_cast<long>(first) : 0;
    // Example: no frames from frame 0 becomes first 1, last 0.
    if (frameCount == 0 && mFirstFrameLong == 0) mFirstFrameLong = 1;
    // Example: first 60 and 100 frames give last 159.
    mLastFrameLong = mFirstFrameLong + frameCount - 1;
    // The header words hold at most 65535; a longer range also goes into the TRIAL parameters.
    mLongRange = mLastFrameLong > 65535;
    mFirstFrame = static_cast<int>(std::min(mFirstFrameLong, 65535L));
    mLastFrame = static_cast<int>(std::min(mLastFrameLong, 65535L));
    mMaxGap = 0;
    // A negative scale writes floats; otherwise integers in steps of kWriteScale.
    mScaleFactor = scale >= 0.0 ? kWriteScale : -1.0f;
    // Unknown until the parameter section is written; PrintAnimationHeader patches it in.
    mDataStartBlock = 0;
    mAnalogSamplesPerFrame = 1;
    mFrameRate = motionkeys::ToFloat(frameRate);
    mEventCount = 0;
    mClippedCount = 0;
    return WriteHeader(mFile);
}

bool KZeqFileVicon::PrintAnimationHeader(KArrayTemplate<KString*>& names) {
    if (!mFile || !mWriting) return false;
    // Kept so the block count can be patched at offset 2 and the section's blocks counted.
    mSectionStart = WriteTell();
    // Section header: a byte 1, key 0x50, a block count patched below, and the processor type.
    bool ok = PutChar(1) && PutChar(0x50) && PutChar(0) && PutChar(83 + eDec);
    const int count = names.GetCount();
    const long frames = mLastFrameLong - mFirstFrameLong + 1;
    // POINT is group 1 (written as -1) and the parameters with 1 belong to it; TRIAL below is
    // group 2 likewise.
    ok = KViconParameter("POINT", -1, nullptr).Write(*this) && ok;
    ok = KViconParameter("USED", 1, KViconArray::MakeShort({static_cast<short>(count)}, true)).Write(*this) && ok;
    ok = KViconParameter("FRAMES", 1, KViconArray::MakeShort({static_cast<short>(std::min(frames, 65535L))}, true))
             .Write(*this) && ok;
    ok = KViconParameter("DATA_START", 1, KViconArray::MakeShort({0}, true)).Write(*this) && ok;
    // The value sits before the record's empty description (one length byte).
    const long dataStartValue = WriteTell() - 3;
    ok = KViconParameter("SCALE", 1, KViconArray::MakeFloat(mScaleFactor)).Write(*this) && ok;
    ok = KViconParameter("RATE", 1, KViconArray::MakeFloat(mFrameRate)).Write(*this) && ok;
    ok = KViconParameter("X_SCREEN", 1, KViconArray::MakeChar({"+X"}, 2, true)).Write(*this) && ok;
    ok = KViconParameter("Y_SCREEN", 1, KViconArray::MakeChar({"+Z"}, 2, true)).Write(*this) && ok;
    // Millimetres, matching the 0.1 passed to each record in PrintAnimationFrame, the factor
    // UnitScale gives mm.
    ok = KViconParameter("UNITS", 1, KViconArray::MakeChar({"mm"}, 4, true)).Write(*this) && ok;

    std::vector<std::string> labels;
    std::size_t width = 1;
    for (int i = 0; i < count; ++i) {
        labels.emplace_back(names[i]->Buffer());
        // Example: "LASI" and "RASIS" give width 6; width is at least 1 and at most
        // kMaxLabelLength.
        width = std::max(width, std::min<std::size_t>(labels.back().size() + 1, kMaxLabelLength));
    }
    // Part 0 is always written, even with no names; example: 300 names give LABELS (255) and
    // LABELS2 (45).
    for (int part = 0; part == 0 || part * kRowsPerParameter < count; ++part) {
        const auto from = labels.begin() + std::min(count, part * kRowsPerParameter);
        const auto to = labels.begin() + std::min(count, (part + 1) * kRowsPerParameter);
        const std::string suffix = part == 0 ? "" : std::to_string(part + 1);
        // Descriptions are blank rows, 32 wide, one per label.
        const std::vector<std::string> chunk(from, to), blanks(chunk.size());
        ok = KViconParameter(("LABELS" + suffix).c_str(), 1, KViconArray::MakeChar(chunk, static_cast<int>(width), false))
                 .Write(*this) && ok;
        ok = KViconParameter(("DESCRIPTIONS" + suffix).c_str(), 1, KViconArray::MakeChar(blanks, 32, false))
                 .Write(*this) && ok;
    }
    if (mLongRange) {
        auto wide = [](long value) {
            // Example: 70000 becomes {4464, 1}, the low and high words ReadLongFrameRange joins
            // again.
            return std::vector<short>{static_cast<short>(value & 0xFFFF), static_cast<short>((value >> 16) & 0xFFFF)};
        };
        ok = KViconParameter("TRIAL", -2, nullptr).Write(*this) && ok;
        ok = KViconParameter("ACTUAL_START_FIELD", 2, KViconArray::MakeShort(wide(mFirstFrameLong), false)).Write(*this) && ok;
        ok = KViconParameter("ACTUAL_END_FIELD", 2, KViconArray::MakeShort(wide(mLastFrameLong), false)).Write(*this) && ok;
    }
    ok = PadToBlock() && ok;
    const long blocks = (WriteTell() - mSectionStart) / kBlockSize;
    // The count takes one byte, so it is clipped at 255.
    const unsigned char blockCount = static_cast<unsigned char>(std::min(blocks, 255L));
    // Data starts at the next block, numbered from 1: a section ending at byte 1536 with 512-byte
    // blocks gives block 4.
    mDataStartBlock = static_cast<int>(WriteTell() / kBlockSize + 1);
    const unsigned short dataStart = static_cast<unsigned short>(std::min(mDataStartBlock, 65535));
    // Low byte first, as in the rest of the file.
    const unsigned char dataStartBytes[2] = {static_cast<unsigned char>(dataStart), static_cast<unsigned char>(dataStart >> 8)};
    ok = Patch(mSectionStart + 2, &blockCount, 1) && ok;
    ok = Patch(dataStartValue, dataStartBytes, 2) && ok;
    // The header's own data-start word is filled in here; without its tag this fails.
    ok = mDataStartTag && mDataStartTag->Resolve(*this, dataStart) && ok;
    // A data start past 65535 cannot be stored and fails the call.
    return ok && mDataStartBlock <= 65535;
}

bool KZeqFileVicon::PrintAnimationFrame(KZeqVector4* points, int count, KTime, int) {
    if (!mFile || !mWriting) return false;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        const KZeqVector4& p = points[i];
        // Scene (x, y, z) is file (-x, z, y): X_SCREEN +X, Y_SCREEN +Z.
        const double xyz[3] = {-p.GetAt(0), p.GetAt(2), p.GetAt(1)};
        bool clipped = false;
        // A fourth value up to 0.5 is written as a valid point; clipped coordinates are counted in
        // mClippedCount.
        ok = KViconDataRecord::Write(*this, mScaleFactor, xyz, p.GetAt(3) <= 0.5, 0.1, clipped) && ok;
        if (clipped) ++mClippedCount;
    }
    return ok;
}

bool KZeqFileVicon::PrintFooter() {
    // The key word is 0x50 above the parameter block number, e.g. 0x5002 for block 2; then the
    // output is flushed.
    return mFile && mWriting && mKeyTag && mKeyTag->Resolve(*this, static_cast<unsigned short>(0x5000 | mParameterBlock)) &&
           FlushOutput();
}

}  // namespace zeqsdk_400
