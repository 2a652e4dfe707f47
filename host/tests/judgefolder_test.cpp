// A folder to write in, judged as the walk to a plug-in file judges its folders (standin::judgeFolder,
// tulo-standin --judge-folder): what is missing made 0755, a fresh folder of its own in a sticky
// folder others may write, and a refusal with its reason and advice for a folder where another user
// may rename what is put in it, nothing made then.
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/tests/scratch_root.h"
#include "fileio/tests/test_users.h"
#include "standin.h"

namespace {

namespace fs = std::filesystem;

class JudgeFolder : public ::testing::Test {
protected:
    void SetUp() override { place = zeqtest::MakeFreshFolder(zeqtest::ScratchRoot(), "judge-folder").string(); }
    void TearDown() override { EXPECT_EQ("", zeqtest::RemoveTree(place)); }
    // A folder of this user's, of mode mode whatever the umask.
    static bool MakeFolder(const std::string& path, mode_t mode) {
        return ::mkdir(path.c_str(), 0700) == 0 && ::chmod(path.c_str(), mode) == 0;
    }
    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // Every name below the test's folder.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec))
            names.insert(it->path().string());
        return names;
    }
    std::string place;
};

TEST_F(JudgeFolder, MakesWhatIsMissing0755WhateverTheUmask) {
    ASSERT_TRUE(MakeFolder(place + "/there", 0755));
    const mode_t previous = ::umask(077);
    const standin::FolderJudgement judged = standin::judgeFolder(place + "/there/a//b/./c/");
    ::umask(previous);
    EXPECT_EQ("", judged.why);
    EXPECT_EQ(place + "/there/a/b/c", judged.folder);
    EXPECT_EQ("", judged.note);
    for (const char* made : {"/there/a", "/there/a/b", "/there/a/b/c"}) EXPECT_EQ(0755u, ModeOf(place + made)) << made;
}

// A folder only this user may write is used as it is, named free of links; what stands in it is
// not touched.
TEST_F(JudgeFolder, UsesAFolderOfOnesOwnByItsPathFreeOfLinks) {
    ASSERT_TRUE(MakeFolder(place + "/own", 0700));
    std::ofstream(place + "/own/main-job.log") << "an earlier run's";
    ASSERT_EQ(0, ::symlink("own", (place + "/via").c_str()));
    const standin::FolderJudgement judged = standin::judgeFolder(place + "/via");
    EXPECT_EQ("", judged.why);
    EXPECT_EQ(place + "/own", judged.folder);
    EXPECT_EQ(0700u, ModeOf(place + "/own"));
    std::stringstream text;
    text << std::ifstream(place + "/own/main-job.log").rdbuf();
    EXPECT_EQ("an earlier run's", text.str());
}

// In a sticky folder others may write, names of one's own would meet theirs: a fresh folder of its
// own is made there, 0700, each time another.
TEST_F(JudgeFolder, MakesAFolderOfItsOwnInAStickyFolderOthersMayWrite) {
    ASSERT_TRUE(MakeFolder(place + "/shared", 01777));
    const standin::FolderJudgement first = standin::judgeFolder(place + "/shared");
    const standin::FolderJudgement second = standin::judgeFolder(place + "/shared");
    ASSERT_EQ("", first.why);
    EXPECT_EQ(place + "/shared/", first.folder.substr(0, place.size() + 8));
    EXPECT_EQ(std::string("zeq-main-job.").size() + 6, first.folder.size() - place.size() - 8) << first.folder;
    EXPECT_NE(first.folder, second.folder);
    EXPECT_EQ(0700u, ModeOf(first.folder));
    EXPECT_EQ("a folder of its own in \"" + place + "/shared\", which others may write", first.note);
    EXPECT_EQ(01777u, ModeOf(place + "/shared"));
}

