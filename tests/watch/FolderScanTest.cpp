/*
 * These tests run a FolderScan over a temporary folder with a real non-blocking inotify
 * descriptor, a WatchTree, KnownEntries, OverflowRecovery and a reporter that records what it is
 * told. They then check what was reported and which folders ended up watched. Each scan test first
 * schedules the watch paths and calls scanSome in slices until the scan is idle. It then changes
 * the disk behind the scan's back and queues a visit or a due comparison to see what is found. The
 * last two tests drive OverflowRecovery and MoveHalves bookkeeping directly, without touching the
 * disk.
 */
#include "watch/FolderScan.h"

#include "core/RawRecord.h"
#include "watch/EntryState.h"
#include "watch/MoveHalves.h"
#include "watch/RootSentinels.h"
#include "watch/TrashFolders.h"
#include "watch/WatchTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace RecordFlag;

/// Records what the scan reports.
class RecordingReporter final : public FolderScan::Reporter {
public:
    // Flags are ORed per path, so two reports of one path merge instead of the second overwriting
    // the first. The std::map makes the comparison with an expected map independent of report
    // order.
    void found(const std::string& path, quint32 flags) override { records[path] |= flags; }
    // A trashed item counts as a plain creation, and the scan goes on in the mode it was handed.
    FolderScan::Mode trashedItemFound(const std::string&, const std::string& path, int, std::string_view,
                                      FolderScan::Mode mode) override
    {
        records[path] |= Created;
        return mode;
    }
    void watchLimitReached() override {}
    void folderNamesChanged() override {}
    // The result is returned by reference, so it is stored in m_path to outlive the call, and each
    // call overwrites the one before. The tree pointer is set in SetUp before any scan can ask.
    const std::string& folderPath(int wd) override { return m_path = tree->pathOf(wd); }
    // Every finished comparison is counted, but only those that carry a warning are kept.
    void comparisonFinished(const std::optional<WatchWarning>& warning) override
    {
        ++comparisons;
        if (warning) {
            warnings.push_back(*warning);
        }
    }

    const WatchTree* tree = nullptr;
    std::map<std::string, quint32> records;
    int comparisons = 0;
    std::vector<WatchWarning> warnings;

private:
    std::string m_path;
};

// Creates an empty regular file without opening it; true only when mknod succeeds.
bool makeFile(const std::string& path)
{
    return ::mknod(path.c_str(), S_IFREG | 0644, 0) == 0;
}

class FolderScanTest : public ::testing::Test {
protected:
    // Order matters here: the inotify descriptor must exist before RootSentinels and FolderScan
    // receive it through setInotify. The reporter's tree must also be set before any scan can call
    // folderPath.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_root = QFile::encodeName(m_folder.path()).toStdString();
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(m_inotify, 0);
        m_roots = std::make_unique<RootSentinels>(std::vector<std::string>{m_root}, m_tree);
        m_roots->setInotify(m_inotify);
        m_reporter.tree = &m_tree;
        // FolderScan is handed references to fixture members, so they must outlive it. m_scan is
        // declared last and is therefore destroyed first.
        m_scan = std::make_unique<FolderScan>(m_tree, m_known, *m_roots, m_recovery, m_trash, m_reporter, m_stop);
        m_scan->setInotify(m_inotify);
    }
    // Closing the descriptor drops every watch the test added along with it.
    void TearDown() override { ::close(m_inotify); }

    void scanAll()
    {
        // The cap of 100000 slices keeps a scan that never goes idle from hanging the test; its
        // expectations fail instead.
        for (int slices = 0; !m_scan->isIdle() && slices < 100000; ++slices) {
            m_scan->scanSome();
        }
    }

    /// The watch that the kernel's next event comes from, or -1.
    int nextEventWatch()
    {
        pollfd ready{m_inotify, POLLIN, 0};
        // Waits at most 5000 ms for an event; a timeout or poll error gives -1.
        if (::poll(&ready, 1, 5000) != 1) {
            return -1;
        }
        alignas(inotify_event) char buffer[4096];
        // Only the first event in the buffer is looked at, and its watch descriptor is returned.
        return ::read(m_inotify, buffer, sizeof buffer) > 0 ? reinterpret_cast<inotify_event*>(buffer)->wd : -1;
    }

    QTemporaryDir m_folder;
    std::string m_root;
    int m_inotify = -1;
    WatchTree m_tree;
    KnownEntries m_known;
    OverflowRecovery m_recovery;
    RecordingReporter m_reporter;
    const TrashFolders m_trash{"", 1000, nullptr};
    std::atomic<bool> m_stop{false};
    std::unique_ptr<RootSentinels> m_roots;
    std::unique_ptr<FolderScan> m_scan;
};

