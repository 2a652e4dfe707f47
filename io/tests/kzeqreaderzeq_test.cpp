/*
 * Exercises the ZEQ reader: the options it gathers from a file's main section or a stored
 * "Summary", the template mark, take details from take files, the version-based layout choice,
 * refused reads and passwords, the scene-information and thumbnail records, channel reading, ASCII
 * keys against binary ones, token and camera-name conversion, and file search. Files are made with
 * MakeZeqFile from a version, a mode (0, 1 and 2, named ASCII, binary and encrypted below),
 * main-section text and an optional password. ReaderTest owns the temporary directory, the
 * manager, the importer and the reader, and destroys each options object the reader hands out when
 * the next is taken or at teardown.
 */
#include "io/kzeqreaderzeq.h"

#include <sys/stat.h>

#include <cstring>

#include <gtest/gtest.h>

#include "content/kzeqnull.h"
#include "fcurve/kfcurve.h"
#include "fcurve/kfcurvenode.h"
#include "fileio/tests/fileio_test_support.h"
#include "io/kstreamoptionsmotion.h"
#include "io/kstreamoptionszeq.h"
#include "io/kzeqexporter.h"
#include "io/kzeqimporter.h"
#include "io/kzeqscenerecords.h"
#include "io/kzeqwriterzeq.h"
#include "io/tests/zeqroundtrip.h"
#include "object/izeqobject.h"
#include "object/kevent.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsceneinfo.h"
#include "scene/kzeqsdkmanager.h"
#include "scene/kzeqtakeinfo.h"
#include "scene/kzeqtakenode.h"
#include "tools/zeqscenecompare.h"

using namespace zeqsdk_400;
using zeqiotest::MakeZeqFile;

namespace {

// What a main section may hold for the options: models (one a template),
// devices, characters, actors, constraints in groups, media clips, takes
// and scene information.
const char* const kRichMainSection =
    "Model: \"Model::a\";Model: \"Model::b:~zeqexport~\";Device: 0;Device: 0;CHARACTER: 0;ACTOR: 0;ACTOR: 0;ACTOR: 0;"
    "Constraints: {;Group: {;Constraint: 0;Constraint: 1;};Group: {;Constraint: 0;};};"
    "Media: {;Video: {;Video: {;Type: \"Clip\";};Video: {;Type: \"Other\";};Video: {;Type: \"Clip\";};};};"
    "Takes: {;Current: \"none\";Take: \"T1\" {;Comments: \"c1\";LocalTime: 1,2;ReferenceTime: 3,4;};Take: \"T2\";};"
    "SceneGenericPersistence: {;SceneInfo: \"SceneInfo::GlobalInfo\" {;Type: \"UserData\";"
    "MetaData: {;Title: \"title\";};};}";

// A take whose details lie in a take file, a missing file and a pipe.
std::string TakeWithFile(const char* name, const char* file) {
    // The block carries its own comment and local span, so a test can tell whether the take file
    // or the block supplied the details.
    return std::string("Take: \"") + name + "\" {;FileName: \"" + file + "\";Comments: \"in block\";LocalTime: 1,2;};";
}

struct ReaderTest : ::testing::Test {
    ~ReaderTest() override {
        if (mOptions) mOptions->Destroy();
    }
    // Kept until the next call.
    KStreamOptionsZeq* Options(KZeqReaderZeq& reader, bool parse) {
        if (mOptions) mOptions->Destroy();
        // A null result stays null through the cast, so callers can test for it.
        return mOptions = static_cast<KStreamOptionsZeq*>(reader.GetReadOptions(parse));
    }
    // -1 sets a file that would not open apart from one with no extension sections.
    int ExtensionSections(const std::string& path) {
        KZeq file;
        return file.ProjectOpen(path.c_str()) ? file.ProjectGetExtensionSectionCount() : -1;
    }
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
    // Declared after mManager, and mReader after mImporter, because each constructor takes the
    // member before it.
    KZeqImporter mImporter{mManager};
    KZeqReaderZeq mReader{mManager, mImporter};
    KStreamOptionsZeq* mOptions = nullptr;
};

struct ReaderModeTest : ReaderTest, ::testing::WithParamInterface<int> {};

}  // namespace

