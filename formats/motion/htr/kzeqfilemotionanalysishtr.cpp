// Motion Analysis HTR text (hierarchical translations and rotations), as this
// reader takes it; sections in this order, "#" lines are comments:
//
//   [Header]                    "Key value" lines: FileType htr, DataType HTRS,
//                               FileVersion, NumSegments, NumFrames, DataFrameRate,
//                               EulerRotationOrder ZYX|YXZ|XZY|ZXY|YZX|XYZ,
//                               CalibrationUnits mm|cm|in, RotationUnits Degrees|Radians,
//                               GlobalAxisofGravity X|Y|Z, BoneLengthAxis X|Y|Z, ScaleFactor
//   [SegmentNames&Hierarchy]    "name parent" per segment; a parent that is no
//                               segment (GLOBAL) marks the root
//   [BasePosition]              "name Tx Ty Tz Rx Ry Rz length", hierarchy order
//   [<segment>]                 one section per segment, any order: NumFrames lines
//                               "frame Tx Ty Tz Rx Ry Rz SF"
//   [EndOfFile]
//
// Lengths are in calibration units divided by ScaleFactor; frame values are
// relative to the base position (translations added, rotations applied before it).

#include "formats/motion/htr/kzeqfilemotionanalysishtr.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fileio/kconfigfile.h"
#include "io/kstreamoptionsmotion.h"

