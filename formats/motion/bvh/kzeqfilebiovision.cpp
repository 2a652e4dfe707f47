// The Biovision BVH text file: hierarchy grammar, motion header and printing.
// Frame rows and scene nodes are in kzeqfilebiovision_motion.cpp.
//
// A file reads, line by line (blank lines skipped; keywords match at the start
// of a line, in any letter case, as prefixes):
//
//   HIERARCHY
//   ROOT <name>                      name: the first word, at most 127 characters
//   {
//     OFFSET <x> <y> <z>
//     CHANNELS <n> <channel>...      n from 0 to 6; channels Xposition, Yposition,
//                                    Zposition, Xrotation, Yrotation, Zrotation
//     JOINT <name>                   a child: the same block, nested
//     { ... }
//     End Site                       a leaf without channels
//     {
//       OFFSET <x> <y> <z>
//     }
//   }
//   MOTION
//   Frames: <count>
//   Frame Time: <seconds>
//   <row>                            one line per frame: every joint's channel
//   ...                              values in hierarchy pre-order
//
// Rotation channels compose with the last listed one applied first ("Zrotation
// Xrotation Yrotation" turns about Y, then X, then Z). Words are separated by
// blanks, tabs and line ends (LF, CR or CRLF, mixed as they come).
#include "formats/motion/bvh/kzeqfilebiovision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "formats/motion/common/kzeqmotionfileio.h"
#include "io/kstreamoptionsmotion.h"

namespace zeqsdk_400 {

namespace {

enum EJointKeyword { eOpenBrace = 0, eOffset, eChannels, eJointKeyword, eEndSite, eCloseBrace };
enum EMainKeyword { eHierarchy = 0, eMotion };
enum EMotionKeyword { eFrames = 0, eFrameTime };

const char* const kRotationNames[2] = {"Zrotation Yrotation Xrotation", "Zrotation Xrotation Yrotation"};

// An offset component this close to 0 is written as 0.
double Printable(double value) { return std::fabs(value) <= 1e-5 ? 0.0 : value; }

// Half a unit of the last digit of the decimal number text begins with ("0.008333": 5e-7), what
// its writer may have rounded away; 0 when text begins with no digits.
double HalfLastDigit(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0, fraction = 0;
    for (; *p >= '0' && *p <= '9'; ++p) ++digits;
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9'; ++p) ++digits, ++fraction;
    if (digits == 0) return 0.0;
    long exponent = 0;
    if (*p == 'e' || *p == 'E') exponent = std::strtol(p + 1, nullptr, 10);
    // Past these bounds the unit is no double anyway.
    exponent = std::max(-400L, std::min(400L, exponent));
    return 0.5 * std::pow(10.0, static_cast<double>(exponent - fraction));
}

}  // namespace

double KZeqFileBiovision::RateOfFrameTime(double frameTime, double halfLastDigit) {
    const double exact = 1.0 / frameTime;
    // The nearest whole rate and the time modes' rates (29.97 and 23.976 among them).
    double candidates[KTime::eModeCount];
    int count = 0;
    candidates[count++] = std::round(exact);
    for (int mode = KTime::eModeDefault + 1; mode < KTime::eModeCount; ++mode)
        candidates[count++] = KTime::GetFrameRate(static_cast<KTime::ETimeMode>(mode));
    double rate = exact, closest = halfLastDigit;
    for (int i = 0; i < count; ++i) {
        if (!(candidates[i] > 0.0) || !std::isfinite(candidates[i])) continue;
        const double off = std::fabs(1.0 / candidates[i] - frameTime);
        if (off <= closest) rate = candidates[i], closest = off;
    }
    return rate;
}

double KZeqFileBiovision::RateReadBack(double frameTime) {
    return RateOfText(FrameTimeText(frameTime).c_str());
}

double KZeqFileBiovision::RateOfText(const char* text) {
    return RateOfFrameTime(std::strtod(text, nullptr), HalfLastDigit(text));
}

std::string KZeqFileBiovision::FrameTimeText(double frameTime) {
    // "%g" as far as it reads back (0.0333333 for 30 frames a second), else as many digits as needed.
    char text[40];
    const double rate = 1.0 / frameTime;
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof(text), "%.*g", digits, frameTime);
        if (std::fabs(RateOfText(text) - rate) <= 1e-9 * rate) break;
    }
    return text;
}

namespace {

}  // namespace

KZeqFileBiovision::KZeqFileBiovision(bool messages) : KTextFile("BioVision", " \t\r\n", "", true, messages) {}

KZeqFileBiovision::~KZeqFileBiovision() {
    mJointList.clear();
    Close();
}

