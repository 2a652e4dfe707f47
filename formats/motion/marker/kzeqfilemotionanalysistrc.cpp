/*
 * Reads and writes TRC marker files: three header lines (file type, column names, their values), a
 * names line, an X/Y/Z labels line, then one tab-separated row per frame. Only the header is read
 * with blanks as separators; the rest uses tabs, so names may hold blanks, which MarkerName turns
 * into '_'. ReadHeader runs first, then ReadAnimationHeader, then ReadAnimationFrame once per row.
 * ReadBack predicts what a written name reads back as. Writing builds each line in mRow and prints
 * it whole, in millimetres, under header type 4.
 */
#include "formats/motion/marker/kzeqfilemotionanalysistrc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "formats/motion/common/kzeqmotionfileio.h"

namespace zeqsdk_400 {

namespace {

// Rows and the names line split only at tabs and line ends, so a blank stays inside its field.
constexpr const char* kDelimiters = "\t\r\n";
// The three header lines: files of some producers pad their words and fields
// with blanks ("PathFileType  4", " mm"), which count as separators there.
constexpr const char* kHeaderDelimiters = "\t \r\n";
// The least a marker takes in a file: its name and its three column labels,
// each a character and a tab.
constexpr std::uintmax_t kBytesPerMarker = 8;

// Strips spaces only, not tabs, from both ends.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A whole field as one number (blanks around it allowed); false for anything else.
template <class T>
bool ParseField(std::string_view field, T& value) {
    // A leading '+' is dropped because from_chars does not take it. A field of blanks or a lone
    // '+' ends up empty and gives false.
    field = Trim(field);
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return false;
    const std::from_chars_result result = std::from_chars(field.data(), field.data() + field.size(), value);
    return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

// Appends value with a fixed number of decimals, as printf's "%.Nf" does.
void AppendFixed(std::string& out, double value, int decimals) {
    // 400 characters hold any double in fixed form with a few decimals, since the largest double
    // has 309 integer digits. If to_chars still fails, nothing is appended.
    char buffer[400];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    out.append(buffer, result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - buffer) : 0);
}

// The rate as the header's two decimals when they hold it, else with every digit
// it needs, so that the rows keep their times on reading.
std::string RateText(double rate) {
    char text[64];
    // For example, 60 prints "60.00", which reads back as 60 and is kept. 59.94005994 does not
    // read back from "59.94", so its shortest round-trip form is written instead.
    std::snprintf(text, sizeof(text), "%.2f", rate);
    if (std::strtod(text, nullptr) == rate) return text;
    const std::to_chars_result shortest = std::to_chars(text, text + sizeof(text), rate);
    return std::string(text, shortest.ptr);
}

// A name as the names line holds it: a tab or a line end inside it would shift every column after it.
std::string NamesLineField(std::string name) {
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, '_');
    return name;
}

}  // namespace

KZeqNameRead KZeqFileMotionAnalysisTrc::MarkerName(std::string_view word, std::size_t index) {
    KZeqNameRead read;
    word = Trim(word);
    // Any name containing "Unnamed" anywhere becomes "*Unnamed_" plus its 1-based place; index 2
    // gives "*Unnamed_3". mWhy stays null when the field already reads exactly so.
    if (word.find("Unnamed") != std::string_view::npos) {
        read.mName = "*Unnamed_" + std::to_string(index + 1);
        if (read.mName != word) read.mWhy = "an unnamed marker is named by its place";
    } else {
        read.mName = std::string(word);
        // After Trim only inner spaces remain, and each becomes '_': "L ASI" reads as "L_ASI".
        std::replace(read.mName.begin(), read.mName.end(), ' ', '_');
        if (read.mName != word) read.mWhy = "a marker name's blanks become '_'";
    }
    return read;
}

KZeqNameRead KZeqFileMotionAnalysisTrc::ReadBack(const std::string& name, std::size_t index) {
    const std::string field = NamesLineField(name);
    // The reader passes over an empty field: the name is none.
    if (Trim(field).empty()) return KZeqNameRead();
    // The reasons are tried in order, so the first that applies is reported: MarkerName's own,
    // then the replaced tab or line end, then the trimmed blanks.
    KZeqNameRead read = MarkerName(field, index);
    if (!read.mWhy && field != name) read.mWhy = "a tab or line break in a TRC name is written as '_'";
    if (!read.mWhy && read.mName != name) read.mWhy = "the blanks around a TRC name are dropped";
    return read;
}