// Options gathered from the main section; only a plain binary file takes a
// "Summary" back, and reads it from then on.
TEST_P(ReaderModeTest, OptionsFromTheMainSectionAndTheSummary) {
    const std::string path = mDir / "rich.zeq";
    MakeZeqFile(path, 6000, GetParam(), kRichMainSection);
    const bool binary = GetParam() == 1;
    // Each pass opens the same file with a fresh reader, so the second pass sees whatever the
    // first left in the file.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        KZeqReaderZeq reader(mManager, mImporter);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        EXPECT_EQ(GetParam(), reader.GetImportMode());
        // Without parsing, options come only from a stored Summary: none exists on the first pass,
        // and only the binary file has one on the second.
        EXPECT_EQ(pass == 1 && binary, Options(reader, false) != nullptr);
        KStreamOptionsZeq* options = Options(reader, true);
        ASSERT_NE(nullptr, options);
        // -1 is the no-error value after a good parse.
        EXPECT_EQ(-1, reader.GetLastErrorID());
        // The counts follow the main section: 2 models, 2 devices, 1 character, 3 actors, 3
        // constraints across the two groups (2 + 1), and 2 videos of type "Clip", with the "Other"
        // one not counted.
        const int counts[] = {2, 2, 1, 3, 3, 2};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(counts[i], options->GetContentCount(i)) << i;
        // The template comes from the second model, whose name ends in the export mark.
        ASSERT_TRUE(options->GetTemplate() && options->GetTakeInfoCount() == 2 && options->GetSceneInfo());
        EXPECT_STREQ("T1", options->GetCurrentTake().Buffer());  // "none" names no take
        const KZeqTakeInfo& take = *options->GetTakeInfo(0);
        EXPECT_TRUE(take.mDescription == "c1" && take.mImportName == "T1" && take.mReferenceTimeSpan.GetStop() == KTime(4));
        EXPECT_STREQ("title", options->GetSceneInfo()->mTitle.Buffer());
        // The binary file holds one extension section on both passes, so parsing again adds no
        // second Summary.
        EXPECT_EQ(binary ? 1 : 0, ExtensionSections(path));
    }
}
INSTANTIATE_TEST_SUITE_P(Modes, ReaderModeTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "Ascii" : info.param == 1 ? "Binary" : "Encrypted");
                         });

TEST_F(ReaderTest, TemplateMarkIsTheWholeLastPartOfAModelName) {
    // The mark counts only as the whole text after the last colon, in exact letter case; a suffix
    // after it, capitals, or a later part all leave the flag off.
    const struct { const char* mName; bool mTemplate; } rows[] = {{"Model::~zeqexport~", true}, {"~zeqexport~", true}, {"a:b:~zeqexport~", true},
                {"Model::~zeqexport~x", false}, {"Model::~ZEQEXPORT~", false}, {"~zeqexport~:a", false}};
    for (const auto& row : rows) {
        const std::string path = mDir / "t.zeq";
        MakeZeqFile(path, 6000, 0, std::string("Model: \"") + row.mName + "\"");
        ASSERT_TRUE(mReader.FileOpen(path.c_str()));
        EXPECT_EQ(row.mTemplate, Options(mReader, true)->GetTemplate()) << row.mName;
    }
}

// Take details come from a take file when "FileName" names one; else from the
// block, except in files before version 2000.
TEST_F(ReaderTest, TakeFilesAndTheirFallbacks) {
    // The take file is binary, and its main section has a comment but no time spans.
    MakeZeqFile(mDir / "side.tak", 6000, 1, "Comments: \"from file\"");
    // A named pipe stands where a take file is expected, so the reader meets a path that exists
    // but is not a regular file.
    ASSERT_EQ(0, ::mkfifo((mDir / "pipe.tak").c_str(), 0600));
    // Version 1000 is before 2000, so there the block details of takes whose file fails are
    // dropped, while 6000 uses them.
    for (int version : {1000, 6000}) {
        const std::string path = mDir / "takes.zeq";
        MakeZeqFile(path, version, 0,
                    "Takes: {;" + TakeWithFile("onFile", "side.tak") + TakeWithFile("missing", "gone.tak") +
                        TakeWithFile("pipe", "pipe.tak") + "}");
        ASSERT_TRUE(mReader.FileOpen(path.c_str()));
        KStreamOptionsZeq* options = Options(mReader, true);
        ASSERT_EQ(3, options->GetTakeInfoCount());
        EXPECT_STREQ("onFile", options->GetCurrentTake().Buffer());  // no "Current": the first take
        EXPECT_TRUE(options->GetTakeInfo(0)->mDescription == "from file");
        // The take file replaces the whole block: with no LocalTime in it, the stop stays zero
        // rather than the block's 2.
        EXPECT_EQ(KTime(), options->GetTakeInfo(0)->mLocalTimeSpan.GetStop());
        for (int i : {1, 2}) {
            // For the missing file and the pipe: an empty comment and a zero stop at 1000, and the
            // block's "in block" and 2 at 6000.
            EXPECT_STREQ(version == 1000 ? "" : "in block", options->GetTakeInfo(i)->mDescription.Buffer());
            EXPECT_EQ(KTime(version == 1000 ? 0 : 2), options->GetTakeInfo(i)->mLocalTimeSpan.GetStop());
        }
    }
    // An empty Takes block gives no takes and no current take.
    MakeZeqFile(mDir / "none.zeq", 6000, 0, "Takes: {;}");
    ASSERT_TRUE(mReader.FileOpen((mDir / "none.zeq").c_str()));
    KStreamOptionsZeq* options = Options(mReader, true);
    EXPECT_TRUE(options->GetCurrentTake().IsEmpty() && options->GetTakeInfoCount() == 0);
}

