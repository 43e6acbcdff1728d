/*
 * Tests WatchTree, which maps watch descriptors to entries holding a parent descriptor, a pass
 * number and one name, and rebuilds full paths by walking parents up to a root whose parent is -1.
 * Because paths are never stored, moving one entry moves everything below it. The tests cover path
 * building, containment, children and subtrees, finding entries a rescan pass did not visit,
 * erasing and reinserting at scale, and that a parent cycle ends every walk instead of looping.
 */
#include "watch/WatchTree.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

/// A watch path with two folders in it and one below those.
WatchTree homeTree()
{
    WatchTree tree;
    // A root entry has parent -1 and an absolute name; each child carries a single name component,
    // and all four start in pass 1.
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
    // An unknown descriptor gives an empty path rather than failing.
    EXPECT_EQ(tree.pathOf(99), "");

    // A moved folder is one update; everything below it follows.
    WatchTree::Entry* documents = tree.find(2);
    ASSERT_NE(documents, nullptr);
    // Changing the parent and name of one entry re-homes descriptor 3 below it with no update of
    // its own.
    documents->parent = 4;
    documents->name = "Old";
    EXPECT_EQ(tree.pathOf(3), "/home/ann/Music/Old/My Letters");

    // A root named / must not double the separator: the child's path is /tmp, not //tmp.
    tree.insert(10, {-1, 1, "/"});
    tree.insert(11, {10, 1, "tmp"});
    EXPECT_EQ(tree.pathOf(11), "/tmp");
}

TEST(WatchTreeTest, AFolderIsWithinItselfAndEveryFolderAboveIt)
{
    WatchTree tree = homeTree();
    // 5 and 6 are each other's parents, a cycle with no root; 7 points at descriptor 99, which
    // does not exist.
    tree.insert(5, {6, 1, "a"});
    tree.insert(6, {5, 1, "b"});
    tree.insert(7, {99, 1, "orphan"});
    const struct {
        const char* name;
        int wd;
        int folder;
        bool within;
    } cases[] = {
        {"itself", 3, 3, true},
        {"its parent", 3, 2, true},
        {"its watch path", 3, 1, true},
        {"a folder beside it", 3, 4, false},
        {"a folder below it", 2, 3, false},
        {"an unknown folder", 99, 99, false},
        {"above an unknown parent", 7, 99, false},
        {"a cycle left by a lost event, which ends the walk", 5, 1, false},
        {"the other folder of that cycle", 5, 6, true},
    };
    // isWithin(wd, folder) asks whether wd is folder or lies below it. The walk from 5 goes to 6
    // and back to 5, then stops, so 6 is found but 1 never is.
    for (const auto& testCase : cases) {
        EXPECT_EQ(tree.isWithin(testCase.wd, testCase.folder), testCase.within) << testCase.name;
    }
}

TEST(WatchTreeTest, FindsChildrenSubtreesAndFoldersARescanMissed)
{
    WatchTree tree = homeTree();
    EXPECT_EQ(tree.findChild(1, "Documents"), 2);
    // findChild looks only at direct children, so a grandchild's name is not found under 1.
    EXPECT_EQ(tree.findChild(1, "My Letters"), std::nullopt);
    // A subtree lists the folder first; the order below that is not fixed, hence the sort for the
    // root.
    EXPECT_EQ(tree.subtree(2), (std::vector<int>{2, 3}));
    EXPECT_EQ(sorted(tree.subtree(1)), (std::vector<int>{1, 2, 3, 4}));

    // Only 1 and 4 are marked visited in pass 2; 2 and 3 keep pass 1, so they are the ones a
    // rescan missed.
    tree.find(1)->pass = 2;
    tree.find(4)->pass = 2;
    EXPECT_EQ(sorted(tree.notVisitedIn(2)), (std::vector<int>{2, 3}));
    tree.erase(2);
    tree.erase(3);
    // Once the missed entries are erased, nothing is left unvisited and two entries remain.
    EXPECT_TRUE(tree.notVisitedIn(2).empty());
    EXPECT_EQ(tree.size(), 2u);
}

TEST(WatchTreeTest, ManyFoldersGoneAndComeBackAreFoundOrNot)
{
    WatchTree tree;
    constexpr int Count = 1000;
    // Inserting from the highest descriptor down adds children before their parent 1 exists, so
    // insertion must not need the parent present.
    for (int wd = Count; wd >= 1; --wd) {
        tree.insert(wd, {wd > 1 ? 1 : -1, 1, "folder" + std::to_string(wd)});
    }
    for (int wd = 2; wd <= Count; wd += 2) {
        tree.erase(wd);
    }
    // Erasing 2 again changes nothing: the size stays 500.
    tree.erase(2); // twice
    EXPECT_EQ(tree.size(), std::size_t(Count / 2));
    // A descriptor erased earlier can be inserted again, bringing the count to 501.
    tree.insert(4, {1, 1, "again"});
    for (int wd = 1; wd <= Count; ++wd) {
        const WatchTree::Entry* entry = tree.find(wd);
        EXPECT_EQ(entry != nullptr, wd % 2 == 1 || wd == 4) << wd;
    }
    // The reinserted 4 hangs under 1, whose name is relative here, so the path has no leading
    // slash.
    EXPECT_EQ(tree.pathOf(4), "folder1/again");
    EXPECT_EQ(tree.size(), std::size_t(Count / 2 + 1));
}

TEST(WatchTreeTest, ACycleLeftByALostEventEndsTheWalkAndLeavesTheRestAlone)
{
    WatchTree tree = homeTree();
    tree.insert(5, {6, 1, "a"});
    tree.insert(6, {5, 1, "b"});

    // The walk takes at most one step per folder of the tree, then ends.
    const std::string path = tree.pathOf(5);
    // A walk through the cycle adds at most one separator per entry of the tree, which shows it
    // stopped.
    EXPECT_LE(std::count(path.begin(), path.end(), '/'), std::ptrdiff_t(tree.size()));
    // Having no root above them, the folders of the cycle are not found under a path of the tree.
    EXPECT_TRUE(tree.findPath("/home/ann/a").empty());
    EXPECT_TRUE(tree.findPath("/home/ann/Documents/b").empty());
    // Entries outside the cycle still build and resolve normally.
    EXPECT_EQ(tree.pathOf(3), "/home/ann/Documents/My Letters");
    EXPECT_EQ(tree.findPath("/home/ann/Documents/My Letters"), std::vector<int>{3});
    // Dropping the watches below either folder drops both, once each.
    EXPECT_EQ(tree.subtree(5), (std::vector<int>{5, 6}));
    EXPECT_EQ(tree.subtree(6), (std::vector<int>{6, 5}));
}

} // namespace
