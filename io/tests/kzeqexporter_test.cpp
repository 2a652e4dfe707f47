/*
 * Tests the exporter's state-to-option mapping, its format table and how a failed export reports
 * itself: the error id, the error text and the system's reason. Each fixture test gets its own
 * temporary directory, a manager, an exporter bound to that manager and a scene made by it.
 * Members are built in the order they are declared, so the manager exists before the exporter and
 * the scene use it. The close test shares one global path with a progress callback, which removes
 * that directory while the file is still being written.
 */
#include "io/kzeqexporter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "fileio/tests/fileio_test_support.h"
#include "io/kstreamoptionsmotion.h"
#include "io/kstreamoptionszeq.h"
#include "object/izeqobject.h"
#include "scene/kzeqnode.h"
#include "scene/kzeqscene.h"
#include "scene/kzeqsdkmanager.h"

using namespace zeqsdk_400;

namespace {

// The manager must stay declared before the exporter and the scene, since both are built from it.
struct ExporterTest : ::testing::Test {
    zeqtest::TempDir mDir;
    KZeqSdkManager mManager;
    KZeqExporter mExporter{mManager};
    KZeqScene* mScene = mManager.CreateKZeqScene();
};

// A plain progress callback gets no user data, so the directory it removes is passed through this
// global; it must be set before the callback is installed.
std::string gDoomedDirectory;
// Takes the file's directory away while the file is being written.
void RemoveDirectory(const char*, const char*, float) { std::filesystem::remove_all(gDoomedDirectory); }

}  // namespace

TEST_F(ExporterTest, StatesSetTheirOptions) {
    mExporter.Initialize("x.zeq");
    // After Initialize, every state from 0 to 10 is on except state 3.
    for (int state = 0; state <= 10; ++state) EXPECT_EQ(state != 3, mExporter.GetState(state)) << state;
    // Each state switched off alone clears exactly its option.
    const int optionOf[] = {0, 1, 2, 11, 3, 4, 5, 6, 7, 8, 9};
    for (int state = 0; state <= 10; ++state) {
        // The reset and then state 3 on leave every state on, so switching off the one state under
        // test isolates its option.
        mExporter.ResetConfiguration(), mExporter.SetState(3, true), mExporter.SetState(state, false);
        KStreamOptionsZeq set;
        mExporter.SetExportOptionsInfo(&set);
        for (int option = 0; option < 12; ++option)
            EXPECT_EQ(option != optionOf[state] && option != 10, set.GetOption(option)) << state << " " << option;
        EXPECT_FALSE(set.GetPasswordProtection());
    }
    // Only format 0 (ZEQ binary) and format 3 (ZEQ 5.0 binary) count as binary; the encrypted
    // format 2 does not.
    for (int format = 0; format < 20; ++format)
        EXPECT_EQ(format == 0 || format == 3, (mExporter.SetFileFormat(format), mExporter.IsFileModeBinary())) << format;
    mExporter.SetFileModeBinary(false);
    EXPECT_EQ(KZeqExporter::eZEQ_ASCII, mExporter.GetFileFormat());
    KStreamOptions* options = mExporter.GetExportOptions();
    EXPECT_TRUE(options && options->Is(KStreamOptionsZeq::ClassId));
    mExporter.ReleaseExportOptions(options);
    mExporter.SetPassword("pw");
    KStreamOptionsZeq set;
    mExporter.SetExportOptionsInfo(&set);
    EXPECT_TRUE(set.GetPasswordProtection() && set.GetPassword() == "pw");
    // For a nested write: a default set, whatever the states; none without a file object.
    EXPECT_TRUE(!mExporter.GetExportOptions(nullptr) && mExporter.GetLastErrorID() == KZeqIO::eFileNotCreated);
    // State 0 is switched off here, yet the nested set still has option 0 on, which shows the
    // states are ignored.
    mExporter.SetState(0, false);
    std::unique_ptr<IZeqObject> file(KZeqObjectCreate());
    KStreamOptions* nested = mExporter.GetExportOptions(file.get());
    ASSERT_TRUE(nested && nested->Is(KStreamOptionsZeq::ClassId));
    EXPECT_TRUE(static_cast<KStreamOptionsZeq*>(nested)->GetOption(0) && !static_cast<KStreamOptionsZeq*>(nested)->GetPasswordProtection());
    mExporter.ReleaseExportOptions(nested);
}

