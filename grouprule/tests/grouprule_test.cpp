// The group rule, one source built twice (into the SDK's file layer and into the host stand-in, each
// in a namespace of its own), each build held to the same worked cases.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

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

}  // namespace