bool KZeqFileBiovision::Open(const char* path, const char* mode) {
    std::uintmax_t size = 0;
    const bool failed = ZeqOpenTextFile(*this, path, mode, size);
    mFileSize = size;
    return failed;
}

// ---- Hierarchy ---------------------------------------------------------------------------------

KBVHJoint* KZeqFileBiovision::NewJoint(KBVHJoint* parent, bool endSite) {
    mJointList.push_back(std::make_unique<KBVHJoint>());
    KBVHJoint* joint = mJointList.back().get();
    joint->mParent = parent;
    joint->mIsEndSite = endSite;
    if (parent) parent->mChildren.push_back(joint);
    return joint;
}

void KZeqFileBiovision::SkipKeywordTail() {
    char c = 0;
    while (PeakChar(c) && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) GetChar(c);
}

bool KZeqFileBiovision::ReadName(KBVHJoint* joint) { return GetString(joint->mName, KBVHJoint::kMaxNameLength); }

bool KZeqFileBiovision::ReadOffset(KBVHJoint* joint) {
    double values[3];
    if (Handle(mJoint) != eOffset) return Error("OFFSET expected\n") && false;
    SkipKeywordTail();
    if (!GetVector(values, 1.0)) return Error("OFFSET without its three numbers\n") && false;
    joint->mOffset = KZeqVector4(values[0], values[1], values[2], 1.0);
    return true;
}

bool KZeqFileBiovision::ReadChannels(KBVHJoint* joint) {
    int count = 0;
    if (Handle(mJoint) != eChannels) return Error("CHANNELS expected\n") && false;
    SkipKeywordTail();
    if (!GetInteger(count)) return Error("CHANNELS without its count\n") && false;
    // The joint holds six channel slots: any other count is a damaged file.
    if (count < 0 || count > KBVHJoint::kMaxChannels) return Error("%d channels: a joint has 0 to 6\n", count) && false;
    joint->mChannelCount = count;
    mTotalChannels += count;
    for (int i = 0; i < count; ++i) {
        const int code = Handle(mChannels);
        if (code < 0) return Error("Channel %d of %d unknown or missing\n", i + 1, count) && false;
        joint->mChannelCodes[i] = code;
    }
    return true;
}

bool KZeqFileBiovision::ReadEndSite(KBVHJoint* parent) {
    KBVHJoint* site = NewJoint(parent, true);
    std::snprintf(site->mName, sizeof(site->mName), "%s", "End");
    if (!NextLine() || Handle(mJoint) != eOpenBrace) return Error("{ expected after End Site\n") && false;
    if (!NextLine() || !ReadOffset(site)) return false;
    return (NextLine() && Handle(mJoint) == eCloseBrace) || (Error("} expected to close End Site\n") && false);
}

bool KZeqFileBiovision::ReadJointBlock(KBVHJoint* joint) {
    auto openBlock = [this](KBVHJoint* opened) {
        if (!NextLine() || Handle(mJoint) != eOpenBrace) return Error("{ expected after %s\n", opened->mName) && false;
        if (!NextLine() || !ReadOffset(opened)) return false;
        return (NextLine() || (Error("CHANNELS expected\n") && false)) && ReadChannels(opened);
    };
    if (!openBlock(joint)) return false;
    // The joints whose blocks are open, innermost last.
    std::vector<KBVHJoint*> open{joint};
    while (!open.empty()) {
        if (!NextLine()) return Error("The file ends inside the block of %s\n", open.back()->mName) && false;
        switch (Handle(mJoint)) {
            case eJointKeyword: {
                KBVHJoint* child = NewJoint(open.back(), false);
                if (!ReadName(child)) return Error("JOINT without its name\n") && false;
                if (!openBlock(child)) return false;
                open.push_back(child);
                break;
            }
            case eEndSite:
                if (!ReadEndSite(open.back())) return false;
                break;
            case eCloseBrace:
                open.pop_back();
                break;
            default:
                return Error("JOINT, End Site or } expected in the block of %s\n", open.back()->mName) && false;
        }
    }
    return true;
}

bool KZeqFileBiovision::ReadRoot() {
    mJointList.clear();
    mTotalChannels = 0;
    KBVHJoint* root = NewJoint(nullptr, false);
    if (!ReadName(root)) return Error("ROOT without its name\n") && false;
    return ReadJointBlock(root);
}

bool KZeqFileBiovision::ReadHierarchy() {
    InitTokens(mJoint);
    InitTokens(mChannels);
    if (Handle(mHierarchy) != 0) return Error("ROOT expected\n") && false;
    return ReadRoot();
}

