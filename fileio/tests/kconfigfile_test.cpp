#include "fileio/kconfigfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/klib.h"
#include "fileio/tests/fileio_test_support.h"
#include "fileio/tests/kfolderlockholder.h"
#include "fileio/tests/kpipewatchdog.h"

using namespace zeqsdk_400;
using zeqtest::ReadFile;
using zeqtest::WriteFile;
namespace fs = std::filesystem;

namespace {

class ConfigFileTest : public testing::Test {
protected:
    void SetUp() override { KLib_SetConfigDirectory(mDir.Path().c_str()); }
    void TearDown() override { KLib_SetConfigDirectory(""); }

    zeqtest::TempDir mDir;
    std::string mPath = mDir / "settings.txt";
};

TEST_F(ConfigFileTest, SetReplacesAKeyAndKeepsEverythingElse) {
    WriteFile(mPath,
              "; written by hand\n"
              "[First]\n"
              "alpha = 1 ; keep this comment\n"
              "beta = 2\n"
              "\n"
              "[Second]\n"
              "alpha = 10\n");
    KConfigFile config("settings.txt", true);  // kept in memory, still written through
    EXPECT_EQ(mPath, config.GetFilePath().Buffer());
    ASSERT_TRUE(config.Set("first", "BETA", "2", nullptr) && config.Set("first", "BETA", "20", nullptr) &&
                config.Set("First", "gamma", "3", "scene units") && config.Set("Third", "delta", "4", nullptr));
    EXPECT_EQ(
        "; written by hand\n"
        "[First]\n"
        "alpha = 1 ; keep this comment\n"
        "beta = 20\n"
        "gamma = 3 ; scene units\n"
        "\n"
        "[Second]\n"
        "alpha = 10\n"
        "[Third]\n"
        "delta = 4\n",
        ReadFile(mPath));
    EXPECT_STREQ("1", config.Get("FIRST", "Alpha", nullptr));
    EXPECT_STREQ("10", config.Get("second", "alpha", nullptr));
    EXPECT_STREQ("20", KConfigFile("settings.txt", false).Get("First", "beta", nullptr));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(mDir.Path()), fs::directory_iterator()))
        << "a copy written on the way was left beside the settings";
}

// A file as users write it (a byte-order mark, CRLF, tabs, comments after values, names in any
// case, a last line without its end): read past the mark, and rewritten byte for byte but for the
// value Set changes, in place. New lines take the file's line ends.
TEST_F(ConfigFileTest, AHandWrittenFileKeepsEveryByteASetDoesNotChange) {
    const std::string written = "\xEF\xBB\xBF[Tulo60]\r\n"
                                "; my settings\r\n"
                                "kExportShowUI\t=  True   ; the dialog\r\n"
                                "KEXPORTHARDEDGES=off\r\n"
                                "kImportShowUI =\t; left empty\r\n"
                                "kAsciiZeq\r\n"
                                "kExportShowUI = no ; a second line, not read\r\n"
                                "\r\n"
                                "[Other]\r\n"
                                "kExportShowUI = 5";
    WriteFile(mPath, written);
    KConfigFile config("settings.txt", false);
    std::size_t lines = 0;
    EXPECT_STREQ("True", config.Get("tulo60", "kexportshowui", nullptr, &lines));
    EXPECT_EQ(2u, lines);
    EXPECT_STREQ("off", config.Get("Tulo60", "kExportHardEdges", nullptr, &lines));
    EXPECT_EQ(1u, lines);
    EXPECT_STREQ("", config.Get("Tulo60", "kImportShowUI", nullptr));
    EXPECT_STREQ("5", config.Get("Other", "kExportShowUI", nullptr));
    EXPECT_EQ(nullptr, config.Get("Tulo60", "kMissing", nullptr, &lines));
    EXPECT_EQ(0u, lines);
    // The same values again: the same bytes.
    ASSERT_TRUE(config.Set("Tulo60", {{"kExportShowUI", "True"}, {"kExportHardEdges", "off"}, {"kAsciiZeq", ""}}));
    EXPECT_EQ(written, ReadFile(mPath));
    ASSERT_TRUE(config.Set("Tulo60", {{"kExportShowUI", "0"}, {"kExportHardEdges", "1"}, {"kImportShowUI", "1"},
                                      {"kAsciiZeq", "0"}, {"kNew", "1"}}) &&
                config.Set("Third", "k", "v", nullptr));
    EXPECT_EQ("\xEF\xBB\xBF[Tulo60]\r\n"
              "; my settings\r\n"
              "kExportShowUI\t=  0   ; the dialog\r\n"
              "KEXPORTHARDEDGES=1\r\n"
              "kImportShowUI =\t1 ; left empty\r\n"
              "kAsciiZeq = 0\r\n"
              "kExportShowUI = no ; a second line, not read\r\n"
              "kNew = 1\r\n"
              "\r\n"
              "[Other]\r\n"
              "kExportShowUI = 5\r\n"
              "[Third]\r\n"
              "k = v\r\n",
              ReadFile(mPath));
    // A comment given replaces the line's; none given keeps it.
    ASSERT_TRUE(config.Set("Tulo60", "kExportShowUI", "1", "shown") && config.Set("Tulo60", "kNew", "2", ""));
    EXPECT_NE(std::string::npos, ReadFile(mPath).find("\r\nkExportShowUI\t=  1 ; shown\r\nKEXPORTHARDEDGES"));
    EXPECT_NE(std::string::npos, ReadFile(mPath).find("\r\nkNew = 2\r\n"));
}

