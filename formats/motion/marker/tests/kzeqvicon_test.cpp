/*
 * Exercises the Vicon C3D reader and writer end to end: shared sample files and files built byte
 * by byte with C3DBuilder are read into a MarkerScene through the importer, then their marker
 * names, key values, occlusion and start time are checked, while scenes built with AddMarker are
 * exported and read back. ViconTest gives each test a fresh temporary directory and one take.c3d
 * path that ReadBytes and ExpectCorrupted overwrite. Positions are compared in scene centimetres
 * after the file's axes are turned, by default scene (-X, Z, Y) of the file's millimetres, so (10,
 * 20, 30) mm becomes (-1, 3, 2). Most reads turn off carrying occluded samples to the last valid
 * position, so gap samples keep the values the file stores.
 */
#include "formats/motion/marker/kzeqvicon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "formats/motion/marker/kzeqfilevicon.h"
#include "formats/motion/marker/tests/c3dbuilder.h"
#include "formats/motion/marker/tests/markertest.h"

using namespace markertest;
using c3dtest::C3DBuilder;

namespace {

// The importer row every read here goes through; the writing tests use KZeqExporter::eVICON_C3D
// instead.
constexpr int kC3d = KZeqImporter::eVICON_C3D;

// Default tweak for reads: with the occluded-to-last-valid option off, an occluded sample keeps
// the coordinates stored in the file, which the value checks below rely on (the MIPS test expects
// 10 and 0.8 in its gap frame).
void NoCarry(KStreamOptionsMotion& o) {
    o.SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition, KStreamOptionsMotion::eOff);
}

// Fixture: each test gets its own manager and scene from MarkerScene and its own temporary
// directory, so files and nodes never pass from one test to another.
struct ViconTest : ::testing::Test, MarkerScene {
    TempDir mDir;
    // Every hand-made file goes to this one path, so a second ReadBytes or ExpectCorrupted in a
    // test replaces the first file.
    std::string mPath = mDir / "take.c3d";

    // Writes bytes to mPath and imports them through the C3D row; tweak runs on the importer's
    // options before the read and defaults to NoCarry, and the importer's result is returned.
    bool ReadBytes(const std::string& bytes, const std::function<void(KStreamOptionsMotion&)>& tweak = NoCarry) {
        WriteFile(mPath, bytes);
        return Import(mPath, kC3d, tweak);
    }
    // Checks that bytes are refused whole: headerReads says whether GetReadOptions can still build
    // options from the header, and the read must then fail with eFileCorrupted, a non-empty reason
    // after the prefix, no new nodes and nothing under the root.
    void ExpectCorrupted(const std::string& bytes, bool headerReads) {
        WriteFile(mPath, bytes);
        KZeqReaderVicon reader(mManager);
        ASSERT_TRUE(reader.FileOpen(mPath.c_str()));
        KStreamOptions* options = reader.GetReadOptions();
        EXPECT_EQ(headerReads, options != nullptr);
        // The header's options are released at once; only whether they could be made matters here.
        if (options) options->Destroy();
        // Reads with options made here instead of the file's, so Read runs and is refused even
        // when GetReadOptions gave none.
        KStreamOptionsMotion* fresh = KStreamOptionsMotionCreate();
        fresh->SetFrameCount(1000);
        const int nodes = mManager.GetKZeqNodeCount();
        EXPECT_FALSE(reader.Read(*mScene, fresh));
        EXPECT_EQ(KZeqReader::eFileCorrupted, reader.GetLastErrorID());
        // Refused with its reason.
        EXPECT_EQ(0u, std::string(reader.GetLastErrorString()).rfind("File is corrupted: ", 0)) << reader.GetLastErrorString();
        EXPECT_GT(std::string(reader.GetLastErrorString()).size(), std::string("File is corrupted: ").size());
        // Comparing with the count taken before Read proves a refused read leaves no half-built
        // marker nodes behind.
        EXPECT_EQ(nodes, mManager.GetKZeqNodeCount());
        EXPECT_EQ(0, Root()->GetChildCount());
        fresh->Destroy();
    }
};

// ---- The shared sample files ----

