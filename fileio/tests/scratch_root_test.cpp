// The tests' own removal of their folders: every test's teardown holds RemoveTree's answer to "",
// so a removal that fails must say so, or a test would pass leaving its folder behind.

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fileio/tests/kownmounts.h"
#include "fileio/tests/scratch_root.h"

namespace {

// A folder inside the tree is a mount point (a bind mount of itself), which no removal takes, root's
// neither: made in a child with mounts of its own (a mount namespace, and a user namespace where the
// test is not root's), it goes with the child, and the tree is removed after.
TEST(RemoveTree, SaysWhereATreeStaysAndNamesIt) {
    const std::filesystem::path tree = zeqtest::MakeFreshFolder(zeqtest::ScratchRoot(), "remove-tree");
    const std::filesystem::path mounted = tree / "held" / "mounted";
    std::filesystem::create_directories(mounted);
    std::ofstream(tree / "held" / "file") << "x\n";
    const std::optional<std::string> answer = zeqtest::ChildAnswer([&]() -> std::optional<std::string> {
        if (!zeqtest::InMountsOfItsOwn() || ::mount(mounted.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::nullopt;
        const std::string why = zeqtest::RemoveTree(tree);
        return std::string(std::filesystem::is_directory(mounted) ? "still there" : "gone") + "\n" + why;
    });
    EXPECT_EQ("", zeqtest::RemoveTree(tree));
    if (!answer) GTEST_SKIP() << zeqtest::NoMountsOfItsOwn();
    EXPECT_EQ(0u, answer->rfind("still there\n\"" + tree.string() + "\" was not removed: ", 0)) << *answer;
    EXPECT_FALSE(std::filesystem::exists(tree));
}

}  // namespace