// Line feeds, lone carriage returns and CRLF in one file stay each as they were; a file without a
// line end takes a line feed for its new lines.
TEST_F(ConfigFileTest, MixedLineEndsStayMixed) {
    WriteFile(mPath, "[S]\ra = 1\nb = 2\r\n\r\rc = 3");
    ASSERT_TRUE(KConfigFile("settings.txt", false).Set("S", "b", "20", nullptr));
    EXPECT_EQ("[S]\ra = 1\nb = 20\r\n\r\rc = 3", ReadFile(mPath));
    ASSERT_TRUE(KConfigFile("settings.txt", false).Set("S", "d", "4", nullptr));
    EXPECT_EQ("[S]\ra = 1\nb = 20\r\n\r\rc = 3\rd = 4\r", ReadFile(mPath));
    WriteFile(mPath, "[S]");
    ASSERT_TRUE(KConfigFile("settings.txt", false).Set("S", "k", "v", nullptr));
    EXPECT_EQ("[S]\nk = v\n", ReadFile(mPath));
}

TEST_F(ConfigFileTest, GetTrimsCutsAtTheCommentAndFallsBack) {
    KConfigFile config("settings.txt", false);
    EXPECT_STREQ("fallback", config.Get("Spaced", "key", "fallback"));  // no file yet
    WriteFile(mPath,
              "  [ Spaced ]  ; header comment\r\n"
              "\tkey  ==  spaced value \t ; the comment\r\n"
              "empty =\r\n"
              "bare\r\n"
              "; hidden = 1\r\n");
    EXPECT_STREQ("spaced value", config.Get("Spaced", "KEY", nullptr));
    EXPECT_TRUE(!*config.Get("Spaced", "empty", "default") && !*config.Get("Spaced", "bare", "default"));
    EXPECT_STREQ("d", config.Get("Other", "key", "d"));
    EXPECT_TRUE(!config.Get("Spaced", "hidden", nullptr) && !config.Get(nullptr, "key", nullptr));
    EXPECT_FALSE(config.Set(nullptr, "k", "v", nullptr) || config.Set("S", nullptr, "v", nullptr));
}

// "ImportScale" is not "ImportScaleFactor", "UserParams" not "UserParams2".
TEST_F(ConfigFileTest, MatchesWholeNamesOnly) {
    WriteFile(mPath,
              "[UserParams2]\n"
              "ImportScale = 5\n"
              "[UserParams]\n"
              "ImportScaleFactor = 2\n");
    KConfigFile config("settings.txt", false);
    EXPECT_STREQ("none", config.Get("UserParams", "ImportScale", "none"));
    EXPECT_STREQ("none", config.Get("UserParam", "ImportScaleFactor", "none"));
    EXPECT_STREQ("2", config.Get("USERPARAMS", "importscalefactor", "none"));
    ASSERT_TRUE(config.Set("UserParams", "ImportScale", "3", nullptr));
    EXPECT_EQ("[UserParams2]\nImportScale = 5\n[UserParams]\nImportScaleFactor = 2\nImportScale = 3\n",
              ReadFile(mPath));
}