// A take that no object record uses is a take of the scene all the same,
// with its comment and spans, and is written again.
TEST_F(ReaderTest, TakeWithoutObjectsIsKept) {
    // No "T1.tak" is created beside the file, so the take's details come from its block.
    const char* const kTakes =
        "Takes: {;Current: \"T1\";Take: \"T1\" {;FileName: \"T1.tak\";LocalTime: 0,46186158000;"
        "ReferenceTime: 5,92372316000;Comments: \"nothing moves\";};}";
    // Version 5.8 in ASCII and binary, and 6.0 encrypted.
    const struct { int mVersion, mMode; } rows[] = {{5800, 0}, {5800, 1}, {6000, 2}};
    for (const auto& row : rows) {
        // The trace joins version and mode, so 5800 with mode 1 shows as 58001.
        SCOPED_TRACE(row.mVersion * 10 + row.mMode);
        const std::string path = mDir / "takes.zeq";
        MakeZeqFile(path, row.mVersion, row.mMode, kTakes);
        KZeqScene* scene = zeqiotest::ReadZeqFile(mManager, path);
        ASSERT_NE(nullptr, scene);
        // Each pass checks the take, then writes the scene in the first file form and reads it
        // back, so the take must survive two write-read trips.
        for (int pass = 0; pass < 2; ++pass) {
            const KZeqTakeInfo* take = scene->GetTakeInfo(KString("T1"));
            ASSERT_NE(nullptr, take) << pass;
            EXPECT_STREQ("nothing moves", take->mDescription.Buffer());
            EXPECT_EQ(KTime(46186158000), take->mLocalTimeSpan.GetStop());
            EXPECT_EQ(KTime(5), take->mReferenceTimeSpan.GetStart());
            EXPECT_STREQ("T1", scene->GetCurrentTakeName());
            ASSERT_TRUE(zeqiotest::WriteZeqFile(mManager, *scene, zeqiotest::kZeqFileCases[0], path));
            ASSERT_NE(nullptr, scene = zeqiotest::ReadZeqFile(mManager, path));
        }
    }
}

TEST_F(ReaderTest, LayoutDecision) {
    // Versions encode as major*1000 + minor*100 + revision, so 5801 is 5.8.1; the table expects
    // the pre-6 layout below 5800, never above it, and at exactly 5800 only when the main section
    // has no "Definitions".
    const struct { int mVersion; bool mDefinitions, mBefore6; } rows[] = {
        {5800, false, true}, {5800, true, false}, {5700, true, true},   {5801, false, false},
        {4000, false, true}, {5900, false, false}, {6000, false, false}, {3000, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mVersion);
        const std::string path = mDir / "layout.zeq";
        // Binary files protected by "pw", which the options supply for the read.
        MakeZeqFile(path, row.mVersion, 1, row.mDefinitions ? "Definitions: 0" : "", "pw");
        ASSERT_TRUE(mReader.FileOpen(path.c_str()));
        KStreamOptionsZeq options;
        options.SetPassword("pw");
        int major, minor, revision;
        mReader.GetVersion(major, minor, revision);
        EXPECT_EQ(row.mVersion, major * 1000 + minor * 100 + revision);
        EXPECT_TRUE(mReader.Read(*mManager.CreateKZeqScene(), &options));
        EXPECT_EQ(row.mBefore6, mReader.GetZeqObject()->IsBeforeVersion6());
    }
}

