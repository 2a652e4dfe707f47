/*
 * gtest cases for the AOA and MCD reader and for the marker writers. The fixture writes text to a
 * temporary file and imports it through the chosen importer. ExpectCorrupted checks three things:
 * that the reader refuses a read with fresh options, that it gives a "File is corrupted" reason,
 * and that it leaves the node count and root unchanged. The cases cover the case and layout of
 * header keywords, exact zeros read as gaps carrying the last position, short files, and gaps
 * written as zeros reading back as gaps. A second group checks that the TRC, C3D, AOA and MCD
 * writers each report a full disk as out of disk space.
 */
#include "formats/motion/marker/kzeqadaptiveoptics.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/motion/marker/tests/markertest.h"

using namespace markertest;

namespace {

constexpr int kAoa = KZeqImporter::eADAPTIVE_OPTICS_AOA;
constexpr int kMcd = KZeqImporter::eSUPERFLUO_MCD;

struct AdaptiveOpticsTest : ::testing::Test, MarkerScene {
    TempDir mDir;
    std::string mPath = mDir / "walk.aoa";

    // The row picks the importer, and the tweak is passed on to Import to adjust the options.
    bool ReadText(const std::string& text, int row = kAoa, const std::function<void(KStreamOptionsMotion&)>& tweak = nullptr) {
        WriteFile(mPath, text);
        return Import(mPath, row, tweak);
    }
    // headerReads says whether GetReadOptions should yield options. Read is tried either way, with
    // fresh options of 100 frames, so the refusal is checked in Read itself.
    void ExpectCorrupted(const std::string& text, bool headerReads) {
        WriteFile(mPath, text);
        KZeqReaderAdaptiveOptics reader(mManager, false);
        ASSERT_TRUE(reader.FileOpen(mPath.c_str()));
        KStreamOptions* options = reader.GetReadOptions();
        EXPECT_EQ(headerReads, options != nullptr);
        if (options) options->Destroy();
        KStreamOptionsMotion* fresh = KStreamOptionsMotionCreate();
        fresh->SetFrameCount(100);
        // The node count is taken before the read so the check after it shows a refused read
        // leaves no node behind.
        const int nodes = mManager.GetKZeqNodeCount();
        EXPECT_FALSE(reader.Read(*mScene, fresh));
        EXPECT_EQ(KZeqReader::eFileCorrupted, reader.GetLastErrorID());
        // Refused with its reason.
        EXPECT_EQ(0u, std::string(reader.GetLastErrorString()).rfind("File is corrupted: AOA read error (line ", 0))
            << reader.GetLastErrorString();
        EXPECT_EQ(nodes, mManager.GetKZeqNodeCount());
        EXPECT_EQ(0, Root()->GetChildCount());
        fresh->Destroy();
    }
};

TEST_F(AdaptiveOpticsTest, MarkersNamedByNumberAndZerosOccludedAndCarried) {
    // Keywords in capitals; a point at exactly zero is a gap holding the frame before.
    ASSERT_TRUE(ReadText("FRAMES = 2 MARKERS = 3 hz = 25\n1 2 3\n4 5 6\n7 8 9\n1.5 2 3\n0 0 0\n-0 0 0.0\n"));
    EXPECT_EQ((std::vector<std::string>{"Marker1", "Marker2", "Marker3"}), MarkerNames());
    EXPECT_STREQ("AOA:optical", Reference()->GetNameWithoutNameSpacePrefix().Buffer());
    const Samples samples = Sample(Reference(), 0.0, 25.0, 2);
    EXPECT_EQ(1.5, samples[0][1].GetAt(0));
    EXPECT_EQ(4.0, samples[1][1].GetAt(0));  // carried
    EXPECT_EQ(1.0, samples[1][1].GetAt(3));
    EXPECT_EQ(7.0, samples[2][1].GetAt(0));
    EXPECT_EQ(1.0, samples[2][1].GetAt(3));
    // With 2 frames at 25 Hz the take stops at the second frame, 1/25 = 0.04 s.
    EXPECT_NEAR(0.04, mScene->GetTakeInfo("walk")->mLocalTimeSpan.GetStop().GetSecondDouble(), 1e-9);
}

TEST_F(AdaptiveOpticsTest, ZerosStayWithoutTheOptionAndMcdHasItsOwnPrefix) {
    mPath = mDir / "walk.mcd";
    // With the zero option off, a point at 0 0 0 keeps a fourth value of 0, and the MCD row names
    // its reference MCD.
    ASSERT_TRUE(ReadText("frames = 1 markers = 1 Hz = 30\n0 0 0\n", kMcd, [](KStreamOptionsMotion& o) {
        o.SetOption(KStreamOptionsMotion::eImportExactZeroAsOccluded, KStreamOptionsMotion::eOff);
    }));
    EXPECT_STREQ("MCD:optical", Reference()->GetNameWithoutNameSpacePrefix().Buffer());
    EXPECT_EQ(0.0, Sample(Reference(), 0.0, 30.0, 1)[0][0].GetAt(3));
}

TEST_F(AdaptiveOpticsTest, BadHeadersAndShortFilesAreCorrupted) {
    ExpectCorrupted("frames=1 markers=1 Hz=30\n1 2 3\n", false);       // '=' must stand alone
    ExpectCorrupted("frames = 1 markers = 1 Hz = 0\n1 2 3\n", false);  // no rate
    ExpectCorrupted("frames = -1 markers = 1 Hz = 30\n", false);
    ExpectCorrupted("frames = 1 markers = 1 Hz = 30x\n1 2 3\n", false);
    // 100 frames of 200000 markers need far more lines than this short file has, so the header is
    // refused.
    ExpectCorrupted("frames = 100 markers = 200000 Hz = 30\n1 2 3\n", false);  // more lines than the file can hold
    ExpectCorrupted("", false);
    // Here the header reads but the second point has two numbers, so only Read refuses it.
    ExpectCorrupted("frames = 1 markers = 2 Hz = 30\n1 2 3\n4 5\n", true);
}

// A file short of the frames its header declares keeps its whole frames and says where it ends.
TEST_F(AdaptiveOpticsTest, AFileShortOfItsFramesKeepsTheWholeOnes) {
    // One text stops after two whole frames; the other ends inside frame 3 with "7 8". Both keep
    // frames 1 and 2.
    for (const char* text : {"frames = 3 markers = 1 Hz = 30\n1 2 3\n4 5 6\n", "frames = 3 markers = 1 Hz = 30\n1 2 3\n4 5 6\n7 8"}) {
        ASSERT_TRUE(ReadText(text)) << mErrorText.Buffer();
        EXPECT_EQ((std::vector<double>{1.0, 4.0}), Values(0, 0, 0.0, 30.0, 2));
        EXPECT_STREQ("walk.aoa declares 3 frames but ends inside frame 3: the 2 frames before it are read.", mMessage.Buffer());
        // The reference is removed so the next loop pass imports into an empty root.
        mManager.DestroyKZeqNode(Reference(), true);
    }
}

TEST_F(AdaptiveOpticsTest, HeaderWordsMaySpanLinesAfterOtherText) {
    // The header words may follow a line of other text and may split across lines.
    ASSERT_TRUE(ReadText("written by hand\nframes =\n1 markers = 1\nHz = 60\n1 2 3\n"));
    EXPECT_EQ((std::vector<double>{1.0}), Values(0, 0, 0.0, 60.0, 1));
}

TEST_F(AdaptiveOpticsTest, WrittenGapsAreZerosThatReadBackAsGaps) {
    KZeqNode* group = mManager.CreateKZeqNode("group");
    Root()->AddChild(group);
    // Head is occluded at frame 1, yet the file below still holds its 1.25 there. Hand's 1e-7
    // prints as 1e-07.
    AddMarker(group, "Model::Head", 3, 50.0, 0.0, [](int f) { return KZeqVector4(1.25 * f, -2, 300.5, f == 1); });
    AddMarker(group, "Hand", 3, 50.0, 0.0, [](int f) { return KZeqVector4(f, 0.001, 1e-7, 0); });
    ASSERT_TRUE(Export(mPath, KZeqExporter::eADAPTIVE_OPTICS_AOA, [](KStreamOptionsMotion& o) {
        o.SetTimeMode(KTime::eModeDefault, 50.0);
        o.SetFrameCount(3);
        o.SetOption(KStreamOptionsMotion::eExportGapsAsValidData, KStreamOptionsMotion::eOff);
    }));
    // The file keeps no gap: an occluded point is written where it stands.
    EXPECT_EQ("frames = 3 markers = 2 Hz = 50\n0 -2 300.5\n0 0.001 1e-07\n1.25 -2 300.5\n1 0.001 1e-07\n2.5 -2 300.5\n2 0.001 1e-07\n",
              ReadFile(mPath));

    // Gaps exported as zeros come back as gaps with the zero option.
    MarkerScene zeros;
    KZeqNode* parent = zeros.mManager.CreateKZeqNode("group");
    zeros.Root()->AddChild(parent);
    // A's gap at frame 1 sits at the origin, and B's frame 0 is the origin too. Both are written
    // as 0 0 0 and should read back as gaps.
    zeros.AddMarker(parent, "A", 3, 50.0, 0.0, [](int f) { return f == 1 ? KZeqVector4(0, 0, 0, 1) : KZeqVector4(f + 1, 2, 3, 0); });
    zeros.AddMarker(parent, "B", 3, 50.0, 0.0, [](int f) { return KZeqVector4(f, f, f, 0); });
    ASSERT_TRUE(zeros.Export(mPath, KZeqExporter::eADAPTIVE_OPTICS_AOA, [](KStreamOptionsMotion& o) {
        o.SetTimeMode(KTime::eModeDefault, 50.0);
        o.SetFrameCount(3);
    }));
    MarkerScene back;
    ASSERT_TRUE(back.Import(mPath, kAoa, [](KStreamOptionsMotion& o) {
        // Carrying occluded points is turned off, so a gap keeps the value it was read with rather
        // than the previous frame's position.
        o.SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition, KStreamOptionsMotion::eOff);
    }));
    const Samples read = Sample(back.Reference(), 0.0, 50.0, 3);
    // A's fourth value over frames 0 to 2 is 0, 1, 0; its frame 2 x is f + 1 = 3.
    EXPECT_EQ((std::vector<double>{0, 1, 0}), (std::vector<double>{read[0][0].GetAt(3), read[0][1].GetAt(3), read[0][2].GetAt(3)}));
    EXPECT_EQ(3.0, read[0][2].GetAt(0));
    EXPECT_EQ(1.0, read[1][0].GetAt(3));  // B at the origin in frame 0 is a gap too
    EXPECT_EQ(2.0, read[1][2].GetAt(1));
}

}  // namespace

namespace {

// Every marker writer reports a file that cannot be stored.
TEST(MarkerWriters, AFullDiskIsOutOfDiskSpace) {
    // Each writer gets two markers of 500 frames at 100 Hz and must fail with out of disk space.
    for (int row : {KZeqExporter::eMOTION_ANALYSIS_TRC, KZeqExporter::eVICON_C3D, KZeqExporter::eADAPTIVE_OPTICS_AOA,
                    KZeqExporter::eSUPERFLUO_MCD}) {
        SCOPED_TRACE(row);
        MarkerScene scene;
        KZeqNode* group = scene.mManager.CreateKZeqNode("group");
        scene.Root()->AddChild(group);
        for (const char* name : {"A", "B"})
            scene.AddMarker(group, name, 500, 100.0, 0.0, [](int f) { return KZeqVector4(f, 1, 2, 0); });
        EXPECT_TRUE(scene.ExportFailsOnAFullDevice("out", row, [](KStreamOptionsMotion& o) {
            o.SetTimeMode(KTime::eModeDefault, 100.0);
            o.SetFrameCount(500);
        }));
        EXPECT_EQ(KZeqIO::eOutOfDiskSpace, scene.mError);
    }
}

}  // namespace