KZeqFileMotionAnalysisTrc::KZeqFileMotionAnalysisTrc() : KTextFile("TRC", kDelimiters, "", true, false) {}

KZeqFileMotionAnalysisTrc::~KZeqFileMotionAnalysisTrc() = default;

IKObject* KZeqFileMotionAnalysisTrc::IQuery(unsigned long interfaceId, int) {
    return interfaceId == kIZeqFileMotionBaseInterfaceId || interfaceId == kIKObjectInterfaceId ? this : nullptr;
}

void KZeqFileMotionAnalysisTrc::Destroy(int) { delete this; }

bool KZeqFileMotionAnalysisTrc::Open(const char* name, const char* mode) {
    return ZeqOpenTextFile(*this, name, mode, mFileSize);
}

bool KZeqFileMotionAnalysisTrc::Close() { return KTextFile::Close(); }

// With wrap false the search stops at the line's end, so header words must stay on their own line.
// Names and labels pass true and may continue on the following lines.
bool KZeqFileMotionAnalysisTrc::NextWord(KString& word, bool wrap) {
    // Blanks around a field are padding; a field of blanks alone is empty.
    for (;;) {
        while (!GetString(word)) {
            if (!wrap || !NextLine()) return false;
        }
        const std::string_view trimmed = Trim(std::string_view(word.Buffer(), word.GetLen()));
        if (trimmed.empty()) continue;
        // The word is rebuilt only when blanks were actually cut.
        if (trimmed.size() != static_cast<std::size_t>(word.GetLen())) word = KString(std::string(trimmed).c_str());
        return true;
    }
}

bool KZeqFileMotionAnalysisTrc::ExpectWord(const char* keyword) {
    KString word;
    return NextWord(word, false) && word.CompareNoCase(keyword) == 0;
}

bool KZeqFileMotionAnalysisTrc::ReadHeader(int& markerCount, KTime& start, int& frameCount, double& frameRate,
                                           double& scale) {
    // Blanks separate words only in the three header lines. The tab-only delimiters are restored
    // whatever the outcome, because names read later may hold blanks.
    SetDel(kHeaderDelimiters);
    const bool read = ReadHeaderLines(markerCount, start, frameCount, frameRate, scale);
    SetDel(kDelimiters);
    return read;
}

bool KZeqFileMotionAnalysisTrc::ReadHeaderLines(int& markerCount, KTime& start, int& frameCount, double& frameRate,
                                                double& scale) {
    int type = 0;
    if (!FirstLine()) return Error("The file is empty\n") && false;
    // A comma-separated file would read its whole first line as one word; checking its first 13
    // characters gives a clearer error.
    if (std::strncmp(GetCursor(), "PathFileType,", 13) == 0)
        return Error("Its fields are separated by commas: TRC fields are read separated by tabs\n") && false;
    // Only types 3 and 4 are accepted; they differ in how many header columns follow (5 or 8).
    if (!ExpectWord("PathFileType") || !GetInteger(type) || (type != 3 && type != 4) || !ExpectWord("(X/Y/Z)"))
        return Error("\"PathFileType 3 (X/Y/Z)\" or \"PathFileType 4 (X/Y/Z)\" expected\n") && false;
    // The fourth word, usually the file's name, says nothing the reader needs.
    if (!NextLine()) return Error("The header's second line expected\n") && false;
    static const char* const kColumns[] = {"DataRate", "CameraRate", "NumFrames", "NumMarkers", "Units",
                                           "OrigDataRate", "OrigDataStartFrame", "OrigNumFrames"};
    const int columns = type == 4 ? 8 : 5;
    for (int i = 0; i < columns; ++i)
        if (!ExpectWord(kColumns[i])) return Error("%s expected in the header's second line\n", kColumns[i]) && false;

    double rate = 0.0, cameraRate = 0.0;
    int frames = 0, markers = 0;
    KString units;
    // CameraRate is read for its place only; its value is not checked.
    if (!NextLine() || !GetDouble(rate, 1.0) || !std::isfinite(rate) || rate <= 0.0 || !GetDouble(cameraRate, 1.0) ||
        !GetInteger(frames) || frames < 0 || !GetInteger(markers) || markers < 0 || !GetString(units))
        return Error("The rates, frame and marker counts and units of the header's third line do not read\n") && false;
    // A name and three labels per marker must fit in the file.
    if (static_cast<std::uintmax_t>(markers) > mFileSize / kBytesPerMarker)
        return Error("%d markers do not fit in a file of this size\n", markers) && false;
    // scale turns file units into centimetres: m gives 100, cm 1, mm 0.1.
    if (units.CompareNoCase("m") == 0)
        scale = 100.0;
    else if (units.CompareNoCase("cm") == 0)
        scale = 1.0;
    else if (units.CompareNoCase("mm") == 0)
        scale = 0.1;
    else
        return Error("Units \"%s\": m, cm or mm expected\n", units.Buffer()) && false;
    if (type == 4) {
        double originalRate = 0.0;
        int startFrame = 0, originalFrames = 0;
        if (!GetDouble(originalRate, 1.0) || !GetInteger(startFrame) || !GetInteger(originalFrames))
            return Error("OrigDataRate, OrigDataStartFrame and OrigNumFrames do not read\n") && false;
        // Frames count from 1, so OrigDataStartFrame 1 starts at 0 s and 61 at 60 Hz starts at 1
        // s. Only the start frame and DataRate set the start time.
        start.SetSecondDouble((static_cast<double>(startFrame) - 1.0) / rate);
    }
    markerCount = markers;
    frameCount = frames;
    frameRate = rate;
    return true;
}