TEST_F(ViconTest, Eb015VariantsReadTheSamePoints) {
    // Holds the first variant's samples; every later variant must match them within 0.005 cm on
    // all four channels.
    Samples first;
    for (const char* name : {"c3d/Eb015pi.c3d", "c3d/Eb015pr.c3d", "c3d/Eb015si.c3d", "c3d/Eb015sr.c3d",
                             "c3d/Eb015vi.c3d", "c3d/Eb015vr.c3d"}) {
        SCOPED_TRACE(name);
        // GTEST_SKIP returns from the test body, so one missing variant skips the whole test,
        // including variants already compared.
        ZEQ_SAMPLE_OR_SKIP(path, name);
        MarkerScene scene;
        double start = 0.0, rate = 0.0;
        int frames = 0;
        ASSERT_TRUE(scene.Import(path, kC3d, [&](KStreamOptionsMotion& o) {
            NoCarry(o);
            // Captures the start, rate and frame count the reader derived from the file; 0.02 s is
            // frame 1 at 50 Hz.
            start = o.GetStart().GetSecondDouble(), rate = o.GetFrameRate(), frames = o.GetFrameCount();
        }));
        EXPECT_NEAR(0.02, start, 1e-9);
        EXPECT_EQ(50.0, rate);
        EXPECT_EQ(450, frames);
        const std::vector<std::string> names = scene.MarkerNames();
        ASSERT_EQ(26u, names.size());
        EXPECT_EQ("RFT1", names.front());
        EXPECT_EQ("pv4", names.back());
        const Samples samples = Sample(scene.Reference(), start, rate, frames);
        // RFT1 at frame 1 is (248.583, 226.833, 37.417) mm with X_SCREEN +Y and Y_SCREEN +Z: (-Y, Z, -X).
        EXPECT_NEAR(-22.6833, samples[0][0].GetAt(0), 0.005);
        EXPECT_NEAR(3.7417, samples[0][0].GetAt(1), 0.005);
        EXPECT_NEAR(-24.8583, samples[0][0].GetAt(2), 0.005);
        // An occlusion value above 0.5 counts as a gap; low and high span scene y over visible
        // samples only.
        int gaps = 0;
        double low = 1e9, high = -1e9;
        for (const auto& track : samples)
            for (const KZeqVector4& v : track) {
                gaps += v.GetAt(3) > 0.5;
                if (v.GetAt(3) < 0.5) low = std::min(low, v.GetAt(1)), high = std::max(high, v.GetAt(1));
            }
        EXPECT_EQ(226, gaps);
        EXPECT_NEAR(2.9, low, 0.1);  // the lab's vertical lands on scene y
        EXPECT_NEAR(96.7, high, 0.1);
        if (first.empty()) {
            first = samples;
            continue;
        }
        for (std::size_t m = 0; m < samples.size(); ++m)
            for (std::size_t f = 0; f < samples[m].size(); ++f)
                for (int c = 0; c < 4; ++c) ASSERT_NEAR(first[m][f].GetAt(c), samples[m][f].GetAt(c), 0.005) << m << " " << f;
    }
}

TEST_F(ViconTest, HdmTakeDropsItsSubjectPrefixUnlessAskedToKeepIt) {
    ZEQ_SAMPLE_OR_SKIP(path, "c3d/HDM_dg_06-03_03_120.c3d");
    double start = 0.0;
    int frames = 0;
    ASSERT_TRUE(Import(path, kC3d, [&](KStreamOptionsMotion& o) {
        NoCarry(o);
        o.SetOption(KStreamOptionsMotion::eImportActorPrefix, KStreamOptionsMotion::eOff);
        start = o.GetStart().GetSecondDouble(), frames = o.GetFrameCount();
    }));
    // The start is first frame over rate, here frame 2925 at 120 Hz, just as Eb015's 0.02 s is
    // frame 1 at 50 Hz.
    EXPECT_NEAR(2925.0 / 120.0, start, 1e-9);
    EXPECT_EQ(202, frames);
    std::vector<std::string> names = MarkerNames();
    ASSERT_EQ(44u, names.size());
    EXPECT_EQ((std::vector<std::string>{"*0", "*1", "*2", "LFHD"}), std::vector<std::string>(names.begin(), names.begin() + 4));
    // With NoCarry on and no occluded sample counted, this take has no gaps at all.
    EXPECT_EQ(0, OccludedCount());
    // With the reader's defaults the file's USES_PREFIXES keeps "Daniel", its ':' made '_'.
    MarkerScene kept;
    // No tweak, so the reader's own defaults, the actor prefix option included, decide the names.
    ASSERT_TRUE(kept.Import(path, kC3d));
    EXPECT_EQ("Daniel_LFHD", kept.MarkerNames()[3]);
}

TEST_F(ViconTest, BasketballHasNoUnitsAndEverySampleOccluded) {
    ZEQ_SAMPLE_OR_SKIP(path, "c3d/basketball.c3d");
    double rate = 0.0;
    int frames = 0;
    // The float cast compares the rate the reader holds as a double against the float value the
    // file gives.
    ASSERT_TRUE(Import(path, kC3d, [&](KStreamOptionsMotion& o) { NoCarry(o), rate = o.GetFrameRate(), frames = o.GetFrameCount(); }));
    EXPECT_EQ(25.000002f, static_cast<float>(rate));
    EXPECT_EQ(34, frames);
    const std::vector<std::string> names = MarkerNames();
    ASSERT_EQ(22u, names.size());
    EXPECT_EQ("2000", names.front());
    EXPECT_EQ("2021", names.back());
    int gaps = 0;
    // Sampling starts at 1/rate, frame 1, matching the start the reader sets.
    for (const auto& track : Sample(Reference(), 1.0 / rate, rate, frames))
        for (const KZeqVector4& v : track) gaps += v.GetAt(3) > 0.5;
    // 22 markers times 34 frames is 748, so every sample of the take is a gap.
    EXPECT_EQ(748, gaps);
    // No UNITS: millimetres. The first point's file x of 0.489 m... in mm is 0.0489 cm.
    EXPECT_NEAR(-0.0489092, TrackOf(0, 0).mValues.at(0), 1e-6);
}

// ---- Hand-made files ----

// Two points over two frames in millimetres, a POINT group with labels.
C3DBuilder TwoPoints(const std::vector<std::string>& labels = {"A", "B"}) {
    C3DBuilder b;
    b.mPoints = 2;
    b.mLastFrame = 2;
    b.Group("POINT", 1);
    // Each label is padded to 8 characters in the parameter.
    b.Texts("LABELS", 1, labels, 8);
    // The false fourth argument makes B's frame 0 a gap, which TrackOf(1, 3) reads as {1, 0};
    // frame 1 is (11, 21, 31) mm for A.
    b.Point(10, 20, 30), b.Point(40, 50, 60, false);
    b.Point(11, 21, 31), b.Point(41, 51, 61);
    return b;
}