// A refused read still clears the scene.
TEST_F(ReaderTest, ReadFailuresClearTheScene) {
    KZeqScene* scene = mManager.CreateKZeqScene();
    KStreamOptionsZeq zeq;
    // A scene information is set first so the test can see the failed read remove it.
    scene->SetSceneInfo(mManager.CreateKZeqSceneInfo());
    EXPECT_TRUE(!mReader.Read(*scene, &zeq) && mReader.GetLastErrorID() == KZeqReader::eFileNotOpened);
    EXPECT_EQ(nullptr, scene->GetSceneInfo());
    MakeZeqFile(mDir / "a.zeq", 6000, 1, kRichMainSection);
    ASSERT_TRUE(mReader.FileOpen((mDir / "a.zeq").c_str()));
    KStreamOptionsMotion motion;
    // Motion options are refused as the wrong kind of options for this reader.
    EXPECT_TRUE(!mReader.Read(*scene, &motion) && mReader.GetLastErrorID() == KZeqReader::eStreamOptionsNotSet);
    // Null options fail; the ZEQ options then read the file, whose "SceneGenericPersistence"
    // supplies the scene information again.
    EXPECT_TRUE(!mReader.Read(*scene, nullptr) && mReader.Read(*scene, &zeq));
    ASSERT_NE(nullptr, scene->GetSceneInfo());  // from "SceneGenericPersistence"
    EXPECT_STREQ("title", scene->GetSceneInfo()->mTitle.Buffer());
    // Closing succeeds once; a second close has no file and fails.
    EXPECT_TRUE(mReader.FileClose() && !mReader.FileClose());
    // A missing file neither opens nor leaves the reader reporting an open file.
    EXPECT_FALSE(mReader.FileOpen((mDir / "missing.zeq").c_str()) || mReader.IsFileOpen());
    EXPECT_EQ(KZeqReader::eFileNotOpened, mReader.GetLastErrorID());
}

// A wrong password sends event 16; a handler may unlock the file meanwhile.
TEST_F(ReaderTest, PasswordCheckAndItsEvent) {
    MakeZeqFile(mDir / "p.zeq", 6000, 2, "Model: 1", "secret");
    MakeZeqFile(mDir / "open.zeq", 6000, 2, "Model: 1");
    KEventManager events;
    static int seen = 0;  // events; a handler unlocks from the second on
    // The lambda captures nothing and reaches the counter as a static local; it unlocks through
    // the event's sender, cast to the file object.
    events.AddHandler([](const KEvent& event, void*) {
        if (event.mCode == 16 && seen++ > 0) static_cast<IZeqObject*>(event.mSender)->CheckPassword("secret");
    }, nullptr);
    KSetGlobalEventManager(&events);
    ASSERT_TRUE(mReader.FileOpen((mDir / "open.zeq").c_str()) && mReader.GetZeqObject()->ProjectOpenMainSection());
    // A file with no password accepts any, the empty one included, and sends no event, since the
    // count ends at 2 from the two attempts below.
    EXPECT_TRUE(mReader.ReadPassword("") && mReader.ReadPassword("any"));
    ASSERT_TRUE(mReader.FileOpen((mDir / "p.zeq").c_str()) && mReader.GetZeqObject()->ProjectOpenMainSection());
    // First wrong password: the event arrives with seen at 0, the handler does nothing, and the
    // check fails.
    EXPECT_FALSE(mReader.ReadPassword("wrong"));
    // Second attempt: seen is 1, the handler calls CheckPassword with the right password, and the
    // same wrong attempt now succeeds.
    EXPECT_TRUE(mReader.ReadPassword("wrong"));
    EXPECT_EQ(2, seen);
    // The event manager is a local, so it is unregistered before it goes out of scope.
    KSetGlobalEventManager(nullptr);
}