bool KZeqFileBiovision::ReadMain(KStreamOptionsMotion* options) {
    InitTokens(mMain);
    if (!FirstLine()) return Error("The file is empty\n") && false;
    bool hierarchy = false;
    for (;;) {
        switch (Handle(mMain)) {
            case eHierarchy:
                if (!NextLine()) return Error("ROOT expected\n") && false;
                if (!ReadHierarchy()) return false;
                hierarchy = true;
                break;
            case eMotion:
                // Frames of no joints are not a motion file.
                if (!hierarchy) return Error("MOTION before any HIERARCHY\n") && false;
                if (!NextLine()) return Error("Frames: expected\n") && false;
                return ReadMotionHeader(options);
            default:
                return Error("HIERARCHY or MOTION expected\n") && false;
        }
        if (!NextLine()) return Error("MOTION expected\n") && false;
    }
}

bool KZeqFileBiovision::ReadOptions(KStreamOptionsMotion* options) {
    InitTokens(mMain);
    if (!FirstLine()) return Error("The file is empty\n") && false;
    while (Handle(mMain) != eMotion)
        if (!NextLine()) return Error("The file holds no MOTION\n") && false;
    if (!NextLine()) return Error("Frames: expected\n") && false;
    if (!ReadMotionHeader(options)) return false;
    if (options) options->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOn);
    return true;
}

bool KZeqFileBiovision::ReadMotionHeader(KStreamOptionsMotion* options) {
    InitTokens(mMotion);
    int frames = 0;
    double frameTime = 0.0;
    if (Handle(mMotion) != eFrames || !GetInteger(frames)) return Error("Frames: and their count expected\n") && false;
    if (!NextLine() || Handle(mMotion) != eFrameTime) return Error("Frame Time: and its seconds expected\n") && false;
    const double halfLastDigit = HalfLastDigit(GetCursor());
    if (!GetDouble(frameTime, 1.0)) return Error("Frame Time: and its seconds expected\n") && false;
    mFrameCount = frames < 0 ? 0 : frames;
    mFrameTime = frameTime;
    if (frameTime > 0.0 && frameTime < std::numeric_limits<double>::max()) {
        // The rate the file holds; where no time mode has it, the options keep it as a custom rate.
        if (options) options->SetTimeMode(KTime::eModeDefault, RateOfFrameTime(frameTime, halfLastDigit));
    } else if (options) {
        mFrameTime = 1.0 / options->GetFrameRate();
    }
    if (options) options->SetFrameCount(mFrameCount);
    return true;
}

// ---- Printing ----------------------------------------------------------------------------------

bool KZeqFileBiovision::PrintOffset(const KZeqVector4& offset, int indent) {
    return Print(indent, "%s %g %g %g\n", "OFFSET", Printable(offset[0]), Printable(offset[1]), Printable(offset[2]));
}

bool KZeqFileBiovision::PrintJointBegin(const char* name, bool isRoot, const KZeqVector4& offset, int indent,
                                        bool rotationOnly, bool zxyOrder) {
    bool ok = true;
    if (isRoot) {
        ok = Print(indent, "HIERARCHY\n") && Print(indent, "%s %s\n", "ROOT", name);
    } else {
        ok = Print(indent, "%s %s\n", "JOINT", name);
    }
    ok = ok && Print(indent, "{\n") && PrintOffset(offset, indent + 1);
    const char* rotations = kRotationNames[zxyOrder ? 1 : 0];
    if (!isRoot && rotationOnly) return ok && Print(indent + 1, "CHANNELS 3 %s\n", rotations);
    return ok && Print(indent + 1, "CHANNELS 6 Xposition Yposition Zposition %s\n", rotations);
}

bool KZeqFileBiovision::PrintJointEnd(int indent) { return Print(indent, "}\n"); }

bool KZeqFileBiovision::PrintJointEndSite(const KZeqVector4& offset, int indent) {
    return Print(indent, "End Site\n") && Print(indent, "{\n") && PrintOffset(offset, indent + 1) &&
           Print(indent, "}\n");
}

bool KZeqFileBiovision::PrintMotionHeader(int frameCount, double frameTime) {
    return Print(0, "MOTION\n") && Print(0, "%s\t%d\n", "Frames:", frameCount) &&
           Print(0, "%s\t%s\n", "Frame Time:", FrameTimeText(frameTime).c_str());
}

bool KZeqFileBiovision::PrintMotionFrameEnd() { return Print(0, "\n"); }

bool KZeqFileBiovision::PrintMotion(bool isRoot, const KZeqVector4& translation, const KZeqVector4& rotation,
                                    bool rotationOnly, bool /*zxyOrder*/) {
    if (!isRoot && rotationOnly) return Print(0, "%g %g %g ", rotation[2], rotation[1], rotation[0]);
    return Print(0, "%g %g %g %g %g %g ", translation[0], translation[1], translation[2], rotation[2], rotation[1],
                 rotation[0]);
}

}  // namespace zeqsdk_400