TEST_F(ViconTest, AnyOtherProcessorByteIsIntel) {
    C3DBuilder b = TwoPoints();
    // 87 is none of the processor values 84 to 86 the C3D standard lists, and the file still reads
    // as Intel little-endian floats.
    b.mProcessorByte = 87;
    ASSERT_TRUE(ReadBytes(b.Build()));
    // X of 10 and 11 mm lands as -1 and -1.1 cm.
    EXPECT_EQ((std::vector<float>{-1.0f, -1.1f}), TrackOf(0, 0).mValues);  // scene x is -X
    EXPECT_EQ((std::vector<float>{3.0f, 3.1f}), TrackOf(0, 1).mValues);    // scene y is Z
    EXPECT_EQ((std::vector<float>{2.0f, 2.1f}), TrackOf(0, 2).mValues);    // scene z is Y
    // B's occlusion over its two frames: a gap first, then visible.
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f}), TrackOf(1, 3).mValues);
}

TEST_F(ViconTest, MipsIntegersWithAnalogValuesBetweenFrames) {
    C3DBuilder b;
    // Big-endian bytes with the MIPS processor value; a positive scale of 0.5 makes the points
    // 16-bit integers.
    b.mBigEndian = true;
    b.mProcessorByte = 86;
    b.mScale = 0.5f;
    // Three analog values follow each frame's point and must be skipped to reach the next frame.
    b.mAnalog = 3;
    b.mLastFrame = 2;
    b.Point(100, -20, 6), b.Analog(3);
    b.Point(-100, 20, 8, false), b.Analog(3);
    ASSERT_TRUE(ReadBytes(b.Build()));
    // With no POINT group there are no labels, so the single point is named by its zero-padded
    // index.
    EXPECT_EQ((std::vector<std::string>{"0000"}), MarkerNames());
    // X of 100 and -100 mm lands as -10 and 10 cm; the second frame is a gap yet keeps its stored
    // value because of NoCarry.
    EXPECT_EQ((std::vector<float>{-10.0f, 10.0f}), TrackOf(0, 0).mValues);
    EXPECT_EQ((std::vector<float>{0.6f, 0.8f}), TrackOf(0, 1).mValues);
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f}), TrackOf(0, 3).mValues);
}

TEST_F(ViconTest, UnlabelledPointsAreNamedByTheirIndex) {
    C3DBuilder b;
    // 40 points but only 38 labels, so the last two fall back to their index.
    b.mPoints = 40;
    b.Group("POINT", 1);
    std::vector<std::string> labels;
    for (int i = 0; i < 38; ++i) labels.push_back("M" + std::to_string(i));
    // 4 characters per label, enough for "M37".
    b.Texts("LABELS", 1, labels, 4);
    for (int i = 0; i < 40; ++i) b.Point(1, 2, 3);
    ASSERT_TRUE(ReadBytes(b.Build()));
    const std::vector<std::string> names = MarkerNames();
    ASSERT_EQ(40u, names.size());
    EXPECT_EQ("M37", names[37]);
    EXPECT_EQ("0038", names[38]);
    EXPECT_EQ("0039", names[39]);
}

// One variant of the file's parameters and the scene position the first point (10, 20, 30) mm must
// take under it.
struct ParameterCase {
    const char* mName;
    std::function<void(C3DBuilder&)> mParameters;
    KZeqVector4 mFirst;  // the first point (10, 20, 30) in the scene
};

// Units scale the centimetre values: 10 m is 1000 cm and 10 in is 25.4 cm; a UNITS in the ANALOG
// group (2) leaves points in millimetres, and screen axes that repeat one axis or name no known
// axis keep the default (-1, 3, 2).
const ParameterCase kParameterCases[] = {
    {"Defaults", [](C3DBuilder&) {}, KZeqVector4(-1, 3, 2, 0)},
    {"Metres", [](C3DBuilder& b) { b.Text("UNITS", 1, "m"); }, KZeqVector4(-1000, 3000, 2000, 0)},
    {"MillimetresInCapitals", [](C3DBuilder& b) { b.Text("UNITS", 1, "MM  "); }, KZeqVector4(-1, 3, 2, 0)},
    {"Inches", [](C3DBuilder& b) { b.Text("UNITS", 1, "in"); }, KZeqVector4(-25.4, 76.2, 50.8, 0)},
    {"AnalogUnitsAreNotThePoints", [](C3DBuilder& b) { b.Group("ANALOG", 2), b.Text("UNITS", 2, "mV"); }, KZeqVector4(-1, 3, 2, 0)},
    // Screen right -Y and up +Z: scene (Y, Z, X).
    {"XScreenMinusY", [](C3DBuilder& b) { b.Text("X_SCREEN", 1, "-Y"); }, KZeqVector4(2, 3, 1, 0)},
    {"ScreenPlusYPlusZ", [](C3DBuilder& b) { b.Text("X_SCREEN", 1, "+Y"), b.Text("Y_SCREEN", 1, "+Z"); }, KZeqVector4(-2, 3, -1, 0)},
    {"YUp", [](C3DBuilder& b) { b.Text("X_SCREEN", 1, "+X"), b.Text("Y_SCREEN", 1, "+Y"); }, KZeqVector4(-1, 2, -3, 0)},
    {"SameAxisTwiceKeepsTheDefault", [](C3DBuilder& b) { b.Text("X_SCREEN", 1, "+Z"), b.Text("Y_SCREEN", 1, "z"); }, KZeqVector4(-1, 3, 2, 0)},
    {"UnknownLetterKeepsTheDefault", [](C3DBuilder& b) { b.Text("X_SCREEN", 1, "+Q"); }, KZeqVector4(-1, 3, 2, 0)},
};

