#include "watch/WatchTree.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

/// A watch path with two folders in it and one below those.
WatchTree homeTree()
{
    WatchTree tree;
    tree.insert(1, {-1, 1, "/home/ann"});
    tree.insert(2, {1, 1, "Documents"});
    tree.insert(3, {2, 1, "My Letters"});
    tree.insert(4, {1, 1, "Music"});
    return tree;
}

std::vector<int> sorted(std::vector<int> wds)
{
    std::sort(wds.begin(), wds.end());
    return wds;
}

TEST(WatchTreeTest, PathsAreBuiltFromTheNamesUpToTheRoot)
{
    WatchTree tree = homeTree();
    EXPECT_EQ(tree.pathOf(1), "/home/ann");
    EXPECT_EQ(tree.pathOf(3), "/home/ann/Documents/My Letters");
    EXPECT_EQ(tree.pathOf(99), "");

    // A moved folder is one update; everything below it follows.
    WatchTree::Entry* documents = tree.find(2);
    ASSERT_NE(documents, nullptr);
    documents->parent = 4;
    documents->name = "Old";
    EXPECT_EQ(tree.pathOf(3), "/home/ann/Music/Old/My Letters");

    tree.insert(10, {-1, 1, "/"});
    tree.insert(11, {10, 1, "tmp"});
    EXPECT_EQ(tree.pathOf(11), "/tmp");
}

TEST(WatchTreeTest, FindsChildrenSubtreesAndFoldersARescanMissed)
{
    WatchTree tree = homeTree();
    EXPECT_EQ(tree.findChild(1, "Documents"), 2);
    EXPECT_EQ(tree.findChild(1, "My Letters"), std::nullopt);
    EXPECT_EQ(tree.subtree(2), (std::vector<int>{2, 3}));
    EXPECT_EQ(sorted(tree.subtree(1)), (std::vector<int>{1, 2, 3, 4}));

    tree.find(1)->pass = 2;
    tree.find(4)->pass = 2;
    EXPECT_EQ(sorted(tree.notVisitedIn(2)), (std::vector<int>{2, 3}));
    tree.erase(2);
    tree.erase(3);
    EXPECT_TRUE(tree.notVisitedIn(2).empty());
    EXPECT_EQ(tree.size(), 2u);
}

TEST(WatchTreeTest, ManyFoldersGoneAndComeBackAreFoundOrNot)
{
    WatchTree tree;
    constexpr int Count = 1000;
    for (int wd = Count; wd >= 1; --wd) {
        tree.insert(wd, {wd > 1 ? 1 : -1, 1, "folder" + std::to_string(wd)});
    }
    for (int wd = 2; wd <= Count; wd += 2) {
        tree.erase(wd);
    }
    tree.erase(2); // twice
    EXPECT_EQ(tree.size(), std::size_t(Count / 2));
    tree.insert(4, {1, 1, "again"});
    for (int wd = 1; wd <= Count; ++wd) {
        const WatchTree::Entry* entry = tree.find(wd);
        EXPECT_EQ(entry != nullptr, wd % 2 == 1 || wd == 4) << wd;
    }
    EXPECT_EQ(tree.pathOf(4), "folder1/again");
    EXPECT_EQ(tree.size(), std::size_t(Count / 2 + 1));
}

TEST(WatchTreeTest, ACycleLeftByALostEventDoesNotHang)
{
    WatchTree tree;
    tree.insert(1, {2, 1, "a"});
    tree.insert(2, {1, 1, "b"});
    tree.pathOf(1);
    SUCCEED();
}

} // namespace
