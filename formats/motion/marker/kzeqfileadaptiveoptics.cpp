/*
 * Reads and writes AOA/MCD marker text through KTextFile, with words split at blanks, tabs and
 * line ends. ReadHeader scans words up to the first "frames", parses the "= n markers = m Hz = r"
 * that must follow, and checks the marker count against the file size that Open stored.
 * ReadAnimationHeader then names the markers by place, and each ReadAnimationFrame call reads one
 * line per marker. Writing prints the same header line and one "%g %g %g" line per point.
 */
#include "formats/motion/marker/kzeqfileadaptiveoptics.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "formats/motion/common/kzeqmotionfileio.h"

namespace zeqsdk_400 {

namespace {

// The least a point line takes: "0 0 0" and its end.
constexpr std::uintmax_t kBytesPerPoint = 6;

// Parses the whole word as one number of type T, after dropping one leading '+' that from_chars
// does not take. An empty word, a lone '+', trailing characters or an out-of-range value give
// false.
template <class T>
bool ParseWord(const KString& word, T& value) {
    const char* text = word.Buffer();
    const char* end = text + word.GetLen();
    if (text < end && *text == '+') ++text;
    const std::from_chars_result result = std::from_chars(text, end, value);
    return text < end && result.ec == std::errc() && result.ptr == end;
}

}  // namespace

KZeqFileAdaptiveOptics::KZeqFileAdaptiveOptics() : KTextFile("AOA", " \t\r\n", "", true, false) {}

KZeqFileAdaptiveOptics::~KZeqFileAdaptiveOptics() = default;

IKObject* KZeqFileAdaptiveOptics::IQuery(unsigned long interfaceId, int) {
    return interfaceId == kIZeqFileMotionBaseInterfaceId || interfaceId == kIKObjectInterfaceId ? this : nullptr;
}

void KZeqFileAdaptiveOptics::Destroy(int) { delete this; }

bool KZeqFileAdaptiveOptics::Open(const char* name, const char* mode) {
    return ZeqOpenTextFile(*this, name, mode, mFileSize);
}

bool KZeqFileAdaptiveOptics::Close() { return KTextFile::Close(); }

bool KZeqFileAdaptiveOptics::NextWord(KString& word) {
    // When a line has no word left, reading moves on to the following lines, so a keyword may sit
    // on any later line. The result is false only when the lines run out.
    while (!GetString(word))
        if (!NextLine()) return false;
    return true;
}

bool KZeqFileAdaptiveOptics::Expect(const char* keyword) {
    KString word;
    return NextWord(word) && word.CompareNoCase(keyword) == 0;
}

bool KZeqFileAdaptiveOptics::ReadHeader(int& markerCount, KTime& start, int& frameCount, double& frameRate,
                                        double& scale) {
    // Error(...) && false yields false whatever Error returns; every failure below uses this form.
    if (!FirstLine()) return Error("The file is empty\n") && false;
    KString word;
    do {
        if (!NextWord(word)) return Error("The file holds no \"frames = n markers = m Hz = r\" line\n") && false;
    } while (word.CompareNoCase("frames") != 0);
    int frames = -1, markers = -1;
    double rate = 0.0;
    KString value[3];
    if (!Expect("=") || !NextWord(value[0]) || !Expect("markers") || !Expect("=") || !NextWord(value[1]) ||
        !Expect("Hz") || !Expect("=") || !NextWord(value[2]) || !ParseWord(value[0], frames) || frames < 0 ||
        !ParseWord(value[1], markers) || markers < 0 || !ParseWord(value[2], rate) || !std::isfinite(rate) ||
        rate <= 0.0)
        return Error("\"frames = n markers = m Hz = r\" with counts of 0 or more and a rate above 0 expected\n") && false;
    // Each marker of each frame needs a line of at least kBytesPerPoint bytes, so markers may be
    // at most size / 6 / frames. For example, a 6000-byte file with 10 frames allows 100 markers.
    // With 0 frames, the bound is the byte count itself.
    const std::uintmax_t backed = frames > 0 ? mFileSize / kBytesPerPoint / static_cast<std::uintmax_t>(frames) : mFileSize;
    if (static_cast<std::uintmax_t>(markers) > backed)
        return Error("%d markers over %d frames do not fit in a file of this size\n", markers, frames) && false;
    markerCount = mMarkerCount = markers;
    frameCount = frames;
    frameRate = rate;
    // The start is zero time and the scale is 1, so coordinates are taken as the file holds them.
    start = KTime();
    scale = 1.0;
    return true;
}

bool KZeqFileAdaptiveOptics::ReadAnimationHeader(KArrayTemplate<KString*>& names, bool) {
    // The file holds no names, so each slot is named by its place: slot 0 gets "Marker1".
    for (int i = 0; i < names.GetCount(); ++i) *names[i] = KString("Marker") + (i + 1);
    return true;
}

bool KZeqFileAdaptiveOptics::ReadAnimationFrame(KArrayTemplate<KZeqVector4>& frame, int markerCount, KTime& time,
                                                int& frameNumber, KTime period, bool exactZeroIsOccluded) {
    // Each marker of the frame takes the next line. The fourth component is 1 (occluded) only for
    // an exact zero with exactZeroIsOccluded set, and 0 otherwise.
    for (int i = 0; i < markerCount; ++i) {
        double xyz[3];
        if (!NextLine()) return Error("The file ends before the line of marker %d of the frame\n", i + 1) && false;
        if (!GetVector(xyz, 1.0)) return Error("The line of marker %d of the frame does not hold x y z\n", i + 1) && false;
        const bool zero = xyz[0] == 0.0 && xyz[1] == 0.0 && xyz[2] == 0.0;
        // A negative Add result means the point could not be stored; this returns false without an
        // error message.
        if (frame.Add(KZeqVector4(xyz[0], xyz[1], xyz[2], exactZeroIsOccluded && zero ? 1.0 : 0.0)) < 0) return false;
    }
    // The frame number and time advance only after every line of the frame has been read.
    ++frameNumber;
    time += period;
    return true;
}

bool KZeqFileAdaptiveOptics::PrintHeader(int markerCount, KTime, int frameCount, double frameRate, double) {
    return Print(0, "frames = %d markers = %d Hz = %g\n", frameCount, markerCount, frameRate);
}

bool KZeqFileAdaptiveOptics::PrintAnimationFrame(KZeqVector4* points, int count, KTime, int) {
    bool ok = true;
    // Print comes before && ok, so every point is still printed after a failure, and a single
    // failure makes the result false.
    for (int i = 0; i < count; ++i) ok = Print(0, "%g %g %g\n", points[i].GetAt(0), points[i].GetAt(1), points[i].GetAt(2)) && ok;
    return ok;
}

}  // namespace zeqsdk_400