bool KZeqFileMotionAnalysisTrc::ReadAnimationHeader(KArrayTemplate<KString*>& names, bool) {
    // The names line follows the third header line and is read with tab delimiters.
    if (!NextLine() || !ExpectWord("Frame#") || !ExpectWord("Time"))
        return Error("The names line, \"Frame#\" and \"Time\" first, expected\n") && false;
    for (int i = 0; i < names.GetCount(); ++i) {
        KString& name = *names[i];
        if (!NextWord(name, true)) return Error("Name of marker %d of %d expected\n", i + 1, names.GetCount()) && false;
        // A copy keeps the name as written, for the warning, because name is replaced by its read
        // form.
        const KString written = name;
        const KZeqNameRead read = MarkerName(std::string_view(written.Buffer(), written.GetLen()), i);
        name = read.mName.c_str();
        if (read.mWhy) Warning("The marker \"%s\" is read as \"%s\": %s\n", written.Buffer(), name.Buffer(), read.mWhy);
    }
    if (!NextLine()) return Error("The X/Y/Z labels line expected\n") && false;
    KString label;
    for (int i = 0; i < 3 * names.GetCount(); ++i) {
        // OR-ing with 0x20 lowercases an ASCII letter, so "X1" and "x1" both pass. Only the first
        // character is checked, not the number after it.
        if (!NextWord(label, true) || static_cast<char>(label[0] | 0x20) != "xyz"[i % 3])  // trimmed by NextWord
            return Error("Label %c%d expected\n", "XYZ"[i % 3], i / 3 + 1) && false;
    }
    return true;
}

bool KZeqFileMotionAnalysisTrc::ReadAnimationFrame(KArrayTemplate<KZeqVector4>& frame, int markerCount, KTime& time,
                                                   int& frameNumber, KTime, bool) {
    // The row is split here instead of with GetString, so empty fields between tabs keep their
    // place; an occluded marker is three empty fields.
    if (!NextLine()) return Error("The file ends before this frame's row\n") && false;
    const char* line = GetCursor();
    const std::string_view row(line, std::strlen(line));
    std::size_t at = 0;
    bool more = true;
    // The next tab-separated field; the row ends at its line end.
    auto next = [&](std::string_view& field) {
        // Once the last field (with no tab after it) has been returned, more is false and further
        // calls fail. at then wraps to npos + 1 = 0 but is never read again.
        if (!more) return false;
        const std::size_t tab = row.find('\t', at);
        field = row.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
        more = tab != std::string_view::npos;
        at = tab + 1;
        return true;
    };
    std::string_view field;
    double seconds = 0.0;
    auto bad = [this]() { return Error("The row does not read: its fields are the frame number, the time and x, y, z per marker\n") && false; };
    // The frame number and time are taken from the row itself, not counted.
    if (!next(field) || !ParseField(field, frameNumber) || !next(field) || !ParseField(field, seconds)) return bad();
    time.SetSecondDouble(seconds);

    std::string_view coordinates[3];
    // Each pass takes three fields as one point, for as many points as the row holds; markerCount
    // does not limit it.
    while (more) {
        int read = 0;
        while (read < 3 && next(coordinates[read])) ++read;
        // A tab (or our own writer's blank) at the end of the row starts no point.
        if (read == 1 && !more && Trim(coordinates[0]).empty()) break;
        // Fewer than three fields, other than the lone blank trailing field, means the row is
        // malformed.
        if (read < 3) return bad();
        KZeqVector4 point;
        for (int c = 0; c < 3; ++c) {
            double value = 0.0;
            // An empty coordinate marks the whole point occluded (fourth component 1), and that
            // coordinate stays 0.
            if (Trim(coordinates[c]).empty())
                point.SetAt(3, 1.0);
            else if (!ParseField(coordinates[c], value))
                return bad();
            point.SetAt(c, value);
        }
        if (frame.Add(point) < 0) return false;
    }
    // A last row without its line end, short of the markers, is where the file was cut.
    if (IsLineUnended() && frame.GetCount() < markerCount)
        return Error("The file ends inside this row, after %d of its %d markers\n", frame.GetCount(), markerCount) && false;
    return true;
}

