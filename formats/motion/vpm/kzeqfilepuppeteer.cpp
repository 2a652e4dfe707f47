#include "formats/motion/vpm/kzeqfilepuppeteer.h"

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <string>

namespace zeqsdk_400 {

const char* const KZeqFilePuppeteer::mType = "VPM";
const char* const KZeqFilePuppeteer::mDel = " \t\r\n";
const char* const KZeqFilePuppeteer::mCom = "";
KToken KZeqFilePuppeteer::mMain[4] = {{"Segment:", 0}, {"Frames:", 0}, {"Frame Time:", 0}, {"", 0}};

namespace {

constexpr double kInch = 2.54;

std::string FrameTimeText(double frameTime) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", frameTime);
    return text;
}

std::string HeaderField(std::string name) {
    for (char& c : name)
        if (c == '\r' || c == '\n') c = '_';
    return name;
}

}  // namespace

std::string KZeqFilePuppeteer::SegmentName(std::string_view text) {
    const std::size_t first = text.find_first_not_of(mDel);
    if (first == std::string_view::npos) return std::string();
    const std::size_t end = text.find_first_of(mDel, first);
    const std::size_t length = (end == std::string_view::npos ? text.size() : end) - first;
    return std::string(text.substr(first, std::min<std::size_t>(length, kMaxStringLength)));
}

KZeqNameRead KZeqFilePuppeteer::ReadBack(const std::string& name, std::size_t) {
    const std::string field = HeaderField(name);
    KZeqNameRead read;
    read.mName = SegmentName(field);
    if (read.mName.empty()) return read;
    if (read.mName.size() != field.size())
        read.mWhy = "a VPM name is read as its first word, blanks and tabs parting words";
    else if (field != name)
        read.mWhy = "a line break in a VPM name is written as '_'";
    return read;
}

KZeqFilePuppeteer::KZeqFilePuppeteer() : KTextFile(mType, mDel, mCom, true, false) {}

bool KZeqFilePuppeteer::ReadHeader(KString& name, int& frames, double& frameTime, bool first, KString* written) {
    name.Empty();
    frames = -1;
    frameTime = 0.0;
    if (written) written->Empty();
    // Matched against a copy: the table's hit counts are the file's own state.
    KToken table[4] = {mMain[0], mMain[1], mMain[2], mMain[3]};
    if (!(first ? FirstLine() : NextLine())) return false;
    if (Handle(table) != 0) return Error("\"Segment:\" expected\n") && false;
    if (written) *written = GetCursor();
    name = SegmentName(GetCursor()).c_str();
    if (name.IsEmpty()) return Error("the segment has no name\n") && false;
    if (!NextLine() || Handle(table) != 1) return Error("\"Frames:\" expected after \"Segment:\t%s\"\n", name.Buffer()) && false;
    if (!GetInteger(frames) || frames < 0)
        return Error("the frame count of \"%s\" is no number of 0 or more\n", name.Buffer()) && false;
    if (!NextLine() || Handle(table) != 2)
        return Error("\"Frame Time:\" expected after \"Frames:\" of \"%s\"\n", name.Buffer()) && false;
    if (!GetDouble(frameTime, 1.0) || !(frameTime > 0.0))
        return Error("the frame time of \"%s\" is no number above 0\n", name.Buffer()) && false;
    if (written) {
        // The name as the line gives it, without the blanks around it.
        std::string text = written->Buffer();
        const std::size_t end = text.find_last_not_of(" \t\r\n");
        *written = end == std::string::npos ? "" : text.substr(0, end + 1).c_str();
    }
    return true;
}

bool KZeqFilePuppeteer::ReadAnimationHeader() {
    KString word;
    for (int line = 0; line < 2; ++line) {
        if (!NextLine()) return Error("the %s line expected\n", line == 0 ? "channel" : "units") && false;
        for (int i = 0; i < 9 && GetString(word); ++i) {
        }
    }
    return true;
}

bool KZeqFilePuppeteer::ReadAnimationFrame(KZeqVector4& t, KZeqVector4& r, KZeqVector4& s) {
    double values[9];
    if (!NextLine()) return Error("a row of nine numbers expected\n") && false;
    if (!GetVector(values, 1.0) || !GetVector(values + 3, 1.0) || !GetVector(values + 6, 1.0))
        return Error("a row of nine numbers expected\n") && false;
    t.Set(values[0] * kInch, values[1] * kInch, values[2] * kInch, 0.0);
    r.Set(values[3], values[4], values[5], 0.0);
    s.Set(1.0, 1.0, 1.0, 1.0);
    return true;
}

double KZeqFilePuppeteer::FrameTimeReadBack(double frameTime) {
    return std::strtod(FrameTimeText(frameTime).c_str(), nullptr);
}

bool KZeqFilePuppeteer::PrintHeader(const KString& name, int frames, double frameTime) {
    return Print(0, "%s\t%s\n", mMain[0].mKeyword, HeaderField(name.Buffer()).c_str()) &&
           Print(0, "%s\t%d\n", mMain[1].mKeyword, frames) &&
           Print(0, "%s\t%s\n", mMain[2].mKeyword, FrameTimeText(frameTime).c_str());
}

bool KZeqFilePuppeteer::PrintAnimationHeader() {
    return Print(0, "XTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE\n") &&
           Print(0, "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT\n");
}

bool KZeqFilePuppeteer::PrintAnimationFrame(KZeqVector4 t, KZeqVector4 r, KZeqVector4 s) {
    t *= 0.3937007874015748;
    s *= 100.0;
    // + 0.0 writes a negative zero as 0.
    t += KZeqVector4(0.0, 0.0, 0.0, 0.0), r += KZeqVector4(0.0, 0.0, 0.0, 0.0);
    return Print(0, "%g\t%g\t%g\t%g\t%g\t%g\t%g\t%g\t%g\n", t.GetAt(0), t.GetAt(1), t.GetAt(2), r.GetAt(0), r.GetAt(1),
                 r.GetAt(2), s.GetAt(0), s.GetAt(1), s.GetAt(2));
}

}  // namespace zeqsdk_400
