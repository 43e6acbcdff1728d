/*
 * These tests cover KnownEntries, which keeps per folder number the state last read for each name
 * (inode, size, change time, owner, folder or not), and FolderEntries, the store for one folder.
 * They check the expected owner, which falls back to the folder's owner, and owner changes found
 * on disk. They check names queued with readLater and handed back in slices by takeNewItems. They
 * check replaceFolder, which compares a fresh scan with what was stored and returns the
 * differences, and the marks that let isReportedAlready drop the late event of a change the
 * comparison already reported.
 */
#include "watch/KnownEntries.h"

#include "core/RawRecord.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/inotify.h>
#include <tuple>
#include <unistd.h>

namespace {

constexpr FileOwner Ann{1000, 1000};
constexpr FileOwner Root{0, 0};

// A regular file with a fixed size and change time, so two states made here differ only in owner
// and inode.
EntryState fileOf(FileOwner owner, quint64 inode = 7)
{
    return {inode, 10, 1000000001, owner, false};
}

/// The differences as "name:flags" strings, for readable failures.
std::vector<std::string> described(const std::vector<KnownEntries::Difference>& differences)
{
    std::vector<std::string> result;
    for (const KnownEntries::Difference& difference : differences) {
        result.push_back(difference.name + ':' + std::to_string(difference.flags));
    }
    return result;
}

std::string flagged(const char* name, quint32 flags)
{
    return std::string(name) + ':' + std::to_string(flags);
}

TEST(KnownEntriesTest, AnItemIsExpectedToBeOwnedByItsFolderUnlessSeenOtherwise)
{
    KnownEntries known;
    // A name never remembered is expected to belong to its folder's owner.
    known.setFolderOwner(1, Ann);
    EXPECT_EQ(known.expectedOwner(1, "a"), Ann);

    // A remembered state overrides the folder's owner for that name only; remembering it again
    // with another owner replaces it.
    known.remember(1, "a", fileOf(Root));
    EXPECT_EQ(known.expectedOwner(1, "a"), Root);
    EXPECT_EQ(known.expectedOwner(1, "b"), Ann);
    known.remember(1, "a", fileOf(Ann));
    EXPECT_EQ(known.expectedOwner(1, "a"), Ann);

    known.remember(1, "c", fileOf(Root));
    // Forgetting a name brings back the folder owner as its expected owner.
    known.forget(1, "c");
    EXPECT_EQ(known.expectedOwner(1, "c"), Ann);

    // Items of a folder no longer watched are expected to belong to nobody in particular.
    known.forgetFolder(1);
    // Once the folder is forgotten, neither its names nor its owner are known, so a default
    // FileOwner is expected.
    EXPECT_EQ(known.expectedOwner(1, "a"), FileOwner());
    known.remember(2, "d", fileOf(Ann));
    EXPECT_EQ(known.expectedOwner(2, "d"), Ann);
}

TEST(KnownEntriesTest, AChangeOfOwnerIsToldOnceAndThenRemembered)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("file")).toStdString();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const FileOwner me{::getuid(), ::getgid()};
    const FileOwner someoneElse{me.uid + 1, me.gid + 1};

    KnownEntries known;
    known.setFolderOwner(1, someoneElse);
    // The file on disk belongs to the test's user, not the folder owner set here. changed reports
    // the mismatch once and remembers the real owner, so the second call finds nothing.
    EXPECT_TRUE(known.changed(1, "file", path));
    EXPECT_EQ(known.expectedOwner(1, "file"), me);
    EXPECT_FALSE(known.changed(1, "file", path));

    known.setFolderOwner(2, someoneElse);
    // read stores the disk state without reporting, so the following changed call finds nothing.
    EXPECT_TRUE(known.read(2, "file", path));
    EXPECT_FALSE(known.changed(2, "file", path));

    // A path that cannot be read is neither read nor changed.
    EXPECT_FALSE(known.read(3, "missing", path + "-missing"));
    EXPECT_FALSE(known.changed(3, "missing", path + "-missing"));
}