TEST_F(FolderScanTest, WhatANewFolderHoldsIsCreatedAndEveryFolderIsWatched)
{
    ASSERT_TRUE(makeFile(m_root + "/before.txt"));
    m_scan->scheduleWatchPaths(FolderScan::Mode::Watch);
    scanAll();
    // before.txt already existed when the watches were set up, so the initial scan reports
    // nothing.
    EXPECT_TRUE(m_reporter.records.empty());
    const std::string folder = m_root + "/new";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/inner/deepest")));
    ASSERT_TRUE(makeFile(folder + "/a.sh") && makeFile(folder + "/inner/deepest/b.desktop"));

    // A NewFolder visit of "new" under the root's watch reports every item inside at any depth as
    // Created, but not "new" itself. It also watches each folder it walks, so the tree holds root,
    // new, inner and deepest: 4.
    m_scan->visit({m_tree.findPath(m_root).front(), "new", FolderScan::Mode::NewFolder});
    scanAll();
    const std::map<std::string, quint32> expected{{folder + "/a.sh", Created},
                                                  {folder + "/inner", Created},
                                                  {folder + "/inner/deepest", Created},
                                                  {folder + "/inner/deepest/b.desktop", Created}};
    EXPECT_EQ(m_reporter.records, expected);
    EXPECT_EQ(m_tree.size(), 4u);
}

TEST_F(FolderScanTest, FoldersDeeperThanTheKernelTakesWholeAreWatchedThemselves)
{
    // 25 folders of 200-byte names: 5,000 bytes and more below the root.
    std::string path = m_root;
    int folder = ::open(m_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < 25; ++i) {
        // 197 letters plus a three-digit number from 100 to 124 gives 25 distinct 200-byte names.
        // That is about 5025 bytes below the root, past what one path can carry, so each folder is
        // made and entered relative to its parent's descriptor.
        const std::string name = std::string(197, 'n') + std::to_string(100 + i);
        ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
        const int next = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        path += '/' + name;
    }
    m_scan->scheduleWatchPaths(FolderScan::Mode::Watch);
    scanAll();
    // 26 watches: the root and each of the 25 nested folders.
    EXPECT_EQ(m_tree.size(), 26u);
    const std::vector<int> deepest = m_tree.findPath(path);
    ASSERT_EQ(deepest.size(), 1u);

    // A watch added through /proc/self/fd with IN_DONT_FOLLOW would watch the link, not the folder.
    ASSERT_EQ(::mknodat(folder, "inside.txt", S_IFREG | 0644, 0), 0);
    ::close(folder);
    // The file is created through the deepest folder's own descriptor, so the first event must
    // come from that folder's watch and not from an ancestor.
    EXPECT_EQ(nextEventWatch(), deepest.front());
    EXPECT_EQ(readEntryStateOf(path + "/inside.txt").has_value(), true);
}

TEST_F(FolderScanTest, AFolderUnreadableSinceBeforeTheStartReportsOnlyWhatChangedSince)
{
    const std::string folder = m_root + "/opened";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    ASSERT_TRUE(makeFile(folder + "/old.txt"));
    const qint64 oldChange = readEntryStateOf(folder + "/old.txt")->changeTimeNs;
    // Made after the first failure: its change time moves past the old file's.
    ASSERT_TRUE(makeFile(folder + "/new.txt"));
    // Each chmod, alternating between 0600 and 0601, updates new.txt's change time. The loop stops
    // once that time is strictly past old.txt's, or after a million tries.
    for (int tries = 0; readEntryStateOf(folder + "/new.txt")->changeTimeNs <= oldChange && tries < 1000000; ++tries) {
        ASSERT_EQ(::chmod((folder + "/new.txt").c_str(), 0600 + tries % 2), 0);
    }
    m_scan->scheduleWatchPaths(FolderScan::Mode::Watch);
    scanAll();
    m_reporter.records.clear();

    // ChangedSince with sinceNs one past old.txt's change time. Only new.txt is at or after that
    // point, so it alone is reported as Created.
    FolderScan::Item item{m_tree.findPath(m_root).front(), "opened", FolderScan::Mode::ChangedSince};
    item.sinceNs = oldChange + 1;
    item.retry = true;
    m_scan->visit(item);
    scanAll();
    EXPECT_EQ(m_reporter.records, (std::map<std::string, quint32>{{folder + "/new.txt", Created}}));
}