// Where another user may rename what is put in the folder, or the path cannot be carried whole, it
// is refused with the reason and what to do, and nothing is made.
TEST_F(JudgeFolder, RefusesWhatAnotherUserMayRenameAndMakesNothing) {
    const gid_t shared = zeqtest::GroupOthersAreIn();
    // The mask of an access list shows as the group's bits; where the group is one's own alone (for
    // root none is), the list is the reason.
    const bool listCounts = !zeqtest::IsRoot() && zeqtest::IsOnesOwnGroup(::getegid());
    const std::string others = "a folder others may write that is not sticky";
    const std::string theirWrite = "take their write away (chmod o-w \"@/x\") or name another folder";
    const std::string renamed = ", where they may put something else under the name of what is put in it";
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> setUp;  // false: it cannot be set up here
        const char* path;
        std::string why, advice, advised;
    };
    const auto openFolder = [](const std::string& at) { return MakeFolder(at + "/x", 0777); };
    const auto aFile = [](const std::string& at) { return static_cast<bool>(std::ofstream(at + "/f") << "x"); };
    const auto nothing = [](const std::string&) { return true; };
    const std::vector<Case> cases = {
        {"others may write it", openFolder, "@/x",
         "it is " + others + renamed, theirWrite, "@/x"},
        {"it lies in one others may write",
         [](const std::string& at) {
             return MakeFolder(at + "/x", 0755) && MakeFolder(at + "/x/y", 0755) &&
                    ::chmod((at + "/x").c_str(), 0777) == 0;
         },
         "@/x/y", "it lies in \"@/x\", " + others + ", where they may put something else under its name", theirWrite,
         "@/x"},
        {"it would lie in one others may write", openFolder, "@/x/new",
         "\"@/x/new\" would lie in \"@/x\", " + others + ", where they may put something else under its name",
         theirWrite, "@/x"},
        {"its group, others in it, may write it",
         [shared](const std::string& at) {
             return MakeFolder(at + "/x", 0775) && ::chown((at + "/x").c_str(), -1, shared) == 0;
         },
         "@/x",
         "it is a folder its group (" + zeqtest::GroupName(shared) +
             ") may write, a group that may hold other users, that is not sticky" + renamed,
         "take its group's write away (chmod g-w \"@/x\") or name another folder", "@/x"},
        {"an access list lets another user write it",
         [](const std::string& at) {
             struct Entry {
                 std::uint16_t tag, permissions;
                 std::uint32_t id;
             };
             constexpr std::uint32_t kVersion = 2, kNoId = ~0u;
             const Entry entries[] = {{0x01, 7, kNoId}, {0x02, 7, zeqtest::kUnprivileged}, {0x04, 5, kNoId},
                                      {0x10, 7, kNoId}, {0x20, 5, kNoId}};
             std::string value(reinterpret_cast<const char*>(&kVersion), sizeof(kVersion));
             value.append(reinterpret_cast<const char*>(entries), sizeof(entries));
             return MakeFolder(at + "/x", 0775) &&
                    ::setxattr((at + "/x").c_str(), "system.posix_acl_access", value.data(), value.size(), 0) == 0;
         },
         "@/x",
         listCounts ? "it is a folder its access list may let other users write, that is not sticky" + renamed
                    : "it is a folder its group (" + zeqtest::GroupName(::getegid()) +
                          ") may write, a group that may hold other users, that is not sticky" + renamed,
         listCounts ? "take their write away (chmod g-w \"@/x\", which bounds every entry of the list) or name another "
                      "folder"
                    : "take its group's write away (chmod g-w \"@/x\") or name another folder",
         "@/x"},
        // The host's commands and the log's lines carry no line break: the whole name is refused.
        {"its path holds a line break", nothing, "@/a\nb", "its path holds a line break",
         "name a folder whose path holds none", ""},
        {"a link on the way leads to a path that holds a line break",
         [](const std::string& at) {
             return MakeFolder(at + "/x", 0755) && ::symlink((at + "/x\n").c_str(), (at + "/l").c_str()) == 0;
         },
         "@/l/y", "the symbolic link \"@/l\" leads to a path that holds a line break",
         "name a folder whose path holds none", ""},
        // Made, the name would be walked back out of again, into a folder it was not judged for.
        {"it climbs out of a folder that is missing", nothing, "@/new/../y",
         "it climbs out of \"@/new\", which is missing", "name it without ..", ""},
        {"it is a file", aFile, "@/f", "it is no folder", "name a folder", ""},
        {"a file on the way", aFile, "@/f/x", "\"@/f\" is no folder", "name a folder", ""},
        {"links in a circle", [](const std::string& at) { return ::symlink("loop", (at + "/loop").c_str()) == 0; },
         "@/loop", "its links lead round in a circle", "name the folder itself", ""},
    };
    const auto placed = [](std::string text, const std::string& at) {
        for (std::size_t found; (found = text.find('@')) != std::string::npos;) text.replace(found, 1, at);
        return text;
    };
    std::string notRun;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what).rfind("its group", 0) == 0 && shared == zeqtest::kNoGroup) {
            notRun += std::string(notRun.empty() ? "" : "; ") + c.what + " (this user is in no group others are in)";
            continue;
        }
        const std::string at = place + "/case" + std::to_string(index++);
        ASSERT_TRUE(MakeFolder(at, 0755));
        if (!c.setUp(at)) {
            notRun += std::string(notRun.empty() ? "" : "; ") + c.what + " (it cannot be set up here: " +
                      std::strerror(errno) + ")";
            continue;
        }
        const std::set<std::string> before = Names();
        const standin::FolderJudgement judged = standin::judgeFolder(placed(c.path, at));
        EXPECT_EQ("", judged.folder);
        EXPECT_EQ(placed(c.why, at), judged.why);
        EXPECT_EQ(placed(c.advice, at), judged.advice);
        EXPECT_EQ(placed(c.advised, at), judged.advisedFolder);
        EXPECT_EQ(before, Names());
    }
    if (!notRun.empty()) GTEST_SKIP() << "not run here (the other cases ran): " << notRun;
}