// Runs each kParameterCases entry inside the ViconTest fixture.
struct ViconParameterTest : ViconTest, ::testing::WithParamInterface<ParameterCase> {};

TEST_P(ViconParameterTest, MapsTheFirstPoint) {
    C3DBuilder b = TwoPoints();
    // The case's parameters are added after TwoPoints' POINT group and before the bytes are built.
    GetParam().mParameters(b);
    ASSERT_TRUE(ReadBytes(b.Build()));
    // Only the first key of x, y and z is checked; 1e-4 absorbs float rounding of the unit
    // factors.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(GetParam().mFirst.GetAt(c), TrackOf(0, c).mValues.at(0), 1e-4) << c;
}

// The name function puts each case's mName into its test name.
INSTANTIATE_TEST_SUITE_P(Parameters, ViconParameterTest, ::testing::ValuesIn(kParameterCases),
                         [](const ::testing::TestParamInfo<ParameterCase>& info) { return info.param.mName; });

TEST_F(ViconTest, PrefixesGoUnlessTheFileUsesThemAndTheOptionKeepsThem) {
    // Only when the file's SUBJECTS:USES_PREFIXES is 1 and the option is on does the prefix stay,
    // with each ':' turned into '_'.
    struct Case {
        bool mUsesPrefixes, mOption;
        const char* mName;
    } cases[] = {{false, false, "Toe"}, {true, false, "Toe"}, {false, true, "Toe"}, {true, true, "Sub_Toe"}};
    for (const Case& c : cases) {
        C3DBuilder b = TwoPoints({"Sub:Toe", "B:C:D"});
        // Group 2 is SUBJECTS, holding USES_PREFIXES as the single word 1.
        if (c.mUsesPrefixes) b.Group("SUBJECTS", 2), b.Words("USES_PREFIXES", 2, {1});
        ASSERT_TRUE(ReadBytes(b.Build(), [&](KStreamOptionsMotion& o) {
            o.SetOption(KStreamOptionsMotion::eImportActorPrefix, c.mOption ? KStreamOptionsMotion::eOn : KStreamOptionsMotion::eOff);
        }));
        EXPECT_EQ(c.mName, MarkerNames()[0]);
        EXPECT_EQ(c.mUsesPrefixes && c.mOption ? "B_C_D" : "C_D", MarkerNames()[1]);
        // Removes the imported reference node so the next case's Reference() and MarkerNames() see
        // only its own import.
        mManager.DestroyKZeqNode(Reference(), true);
    }
}

TEST_F(ViconTest, TimeCodesMoveTheStart) {
    C3DBuilder b = TwoPoints();
    // First frame 50, which at the builder's 100 Hz is 0.5 s before the timecode is added.
    b.mFirstFrame = 50, b.mLastFrame = 51;
    b.Group("TIMECODE", 2);
    // TIMECODES is a 4 by 1 array of words; the third word, 3, is what moves the start by 3 s, as
    // the expected 3.5 shows.
    b.Parameter("TIMECODES", 2, 2, {4, 1}, b.Word(0) + b.Word(0) + b.Word(3) + b.Word(0));
    double start = 0.0;
    // Carry stays at the reader's default here; only the start is checked.
    ASSERT_TRUE(ReadBytes(b.Build(), [&](KStreamOptionsMotion& o) { start = o.GetStart().GetSecondDouble(); }));
    EXPECT_NEAR(3.5, start, 1e-9);  // frame 50 at 100 Hz, then 3 s
}

TEST_F(ViconTest, BrokenFilesAreCorrupted) {
    const std::string good = TwoPoints().Build();
    // Unlike the cut inside frame 2 read later, a cut that leaves no whole frame is refused.
    ExpectCorrupted(good.substr(0, good.size() - 32 - 5), true);  // the first frame's last point cut
    // 600 bytes hold the 512-byte header and part of the parameters, so options are still made but
    // no frame is read.
    ExpectCorrupted(good.substr(0, 600), true);                     // no data at all
    // 20 bytes end inside the header, so not even options are made.
    ExpectCorrupted(good.substr(0, 20), false);
    std::string noKey = good;
    // Byte 1 is the C3D key, 0x50 in a valid file.
    noKey[1] = 0x12;
    ExpectCorrupted(noKey, false);
    std::string noPoints = good;
    // Bytes 2 and 3 are the header's point count word.
    noPoints[2] = noPoints[3] = 0;
    ExpectCorrupted(noPoints, false);
    std::string dataBeforeFile = good;
    // Options still come from the header, and the read itself refuses.
    dataBeforeFile[16] = dataBeforeFile[17] = 0;  // data start block 0
    ExpectCorrupted(dataBeforeFile, true);
    ExpectCorrupted("", false);
    // More points than the file has bytes (a fuzzed file of 533 bytes counted 65535 points, a node each).
    C3DBuilder many = TwoPoints();
    // 65535 points are declared over bytes that hold only two points of data.
    many.mPoints = 65535;
    ExpectCorrupted(many.Build(), false);
}