TEST_F(ConfigFileTest, RefusesTextThatWouldBreakTheLineStructure) {
    KConfigFile config("settings.txt", false);
    ASSERT_TRUE(config.Set("S", "k", "v", nullptr));
    const std::string before = ReadFile(mPath);
    // "k = =v" would read back as "v".
    const char* const bad[][4] = {{"S", "k", "one\n[Injected]\nx = 1", nullptr}, {"S", "k", "cut;here", nullptr},
                                  {"S", "k=j", "v", nullptr}, {"S]", "k", "v", nullptr}, {"S", "k", "v", "two\nlines"},
                                  {"S", "  ", "v", nullptr}, {"S", "k", "=v", nullptr}, {"S", "k", " == v", nullptr}};
    for (const auto& b : bad) EXPECT_FALSE(config.Set(b[0], b[1], b[2], b[3])) << b[0] << " " << b[1] << " " << b[2];
    EXPECT_EQ(before, ReadFile(mPath));
    ASSERT_TRUE(config.Set("S", "k", "a=b", nullptr));
    EXPECT_STREQ("a=b", config.Get("S", "k", nullptr));
}

TEST_F(ConfigFileTest, WhereTheFileLives) {
    // A trailing slash of the directory is not doubled.
    KLib_SetConfigDirectory((mDir.Path().string() + "/").c_str());
    EXPECT_EQ(mPath, KConfigFile("settings.txt", false).GetFilePath().Buffer());
    // A leading '@' makes the file per computer.
    char host[256] = {};
    ASSERT_EQ(0, ::gethostname(host, sizeof(host) - 1));
    KConfigFile machine("@zeqtest.ini", false);
    const std::string name = fs::path(machine.GetFilePath().Buffer()).filename().string();
    EXPECT_TRUE(name.find("zeqtest@") == 0 && name.find(host) != std::string::npos &&
                fs::path(name).extension() == ".ini") << name;
    ASSERT_TRUE(machine.Set("Machine", "Cores", "8", nullptr));
    EXPECT_STREQ("8", KConfigFile("@zeqtest.ini", false).Get("Machine", "Cores", nullptr));
    EXPECT_FALSE(fs::exists(mDir / "zeqtest.ini"));
    // No configuration directory means the current directory, not the root.
    const fs::path previous = fs::current_path();
    fs::current_path(mDir.Path());
    KLib_SetConfigDirectory("");
    KConfigFile here("here.txt", false);
    EXPECT_TRUE(std::string("here.txt") == here.GetFilePath().Buffer() && here.Set("S", "k", "v", nullptr));
    fs::current_path(previous);
    EXPECT_EQ("[S]\nk = v\n", ReadFile(mDir / "here.txt"));
}

// A failed rewrite leaves the settings exactly as they were: an unreadable
// settings file, the process running out of file space in the middle of writing
// the new copy.
TEST_F(ConfigFileTest, FailedRewriteLosesNothing) {
    KConfigFile config("settings.txt", false);
    ASSERT_TRUE(config.Set("S", "k", "old", nullptr) && config.Set("S", "j", "2", nullptr));
    const std::string huge(20000, 'v');
    fs::create_directory(mDir / "blocked.txt");
    KConfigFile unreadable("blocked.txt", false);
    EXPECT_STREQ("d", unreadable.Get("S", "k", "d"));
    EXPECT_TRUE(!unreadable.Set("S", "k", "v", nullptr) && fs::is_directory(mDir / "blocked.txt"));
    EXPECT_TRUE(zeqtest::InChild([&] { return !config.Set("S", "k", huge.c_str(), nullptr); }, 4096))
        << "the failed write was reported as success";
    EXPECT_EQ("[S]\nk = old\nj = 2\n", ReadFile(mPath));
    EXPECT_STREQ("old", config.Get("S", "k", nullptr));
    EXPECT_EQ(2, std::distance(fs::directory_iterator(mDir.Path()), fs::directory_iterator()))
        << "the copy of the failed write was left";
}