TEST_F(FolderScanTest, AComparisonReportsWhatChangedAndDropsWhatWentWithinItsScope)
{
    for (const char* folder : {"/kept", "/kept/inside", "/other"}) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_root + folder)));
    }
    ASSERT_TRUE(makeFile(m_root + "/kept/inside/a.txt") && makeFile(m_root + "/other/b.txt"));
    m_scan->scheduleWatchPaths(FolderScan::Mode::Watch);
    scanAll();
    const int kept = m_tree.findPath(m_root + "/kept").front();

    // Changes whose events are never read, as after an overflow.
    ASSERT_EQ(::unlink((m_root + "/kept/inside/a.txt").c_str()), 0);
    // The folder goes along with its file, and neither removal's events are ever read.
    ASSERT_EQ(::rmdir((m_root + "/kept/inside").c_str()), 0);
    ASSERT_TRUE(makeFile(m_root + "/kept/new.txt") && makeFile(m_root + "/other/c.txt"));

    // A subtree's comparison looks below its folder only, and says nothing.
    m_recovery.compareSubtree(kept);
    m_scan->beginDueComparison();
    scanAll();
    EXPECT_EQ(m_reporter.records, (std::map<std::string, quint32>{{m_root + "/kept/inside", Deleted},
                                                                  {m_root + "/kept/inside/a.txt", Deleted},
                                                                  {m_root + "/kept/new.txt", Created}}));
    EXPECT_EQ(m_reporter.comparisons, 1);
    EXPECT_TRUE(m_reporter.warnings.empty());
    EXPECT_EQ(m_tree.size(), 3u);

    // An overflow's looks everywhere and says what it found.
    m_reporter.records.clear();
    // An overflow compares everything. kept is already up to date, so only c.txt is new, and the
    // single warning carries the given time and a count of 1.
    m_recovery.overflowed(QStringLiteral("23:14:05"));
    m_scan->beginDueComparison();
    scanAll();
    EXPECT_EQ(m_reporter.records, (std::map<std::string, quint32>{{m_root + "/other/c.txt", Created}}));
    ASSERT_EQ(m_reporter.warnings.size(), 1u);
    EXPECT_EQ(m_reporter.warnings.front().kind, WatchWarning::Kind::QueueOverflowed);
    EXPECT_EQ(m_reporter.warnings.front().time, QStringLiteral("23:14:05"));
    EXPECT_EQ(m_reporter.warnings.front().count, 1u);
}

TEST(OverflowRecoveryBookkeepingTest, OneComparisonAtATimeAndAnOverflowCoversEverySubtreeWaiting)
{
    OverflowRecovery recovery;
    // The same subtree asked for twice stays one request.
    recovery.compareSubtree(5);
    recovery.compareSubtree(5);
    recovery.compareSubtree(7);
    ASSERT_EQ(recovery.beginDue(), OverflowRecovery::Scope{5});
    // While subtree 5's comparison is running, nothing else may start.
    EXPECT_EQ(recovery.beginDue(), std::nullopt); // one runs
    recovery.overflowed(QStringLiteral("10:00:00"));
    recovery.folderQueued();
    recovery.folderQueued();
    // visits are counted against the two queued folders, and only the last one returns true.
    EXPECT_FALSE(recovery.folderVisited());
    EXPECT_TRUE(recovery.folderVisited());
    // A subtree's comparison finishes without a warning.
    EXPECT_EQ(recovery.finish(), std::nullopt);
    // The overflow's comparison comes next, and subtree 7 needs none of its own.
    EXPECT_EQ(recovery.beginDue(), OverflowRecovery::Scope{-1});
    // The count of changes found becomes the warning's count.
    recovery.changesFound(3);
    const std::optional<WatchWarning> warning = recovery.finish();
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->count, 3u);
    EXPECT_FALSE(recovery.isDue());
}

TEST(MoveHalvesTest, AFirstHalfAloneTwoReadsLaterWentOut)
{
    MoveHalves halves;
    halves.firstHalfRead({"/w/paired", 1, 10, -1, ""});
    halves.firstHalfRead({"/w/out", 2, 10, -1, ""});
    halves.firstHalfRead({"/w/trashed", 3, 11, -1, ""});
    halves.firstHalfRead({"/w/later", 4, 12, -1, ""});
    // Pairing by 1 removes the first half. 9 matches nothing and removes nothing.
    EXPECT_TRUE(halves.secondHalfCame(1).has_value());
    EXPECT_FALSE(halves.secondHalfCame(9).has_value()); // moved in from outside
    // The half for /w/trashed is dropped by its path, so movedOut no longer returns it.
    halves.pairedByPath("/w/trashed");
    // movedOut(11) gives back only /w/out, the half left unpaired from the earlier group. /w/later
    // from group 12 stays until movedOut(12).
    const std::vector<MoveHalves::Half> out = halves.movedOut(11);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.front().path, "/w/out");
    EXPECT_FALSE(halves.isEmpty());
    EXPECT_EQ(halves.movedOut(12).size(), 1u);
    EXPECT_TRUE(halves.isEmpty());
}

} // namespace