TEST(KnownEntriesTest, NewItemsAreHandedOverInOrderASliceAtATime)
{
    KnownEntries known;
    constexpr int Count = 300;
    // 300 names spread over folders 0, 1 and 2, in the order they must come back.
    for (int i = 0; i < Count; ++i) {
        known.readLater(i % 3, std::to_string(i));
    }
    std::vector<KnownEntries::NewItem> handedOver = known.takeNewItems();
    // The first take is a non-empty slice smaller than the whole, and the loop gathers the rest
    // until none wait.
    EXPECT_FALSE(handedOver.empty());
    EXPECT_LT(handedOver.size(), std::size_t(Count));
    while (known.hasNewItems()) {
        for (KnownEntries::NewItem& item : known.takeNewItems()) {
            handedOver.push_back(std::move(item));
        }
    }
    ASSERT_EQ(handedOver.size(), std::size_t(Count));
    for (int i = 0; i < Count; ++i) {
        EXPECT_EQ(handedOver[std::size_t(i)], (KnownEntries::NewItem{i % 3, std::to_string(i)}));
    }
    EXPECT_TRUE(known.takeNewItems().empty());
}

TEST(KnownEntriesTest, EntriesBeyondTheQueueAreHandedOverLaterFolderByFolder)
{
    KnownEntries known;
    constexpr int Count = 10000;
    for (int i = 0; i < Count; ++i) {
        known.readLater(1 + i % 2, std::to_string(i));
    }
    std::set<KnownEntries::NewItem> handedOver;
    while (known.hasNewItems()) {
        for (KnownEntries::NewItem& item : known.takeNewItems()) {
            // Read: no longer waiting.
            known.remember(item.first, item.second, fileOf(Ann));
            handedOver.insert(std::move(item));
        }
    }
    EXPECT_EQ(handedOver.size(), std::size_t(Count));
}

TEST(KnownEntriesTest, AFolderKeepsEveryEntryThroughPutsAndRemovesSmallOrLarge)
{
    // Past a few entries an index takes over from the walk; removals leave holes, later closed.
    for (const int count : {5, 3000}) {
        FolderEntries entries;
        const auto nameOf = [](int i) { return "entry-" + std::to_string(i); };
        for (int i = 0; i < count; ++i) {
            const std::string name = nameOf(i);
            // 5 entries stay within the walk, while 3000 go past it into the index. Every seventh
            // entry is a folder, and inodes are i + 1.
            ASSERT_TRUE(entries.put({.name = name, .isFolder = i % 7 == 0, .inode = quint32(i) + 1}));
        }
        for (int i = 0; i < count; i += 2) {
            // The even entries are removed: 0, 2, 4 and so on. Removing entry 0 a second time
            // fails.
            EXPECT_TRUE(entries.remove(nameOf(i)));
        }
        EXPECT_FALSE(entries.remove(nameOf(0)));
        // A file that becomes a folder of the same name, and a change in place.
        ASSERT_TRUE(entries.put({.name = nameOf(1), .isFolder = true, .inode = 2, .owner = 9}));
        ASSERT_TRUE(entries.put({.name = nameOf(3), .inode = 4, .size = 5, .changeTimeNs = 6, .owner = 7}));
        EXPECT_EQ(entries.size(), std::size_t(count / 2));
        std::size_t visited = 0;
        entries.forEach([&visited](const FolderEntries::Entry&) { ++visited; });
        EXPECT_EQ(visited, entries.size());
        for (int i = 0; i < count; ++i) {
            const std::optional<FolderEntries::Entry> entry = entries.find(nameOf(i));
            if (i % 2 == 0) {
                EXPECT_FALSE(entry) << i;
                continue;
            }
            ASSERT_TRUE(entry) << i;
            EXPECT_EQ(entry->name, nameOf(i));
            EXPECT_EQ(entry->inode, quint32(i) + 1);
            // Entry 1 became a folder, and the odd multiples of 7 were folders from the start.
            EXPECT_EQ(entry->isFolder, i == 1 || i % 7 == 0);
        }
        const std::optional<FolderEntries::Entry> changed = entries.find(nameOf(3));
        ASSERT_TRUE(changed);
        EXPECT_EQ(std::tuple(changed->size, changed->changeTimeNs, changed->owner), std::tuple(5u, 6, 7));
        EXPECT_EQ(entries.find(nameOf(1))->owner, 9);
        // Shrinking closes the holes left by removals without losing or changing any entry.
        entries.shrinkToFit();
        ASSERT_TRUE(entries.find(nameOf(3)));
        EXPECT_EQ(entries.find(nameOf(3))->inode, 4u);
        EXPECT_EQ(entries.size(), std::size_t(count / 2));
    }
    FolderEntries entries;
    const std::string tooLong(256, 'x');
    const std::string longest(255, 'x');
    // Names must be 1 to 255 bytes: empty and 256-byte names are refused.
    EXPECT_FALSE(entries.put({.name = ""}));
    EXPECT_FALSE(entries.put({.name = tooLong}));
    EXPECT_TRUE(entries.put({.name = longest}));
    EXPECT_TRUE(entries.remove(longest));
    EXPECT_TRUE(entries.isEmpty());
}