// The 19 rows as the file dialogs list them, and the null row after them.
TEST_F(ExporterTest, FormatDescriptionsAndExtensions) {
    // Row index equals the format number passed to the static lookups.
    const char* const rows[][2] = {
        {"ZEQ binary (*.zeq)", "zeq"},          {"ZEQ ascii (*.zeq)", "zeq"},
        {"ZEQ encrypted (*.zeq)", "zeq"},       {"ZEQ 5.0 binary (*.zeq)", "zeq"},
        {"ZEQ 5.0 ascii (*.zeq)", "zeq"},       {"Biovision (*.bvh)", "bvh"},
        {"Motion Analysis HTR (*.htr)", "htr"}, {"Motion Analysis TRC (*.trc)", "trc"},
        {"Acclaim ASF (*.asf)", "asf"},         {"Acclaim AMC (*.amc)", "amc"},
        {"Vicon C3D (*.c3d)", "c3d"},           {"Adaptive Optics AOA (*.aoa)", "aoa"},
        {"Superfluo MCD (*.mcd)", "mcd"},       {"Puppeteer VPM (*.vpm)", "vpm"},
        {"Corvantis MOV (*.mov)", "mov"},       {"Ascension BRD (*.brd)", "brd"},
        {"Autocad DXF (*.dxf)", "dxf"},         {"3D Studio 3DS (*.3ds)", "3ds"},
        {"Vonex OBJ (*.obj)", "obj"}};
    for (int row = 0; row < 19; ++row) {
        EXPECT_STREQ(rows[row][0], KZeqExporter::GetFileFormatDescription(row)) << row;
        EXPECT_STREQ(rows[row][1], KZeqExporter::GetFileFormatExtension(row)) << row;
    }
    // 19 is one past the last row; 20 and -1 lie further outside the table.
    for (int row : {19, 20, -1}) {
        EXPECT_EQ(nullptr, KZeqExporter::GetFileFormatDescription(row)) << row;
        EXPECT_EQ(nullptr, KZeqExporter::GetFileFormatExtension(row)) << row;
    }
}

TEST_F(ExporterTest, RowsNotBuiltMissingNamesAndFilesNotCreated) {
    const std::string path = mDir / "m.bvh";
    mExporter.Initialize(path.c_str());
    // The Biovision row fails differently depending on the options. With none, the error is
    // eStreamOptionsNotSet; with motion options, the format itself is reported unavailable, no
    // option set is offered and no file appears.
    mExporter.SetFileFormat(KZeqExporter::eBIOVISION_BVH);
    EXPECT_TRUE(!mExporter.Export(*mScene) && mExporter.GetLastErrorID() == KZeqIO::eStreamOptionsNotSet);
    KStreamOptionsMotion motion;
    EXPECT_TRUE(!mExporter.Export(*mScene, &motion) && mExporter.GetLastErrorID() == KZeqIO::eUnidentifiedError);
    EXPECT_STREQ("Format not available", mExporter.GetLastErrorString());
    EXPECT_EQ(nullptr, mExporter.GetExportOptions());
    EXPECT_FALSE(std::filesystem::exists(path));
    mExporter.SetFileFormat(19);
    EXPECT_TRUE(!mExporter.Export(*mScene, &motion) && mExporter.GetLastErrorID() == KZeqIO::eIndexOutOfRange);
    mExporter.SetFileFormat(KZeqExporter::eZEQ_BINARY);
    // An empty name is rejected before any file is attempted.
    mExporter.Initialize("");
    EXPECT_TRUE(!mExporter.Export(*mScene) && mExporter.GetLastErrorID() == KZeqIO::eUninitializedFilename);
    mExporter.Initialize((mDir / "no/such/dir/x.zeq").c_str());
    EXPECT_FALSE(mExporter.Export(*mScene));
    EXPECT_STREQ("File not created", mExporter.GetLastErrorString());
    // The three-argument Export with a null object also fails as eFileNotCreated.
    EXPECT_TRUE(!mExporter.Export(*mScene, &motion, nullptr) && mExporter.GetLastErrorID() == KZeqIO::eFileNotCreated);
}