bool KZeqFileMotionAnalysisTrc::PrintHeader(int markerCount, KTime start, int frameCount, double frameRate, double) {
    const std::string rate = RateText(frameRate);
    // The frame numbers start at 1; half a frame rounds up.
    const double first = std::floor(start.GetSecondDouble() * frameRate + 1.0 + 0.5);
    // first is the 1-based start frame: 1 s at 30 Hz gives floor(30 + 1 + 0.5) = 31. NaN fails the
    // first test without being negative and gives 1. Values beyond the int range clamp to
    // ±2147483647.
    const int startFrame = !(first > -2147483647.0) ? (first < 0.0 ? -2147483647 : 1)
                           : first >= 2147483647.0 ? 2147483647 : static_cast<int>(first);
    // The rate fills DataRate, CameraRate and OrigDataRate, and frameCount fills both NumFrames
    // and OrigNumFrames. Units are written as mm, and PrintAnimationFrame's ×10 undoes the 0.1
    // scale that ReadHeader gives mm.
    return Print(0, "PathFileType\t4\t(X/Y/Z)\tVeltrix\t\n") &&
           Print(0, "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\t\n") &&
           Print(0, "%s\t%s\t%d\t%d\tmm\t%s\t%d\t%d\t\n", rate.c_str(), rate.c_str(), frameCount, markerCount, rate.c_str(),
                 startFrame, frameCount);
}

bool KZeqFileMotionAnalysisTrc::PrintAnimationHeader(KArrayTemplate<KString*>& names) {
    // Each name is followed by three tabs: one field for the name and two empty fields over its Y
    // and Z columns, which the reader's NextWord skips. The labels line starts with two empty
    // fields under Frame# and Time.
    mRow = "Frame#\tTime\t";
    for (int i = 0; i < names.GetCount(); ++i) {
        mRow += NamesLineField(names[i]->Buffer());
        mRow += "\t\t\t";
    }
    mRow += "\n\t\t";
    for (int n = 1; n <= names.GetCount(); ++n) {
        const std::string number = std::to_string(n);
        mRow += "X" + number + "\tY" + number + "\tZ" + number + "\t";
    }
    mRow += "\n\n";
    return Print(0, "%s", mRow.c_str());
}

bool KZeqFileMotionAnalysisTrc::PrintAnimationFrame(KZeqVector4* points, int count, KTime time, int frameIndex) {
    // Each row holds the frame number, the time to 3 decimals, then x, y and z of every point to 5
    // decimals.
    mRow = std::to_string(frameIndex);
    mRow += '\t';
    AppendFixed(mRow, time.GetSecondDouble(), 3);
    for (int i = 0; i < count; ++i) {
        const KZeqVector4& p = points[i];
        // An occluded point (fourth component above 0.5) writes three empty fields, which
        // ReadAnimationFrame reads back as occluded.
        if (p.GetAt(3) > 0.5) {
            mRow += "\t\t\t";
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            mRow += '\t';
            AppendFixed(mRow, p.GetAt(c) * 10.0, 5);
        }
    }
    // The blank joins the last field and is trimmed away on reading. When the last point is
    // occluded, that field is the blank alone and still reads as empty.
    mRow += " \n";
    return Print(0, "%s", mRow.c_str());
}

}  // namespace zeqsdk_400