TEST(KnownEntriesTest, TheComparisonReportsWhatIsNewGoneRewrittenOrReowned)
{
    KnownEntries known;
    FolderEntries before;
    known.addScanned(before, "kept", fileOf(Ann, 1));
    known.addScanned(before, "rewritten", fileOf(Ann, 2));
    known.addScanned(before, "reowned", fileOf(Ann, 3));
    known.addScanned(before, "gone", fileOf(Ann, 4));
    known.addScanned(before, "replaced", fileOf(Ann, 5));
    known.addScanned(before, "folder", {6, 4096, 1, Ann, true});
    // false means this is a first scan, so nothing is compared and nothing is reported.
    EXPECT_TRUE(known.replaceFolder(1, std::move(before), false).empty());

    FolderEntries after;
    EntryState rewritten = fileOf(Ann, 2);
    rewritten.changeTimeNs += 1; // same size, a nanosecond later
    EntryState reowned = fileOf(Root, 3);
    reowned.changeTimeNs += 1;
    known.addScanned(after, "kept", fileOf(Ann, 1));
    known.addScanned(after, "rewritten", rewritten);
    known.addScanned(after, "reowned", reowned);
    known.addScanned(after, "replaced", fileOf(Ann, 50));
    known.addScanned(after, "folder", {6, 8192, 2, Ann, true}); // entries came and went in it
    known.addScanned(after, "new", fileOf(Ann, 7));
    // kept is unchanged and is not reported. A folder's own size or time changing is not reported.
    // An older change time with the same inode gives ContentModified, and an owner change adds
    // OwnerChanged. A new inode under the same name counts as Created. The changes come in scan
    // order, and gone is Deleted at the end.
    EXPECT_EQ(described(known.replaceFolder(1, std::move(after), true)),
              (std::vector<std::string>{flagged("rewritten", RecordFlag::ContentModified),
                                        flagged("reowned", RecordFlag::OwnerChanged | RecordFlag::ContentModified),
                                        flagged("replaced", RecordFlag::Created), flagged("new", RecordFlag::Created),
                                        flagged("gone", RecordFlag::Deleted)}));
    EXPECT_EQ(known.expectedOwner(1, "reowned"), Root);
    // kept, rewritten, reowned, replaced, folder and new: the stored scan is now the new one, and
    // gone is dropped.
    EXPECT_EQ(known.entriesOf(1).size(), 6u);
}

