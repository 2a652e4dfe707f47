// The group rule, one source built twice (into the SDK's file layer and into the host stand-in, each
// in a namespace of its own), each build held to the same worked cases.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "fileio/tests/kfileacl.h"
#include "fileio/tests/kgroupcases.h"
#include "fileio/tests/scratch_root.h"

#define ZEQ_GROUP_RULE_NAMESPACE zeqsdk_400
#include "grouprule/grouprule.h"
#undef ZEQ_GROUP_RULE_NAMESPACE
#define ZEQ_GROUP_RULE_NAMESPACE tulo_detail
#include "grouprule/grouprule.h"
#undef ZEQ_GROUP_RULE_NAMESPACE

namespace {

// A build of the rule, as the tests call it.
#define ZEQ_GROUP_RULE_BUILD(Build, ns)                                                                            \
    struct Build {                                                                                                 \
        using Users = std::vector<ns::UserEntry>;                                                                  \
        using Entries = std::vector<ns::GroupEntry>;                                                               \
        static bool Alone(uid_t owner, gid_t group, const Entries& entries, const Users& users) {                  \
            return ns::groupIsOwnersAlone(owner, group, entries, users);                                           \
        }                                                                                                          \
        static bool AloneBySystem(uid_t owner, gid_t group) { return ns::groupIsOwnersAloneBySystem(owner, group); } \
        static bool LoginAskedAbout(uid_t owner, gid_t group, std::vector<std::string>& users) {                   \
            return ns::loginAskedAbout(owner, group, users);                                                       \
        }                                                                                                          \
        /* Who besides the owner may write the file or folder held, by name; alone: the group counted */          \
        /* as the owner's alone or as others', else as the rule judges it. */                                      \
        static std::string WritersOf(int held, const struct stat& st, std::optional<bool> alone = std::nullopt) {   \
            switch (alone ? ns::writersOf(held, st, *alone) : ns::writersOf(held, st)) {                           \
                case ns::Writers::owner: return "owner";                                                           \
                case ns::Writers::group: return "group";                                                           \
                case ns::Writers::list: return "list";                                                             \
                case ns::Writers::others: return "others";                                                         \
            }                                                                                                      \
            return "none of them";                                                                                 \
        }                                                                                                          \
    };
ZEQ_GROUP_RULE_BUILD(Sdk, zeqsdk_400)
ZEQ_GROUP_RULE_BUILD(Host, tulo_detail)
#undef ZEQ_GROUP_RULE_BUILD

struct BuildNames {
    template <typename Build>
    static std::string GetName(int) {
        return std::is_same<Build, Sdk>::value ? "Sdk" : "Host";
    }
};

// A file or folder of a test's, and who besides its owner may write it: where its group is the owner's
// alone, and where the group counts as others'.
struct Written {
    const char* mWhat;
    std::string mPath;  // its name, then its path
    std::string mWhereAlone, mWhereOthers;
};

// Who besides the owner may write each of made, as writers (a build of the rule, given the descriptor
// and its status) names them, a line each.
template <typename Writers>
std::string WritersOfEach(const std::vector<Written>& made, const Writers& writers) {
    std::string said;
    for (const Written& item : made) {
        const int held = ::open(item.mPath.c_str(), O_PATH | O_CLOEXEC);
        struct stat st {};
        said += std::string(item.mWhat) + ": " +
                (held >= 0 && ::fstat(held, &st) == 0 ? writers(held, st) : std::string("not opened")) + "\n";
        if (held >= 0) ::close(held);
    }
    return said;
}

// The same lines as made expects them, its group the owner's alone or not.
std::string ExpectedWriters(const std::vector<Written>& made, bool alone) {
    std::string expected;
    for (const Written& item : made)
        expected += std::string(item.mWhat) + ": " + (alone ? item.mWhereAlone : item.mWhereOthers) + "\n";
    return expected;
}

template <typename Build>
class GroupRule : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& folder : folders_) EXPECT_EQ("", zeqtest::RemoveTree(folder));
    }
    // A fresh folder of the test's for a case's files.
    std::string Fresh() {
        folders_.push_back(zeqtest::MakeFreshFolder(zeqtest::ScratchRoot(), "group-rule").string());
        return folders_.back();
    }
    // Each case's answer (answer: the case, a fresh folder of its own) held to what expected says of
    // it; false at the first case that cannot be set up here (no child with mounts of its own).
    template <typename Case, typename Answer, typename Expected>
    bool EachCase(const std::vector<Case>& cases, const Answer& answer, const Expected& expected) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mName);
            const std::optional<std::string> answered = answer(c, Fresh());
            if (!answered) return false;
            EXPECT_EQ(expected(c), *answered);
        }
        return true;
    }

    // Files and folders in a fresh folder of the test's, each with the writers its mode and access lists
    // give it (Written); false where the file system keeps no access lists.
    bool MakeWritten(std::vector<Written>& made) {
        const std::string at = Fresh() + "/";
        // Another user given write by a list: the mask, shown as the group's bits, carries it.
        const char* const listed = "u::rwx,u:4242:rwx,g::r-x,m::rwx,o::r-x";
        const struct {
            Written mWritten;
            bool mFolder;
            mode_t mMode;
            const char* mAccess;   // the access list ("" none)
            const char* mDefault;  // a folder's default list ("" none)
        } items[] = {
            {{"a folder its group may write, no list", "plain", "owner", "group"}, true, 0775, "", ""},
            {{"a folder a list lets another user write", "listed", "list", "group"}, true, 0775, listed, ""},
            {{"a file a list names another user in, its mask writable", "listed-file", "list", "group"}, false, 0664,
             "u::rw-,u:4242:r--,g::r--,m::rw-,o::r--", ""},
            {{"a folder with a default list alone", "defaults", "owner", "group"}, true, 0775, "", listed},
            {{"a folder a list names another user in, its mask not writable", "read-only-mask", "owner", "owner"}, true,
             0755, "u::rwx,u:4242:r-x,g::r-x,m::r-x,o::r-x", ""},
            {{"a folder others may write", "open", "others", "others"}, true, 0777, "", ""},
        };
        for (const auto& item : items) {
            Written written = item.mWritten;
            written.mPath = at + written.mPath;
            const char* path = written.mPath.c_str();
            if (item.mFolder ? ::mkdir(path, 0700) != 0 : !(std::ofstream(path) << "x")) ADD_FAILURE() << path;
            EXPECT_EQ(0, ::chmod(path, item.mMode)) << path;
            if ((*item.mAccess && !zeqtest::SetAcl(path, item.mAccess)) ||
                (*item.mDefault && !zeqtest::SetAcl(path, item.mDefault, ACL_TYPE_DEFAULT)))
                return false;
            made.push_back(written);
        }
        return true;
    }