// A file the system will not create, or not put in place (a folder in the way, left as it was):
// the system's reason comes beside the error.
TEST_F(ExporterTest, FilesNotCreatedKeepTheSystemsReason) {
    // A directory named like the target gives EISDIR, and a plain file used as a path component
    // gives ENOTDIR.
    std::filesystem::create_directory(mDir / "folder.zeq");
    std::ofstream(mDir / "plain.txt") << "text";
    const std::pair<std::string, int> cases[] = {
        {mDir / "no/such/dir/x.zeq", ENOENT}, {mDir / "folder.zeq", EISDIR}, {mDir / "plain.txt/x.zeq", ENOTDIR}};
    for (const auto& [path, reason] : cases) {
        mExporter.Initialize(path.c_str());
        EXPECT_FALSE(mExporter.Export(*mScene)) << path;
        EXPECT_EQ(reason, mExporter.GetError().GetLastSystemError()) << path;
        EXPECT_STREQ("File not created", mExporter.GetLastErrorString()) << path;
    }
    // The failed export neither replaces nor fills the directory that stood in its way.
    EXPECT_TRUE(std::filesystem::is_directory(mDir / "folder.zeq") && std::filesystem::is_empty(mDir / "folder.zeq"));
}

// A user writing into a folder only its owner may write is told "Permission denied", as a caller
// telling the error and its reason (the message, else the system's) says it.
TEST(ExporterAsAnotherUserTest, AFolderThatMayNotBeWrittenSaysPermissionDenied) {
    // The folder can be read and entered but not written, and the opened-up temp root lets the
    // unprivileged user reach it.
    zeqtest::TempDir dir(zeqtest::TempDir::kOtherUsers);
    const std::string folder = dir / "ro";
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0555));
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    // AsUnprivileged yields nothing when no unprivileged user is available, which skips the test.
    const std::optional<std::string> said = zeqtest::AsUnprivileged(dir.Path().string(), [&]() -> std::string {
        KZeqSdkManager manager;
        KZeqScene* scene = manager.CreateKZeqScene();
        KZeqExporter exporter(manager);
        exporter.SetFileFormat(KZeqExporter::eZEQ_BINARY);
        KStreamOptions* write = exporter.Initialize((folder + "/t.zeq").c_str()) ? exporter.GetExportOptions() : nullptr;
        if (!write) return "no options";
        const bool written = exporter.Export(*scene, write);
        exporter.ReleaseExportOptions(write);
        if (written) return "written";
        KString refused;
        exporter.GetMessage(refused);
        const int reason = exporter.GetError().GetLastSystemError();
        // The message is used when there is one; otherwise the system's reason is turned into
        // text. For example, an empty message with a reason set yields "File not created
        // (Permission denied)".
        return std::string(exporter.GetLastErrorString()) + " (" +
               (refused.IsEmpty() && reason ? std::strerror(reason) : refused.Buffer()) + ")";
    });
    if (!said) GTEST_SKIP() << zeqtest::NoUnprivilegedUser(dir.Path().string());
    EXPECT_EQ("File not created (Permission denied)", *said);
    // The refused write leaves nothing behind in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    ::chmod(folder.c_str(), 0755);
}

// The file is only there once closed: a close that fails fails the export.
TEST_F(ExporterTest, AFileLostAtItsCloseFailsTheExport) {
    // The path is set before the callback that removes it is installed.
    gDoomedDirectory = mDir / "doomed";
    std::filesystem::create_directories(gDoomedDirectory);
    KStreamOptionsZeq options;
    mExporter.SetExportOptionsInfo(&options);
    options.SetProgressCallback(&RemoveDirectory);
    mExporter.Initialize((gDoomedDirectory + "/x.zeq").c_str());
    mExporter.SetFileFormat(KZeqExporter::eZEQ_5_BINARY);  // reports "Storing models"
    // The file could not take its name: not created, for the system's reason.
    EXPECT_FALSE(mExporter.Export(*mScene, &options));
    EXPECT_EQ(KZeqIO::eFileNotCreated, mExporter.GetLastErrorID());
    // The directory vanished before the file got its name, so the system reports ENOENT.
    EXPECT_EQ(ENOENT, mExporter.GetError().GetLastSystemError());
    // A later export to a directory that still exists succeeds, so the earlier failure leaves the
    // exporter usable.
    mExporter.Initialize((mDir / "kept.zeq").c_str());
    EXPECT_TRUE(mExporter.Export(*mScene) && std::filesystem::exists(mDir / "kept.zeq"));
}