// Sized images come back byte for byte through every writer (zeqwriter tests); here the refusals.
TEST_F(ReaderTest, ThumbnailAndSceneInformationRecords) {
    // Four thumbnail records that are all refused, then a scene information typed "userdata" in
    // lower case and one typed "Other".
    MakeZeqFile(mDir / "r.zeq", 6000, 1,
                "Thumbnail: {;Size: 64;ImageEncoding: 1;};Thumbnail: {;Size: 0;};Thumbnail: {;Size: 64;Format: 2;};"
                "Thumbnail: \"no block\";SceneInfo: {;Type: \"userdata\";};SceneInfo: {;Type: \"Other\";}");
    KZeq file;
    ASSERT_TRUE(file.ProjectOpen((mDir / "r.zeq").c_str(), true, true));
    // Four calls meet the four refused records, and the fifth finds no thumbnail left; each
    // returns null.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(nullptr, ZeqReadThumbnail(file, mManager)) << i;
    KZeqSceneInfo* info = ZeqReadSceneInfo(file, mManager);
    ASSERT_NE(nullptr, info);  // the type in any letter case, no "MetaData"
    EXPECT_TRUE(info->mTitle.IsEmpty() && info->mComment.IsEmpty() && !info->GetSceneThumbnail());
    // The "Other" record is not read as scene information.
    EXPECT_EQ(nullptr, ZeqReadSceneInfo(file, mManager));
}

// The reader (into an extension section of the file it reads) and the 5.8
// writer write the two records alike; a null scene information and a
// thumbnail of no size write nothing.
TEST_F(ReaderTest, BothOwnersWriteTheInformationRecords) {
    // 64 by 64 at 24 bits is 12288 bytes; the pattern i * 7 wraps at 256, so neighbouring bytes
    // differ.
    KZeqThumbnail* picture = mManager.CreateKZeqThumbnail();
    picture->SetDataFormat(KZeqThumbnail::eRGB_24), picture->SetSize(KZeqThumbnail::e64x64);
    for (int i = 0; i < picture->GetSizeInBytes(); ++i) picture->GetThumbnailImage()[i] = static_cast<unsigned char>(i * 7);
    // A thumbnail whose size is never set.
    KZeqThumbnail* unsized = mManager.CreateKZeqThumbnail();
    KZeqSceneInfo* info = mManager.CreateKZeqSceneInfo();
    info->mTitle = "title", info->mRevision = "3";
    const std::string path = mDir / "own.zeq";
    MakeZeqFile(path, 6000, 1, "Takes: {;}");
    ASSERT_TRUE(mReader.FileOpen(path.c_str()));
    IZeqObject& file = *mReader.GetZeqObject();
    // The reader writes into a new extension section of the file it has open, and that section is
    // closed before the file.
    ASSERT_TRUE(file.ProjectCreateExtensionSection(false));
    // A null scene information and an unsized thumbnail are expected to write nothing, so each
    // file ends up with one record of each kind.
    mReader.WriteSceneInfo(nullptr), mReader.WriteThumbnail(unsized);
    mReader.WriteSceneInfo(info), mReader.WriteThumbnail(picture);
    ASSERT_TRUE(file.ProjectCloseSection() && mReader.FileClose());
    KZeqExporter exporter(mManager);
    KZeqWriterZeq writer(mManager, exporter);
    ASSERT_TRUE(writer.FileCreate((mDir / "w.zeq").c_str()));
    writer.WriteSceneInfo(nullptr), writer.WriteSceneInfo(info), writer.WriteThumbnail(picture);
    ASSERT_TRUE(writer.FileClose());
    for (const std::string& written : {path, std::string(mDir / "w.zeq")}) {
        KZeq read;
        // The reader's records sit in extension section 0 of its file, while the writer's are read
        // without opening an extension section.
        ASSERT_TRUE(read.ProjectOpen(written.c_str(), true, written != path)) << written;
        if (written == path) {
            ASSERT_TRUE(read.ProjectOpenExtensionSection(0));
        }
        EXPECT_EQ(1, read.FieldGetInstanceCount("SceneInfo")) << written;
        EXPECT_EQ(1, read.FieldGetInstanceCount("Thumbnail")) << written;
        KZeqSceneInfo* back = ZeqReadSceneInfo(read, mManager);
        ASSERT_NE(nullptr, back) << written;
        // The scene information comes back without a thumbnail, which is read as a record of its
        // own.
        EXPECT_TRUE(back->mTitle == "title" && back->mRevision == "3" && !back->GetSceneThumbnail());
        KZeqThumbnail* image = ZeqReadThumbnail(read, mManager);
        ASSERT_TRUE(image && image->GetSizeInBytes() == 12288) << written;
        EXPECT_EQ(0, std::memcmp(picture->GetThumbnailImage(), image->GetThumbnailImage(), 12288)) << written;
    }
}