// A take whose header and parameters agree: 3 points over frames 1 to 20 at 50 Hz as floats, and
// 8 analog values a frame (ANALOG:USED 2 channels at 200 Hz, 4 samples a point frame), the point
// data at block 3.
C3DBuilder Described() {
    C3DBuilder b;
    // A negative scale marks float points in C3D; every header field here agrees with the POINT
    // and ANALOG parameters, so each can be altered alone below.
    b.mPoints = 3, b.mAnalog = 8, b.mLastFrame = 20, b.mScale = -0.1f, b.mRate = 50.0f;
    b.Group("POINT", 1);
    b.Words("USED", 1, {3});
    b.Words("FRAMES", 1, {20});
    b.Words("DATA_START", 1, {3});
    b.Parameter("SCALE", 1, 4, {}, b.Float(-0.1f));
    b.Parameter("RATE", 1, 4, {}, b.Float(50.0f));
    b.Texts("LABELS", 1, {"A", "B", "C"}, 4);
    b.Group("ANALOG", 2);
    b.Words("USED", 2, {2});
    b.Parameter("RATE", 2, 4, {}, b.Float(200.0f));
    for (int f = 0; f < 20; ++f) {
        // Every value differs by marker and frame, so reading from a wrong offset or with a wrong
        // frame count changes the compared x tracks.
        for (int p = 0; p < 3; ++p) b.Point(10.0f * p + f, 20.0f + f, 30.0f - f);
        b.Analog(8);
    }
    return b;
}

// A header word that disagrees with the parameters (a flipped byte, a hand edit) is read by the
// parameters and said: every frame of the file and no other, at the rate the file holds; a header
// that puts the parameters where none start is refused.
TEST_F(ViconTest, HeaderWordsThatDisagreeWithTheParametersAreReadByThem) {
    const std::string good = Described().Build();
    // Byte 16 is the low byte of the header's data start word.
    ASSERT_EQ('\x03', good[16]);  // the data where DATA_START puts it
    // The unaltered file is read first to collect the tracks every altered header must reproduce.
    ASSERT_TRUE(ReadBytes(good));
    // A consistent file says nothing about disagreement.
    EXPECT_EQ(std::string::npos, std::string(mMessage.Buffer()).find("disagree")) << mMessage.Buffer();
    std::vector<Track> expected;
    for (int p = 0; p < 3; ++p) expected.push_back(TrackOf(p, 0));
    ASSERT_EQ(20u, expected[0].mValues.size());
    // A default builder used only for its Word and Float encoders, in the same byte order as the
    // built file.
    const C3DBuilder words;
    const struct {
        const char* mName;
        std::size_t mAt;  // the header bytes changed
        std::string mBytes;
        const char* mSaid;
    } kCases[] = {
        {"LastFramePlus100", 8, words.Word(120), "POINT:FRAMES 20, and 20 frames are read from frame 1."},
        {"FirstFrame", 6, words.Word(5), "POINT:FRAMES 20, and 20 frames are read from frame 5."},
        {"OnePointMore", 2, words.Word(4), "the header counts 4 points, POINT:USED 3, and 3 are read."},
        {"Analog1000", 4, words.Word(1000), "ANALOG:USED and RATE 8 (2 channels at 200 a second)"},
        {"ScaleZero", 12, words.Float(0.0f), "POINT:SCALE -0.1, and the points are read as floats."},
        {"DataMoved", 16, words.Word(4), "POINT:DATA_START at 3, where it is read."},
        {"RateZero", 20, words.Float(0.0f), "POINT:RATE 50, at which the frames are read."},
    };
    // Each case overwrites one header field at its byte offset (2 points, 4 analog, 6 first frame,
    // 8 last frame, 12 scale, 16 data start, 20 rate) and must still read the same x tracks at 50
    // Hz, with its message.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mName);
        std::string bytes = good;
        bytes.replace(c.mAt, c.mBytes.size(), c.mBytes);
        // A fresh scene for each case, so TrackOf reads only this case's markers.
        mManager.DestroyKZeqScene(mScene, true);
        mScene = mManager.CreateKZeqScene();
        double rate = 0.0;
        ASSERT_TRUE(ReadBytes(bytes, [&](KStreamOptionsMotion& o) { NoCarry(o), rate = o.GetFrameRate(); }))
            << mErrorText.Buffer();
        EXPECT_NE(std::string::npos, std::string(mMessage.Buffer()).find(c.mSaid)) << mMessage.Buffer();
        EXPECT_DOUBLE_EQ(50.0, rate);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(expected[static_cast<std::size_t>(p)].mValues, TrackOf(p, 0).mValues);
    }
    std::string moved = good;
    // Byte 0 names the parameter block; 3 sends it to the block where the data starts.
    moved[0] = '\x03';  // the parameters at block 3, where the data is
    mManager.DestroyKZeqScene(mScene, true);
    mScene = mManager.CreateKZeqScene();
    ExpectCorrupted(moved, false);
    KZeqReaderVicon reader(mManager);
    ASSERT_TRUE(reader.FileOpen(mPath.c_str()));
    // The same file gives no read options, and the reason says no parameters start there.
    EXPECT_EQ(nullptr, reader.GetReadOptions());
    EXPECT_NE(std::string::npos, std::string(reader.GetLastErrorString()).find("where none starts"))
        << reader.GetLastErrorString();
}