TEST(KnownEntriesTest, AnEntryChangedLiveAndNotReadSinceIsNotReportedAgain)
{
    KnownEntries known;
    FolderEntries before;
    known.addScanned(before, "written", fileOf(Ann, 1));
    known.replaceFolder(1, std::move(before), false);
    // Both names wait to be read after live events, so those events cover whatever the comparison
    // finds for them and nothing is reported.
    known.readLater(1, "written");
    known.readLater(1, "created");

    FolderEntries after;
    EntryState written = fileOf(Ann, 1);
    written.size = 99;
    known.addScanned(after, "written", written);
    known.addScanned(after, "created", fileOf(Ann, 2));
    EXPECT_TRUE(known.replaceFolder(1, std::move(after), true).empty());
}

TEST(KnownEntriesTest, AnEntryChangedLiveThenReplacedWhileEventsWereLostIsCreated)
{
    KnownEntries known;
    FolderEntries before;
    known.addScanned(before, "written", fileOf(Ann, 1));
    known.replaceFolder(1, std::move(before), false);
    known.readLater(1, "written"); // a live write, its new state not read yet

    FolderEntries after;
    // A different inode means the file was replaced while events were lost, which the pending read
    // does not cover, so it is reported as Created.
    known.addScanned(after, "written", fileOf(Ann, 2)); // deleted and made anew meanwhile
    EXPECT_EQ(described(known.replaceFolder(1, std::move(after), true)),
              (std::vector<std::string>{flagged("written", RecordFlag::Created)}));
}

TEST(KnownEntriesTest, OnlyLateCopiesOfWhatTheComparisonReportedAreDropped)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto pathOf = [&folder](const char* name) {
        return folder.filePath(QString::fromLatin1(name)).toStdString();
    };
    for (const char* name : {"created", "rewritten", "untouched"}) {
        QFile file(QString::fromStdString(pathOf(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const int folderFd = ::open(folder.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    const auto stateOf = [folderFd](const char* name) { return *readEntryState(folderFd, name); };

    KnownEntries known;
    FolderEntries before;
    EntryState olderRewrite = stateOf("rewritten");
    // One nanosecond older than on disk, so the comparison reports rewritten as ContentModified.
    olderRewrite.changeTimeNs -= 1;
    known.addScanned(before, "rewritten", olderRewrite);
    known.addScanned(before, "untouched", stateOf("untouched"));
    known.addScanned(before, "deleted", fileOf(Ann, 123456789));
    known.replaceFolder(1, std::move(before), false);

    FolderEntries after;
    for (const char* name : {"created", "rewritten", "untouched"}) {
        known.addScanned(after, name, stateOf(name));
    }
    ::close(folderFd);
    // The three reports are created as Created, rewritten as ContentModified, and deleted as
    // Deleted; untouched matches and is not reported.
    EXPECT_EQ(known.replaceFolder(1, std::move(after), true).size(), 3u);

    // A live event matching what the comparison reported, with the disk still in the state it saw,
    // is a late copy and is dropped once.
    EXPECT_TRUE(known.isReportedAlready(1, "created", pathOf("created"), IN_CREATE));
    EXPECT_TRUE(known.isReportedAlready(1, "rewritten", pathOf("rewritten"), IN_MODIFY));
    EXPECT_TRUE(known.isReportedAlready(1, "deleted", pathOf("deleted"), IN_DELETE));
    // Once only: a second removal of the name is a new one.
    EXPECT_FALSE(known.isReportedAlready(1, "deleted", pathOf("deleted"), IN_DELETE));
    // What the comparison did not report is always live news.
    EXPECT_FALSE(known.isReportedAlready(1, "untouched", pathOf("untouched"), IN_MODIFY));
    // A change made after the comparison looked is news too.
    QFile rewritten(QString::fromStdString(pathOf("rewritten")));
    ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly));
    ASSERT_EQ(rewritten.write("longer"), 6);
    rewritten.close();
    // Writing six bytes changes the size and change time, so the state no longer matches what the
    // comparison saw.
    EXPECT_FALSE(known.isReportedAlready(1, "rewritten", pathOf("rewritten"), IN_MODIFY));

    // Once the marks are cleared, no event counts as already reported.
    known.clearReportedMarks();
    EXPECT_FALSE(known.isReportedAlready(1, "created", pathOf("created"), IN_CREATE));
}

} // namespace