// "Channel" records into the matching channels of a tree, missing ones
// created, until no record is left.
TEST_F(ReaderTest, AnimationChannelsReadIntoATree) {
    // The source tree has "Speed", with value 3 and keys of 10 at 0 and 11 at one second, and
    // "Weight", with value 0.5 and no keys.
    KFCurveNode* source = KFCurveNodeCreate("Take");
    KFCurve* speed = source->FindOrCreate("Speed", true)->FCurveGet();
    speed->SetValue(3.0f);
    for (int second : {0, 1}) {
        KFCurveKey key;
        key.Set(KTime(46186158000LL * second), 10.0f + second, KFCURVE_INTERPOLATION_LINEAR, 0, 0, 0,
                KFCURVE_WEIGHTED_NONE, 0, 0, 0, 0);
        speed->KeyAdd(key.GetTime(), key);
    }
    source->FindOrCreate("Weight", true)->FCurveGet()->SetValue(0.5f);
    const std::string path = mDir / "channels.zeq";
    {
        KZeq file;
        ASSERT_TRUE(file.ProjectCreate(path.c_str(), true, false));
        file.FieldWriteBegin("Take"), file.FieldWriteBlockBegin();
        // Each channel is stored as a "Channel" record inside the "Take" block.
        for (int i = 0; i < source->GetCount(); ++i) source->Get(i)->ZeqStore(&file, false, true, true, "Channel", false);
        file.FieldWriteBlockEnd(), file.FieldWriteEnd();
        ASSERT_TRUE(file.ProjectClose());
    }
    // The source is destroyed so nothing read afterwards can come from it.
    source->Destroy();
    KZeq file;
    ASSERT_TRUE(file.ProjectOpen(path.c_str(), true, true) && file.FieldReadBegin("Take") && file.FieldReadBlockBegin());
    KFCurveNode* tree = KFCurveNodeCreate("Take");
    // The tree starts with Speed only, and its curve pointer is kept to check that the keys land
    // in that same curve.
    KFCurve* held = tree->FindOrCreate("Speed", true)->FCurveGet();
    // With no tree, the call succeeds without using up records, which stay for the next call.
    EXPECT_TRUE(mReader.ReadAnimation(file, nullptr));  // no tree: nothing read
    EXPECT_TRUE(mReader.ReadAnimation(file, tree));
    // No "Channel" record is left once the tree has read them.
    EXPECT_FALSE(file.FieldReadBegin("Channel"));
    ASSERT_EQ(2, tree->GetCount());
    EXPECT_TRUE(held->GetValue() == 3.0f && held->KeyGetCount() == 2 && held->KeyGetPtr(1)->GetValue() == 11.0f);
    // Weight was created by the read, carrying its value.
    KFCurveNode* weight = tree->Get(tree->Find("Weight"));
    EXPECT_TRUE(weight && weight->FCurveGet() && weight->FCurveGet()->GetValue() == 0.5f);
    tree->Destroy();
}