// Cut inside its second frame, a file keeps its first and says where it ends; a label's prefix and
// the ':' left in it are said as they go.
TEST_F(ViconTest, AFileCutShortKeepsItsWholeFramesAndRenamesAreSaid) {
    const std::string good = TwoPoints({"Sub:Toe", "B:C:D"}).Build();
    // Dropping 5 bytes cuts inside the second frame, which is discarded while the first is kept.
    ASSERT_TRUE(ReadBytes(good.substr(0, good.size() - 5)));
    EXPECT_EQ((std::vector<std::string>{"Toe", "C_D"}), MarkerNames());
    // With one frame kept the take spans zero time.
    EXPECT_EQ(0, mScene->GetTakeInfo("take")->mLocalTimeSpan.GetDuration().Get());
    EXPECT_STREQ("The marker \"Sub:Toe\" is read as \"Toe\": its prefix up to the first ':' is left out.\n"
                 "The marker \"B:C:D\" is read as \"C_D\": its prefix up to the first ':' is left out, and a ':' in a "
                 "name becomes '_'.\n"
                 "take.c3d declares 2 frames but ends inside frame 2: the 1 frame before it is read.",
                 mMessage.Buffer());
}

// ---- Writing ----

struct WriteCase {
    const char* mName;
    // Chooses float or 16-bit integer points through eExportC3DRealFormat.
    bool mFloats;
    double mTolerance;  // centimetres
};

struct ViconWriteTest : ViconTest, ::testing::WithParamInterface<WriteCase> {};

TEST_P(ViconWriteTest, WrittenFilesReadBackEqual) {
    // A fixed seed, so every run writes the same positions and gaps.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> position(-400.0, 400.0);
    const int frames = 30, markers = 300;  // more than one LABELS parameter holds
    const double rate = 60.0, start = 2.0;
    KZeqNode* parent = mManager.CreateKZeqNode("group");
    Root()->AddChild(parent);
    std::vector<std::vector<KZeqVector4>> made(markers);
    for (int m = 0; m < markers; ++m) {
        for (int f = 0; f < frames; ++f)
            made[static_cast<std::size_t>(m)].emplace_back(position(random), position(random), position(random), random() % 7 == 0);
        // The names carry "Model::" and "Actor:" prefixes, and the read back ends in "M299", with
        // none of them.
        AddMarker(parent, ("Model::Actor:M" + std::to_string(m)).c_str(), frames, rate, start,
                  [&](int f) { return made[static_cast<std::size_t>(m)][static_cast<std::size_t>(f)]; });
    }
    ASSERT_TRUE(Export(mPath, KZeqExporter::eVICON_C3D, [&](KStreamOptionsMotion& o) {
        // Float points are the writer's default.
        EXPECT_EQ(1, o.GetOption(KStreamOptionsMotion::eExportC3DRealFormat));
        if (!GetParam().mFloats) o.SetOption(KStreamOptionsMotion::eExportC3DRealFormat, KStreamOptionsMotion::eOff);
        o.SetTimeMode(KTime::eModeDefault, rate);
        o.SetStart(Seconds(start));
        o.SetFrameCount(frames);
    })) << mErrorText.Buffer();
    const std::string bytes = ReadFile(mPath);
    // The key byte 0x50 that marks a C3D file.
    EXPECT_EQ(0x50, bytes[1]);
    EXPECT_EQ(85, bytes[512 + 3]);  // DEC
    // The header's data start word, low byte first as the DEC layout stores it.
    const int dataStart = static_cast<unsigned char>(bytes[16]) | static_cast<unsigned char>(bytes[17]) << 8;
    // Parameters run from block 2 to the block before the data, so their count is dataStart - 2.
    EXPECT_EQ(dataStart - 2, static_cast<unsigned char>(bytes[512 + 2]));  // the true parameter block count
    // Blocks count from 1, so data begins at byte (dataStart - 1) * 512; each point takes 4 floats
    // (16 bytes) or 4 words (8 bytes), and nothing follows the data.
    EXPECT_EQ(static_cast<std::size_t>(dataStart - 1) * 512 + std::size_t(frames) * markers * (GetParam().mFloats ? 16 : 8),
              bytes.size());

    MarkerScene back;
    double readStart = 0.0;
    ASSERT_TRUE(back.Import(mPath, kC3d, [&](KStreamOptionsMotion& o) { NoCarry(o), readStart = o.GetStart().GetSecondDouble(); }));
    EXPECT_NEAR(start, readStart, 1e-9);
    const std::vector<std::string> names = back.MarkerNames();
    ASSERT_EQ(static_cast<std::size_t>(markers), names.size());
    EXPECT_EQ("M299", names.back());
    const Samples read = Sample(back.Reference(), start, rate, frames);
    for (int m = 0; m < markers; ++m)
        for (int f = 0; f < frames; ++f) {
            const KZeqVector4& a = made[static_cast<std::size_t>(m)][static_cast<std::size_t>(f)];
            const KZeqVector4& b = read[static_cast<std::size_t>(m)][static_cast<std::size_t>(f)];
            // Occlusion must match exactly.
            ASSERT_EQ(a.GetAt(3), b.GetAt(3)) << m << " " << f;
            // Positions are compared only for visible samples, and the made value is cast to float
            // first, as it was keyed.
            for (int c = 0; c < 3 && a.GetAt(3) == 0.0; ++c)
                ASSERT_NEAR(static_cast<float>(a.GetAt(c)), b.GetAt(c), GetParam().mTolerance) << m << " " << f;
        }
}

