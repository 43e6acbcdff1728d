/*
 * Tests OwnerTracker, which keeps the owner it expects for each item of a folder, keyed by folder
 * number and item name. The folder's owner is the default, and owners remembered per item override
 * it. changed and read compare that expectation with the owner of a real file on disk and remember
 * what they find. New items queued with readLater are handed out in order, a slice per take.
 */
#include "watch/OwnerTracker.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Each owner is a uid then a gid.
constexpr FileOwner Ann{1000, 1000};
constexpr FileOwner Root{0, 0};

TEST(OwnerTrackerTest, AnItemIsExpectedToBeOwnedByItsFolderUnlessSeenOtherwise)
{
    OwnerTracker owners;
    owners.setFolderOwner(1, Ann);
    EXPECT_EQ(owners.expectedOwner(1, "a"), Ann);

    owners.remember(1, "a", Root);
    EXPECT_EQ(owners.expectedOwner(1, "a"), Root);
    EXPECT_EQ(owners.expectedOwner(1, "b"), Ann);
    // Remembering the folder's own owner leaves the same answer as the default would.
    owners.remember(1, "a", Ann);
    EXPECT_EQ(owners.expectedOwner(1, "a"), Ann);

    owners.remember(1, "c", Root);
    // After forget, the item falls back to the folder's owner.
    owners.forget(1, "c");
    EXPECT_EQ(owners.expectedOwner(1, "c"), Ann);

    // Items of a folder no longer watched are expected to belong to nobody in particular.
    owners.forgetFolder(1);
    EXPECT_EQ(owners.expectedOwner(1, "a"), FileOwner());
    // Remembering works for folder 2 though no owner was ever set for it.
    owners.remember(2, "d", Ann);
    EXPECT_EQ(owners.expectedOwner(2, "d"), Ann);
}

TEST(OwnerTrackerTest, AChangeOfOwnerIsToldOnceAndThenRemembered)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("file")).toStdString();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const FileOwner me{::getuid(), ::getgid()};
    // Differs from the real owner in both uid and gid, so the first check cannot match by chance.
    const FileOwner someoneElse{me.uid + 1, me.gid + 1};

    OwnerTracker owners;
    owners.setFolderOwner(1, someoneElse);
    // The first check finds the file's real owner and remembers it, so the same check right after
    // reports no change.
    EXPECT_TRUE(owners.changed(1, "file", path));
    EXPECT_EQ(owners.expectedOwner(1, "file"), me);
    EXPECT_FALSE(owners.changed(1, "file", path));

    owners.setFolderOwner(2, someoneElse);
    // read records the owner without needing a change first, so the later changed check finds
    // nothing new.
    EXPECT_TRUE(owners.read(2, "file", path));
    EXPECT_FALSE(owners.changed(2, "file", path));

    // For a path that does not exist, read reports false and changed finds no change.
    EXPECT_FALSE(owners.read(3, "missing", path + "-missing"));
    EXPECT_FALSE(owners.changed(3, "missing", path + "-missing"));
}

TEST(OwnerTrackerTest, NewItemsAreHandedOverInOrderASliceAtATime)
{
    OwnerTracker owners;
    constexpr int Count = 300;
    for (int i = 0; i < Count; ++i) {
        owners.readLater(i % 3, std::to_string(i));
    }
    // 300 items spread over folders 0, 1 and 2: the first take gives some of them but not all.
    std::vector<OwnerTracker::NewItem> handedOver = owners.takeNewItems();
    EXPECT_FALSE(handedOver.empty());
    EXPECT_LT(handedOver.size(), std::size_t(Count));
    while (owners.hasNewItems()) {
        for (OwnerTracker::NewItem& item : owners.takeNewItems()) {
            handedOver.push_back(std::move(item));
        }
    }
    ASSERT_EQ(handedOver.size(), std::size_t(Count));
    for (int i = 0; i < Count; ++i) {
        EXPECT_EQ(handedOver[std::size_t(i)], (OwnerTracker::NewItem{i % 3, std::to_string(i)}));
    }
    // Once drained, a further take is empty.
    EXPECT_TRUE(owners.takeNewItems().empty());
}

} // namespace