// A take curve with keys of every flag combination, among them cubic keys
// whose tangent mode gets no letter (0, 0x300, 0x800, ...), reads from a 6.0
// and a 5.8 ASCII file as from the binary file of that version.
TEST(ZeqAsciiCurveTest, KeysOfEveryKindReadAsFromTheBinaryFile) {
    zeqtest::TempDir dir;
    KZeqSdkManager manager;
    KZeqScene* scene = manager.CreateKZeqScene();
    KZeqNode* node = manager.CreateKZeqNode("Body");
    node->SetNodeAttribute(manager.CreateKZeqNull());
    scene->GetRootNode()->AddChild(node);
    scene->CreateTake("Walk");
    node->SetCurrentTakeNode("Walk");
    KFCurve* curve = node->GetCurrentTakeNode()->GetTranslationX();
    int count = 0;
    // Interpolation steps by 2, tangent mode by 0x100, and weights and velocities by their right
    // flag, each up to its ALL mask, so each combination gets one key.
    for (unsigned int interpolation = 0; interpolation <= KFCURVE_INTERPOLATION_ALL; interpolation += 2)
        for (unsigned int mode = 0; mode <= KFCURVE_TANGEANT_ALL; mode += 0x100)
            for (unsigned int weights = 0; weights <= KFCURVE_WEIGHTED_ALL; weights += KFCURVE_WEIGHTED_RIGHT)
                for (unsigned int velocities = 0; velocities <= KFCURVE_VELOCITY_ALL;
                     velocities += KFCURVE_VELOCITY_RIGHT) {
                    KFCurveKey key{};
                    const float slope = count % 2 ? 1.5f : 0.0f;
                    // Keys lie one frame apart at 1539538600 ticks, a thirtieth of the one-second
                    // count used elsewhere; slopes alternate between 0 and 1.5, and values cycle
                    // from 0 to 4.
                    key.Set(KTime(1000 + count * 1539538600LL), float(count % 5), interpolation, mode, slope, slope,
                            weights, 0.25f, 0.5f, 0.125f, 0.75f);
                    key.SetTangeantVelocityMode(velocities);
                    curve->KeyAdd(key.GetTime(), key);
                    ++count;
                }
    node->SetCurrentTakeNode(0);
    for (int ascii : {0, 3}) {  // the ASCII form of 6.0 and of 5.8; the binary one follows it
        // forms[1] is the binary form that follows each ASCII one in kZeqFileCases.
        const zeqiotest::ZeqFileCase* forms = &zeqiotest::kZeqFileCases[ascii];
        SCOPED_TRACE(forms[0].mName);
        KZeqScene* read[2] = {};
        for (int f = 0; f < 2; ++f) {
            const std::string path = dir / (std::string(forms[f].mName) + ".zeq");
            std::string error;
            ASSERT_TRUE(zeqiotest::WriteZeqFile(manager, *scene, forms[f], path, "", &error)) << error;
            read[f] = zeqiotest::ReadZeqFile(manager, path, "", &error);
            ASSERT_NE(nullptr, read[f]) << forms[f].mName << ": " << error;
        }
        // The binary read is the reference for the ASCII read of the same version.
        EXPECT_EQ("", zeqcompare::CompareScenes(*read[1], *read[0]).Report());
        // Only the keys without an interpolation letter are left out.
        KZeqNode* body = read[0]->GetRootNode()->FindChild("Body");
        ASSERT_NE(nullptr, body);
        body->SetCurrentTakeNode("Walk");
        // Three eighths of the written keys are expected in the ASCII read.
        EXPECT_EQ(3 * count / 8, body->GetCurrentTakeNode()->GetTranslationX()->KeyGetCount());
    }
}

TEST(ZeqReaderUtilitiesTest, TokensAndCameraNames) {
    // Tokens must match exactly: a different letter case, a near spelling, an empty string or an
    // unknown token gives 0.
    EXPECT_TRUE(ConvertMappingModeToken("ByVertice") == 1 && ConvertMappingModeToken("AllSame") == 4);
    for (const char* other : {"byVertice", "ByVertica", "", "NoMappingInformation"})
        EXPECT_EQ(0, ConvertMappingModeToken(other)) << other;
    EXPECT_TRUE(ConvertReferenceModeToken("IndexToDirect") == 2 && ConvertReferenceModeToken("Direct") == 0);
    EXPECT_TRUE(ConvertBlendModeToken("Modulate2") == 3 && ConvertBlendModeToken("Translucent") == 0);
    // "Model::" is dropped only from the exact producer camera names; another letter case, a
    // trailing space or another camera keeps the name as given.
    EXPECT_TRUE(KZeqReaderZeq::ConvertCameraName("Model::Producer Top") == "Producer Top" &&
                KZeqReaderZeq::ConvertCameraName("Model::Camera Switcher") == "Camera Switcher");
    for (const char* same : {"Producer Top", "Model::producer top", "Model::Producer Top ", "Model::Cam"})
        EXPECT_STREQ(same, KZeqReaderZeq::ConvertCameraName(same).Buffer());
}

TEST_F(ReaderTest, FileSearchAgainstTheFilesDirectory) {
    MakeZeqFile(mDir / "s.zeq", 6000, 1, "");
    zeqtest::WriteFile(mDir / "there.png", "x");
    ASSERT_TRUE(mReader.FileOpen((mDir / "s.zeq").c_str()));
    // Names resolve against the opened file's directory: the first of the two that exists is
    // returned, and when neither exists, the first non-empty name is.
    EXPECT_EQ(mDir / "gone.png", zeqtest::Str(mReader.FindFile("gone.png", "nope.png")));
    EXPECT_EQ(mDir / "there.png", zeqtest::Str(mReader.FindFile("", "there.png")));
    EXPECT_EQ(mDir / "there.png", zeqtest::Str(mReader.FindFile("gone.png", "there.png")));
    EXPECT_EQ(mDir / "nope.png", zeqtest::Str(mReader.FindFile(nullptr, "nope.png")));
    // Two empty names give an empty path.
    EXPECT_TRUE(mReader.FindFile("", "").IsEmpty());
}