private:
    std::vector<std::string> folders_;
};

using Builds = ::testing::Types<Sdk, Host>;
TYPED_TEST_SUITE(GroupRule, Builds, BuildNames);

TYPED_TEST(GroupRule, IsTheOwnersAloneOnlyWhereNoOtherUserHasIt) {
    for (const zeqtest::GroupRuleCase& c : zeqtest::GroupRuleCases()) {
        SCOPED_TRACE(c.mName);
        typename TypeParam::Users users;
        for (const zeqtest::GroupCaseUser& user : c.AllUsers()) users.push_back({user.mName, user.mUid, user.mGroup});
        typename TypeParam::Entries entries;
        for (const zeqtest::GroupCaseEntry& entry : c.mEntries)
            entries.push_back({entry.mName, entry.mMembers, !entry.mPassword.empty() && entry.mPassword != "x"});
        for (const zeqtest::GroupCaseShadow& entry : c.mShadow) {
            entries.push_back({entry.mName, entry.mMembers, !entry.mPassword.empty() && entry.mPassword != "!"});
            entries.back().members.insert(entries.back().members.end(), entry.mAdministrators.begin(),
                                          entry.mAdministrators.end());
        }
        EXPECT_EQ(c.mAlone, TypeParam::Alone(c.mOwner, c.mGroup, entries, users));
    }
}

// The same cases as the system's databases, mounted in a child with mounts of its own, judged by the
// rule that reads them (beside a thread listing the group database where the case says so): the
// group is the owner's alone only where login grants no other user it, as the system says, and the
// rule may read the databases whole.
TYPED_TEST(GroupRule, HoldsUnderTheSystemsOwnDatabase) {
    if (!this->EachCase(
            zeqtest::GroupRuleCases(),
            [](const zeqtest::GroupRuleCase& c, const std::string& folder) {
                return zeqtest::JudgedUnderItsDatabase(c, folder, TypeParam::AloneBySystem);
            },
            [](const zeqtest::GroupRuleCase&) { return std::string(); }))
        GTEST_SKIP() << zeqtest::NoGroupDatabase();
}