// Another user's folder, or their link on the way, is theirs to change: refused, nothing made.
TEST_F(JudgeFolder, RefusesAnotherUsersFolderOrLink) {
    ZEQ_SKIP_UNLESS_ROOT("a folder and a link of another user");
    const std::string nobodys = "user " + zeqtest::UserName(zeqtest::kUnprivileged);
    ASSERT_TRUE(MakeFolder(place + "/theirs", 0755));
    ASSERT_EQ(0, ::chown((place + "/theirs").c_str(), zeqtest::kUnprivileged, zeqtest::kUnprivileged));
    ASSERT_TRUE(MakeFolder(place + "/target", 0755));
    ASSERT_EQ(0, ::symlink((place + "/target").c_str(), (place + "/link").c_str()));
    ASSERT_EQ(0, ::lchown((place + "/link").c_str(), zeqtest::kUnprivileged, zeqtest::kUnprivileged));
    const std::set<std::string> before = Names();
    const standin::FolderJudgement theirs = standin::judgeFolder(place + "/theirs/new");
    EXPECT_EQ("\"" + place + "/theirs/new\" would lie in \"" + place + "/theirs\", a folder of " + nobodys +
                  "'s, where they may put something else under its name",
              theirs.why);
    EXPECT_EQ("name a folder of your own", theirs.advice);
    const standin::FolderJudgement linked = standin::judgeFolder(place + "/link");
    EXPECT_EQ("the symbolic link is " + nobodys + "'s, neither root's nor this user's", linked.why);
    EXPECT_EQ("name the folder it leads to, if you trust it, or another", linked.advice);
    EXPECT_EQ(before, Names());
}

// The program prints the verdict as lines a script reads, with status 0 where the folder is used.
TEST_F(JudgeFolder, TheHostProgramPrintsItsVerdictAsLines) {
    ASSERT_TRUE(MakeFolder(place + "/open", 0777));
    const auto judged = [&](const std::string& folder, int& status) {
        const std::string out = place + "/said.txt";
        status = std::system(("'" + std::string(TULO_STANDIN) + "' --judge-folder '" + folder + "' > '" + out + "'")
                                 .c_str());
        std::stringstream text;
        text << std::ifstream(out).rdbuf();
        fs::remove(out);
        return text.str();
    };
    int status = 0;
    EXPECT_EQ("use: " + place + "/made\n", judged(place + "/made", status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ("why: it is a folder others may write that is not sticky, where they may put something else under the "
              "name of what is put in it\nadvice: take their write away (chmod o-w \"" + place + "/open\") or name "
              "another folder\nfolder: " + place + "/open\n",
              judged(place + "/open", status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

}  // namespace