// Tolerances are in centimetres.
const WriteCase kWriteCases[] = {
    {"Floats", true, 1e-4},
    {"Integers", false, 0.5 * 0.014490029 + 1e-5},  // half a step
};

INSTANTIATE_TEST_SUITE_P(Forms, ViconWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.mName; });

// Filled by Warn; a test reading it clears it first.
std::vector<std::string> gWarnings;
// Records each message as "caption: message".
int Warn(const char* caption, const char* message, const char*, const char*, const char*, int) {
    gWarnings.push_back(std::string(caption) + ": " + message);
    return 1;
}

TEST_F(ViconTest, IntegersBeyondTheirRangeAreWrittenAsGapsWithAWarning) {
    gWarnings.clear();
    KZeqNode* parent = mManager.CreateKZeqNode("group");
    Root()->AddChild(parent);
    // Near sits at (100, 200, 300) cm in both frames.
    AddMarker(parent, "Near", 2, 10.0, 0.0, [](int) { return KZeqVector4(100, 200, 300, 0); });
    // Far moves in x from 470 cm to 480 cm, across the 4.75 m the integer form holds.
    AddMarker(parent, "Far", 2, 10.0, 0.0, [](int f) { return KZeqVector4(f ? 480 : 470, 0, 0, 0); });
    ASSERT_TRUE(Export(mPath, KZeqExporter::eVICON_C3D, [](KStreamOptionsMotion& o) {
        o.SetOption(KStreamOptionsMotion::eExportC3DRealFormat, KStreamOptionsMotion::eOff);
        o.SetMessageCallback(1, &Warn);
        o.SetTimeMode(KTime::eModeDefault, 10.0);
        o.SetFrameCount(2);
    }));
    // Exactly one warning, for the single sample out of range, Far in frame 1.
    ASSERT_EQ(1u, gWarnings.size());
    EXPECT_EQ(0u, gWarnings[0].find("Warning: 1 samples lay beyond"));
    const std::string bytes = ReadFile(mPath);
    // The data are the file's last 2 markers times 2 frames times 8 bytes.
    const std::size_t data = bytes.size() - 2 * 2 * 8;
    // Byte 7 is the high byte of the point's fourth word, 0 for a visible sample.
    EXPECT_EQ(0, bytes[data + 7]);                                    // Near, frame 0: valid
    // 2 * 8 skips frame 0 and 8 more skips Near, to reach Far's fourth word in frame 1.
    EXPECT_EQ(static_cast<char>(0x80), bytes[data + 2 * 8 + 8 + 7]);  // Far, frame 1: beyond 4.75 m, a gap
    MarkerScene back;
    ASSERT_TRUE(back.Import(mPath, kC3d, NoCarry));
    // Read back, Far is a gap only in frame 1, and frame 0 keeps its 470 cm.
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f}), back.TrackOf(1, 3).mValues);
    EXPECT_NEAR(470.0f, back.TrackOf(1, 0).mValues[0], 0.01);
}

// The header counts points in a 16-bit word: a scene of more is refused before
// anything is written, saying so rather than as a full disk.
TEST_F(ViconTest, MorePointsThanTheHeaderCountsAreRefused) {
    KZeqNode* parent = mManager.CreateKZeqNode("group");
    Root()->AddChild(parent);
    // i runs through 65535 inclusive: 65536 selected nodes, one more than the header word counts.
    for (int i = 0; i <= 65535; ++i) {
        KZeqNode* node = mManager.CreateKZeqNode(("m" + std::to_string(i)).c_str());
        parent->AddChild(node);
        node->SetSelected(true);
    }
    EXPECT_FALSE(Export(mPath, KZeqExporter::eVICON_C3D, [](KStreamOptionsMotion& o) { o.SetFrameCount(1); }));
    // The refusal comes back with the eOutOfDiskSpace id and a text of its own.
    EXPECT_EQ(KZeqIO::eOutOfDiskSpace, mError);
    EXPECT_EQ("A C3D file holds at most 65535 points.", Str(mErrorText));
    // Not even a partial file is left in the directory.
    EXPECT_TRUE(std::filesystem::is_empty(mDir.Path()));
}