namespace zeqsdk_400 {

namespace {

// Reads and writes Motion Analysis HTR text on top of KTextFile's line and token reading.
// ReadOptions scans only the header, passing frame count and rate to the options, while ReadMain
// rereads from the first line and lets mState pick the reader for each line: ReadHeader, then
// ReadSegments to build mSegments, then ReadBasePosition in the same order. Both readers share
// mCounter, and the header fields ReadHeader sets (units, scale, rotation order) are used later by
// ReadBasePosition. ReadMain returns true on the first line seen once every base position is read.
// The Print methods write that same layout, and each name goes through ReadBack first.
const char kDelimiters[] = " \t\r\n";
const char kComments[] = "#";
// The section keywords, which the reader matches as prefixes of a line, in any case.
const char* const kSections[] = {"[Header]", "[SegmentNames&Hierarchy]", "[BasePosition]", "[EndOfFile]"};
// The root's parent as written: a parent that names no segment.
const char kRootParent[] = "GLOBAL";

// True when word is a prefix of text, ignoring case: "[header] x" matches "[Header]". An empty
// word always matches, and a text shorter than word never does.
bool StartsWithNoCase(const std::string& text, const char* word) {
    for (std::size_t i = 0; word[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                    std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

const int kRotationOrderCodes[6] = {0, 8, 4, 6, 2, 10};  // ZYX YXZ XZY ZXY YZX XYZ
const double kCalibrationFactors[3] = {0.1, 1.0, 2.54};  // mm cm in

// Copies the words in order and fills every slot after them with a null entry, which ends the
// table. Each table in Tokens is therefore one slot longer than its word list, as mMain[5] holds
// four words.
template <std::size_t N>
void Fill(KToken (&table)[N], std::initializer_list<const char*> words) {
    std::size_t i = 0;
    for (const char* word : words) table[i++] = {word, 0};
    for (; i < N; ++i) table[i] = {nullptr, 0};
}

}  // namespace

// The keyword tables Handle matches against. The index a match returns is the word's place in its
// list, and the switches in ReadHeader and ReadMain depend on that order.
struct KZeqFileMotionAnalysisHtr::Tokens {
    KToken mMain[5], mHeader[13], mFileType[2], mDataType[2], mEulerOrder[7], mCalibration[4], mRotationUnits[3],
        mAxis[4];
    Tokens() {
        Fill(mMain, {kSections[0], kSections[1], kSections[2], kSections[3]});
        Fill(mHeader, {"FileType", "DataType", "FileVersion", "NumSegments", "NumFrames", "DataFrameRate",
                       "EulerRotationOrder", "CalibrationUnits", "RotationUnits", "GlobalAxisofGravity",
                       "BoneLengthAxis", "ScaleFactor"});
        Fill(mFileType, {"htr"});
        Fill(mDataType, {"HTRS"});
        Fill(mEulerOrder, {"ZYX", "YXZ", "XZY", "ZXY", "YZX", "XYZ"});
        Fill(mCalibration, {"mm", "cm", "in"});
        Fill(mRotationUnits, {"Degrees", "Radians"});
        Fill(mAxis, {"X", "Y", "Z"});
    }
};

// Copies both names with snprintf, so a name longer than the buffer is cut short and a null name
// becomes empty. The tag is the header's data type index.
void KZeqHtrSegment::Init(const char* name, const char* parent, int tag) {
    std::snprintf(mName, sizeof(mName), "%s", name ? name : "");
    std::snprintf(mParentName, sizeof(mParentName), "%s", parent ? parent : "");
    mTag = tag;
}

// Stores the translation as given and turns the three Euler angles into mBaseRotation using the
// order code from kRotationOrderCodes. The caller has already scaled the length.
void KZeqHtrSegment::SetBasePosition(const KgeTVector& t, const KgeRVector& r, int order, double length) {
    for (int i = 0; i < 3; ++i) mBaseTranslation.mData[i] = t.mData[i];
    KmIJKtoR(mBaseRotation, r.mData[0], r.mData[1], r.mData[2], order);
    mLength = length;
}

// MinimizeRotationOffset is read from the application's configuration file and defaults to "Yes".
// Any other value, compared without case, turns it off.
KZeqFileMotionAnalysisHtr::KZeqFileMotionAnalysisHtr(bool messages)
    : KTextFile("HTR", kDelimiters, kComments, true, messages), mTokens(std::make_unique<Tokens>()) {
    KConfigFile configuration("@Application.txt", false);
    const char* value = configuration.Get("MotionImportHTR", "MinimizeRotationOffset", "Yes");
    mMinimizeOffset = value && KString(value).CompareNoCase("Yes") == 0;
}

KZeqFileMotionAnalysisHtr::~KZeqFileMotionAnalysisHtr() = default;

// Leaves value untouched when the read fails or gives infinity or NaN.
bool KZeqFileMotionAnalysisHtr::ReadNumber(double& value) {
    double read = 0.0;
    if (!GetDouble(read, 1.0) || !std::isfinite(read)) return false;
    value = read;
    return true;
}

// Reads into a local array and copies all three values only when every one is finite, so a bad
// line never leaves values half overwritten.
bool KZeqFileMotionAnalysisHtr::ReadVector(double* values) {
    double read[3];
    if (!GetVector(read, 1.0)) return false;
    for (double v : read)
        if (!std::isfinite(v)) return false;
    std::memcpy(values, read, sizeof(read));
    return true;
}

// ---- Header --------------------------------------------------------------------------------

bool KZeqFileMotionAnalysisHtr::ReadHeader(KStreamOptionsMotion* options) {
    // Handles one header line, where the key's index picks the case. table() resets a token table
    // and matches the next word against it. Unknown keys are ignored. Bad calibration units or
    // gravity axis only warn and keep the earlier value, and the other failures end the read.
    Tokens& t = *mTokens;
    InitTokens(t.mHeader);
    auto table = [this](KToken* tokens) {
        InitTokens(tokens);
        return Handle(tokens);
    };
    auto fail = [this](const char* message) { return !Error("%s\n", message); };
    switch (Handle(t.mHeader)) {
        case 0:
            if ((mFileType = table(t.mFileType)) < 0) return fail("Unknown file type");
            break;
        case 1:
            if ((mDataType = table(t.mDataType)) < 0) return fail("Unknown data type");
            break;
        case 2:
            if (!GetInteger(mFileVersion)) Warning("Can't read version\n");
            break;
        case 3:
            if (!GetInteger(mSegmentCount) || mSegmentCount < 0) return fail("Can't read segment count");
            break;
        case 4:
            if (!GetInteger(mFrameCount) || mFrameCount < 0) return fail("Can't read frame count");
            // options is null when ReadMain rereads the header, so only ReadOptions passes frame
            // count and rate on.
            if (options) options->SetFrameCount(mFrameCount);
            break;
        case 5:
            if (!GetInteger(mDataFrameRate)) return fail("Can't read data frame rate");
            if (options) options->SetTimeMode(KTime::eModeDefault, mDataFrameRate);
            break;
        case 6: {
            const int index = table(t.mEulerOrder);
            if (index < 0) return fail("Unknown euler rotation order");
            mEulerOrder = index;
            mRotationOrder = kRotationOrderCodes[index];
            break;
        }
        case 7: {
            const int index = table(t.mCalibration);
            if (index < 0) {
                Warning("Unknown calibration units\n");
            } else {
                mCalibrationUnits = index;
                mCalibrationFactor = kCalibrationFactors[index];
            }
            break;
        }
        case 8: {
            const int index = table(t.mRotationUnits);
            if (index < 0) return fail("Unknown rotation units");
            mRotationUnits = index;
            // Degrees keep factor 1, while radians are multiplied by KM_RAD_TO_DEG, so 1.5708
            // becomes about 90 before base rotations are built.
            mRotationFactor = index == 0 ? 1.0 : KM_RAD_TO_DEG;
            break;
        }
        case 9: {
            const int index = table(t.mAxis);
            if (index < 0)
                Warning("Unknown axis of gravity\n");
            else
                mGravityAxis = index;
            break;
        }
        case 10: {
            const int index = table(t.mAxis);
            if (index < 0) return fail("Unknown bone length axis");
            mBoneLengthAxis = index;
            // Builds a unit vector on the chosen axis (Y gives 0,1,0,0) and passes it through
            // KgeSetQuaternion and KmQtoR into mBoneAxis.
            KgeTVector axis(0.0, 0.0, 0.0, 0.0);
            axis.mData[index] = 1.0;
            KgeQuaternion q;
            KgeSetQuaternion(q, axis);
            KmQtoR(mBoneAxis, q);
            break;
        }
        case 11: {
            // A scale factor of 0 would divide every length by zero.
            double factor = 0.0;
            if (!ReadNumber(factor) || factor == 0.0) return fail("Can't read scale factor");
            mScaleFactor = factor;
            break;
        }
        default: break;
    }
    return true;
}

// Asks the import to create a reference node, then reads header lines only while in header state,
// skipping lines that begin with '#'. The scan stops at the next section. If the file ends first,
// the result is an error when no header was seen and IsEndOfFile otherwise.
bool KZeqFileMotionAnalysisHtr::ReadOptions(KStreamOptionsMotion* options) {
    if (options)
        options->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOn);
    Tokens& t = *mTokens;
    mState = EState::kNone;
    bool header = false;
    bool loaded = FirstLine();
    while (loaded) {
        InitTokens(t.mMain);
        const int section = Handle(t.mMain);
        if (section == 0) {
            header = true;
            mState = EState::kHeader;
        } else if (section > 0) {
            // A section after the header ends the scan with success, while any section before a
            // header is an error.
            return header || !Error("Header not found\n");
        } else if (mState == EState::kHeader && *GetCursor() != '#' && !ReadHeader(options)) {
            return false;
        }
        loaded = NextLine();
    }
    if (!header) return !Error("Header not found\n");
    return IsEndOfFile();
}

// ---- Hierarchy and base positions -------------------------------------------------------------

bool KZeqFileMotionAnalysisHtr::ReadSegments() {
    char name[KZeqHtrSegment::kMaxNameLength + 1];
    char parent[KZeqHtrSegment::kMaxNameLength + 1];
    if (!GetString(name, KZeqHtrSegment::kMaxNameLength)) return !Error("Can't read segment name\n");
    if (!GetString(parent, KZeqHtrSegment::kMaxNameLength)) return !Error("Can't read parent name\n");
    auto segment = std::make_unique<KZeqHtrSegment>();
    segment->Init(name, parent, mDataType);
    mSegments.push_back(std::move(segment));
    // Once the declared number of segments is read, the state drops to none, so further lines
    // before [BasePosition] are ignored.
    if (++mCounter == mSegmentCount) mState = EState::kNone;
    return true;
}

bool KZeqFileMotionAnalysisHtr::ReadBasePosition() {
    char name[KZeqHtrSegment::kMaxNameLength + 1];
    double t[3], r[3], length = 0.0;
    if (!GetString(name, KZeqHtrSegment::kMaxNameLength)) return !Error("Can't read segment name\n");
    if (!ReadVector(t)) return !Error("Can't read segment base translation\n");
    if (!ReadVector(r)) return !Error("Can't read segment base rotation\n");
    if (!ReadNumber(length)) return !Error("Can't read segment length\n");
    // Base lines come in hierarchy order.
    if (mCounter >= GetSegmentCount() || std::strcmp(name, mSegments[static_cast<std::size_t>(mCounter)]->mName) != 0)
        return !Error("Base position of %s out of the hierarchy's order\n", name);
    // With CalibrationUnits mm and ScaleFactor 2, scale is 0.1 / 2 = 0.05, so Tx 100 becomes 5 and
    // length 40 becomes 2.
    const double scale = mCalibrationFactor / mScaleFactor;
    const KgeTVector translation(t[0] * scale, t[1] * scale, t[2] * scale);
    const KgeRVector rotation(r[0] * mRotationFactor, r[1] * mRotationFactor, r[2] * mRotationFactor);
    mSegments[static_cast<std::size_t>(mCounter)]->SetBasePosition(translation, rotation, mRotationOrder,
                                                                    length * scale);
    // After the last base line the state moves to frames and mCounter restarts at 0.
    if (++mCounter == mSegmentCount) {
        mState = EState::kFrames;
        mCounter = 0;
    }
    return true;
}

// Starts again from the first line with segments and counter cleared. Sections must come in the
// order header, hierarchy, base positions, and [EndOfFile] before any frame data is an error.
// Returns true on the first line read in frames state, before NextLine moves past it.
bool KZeqFileMotionAnalysisHtr::ReadMain(KStreamOptionsMotion*) {
    Tokens& t = *mTokens;
    mState = EState::kNone;
    mSegments.clear();
    mCounter = 0;
    bool header = false;
    bool hierarchy = false;
    bool loaded = FirstLine();
    if (loaded && *GetCursor() == '#') loaded = NextLine();
    while (loaded) {
        InitTokens(t.mMain);
        switch (Handle(t.mMain)) {
            case 0:
                header = true;
                mState = EState::kHeader;
                break;
            case 1:
                if (!header) return !Error("Header not found\n");
                // A second hierarchy section replaces the segments read from the first.
                mSegments.clear();
                mCounter = 0;
                mState = EState::kHierarchy;
                hierarchy = true;
                break;
            case 2:
                if (!hierarchy) return !Error("Hierarchy not found\n");
                // The number of hierarchy lines must equal NumSegments before base positions are
                // taken.
                if (GetSegmentCount() != mSegmentCount) return !Error("Bad segment count\n");
                mCounter = 0;
                mState = EState::kBasePosition;
                break;
            case 3: return !Error("Animation data not found\n");
            default:
                switch (mState) {
                    case EState::kHeader:
                        if (!ReadHeader(nullptr)) return false;
                        break;
                    case EState::kHierarchy:
                        if (!ReadSegments()) return false;
                        break;
                    case EState::kBasePosition:
                        if (!ReadBasePosition()) return false;
                        break;
                    case EState::kFrames: return true;
                    case EState::kNone: break;
                }
                break;
        }
        loaded = NextLine();
    }
    // Running out of lines is always a failure, and the error is logged only when the end of file
    // was reached.
    if (IsEndOfFile()) Error("Unexpected end of file\n");
    return false;
}

// ---- Printing --------------------------------------------------------------------------------

KZeqNameRead KZeqFileMotionAnalysisHtr::ReadBack(const std::string& name, std::size_t) {
    // Returns the name as it is written, plus the reason and the count of added characters when a
    // '_' is put in front. This happens for a leading '#', a leading section keyword in any case
    // ("[header]Arm" becomes "_[header]Arm"), and exactly "GLOBAL".
    KZeqNameRead read;
    read.mName = name;
    if (!name.empty() && std::strchr(kComments, name[0]))
        read.mWhy = "an HTR line that starts with '#' is a comment: the name is written with a '_' before it";
    for (const char* section : kSections)
        if (!read.mWhy && StartsWithNoCase(name, section))
            read.mWhy = "an HTR line that starts with a section's name opens that section: the name is written with "
                        "a '_' before it";
    if (name == kRootParent)
        read.mWhy = "the HTR root's parent is written as \"GLOBAL\": the name is written with a '_' before it";
    if (read.mWhy) {
        read.mName = "_" + name;
        read.mAdded = 1;
    }
    return read;
}

// Every line is printed even after one fails, and ok collects the results. The values are fixed:
// mm with ScaleFactor 1.0 means a reader scales the written translations by 0.1.
bool KZeqFileMotionAnalysisHtr::PrintHeader(int segments, int frames, int rate) {
    bool ok = Print(0, "[Header]\n");
    ok = Print(0, "FileType HTR\n") && ok;
    ok = Print(0, "DataType HTRS\n") && ok;
    ok = Print(0, "FileVersion 1\n") && ok;
    ok = Print(0, "NumSegments %d\n", segments) && ok;
    ok = Print(0, "NumFrames %d\n", frames) && ok;
    ok = Print(0, "DataFrameRate %d\n", rate) && ok;
    ok = Print(0, "EulerRotationOrder ZYX\n") && ok;
    ok = Print(0, "CalibrationUnits mm\n") && ok;
    ok = Print(0, "RotationUnits Degrees\n") && ok;
    ok = Print(0, "GlobalAxisofGravity Y\n") && ok;
    ok = Print(0, "BoneLengthAxis Y\n") && ok;
    return Print(0, "ScaleFactor 1.0\n") && ok;
}

bool KZeqFileMotionAnalysisHtr::PrintHierarchyHeader() { return Print(0, "[SegmentNames&Hierarchy]\n"); }

// A null parent marks the root and is written as GLOBAL. Both names pass through ReadBack.
bool KZeqFileMotionAnalysisHtr::PrintHierarchy(const char* name, const char* parent) {
    return Print(0, "%s\t%s\n", ReadBack(name, 0).mName.c_str(),
                 parent ? ReadBack(parent, 0).mName.c_str() : kRootParent);
}

bool KZeqFileMotionAnalysisHtr::PrintBasePositionHeader() { return Print(0, "[BasePosition]\n"); }

// The fields are tab-separated in the order ReadBasePosition reads them: name, translation,
// rotation, length.
bool KZeqFileMotionAnalysisHtr::PrintBasePosition(const char* name, const KgeTVector& t, const KgeRVector& r,
                                                  double length) {
    // Adding 0 turns negative zeros into plain ones.
    return Print(0, "%s\t%g\t%g\t%g\t%g\t%g\t%g\t%g\n", ReadBack(name, 0).mName.c_str(), t.mData[0] + 0.0,
                 t.mData[1] + 0.0, t.mData[2] + 0.0,
                 r.mData[0] + 0.0, r.mData[1] + 0.0, r.mData[2] + 0.0, length + 0.0);
}

bool KZeqFileMotionAnalysisHtr::PrintAnimationHeader(const char* name) {
    return Print(0, "[%s]\n", ReadBack(name, 0).mName.c_str());
}

// The last column, the frame's scale factor, is always written as 1.0.
bool KZeqFileMotionAnalysisHtr::PrintAnimation(int frame, const KgeTVector& t, const KgeRVector& r) {
    return Print(0, "%d\t%g\t%g\t%g\t%g\t%g\t%g\t1.0\n", frame, t.mData[0] + 0.0, t.mData[1] + 0.0, t.mData[2] + 0.0,
                 r.mData[0] + 0.0, r.mData[1] + 0.0, r.mData[2] + 0.0);
}

// Closes the file with the section that ReadMain treats as an error if it comes before any frames.
bool KZeqFileMotionAnalysisHtr::PrintFooter() { return Print(0, "[EndOfFile]\n"); }

}  // namespace zeqsdk_400
