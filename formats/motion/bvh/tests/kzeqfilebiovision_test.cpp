/*
 * Checks how the BVH file object reads the HIERARCHY and MOTION sections and how it prints them.
 * Each gtest case writes text into a temporary directory and opens it there. The reading tests go
 * through ReadMain, which fills the joint list and the motion options. Parameterised suites list
 * motion headers with the frame counts and rates they must give, and broken hierarchies that must
 * fail. Other tests parse a very deep nesting, check how SetFrame composes rotation channels, and
 * compare printed pieces of a file with their exact text.
 */
#include "formats/motion/bvh/kzeqfilebiovision.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "bvhtestfiles.h"
#include "io/kstreamoptionsmotion.h"

namespace bvhtest {
namespace {

using namespace zeqsdk_400;

// Owns a temporary directory and the file object opened on text written there, so each test reads
// a file of its own.
struct OpenedFile {
    MotionTempDir mDir;
    std::unique_ptr<KZeqFileBiovision> mFile = std::make_unique<KZeqFileBiovision>(false);
    explicit OpenedFile(const std::string& text) {
        WriteText(mDir / "file.bvh", text);
        // The test expects Open to return false for this freshly written file, as the printing
        // test does when opening with "w".
        EXPECT_FALSE(mFile->Open((mDir / "file.bvh").c_str(), "r"));
    }
    // Lets a test call the file object's members straight through the fixture.
    KZeqFileBiovision* operator->() { return mFile.get(); }
};

// A zero-frame MOTION block that ends the hierarchies whose motion is not under test.
const char kMotionHeader[] = "MOTION\nFrames: 0\nFrame Time: 0.04\n";

// Keywords in any case and as prefixes, tabs, CR, LF and CRLF mixed.
TEST(BvhFile, HierarchyReadsLooseKeywordsAndLineEnds) {
    OpenedFile file(
        "hierarchy\r\nRoot\tPelvis\r{\n\toffsets 1 2 3\r\n\tCHANNELS 6 Xposition Yposition Zposition Zrotation "
        "Xrotation Yrotation \n\tJOINT LeftLeg\n\t{\n\t\tOFFSET 0.000001 -4 0\n\t\tchannels 3 Xrotation Yrotation "
        "Zrotation\n\t\tend site\n\t\t{\n\t\t\tOFFSET 0 -9 1\n\t\t}\n\t}\n\n\tJOINT Tail\n\t{\n\t\tOFFSET 0 0 "
        "-2\n\t\tCHANNELS 0\n\t}\n}\r\nMOTION\r\nFrames:\t2\r\nFrame Time: .5\r\n");
    KStreamOptionsMotion options;
    ASSERT_TRUE(file->ReadMain(&options));
    const auto& joints = file->GetJoints();
    // Joints are listed in file order, depth first, with the end site as an entry of its own
    // between LeftLeg and Tail.
    ASSERT_EQ(joints.size(), 4u);
    EXPECT_STREQ(joints[0]->mName, "Pelvis");
    EXPECT_STREQ(joints[1]->mName, "LeftLeg");
    EXPECT_STREQ(joints[2]->mName, "End");
    EXPECT_STREQ(joints[3]->mName, "Tail");
    EXPECT_TRUE(joints[2]->mIsEndSite);
    EXPECT_EQ(joints[2]->mParent, joints[1].get());
    EXPECT_EQ(joints[0]->mChildren.size(), 2u);
    EXPECT_EQ(joints[0]->mOffset, KZeqVector4(1, 2, 3, 1));
    EXPECT_EQ(joints[2]->mOffset, KZeqVector4(0, -9, 1, 1));
    // Codes 0 to 2 are X, Y and Z position, 3 to 5 X, Y and Z rotation, kept in listed order:
    // Zrotation Xrotation Yrotation become 5, 3, 4.
    const int codes[6] = {0, 1, 2, 5, 3, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(joints[0]->mChannelCodes[i], codes[i]);
    // Six channels from Pelvis, three from LeftLeg, none from Tail or the end site.
    EXPECT_EQ(file->GetTotalChannels(), 9);
    EXPECT_EQ(options.GetFrameCount(), 2);
    // The rate is the inverse of the 0.5 frame time.
    EXPECT_DOUBLE_EQ(options.GetFrameRate(), 2.0);
}

TEST(BvhFile, NamesStopAtTheFirstBlankAndAt127Characters) {
    const std::string longName(200, 'n');
    OpenedFile file("HIERARCHY\nROOT " + longName + "\n{\nOFFSET 0 0 0\nCHANNELS 0\nJOINT Left Arm\n{\nOFFSET 0 0 0\n"
                    "CHANNELS 0\n}\n}\n" + kMotionHeader);
    KStreamOptionsMotion options;
    ASSERT_TRUE(file->ReadMain(&options));
    // The 200-character name keeps its first 127 characters, and "JOINT Left Arm" reads as Left
    // without Arm making the read fail.
    EXPECT_EQ(std::string(file->GetJoints()[0]->mName), longName.substr(0, 127));
    EXPECT_STREQ(file->GetJoints()[1]->mName, "Left");
}

// One motion header, with the frame count and rates that reading it must give.
struct HeaderCase {
    const char* mName;
    const char* mHeader;
    int mFrames;
    double mRate;       // the options' rate after reading
    double mFrameTime;  // the file object's frame time
};

class BvhMotionHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(BvhMotionHeader, GivesFramesAndRate) {
    const HeaderCase& c = GetParam();
    OpenedFile file(std::string("HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\n") + c.mHeader);
    KStreamOptionsMotion options;
    // Seeds a rate of 50: a zero frame time keeps it, so that case expects rate 50 and a frame
    // time of 0.02.
    options.SetTimeMode(KTime::eModeDefault, 50.0);
    ASSERT_TRUE(file->ReadMain(&options));
    EXPECT_EQ(options.GetFrameCount(), c.mFrames);
    // The options and the file object each hold the frame count; a negative count reads as 0 in
    // both.
    EXPECT_EQ(file->GetFrameCount(), c.mFrames);
    EXPECT_DOUBLE_EQ(options.GetFrameRate(), c.mRate);
    EXPECT_NEAR(file->GetFrameTime(), c.mFrameTime, 1e-12);
}

// The rate the frame time holds: a whole rate or a time mode's where the written digits round its
// frame time to the one given, else the exact inverse.
INSTANTIATE_TEST_SUITE_P(
    Headers, BvhMotionHeader,
    testing::Values(HeaderCase{"Thirty", "MOTION\nFrames: 3\nFrame Time: 0.0333333\n", 3, 30, 0.0333333},
                    HeaderCase{"LeadingPoint", "MOTION\nFrames: 524\nFrame Time: .0083333\n", 524, 120, .0083333},
                    HeaderCase{"FourDigits", "MOTION\nFrames: 2\nFrame Time: 0.008333\n", 2, 120, 0.008333},
                    HeaderCase{"Ntsc", "MOTION\nFrames: 1\nFrame Time: 0.0333667\n", 1, 30000.0 / 1001.0, 0.0333667},
                    HeaderCase{"Film", "MOTION\nFrames: 1\nFrame Time: 4.17083e-2\n", 1, 24000.0 / 1001.0, 0.0417083},
                    HeaderCase{"AllDigitsOf2997", "MOTION\nFrames: 1\nFrame Time: 0.03336670003336670\n", 1,
                               29.97, 0.0333667000333667},
                    HeaderCase{"TwoAndAHalf", "MOTION\nFrames: 1\nFrame Time: 0.4\n", 1, 2.5, 0.4},
                    HeaderCase{"NoWholeRate", "MOTION\nFrames: 1\nFrame Time: 0.38\n", 1, 1.0 / 0.38, 0.38},
                    HeaderCase{"BelowOne", "MOTION\nFrames: 1\nFrame Time: 2\n", 1, 0.5, 2.0},
                    HeaderCase{"ZeroKeepsTheOptionsRate", "MOTION\nFrames: 4\nFrame Time: 0\n", 4, 50, 0.02},
                    HeaderCase{"NegativeFramesAreNone", "MOTION\nFrames: -7\nFrame Time: 0.5\n", 0, 2, 0.5},
                    HeaderCase{"TabsAndCase", "motion\nframes:\t9\nFRAME TIME:\t0.25\n", 9, 4, 0.25}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.mName); });

// A file text that ReadMain must refuse.
struct BadCase {
    const char* mName;
    const char* mText;
};

class BvhBadHierarchy : public testing::TestWithParam<BadCase> {};

TEST_P(BvhBadHierarchy, FailsToRead) {
    OpenedFile file(GetParam().mText);
    KStreamOptionsMotion options;
    EXPECT_FALSE(file->ReadMain(&options));
}

// Opens the root's block up to its OFFSET, so each case appends its own CHANNELS line and whatever
// follows.
#define BVH_ROOT_OPEN "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\n"
// One frame holding a single value, enough motion for files whose fault lies in the hierarchy.
#define BVH_MOTION "MOTION\nFrames: 1\nFrame Time: 0.1\n0\n"
INSTANTIATE_TEST_SUITE_P(
    Files, BvhBadHierarchy,
    testing::Values(BadCase{"Empty", ""}, BadCase{"NoMotion", BVH_ROOT_OPEN "CHANNELS 0\n}\n"},
                    BadCase{"MotionWithoutHierarchy", BVH_MOTION},
                    BadCase{"SevenChannels", BVH_ROOT_OPEN "CHANNELS 7 Xrotation Yrotation Zrotation Xrotation "
                                                          "Yrotation Zrotation Xrotation\n}\n" BVH_MOTION},
                    BadCase{"NegativeChannels", BVH_ROOT_OPEN "CHANNELS -1\n}\n" BVH_MOTION},
                    BadCase{"UnknownChannel", BVH_ROOT_OPEN "CHANNELS 1 Wrotation\n}\n" BVH_MOTION},
                    BadCase{"FewerChannelWords", BVH_ROOT_OPEN "CHANNELS 3 Xrotation Yrotation\n}\n" BVH_MOTION},
                    BadCase{"OffsetOfTwo", "HIERARCHY\nROOT A\n{\nOFFSET 0 0\nCHANNELS 0\n}\n" BVH_MOTION},
                    BadCase{"NoBrace", "HIERARCHY\nROOT A\nOFFSET 0 0 0\nCHANNELS 0\n}\n" BVH_MOTION},
                    BadCase{"NoName", "HIERARCHY\nROOT\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\n" BVH_MOTION},
                    BadCase{"StrayWordInBlock", BVH_ROOT_OPEN "CHANNELS 0\nOFFSET 1 2 3\n}\n" BVH_MOTION},
                    BadCase{"UnclosedEndSite", BVH_ROOT_OPEN "CHANNELS 0\nEnd Site\n{\nOFFSET 0 0 0\n" BVH_MOTION},
                    BadCase{"UnclosedRoot", BVH_ROOT_OPEN "CHANNELS 0\nJOINT B\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\n"},
                    BadCase{"SecondRootAtTop", BVH_ROOT_OPEN "CHANNELS 0\n}\nROOT B\n" BVH_MOTION},
                    BadCase{"FramesWithoutNumber", BVH_ROOT_OPEN "CHANNELS 0\n}\nMOTION\nFrames: x\nFrame Time: 1\n"},
                    BadCase{"NoFrameTime", BVH_ROOT_OPEN "CHANNELS 0\n}\nMOTION\nFrames: 2\n"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.mName); });

// A nesting far deeper than any call stack parses without recursion.
TEST(BvhFile, DeepNestingParses) {
    // One hundred thousand nested joints; a recursive parser would need a stack frame for each.
    const int depth = 100000;
    std::string text = "HIERARCHY\nROOT J\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
    for (int i = 0; i < depth; ++i) text += "JOINT J\n{\nOFFSET 0 1 0\nCHANNELS 0\n";
    // The <= closes every JOINT and the ROOT too, depth + 1 braces in all.
    for (int i = 0; i <= depth; ++i) text += "}\n";
    text += kMotionHeader;
    OpenedFile file(text);
    KStreamOptionsMotion options;
    ASSERT_TRUE(file->ReadMain(&options));
    EXPECT_EQ(file->GetJoints().size(), static_cast<std::size_t>(depth) + 1);
}

// The last listed channel turns first: with "Xrotation Yrotation" at 90 and
// 90, X turns about Y onto -Z, then about X onto +Y. (Applied in listed
// order it would end on -Z.)
TEST(BvhFile, RotationChannelsComposeLastListedFirst) {
    // A bare joint whose channels are set by hand, with no file read.
    KBVHJoint joint;
    joint.mChannelCount = 2;
    joint.mChannelCodes[0] = KBVHJoint::eXrotation;
    joint.mChannelCodes[1] = KBVHJoint::eYrotation;
    const double values[2] = {90.0, 90.0};
    // SetFrame turns the listed values into the three angles of mRotation, which the next line
    // composes as Rz·Ry·Rx; the product must equal Rx(90)·Ry(90).
    joint.SetFrame(values);
    // The node turns a vector X first, then Y, then Z (column vectors).
    Mat3 m = RefMultiply(RefMultiply(RefAxisRotation(2, joint.mRotation[2]), RefAxisRotation(1, joint.mRotation[1])),
                         RefAxisRotation(0, joint.mRotation[0]));
    // Column 0 is the image of X, expected to be (0, 1, 0).
    EXPECT_NEAR(m[0][0], 0.0, 1e-12);
    EXPECT_NEAR(m[1][0], 1.0, 1e-12);
    EXPECT_NEAR(m[2][0], 0.0, 1e-12);
}

TEST(BvhFile, PrintsTheFileTextPieceByPiece) {
    MotionTempDir dir;
    const std::string path = dir / "out.bvh";
    {
        // The inner scope ends the file object's life before the text is read back.
        KZeqFileBiovision file(false);
        ASSERT_FALSE(file.Open(path.c_str(), "w"));
        // As the expected text shows, the root keeps six channels with the fifth flag on, while
        // the same flag drops the position channels of Arm below it. The sixth flag picks
        // Zrotation Xrotation Yrotation over Zrotation Yrotation Xrotation, as Leg shows. Offsets
        // as small as 0.000001 and -0.00001 print as 0.
        EXPECT_TRUE(file.PrintJointBegin("Hips", true, KZeqVector4(0.000001, -0.00001, 1.5, 1), 0, true, true));
        EXPECT_TRUE(file.PrintJointBegin("Arm", false, KZeqVector4(1, 2, 3, 1), 1, true, true));
        EXPECT_TRUE(file.PrintJointEndSite(KZeqVector4(0, 4, 0.25, 1), 2));
        EXPECT_TRUE(file.PrintJointEnd(1));
        EXPECT_TRUE(file.PrintJointBegin("Leg", false, KZeqVector4(1, 2, 3, 1), 1, false, false));
        EXPECT_TRUE(file.PrintJointEnd(1));
        EXPECT_TRUE(file.PrintJointEnd(0));
        // 1/120 prints with six significant digits as 0.00833333, and a tab follows "Frames:" and
        // "Frame Time:". The header's count of 2 is not checked against the single row printed.
        EXPECT_TRUE(file.PrintMotionHeader(2, 1.0 / 120.0));
        EXPECT_TRUE(file.PrintMotionFrameBegin());
        // With the first flag on, the translation comes before the rotation; the second call
        // prints the rotation only. Both print the rotation's components as 30 20 10, each value
        // followed by a space, and PrintMotionFrameEnd ends the row.
        EXPECT_TRUE(file.PrintMotion(true, KZeqVector4(1, 2, 3, 0), KZeqVector4(10, 20, 30, 0), true, true));
        EXPECT_TRUE(file.PrintMotion(false, KZeqVector4(1, 2, 3, 0), KZeqVector4(10, 20, 30, 0), true, true));
        EXPECT_TRUE(file.PrintMotionFrameEnd());
        EXPECT_TRUE(file.Close());
    }
    // Each nesting level indents by two spaces, starting from none at the root.
    EXPECT_EQ(ReadText(path),
              "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 1.5\n  CHANNELS 6 Xposition Yposition Zposition Zrotation "
              "Xrotation Yrotation\n  JOINT Arm\n  {\n    OFFSET 1 2 3\n    CHANNELS 3 Zrotation Xrotation "
              "Yrotation\n    End Site\n    {\n      OFFSET 0 4 0.25\n    }\n  }\n  JOINT Leg\n  {\n    OFFSET 1 2 "
              "3\n    CHANNELS 6 Xposition Yposition Zposition Zrotation Yrotation Xrotation\n  }\n}\nMOTION\n"
              "Frames:\t2\nFrame Time:\t0.00833333\n1 2 3 30 20 10 30 20 10 \n");
}

}  // namespace
}  // namespace bvhtest