TEST_F(ViconTest, FloatGapsCarryMinusOneAndLongTakesKeepTheirFrames) {
    KZeqNode* parent = mManager.CreateKZeqNode("group");
    Root()->AddChild(parent);
    // 70000 frames are more than a 16-bit header word counts, yet the read back must get every
    // one.
    const int frames = 70000;
    // (A header rate of 1000 reads as 30: rates must lie strictly inside (0.001, 1000).)
    AddMarker(parent, "A", frames, 500.0, 0.0, [](int f) { return KZeqVector4(f % 100, 1, 2, f == 1); });
    // B has a single key, yet each frame holds both points, 32 bytes, as frame1's offset below
    // assumes.
    AddMarker(parent, "B", 1, 500.0, 0.0, [](int) { return KZeqVector4(0, 0, 0, 0); });
    ASSERT_TRUE(Export(mPath, KZeqExporter::eVICON_C3D, [&](KStreamOptionsMotion& o) {
        o.SetTimeMode(KTime::eModeDefault, 500.0);
        o.SetFrameCount(frames);
    }));
    const std::string bytes = ReadFile(mPath);
    // Frame 1 begins (frames - 1) * 32 bytes before the end; its bytes 12 to 15 are A's fourth
    // float.
    const std::size_t frame1 = bytes.size() - std::size_t(frames - 1) * 32;
    EXPECT_EQ(std::string("\x80\xC0\x00\x00", 4), bytes.substr(frame1 + 12, 4));  // -1.0 in the DEC layout
    MarkerScene back;
    int read = 0;
    ASSERT_TRUE(back.Import(mPath, kC3d, [&](KStreamOptionsMotion& o) { NoCarry(o), read = o.GetFrameCount(); }));
    EXPECT_EQ(frames, read);
    // The last frame, 69999, has x = 69999 % 100 = 99.
    EXPECT_NEAR(99.0, back.Curve(0, 0)->Evaluate(FrameTime(0.0, 500.0, frames - 1)), 1e-4);
}

}  // namespace

namespace {

// Found by c3d_fuzz: a TRIAL frame field whose words read negative was
// converted straight from its (negative) value to an unsigned word.
TEST_F(ViconTest, FuzzNegativeTrialFieldWordsAreTheirBits) {
    C3DBuilder b = TwoPoints();
    // 0xFF00 is frame 65280.
    b.mFirstFrame = 0xFF00, b.mLastFrame = 0xFF01;
    b.Group("TRIAL", 2);
    // -256 and -255 as 16-bit words are 0xFF00 and 0xFF01, the header's first and last frame, so
    // reading the words by their bits agrees with the header.
    b.Words("ACTUAL_START_FIELD", 2, {-256, 0});
    b.Words("ACTUAL_END_FIELD", 2, {-255, 0});
    double start = 0.0;
    ASSERT_TRUE(ReadBytes(b.Build(), [&](KStreamOptionsMotion& o) { start = o.GetStart().GetSecondDouble(); }));
    EXPECT_NEAR(652.8, start, 1e-9);  // frame 65280 at 100 Hz
    // Two keys, for frames 65280 and 65281.
    EXPECT_EQ(2u, TrackOf(0, 0).mValues.size());
}

}  // namespace

namespace {

// ---- The file class writing by name ----

// A file Open writes takes its name complete, at Close; one that cannot be
// stored (a limit of 1024 bytes) leaves the file as it was, with the system's
// reason, and no temporary.
struct ViconNamedWriteTest : ViconTest, ::testing::WithParamInterface<rlim_t> {};

TEST_P(ViconNamedWriteTest, TheFileTakesItsNameOnlyComplete) {
    // Parameter 0 runs with no size limit; 1024 sets one.
    const bool stored = GetParam() == 0;
    WriteFile(mPath, "OLD");
    KZeqFileVicon file;
    // Open answers false here on success, the opposite of the append test's true for a refusal.
    ASSERT_FALSE(file.Open(mPath.c_str(), "wb"));
    KString a("A");
    KArrayTemplate<KString*> names;
    names.Add(&a);
    KZeqVector4 point(1, 2, 3, 0);
    std::optional<zeqtest::ScopedFileSizeLimit> limit;
    // The limit is set after Open, so only the writes meet it.
    if (!stored) limit.emplace(GetParam());
    EXPECT_TRUE(file.PrintHeader(1, KTime(), 1, 50.0, -1.0) && file.PrintAnimationHeader(names) &&
                file.PrintAnimationFrame(&point, 1, KTime(), 1));
    // Until Close the old contents stay under the name.
    EXPECT_EQ("OLD", ReadFile(mPath));
    const bool finished = file.PrintFooter();
    EXPECT_EQ(stored, file.Close() && finished);
    // The limit is lifted before the file is read back.
    limit.reset();
    // EFBIG is the system's error for a write past the file size limit.
    EXPECT_EQ(stored ? 0 : EFBIG, file.GetSystemError());
    // Parameters from block 2, in the key word.
    EXPECT_EQ(stored ? std::string("\x02\x50", 2) : "OLD", ReadFile(mPath).substr(0, stored ? 2 : 3));
    // Exactly one entry, the file itself, with no temporary beside it.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(mDir.Path()), {}));
}

// Names each outcome by whether a limit is set.
INSTANTIATE_TEST_SUITE_P(Outcomes, ViconNamedWriteTest, ::testing::Values(rlim_t(0), rlim_t(1024)),
                         [](const ::testing::TestParamInfo<rlim_t>& info) { return info.param ? "TooLarge" : "Stored"; });

// The header is patched once the data is written: a file is written whole, never appended to.
TEST_F(ViconTest, OpeningToAppendIsRefusedAndLeavesTheFile) {
    WriteFile(mPath, "OLD");
    // Append mode is refused with true, and the file keeps "OLD".
    EXPECT_TRUE(KZeqFileVicon().Open(mPath.c_str(), "ab"));
    EXPECT_EQ("OLD", ReadFile(mPath));
}

}  // namespace