// A file another writer left in UTF-16 or UTF-32, or one over 16 MB (here a hole past its lines), is
// not read, and a rewrite leaves it as it is (it would add UTF-8 lines to it); each says why.
TEST_F(ConfigFileTest, AFileInAnotherEncodingOrTooLargeIsNeitherReadNorWritten) {
    const struct {
        std::string mContent;
        off_t mSize;  // its size where larger than its content
        std::string mWhy;
    } kFiles[] = {
        {std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0v\0", 14), 0, " is UTF-16 (byte-order mark FF FE) and is not read"},
        {std::string("\0\0\xFE\xFF\0\0\0[", 8), 0, " is UTF-32 (byte-order mark 00 00 FE FF) and is not read"},
        {std::string("[\0S\0]\0\n\0k\0=\0v\0", 12), 0,
         " is no UTF-8 text (it holds a zero byte, as UTF-16 or UTF-32 text without a byte-order mark does) and is "
         "not read: settings are read as UTF-8 (save the file as UTF-8 to have it read)"},
        {std::string("\0\0\0[\0\0\0S", 8), 0, " is no UTF-8 text (it holds a zero byte"},
        {"[S]\nk = v\n", (16 << 20) + 1, " holds 16777217 bytes and is not read"},
    };
    for (const auto& f : kFiles) {
        SCOPED_TRACE(f.mWhy);
        WriteFile(mPath, f.mContent);
        if (f.mSize) {
            ASSERT_EQ(0, ::truncate(mPath.c_str(), f.mSize));
        }
        struct stat before {};
        ASSERT_EQ(0, ::stat(mPath.c_str(), &before));
        KConfigFile config("settings.txt", false);
        EXPECT_STREQ("d", config.Get("S", "k", "d"));
        EXPECT_EQ(0u, std::string(config.GetRefusal()).rfind("\"" + mPath + "\"" + f.mWhy, 0)) << config.GetRefusal();
        EXPECT_FALSE(config.Set("S", "k", "w", nullptr));
        EXPECT_STREQ(config.GetRefusal(), config.GetError());
        struct stat after {};
        ASSERT_EQ(0, ::stat(mPath.c_str(), &after));
        EXPECT_TRUE(before.st_ino == after.st_ino && before.st_size == after.st_size &&
                    before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec)
            << "the file was written";
        if (!f.mSize) {
            EXPECT_EQ(f.mContent, ReadFile(mPath));
        }
    }
}

// The settings may live in a folder others may write (the shared fallback
// folder): a file put there under any name is neither written nor made the
// settings, the writer's own and (as root) another user's. Another user's file
// needs root: any other writer checks its own, and skips that half.
TEST_F(ConfigFileTest, AFileAnotherUserPutBesideTheSettingsTakesNothing) {
    ASSERT_EQ(0, ::chmod(mDir.Path().c_str(), 01777));
    KConfigFile config("settings.txt", false);
    ASSERT_TRUE(config.Set("S", "k", "old", nullptr));
    const std::string planted = mDir / "backupfile.ini";
    WriteFile(planted, "[S]\nk = planted\n");
    ASSERT_EQ(0, ::chmod(planted.c_str(), 0666));
    for (const char* value : {"own", "another's"}) {
        const bool another = std::string(value) == "another's";
        if (another) {
            if (!zeqtest::IsRoot()) GTEST_SKIP() << zeqtest::NeedsRoot("the half with another user's file");
            ASSERT_EQ(0, ::chown(planted.c_str(), zeqtest::kUnprivileged, zeqtest::kUnprivileged));
        }
        SCOPED_TRACE(value);
        struct stat before;
        ASSERT_EQ(0, ::stat(planted.c_str(), &before));
        EXPECT_EQ(another ? zeqtest::kUnprivileged : ::geteuid(), before.st_uid);
        EXPECT_TRUE(config.Set("S", "k", value, nullptr));
        struct stat settings, after;
        ASSERT_EQ(0, ::stat(mPath.c_str(), &settings));
        ASSERT_EQ(0, ::stat(planted.c_str(), &after)) << "the file beside was taken as the settings";
        EXPECT_NE(before.st_ino, settings.st_ino);
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(before.st_uid, after.st_uid);
        EXPECT_EQ("[S]\nk = planted\n", ReadFile(planted));
        EXPECT_EQ(std::string("[S]\nk = ") + value + "\n", ReadFile(mPath));
    }
}

// Any user who may read the folder may hold its lock as long as they like: a
// rewrite waits a few seconds at most, then goes on, long before they let go.
TEST_F(ConfigFileTest, ALockAnotherHoldsOnTheFolderDoesNotStallARewrite) {
    zeqtest::TempDir shared(zeqtest::TempDir::kOtherUsers);
    KLib_SetConfigDirectory(shared.Path().c_str());
    const zeqtest::FolderLockHolder holder(shared.Path().string());
    ASSERT_TRUE(holder.Holding());
    KConfigFile config("settings.txt", false);
    EXPECT_TRUE(config.Set("S", "k", "v", nullptr));
    EXPECT_TRUE(zeqtest::LockedByAnother(shared.Path().string())) << "the rewrite waited until the lock was let go";
    EXPECT_STREQ("v", KConfigFile("settings.txt", false).Get("S", "k", nullptr));
}

// A settings file that is a named pipe or a folder is neither waited on nor replaced: its options
// read as their defaults, and the read says why, as a rewrite does.
TEST_F(ConfigFileTest, APipeIsNotWaitedOn) {
    ASSERT_EQ(0, ::mkfifo(mPath.c_str(), 0600));
    KConfigFile config("settings.txt", false);
    EXPECT_TRUE(zeqtest::RunsWithoutWaitingOn(mPath, [&] {
        EXPECT_STREQ("d", config.Get("S", "k", "d"));
        EXPECT_STREQ(("\"" + mPath + "\" is not read: it is a named pipe, not a regular file").c_str(),
                     config.GetRefusal());
        EXPECT_FALSE(config.Set("S", "k", "v", nullptr));
        EXPECT_NE(nullptr, std::strstr(config.GetError(), "it is a named pipe, not a regular file"))
            << config.GetError();
    }));
    EXPECT_TRUE(fs::is_fifo(mPath));
    ASSERT_TRUE(fs::remove(mPath) && fs::create_directory(mPath));
    EXPECT_STREQ("d", config.Get("S", "k", "d"));
    EXPECT_STREQ(("\"" + mPath + "\" is not read: it is a directory, not a regular file").c_str(), config.GetRefusal());
    EXPECT_TRUE(fs::is_empty(mPath));
}

// A rewrite reads the file under its lock: what another writer stored while it waited for the lock
// is kept, and the values a rewrite leaves out as held (keep) are judged on that file. The lock is
// held by another process; the file is edited once the rewrite has begun (its copy made beside
// the file), then the lock let go.
TEST_F(ConfigFileTest, ARewriteReadsTheFileUnderItsLock) {
    // A folder the other process may reach, wherever the checkout lies (root's own folders too).
    zeqtest::TempDir shared(zeqtest::TempDir::kOtherUsers);
    KLib_SetConfigDirectory(shared.Path().c_str());
    const std::string path = (shared.Path() / "settings.txt").string();
    WriteFile(path, "[S]\na = 1\n");
    KConfigFile config("settings.txt", true);
    ASSERT_STREQ("1", config.Get("S", "a", nullptr));
    auto holder = std::make_unique<zeqtest::FolderLockHolder>(shared.Path().string());
    ASSERT_TRUE(holder->Holding());
    bool stored = false;
    // Written where the file lacks them: b, which the other writer adds meanwhile, stays theirs.
    std::thread rewrite([&] {
        stored = config.Set("S", {{"b", "2"}, {"d", "4"}}, [](const std::string&, const char* held) { return held; });
    });
    const auto begun = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::distance(fs::directory_iterator(shared.Path()), fs::directory_iterator()) < 2 &&
           std::chrono::steady_clock::now() < begun)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    WriteFile(path, "[S]\na = 1\nb = 5\nc = 3\n");
    holder.reset();
    rewrite.join();
    EXPECT_TRUE(stored) << config.GetError();
    EXPECT_EQ("[S]\na = 1\nb = 5\nc = 3\nd = 4\n", ReadFile(path));
}

// Two processes writing two settings files of one directory:
// no Set is lost and none lands in the other file.
TEST_F(ConfigFileTest, ConcurrentWritersInOneDirectoryLoseNothing) {
    constexpr int kSets = 60;
    auto writer = [](const char* file, const char* section) {
        KConfigFile config(file, true);
        int ok = 0;
        for (int i = 0; i < kSets; ++i) ok += config.Set(section, ("k" + std::to_string(i)).c_str(), "v", nullptr);
        return ok;
    };
    EXPECT_TRUE(zeqtest::InChild([&] { return writer("b.ini", "B") == kSets; }, 0,
                                 [&] { EXPECT_EQ(kSets, writer("a.ini", "A")); }));
    for (const char* name : {"a.ini", "b.ini"}) {
        KConfigFile config(name, false);
        const char *section = name[0] == 'a' ? "A" : "B", *other = name[0] == 'a' ? "B" : "A";
        for (int i = 0; i < kSets; ++i) {
            const std::string key = "k" + std::to_string(i);
            EXPECT_STREQ("v", config.Get(section, key.c_str(), nullptr)) << name << " " << key;
            EXPECT_EQ(nullptr, config.Get(other, key.c_str(), nullptr)) << name << " " << key;
        }
    }
}

}  // namespace