// Another program's "Summary" that lists no takes, in a later section of a whole 6.0 file: the
// take of the main section is read with its keys all the same.
TEST_P(ReaderModeTest, ASummaryWithoutTakesHidesNoTake) {
    if (GetParam() == 2) GTEST_SKIP() << "an encrypted file takes no later section from outside the writer";
    KZeqScene* scene = mManager.CreateKZeqScene();
    KZeqNode* node = mManager.CreateKZeqNode("A");
    node->SetNodeAttribute(mManager.CreateKZeqNull());
    scene->GetRootNode()->AddChild(node);
    ASSERT_TRUE(scene->CreateTake("T1"));
    node->SetCurrentTakeNode("T1");
    KFCurve* curve = node->GetCurrentTakeNode()->GetTranslationX();
    curve->KeyModifyBegin();
    // At 1539538600 ticks a frame, frames 0 and 30 put keys of 0 and 30 at 0 and one second.
    for (int frame : {0, 30}) curve->KeyAppendFast(KTime(frame * 1539538600LL), static_cast<float>(frame));
    curve->KeyModifyEnd();
    const std::string path = mDir / "summarised.zeq";
    ASSERT_TRUE(zeqiotest::WriteZeqFile(mManager, *scene, zeqiotest::kZeqFileCases[GetParam()], path));
    const char* const kSummary = "Summary: {\n Version: 101\n Template: 0\n PasswordProtection: 0\n"
                                 " ContentCount: {\n  Version: \"100\"\n  Model: 1\n }\n}\n";
    // In ASCII, the Summary goes in as text before the last "@End" under a 6000 section header; in
    // binary, it is written into a new extension section.
    if (GetParam() == 0) {
        std::string text = zeqtest::ReadFile(path);
        const std::size_t end = text.rfind("@End");
        ASSERT_NE(std::string::npos, end);
        zeqtest::WriteFile(path, text.insert(end, std::string("@Section: 6000\n") + kSummary));
    } else {
        KZeq file;
        ASSERT_TRUE(file.ProjectOpen(path.c_str()) && file.ProjectCreateExtensionSection(false));
        file.FieldWriteBegin("Summary"), file.FieldWriteBlockBegin();
        // The binary Summary has only a version and a template flag, and neither form lists any
        // take.
        file.FieldWriteBegin("Version"), file.FieldWriteI(101), file.FieldWriteEnd();
        file.FieldWriteBegin("Template"), file.FieldWriteI(0), file.FieldWriteEnd();
        file.FieldWriteBlockEnd(), file.FieldWriteEnd();
        ASSERT_TRUE(file.ProjectCloseSection() && file.ProjectClose());
    }
    ASSERT_TRUE(mReader.FileOpen(path.c_str()));
    // Without parsing, the options still hold the main section's take, not the empty take list of
    // the later Summary.
    KStreamOptionsZeq* options = Options(mReader, false);
    ASSERT_NE(nullptr, options);
    ASSERT_EQ(1, options->GetTakeInfoCount());
    EXPECT_STREQ("T1", options->GetCurrentTake().Buffer());
    ASSERT_TRUE(mReader.FileClose());
    std::string error;
    // A full read also keeps the take, its information and both keys.
    KZeqScene* read = zeqiotest::ReadZeqFile(mManager, path, "", &error);
    ASSERT_NE(nullptr, read) << error;
    ASSERT_NE(nullptr, read->GetTakeInfo(KString("T1")));
    KZeqNode* back = read->GetRootNode()->GetChildCount() == 1 ? read->GetRootNode()->GetChild(0) : nullptr;
    ASSERT_TRUE(back && back->SetCurrentTakeNode("T1"));
    KFCurve* keys = back->GetCurrentTakeNode()->GetTranslationX();
    ASSERT_EQ(2, keys->KeyGetCount());
    EXPECT_EQ(30.0f, keys->KeyGet(1).GetValue());
}