// A verdict read from the system's databases stands only while the files it rests on stay the same.
TYPED_TEST(GroupRule, JudgesAgainWhenAFileItRestsOnChanges) {
    const std::optional<std::string> answer =
        zeqtest::JudgedAsItsFilesChange(this->Fresh(), TypeParam::AloneBySystem);
    if (!answer) GTEST_SKIP() << zeqtest::NoGroupDatabase();
    EXPECT_EQ("", *answer);
}

// Whom the rule asks whether login grants the group: those the group file or the user database's
// drop-in memberships may name, and everyone where a source of groups answers that it cannot see.
TYPED_TEST(GroupRule, AsksLoginOfEveryUserItMayGrantTheGroup) {
    if (!this->EachCase(
            zeqtest::LoginAskCases(),
            [](const zeqtest::LoginAskCase& c, const std::string& folder) {
                return zeqtest::AskedUnderItsSources(c, folder, TypeParam::LoginAskedAbout);
            },
            [](const zeqtest::LoginAskCase& c) {
                std::string expected;
                for (const std::string& name : c.mAsked) expected += (expected.empty() ? "" : ",") + name;
                return expected;
            }))
        GTEST_SKIP() << zeqtest::NoGroupDatabase();
}

// A verdict is kept only where every source of groups login asks lies in the files it rests on:
// where another answers (a cache daemon, another source the switch names), the rule judges again
// each time.
TYPED_TEST(GroupRule, KeepsAVerdictOnlyWhereTheFilesShowEverySource) {
    if (!this->EachCase(
            zeqtest::LoginAskCases(),
            [](const zeqtest::LoginAskCase& c, const std::string& folder) {
                return zeqtest::KeptUnderItsSources(c, folder, TypeParam::AloneBySystem);
            },
            [](const zeqtest::LoginAskCase& c) { return std::string(c.Unseen() ? "judged again 3 of 3" : "kept"); }))
        GTEST_SKIP() << zeqtest::NoGroupDatabase();
}

// An access list is told apart from the group's own bits: where the group is its owner's alone, a list
// whose mask shows as the group's write gives that write to whom it names; a default list, or a mask
// without the write, gives none. Where the group counts as others', the group is the reason. Judged
// whoever runs it, root too, for whom the rule by the system never reaches the list.
TYPED_TEST(GroupRule, TellsAnAccessListApartFromTheGroupsOwnBits) {
    std::vector<Written> made;
    if (!this->MakeWritten(made)) GTEST_SKIP() << "the file system keeps no access lists here";
    for (const bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "the group the owner's alone" : "the group others'");
        EXPECT_EQ(ExpectedWriters(made, alone), WritersOfEach(made, [alone](int held, const struct stat& st) {
                      return TypeParam::WritersOf(held, st, alone);
                  }));
    }
}

// The same, judged by the rule from the system's databases as the owner, a user other than root, in a
// child under each database of the worked cases (run as root too: the child is another user in a user
// namespace of its own): the list counts where the group is the owner's alone, the group where it is not.
TYPED_TEST(GroupRule, CountsAnAccessListWhereTheOwnersGroupIsItsAlone) {
    std::vector<Written> made;
    if (!this->MakeWritten(made)) GTEST_SKIP() << "the file system keeps no access lists here";
    if (!this->EachCase(
            zeqtest::GroupDatabaseCases(),
            [&](const zeqtest::GroupDatabaseCase& c, const std::string& folder) {
                return zeqtest::UnderGroupDatabase(c, folder, [&](uid_t, gid_t) -> std::optional<std::string> {
                    return WritersOfEach(made, [](int held, const struct stat& st) {
                        return ::geteuid() == 0 ? std::string("judged as root") : TypeParam::WritersOf(held, st);
                    });
                });
            },
            [&](const zeqtest::GroupDatabaseCase& c) { return ExpectedWriters(made, !c.mOthersMayWrite); }))
        GTEST_SKIP() << zeqtest::NoGroupDatabase();
}

}  // namespace
