/*
 * Tests RootSentinels, which follows watch paths that are missing or were moved, using a real
 * inotify descriptor on a temporary folder. The fixture reads kernel events itself and passes
 * those whose watch belongs to a sentinel to handleSentinelEvent. It collects the watch paths
 * handed back, which means each path may exist now and should be looked up again. watchForMissing
 * returns a path at once when it already exists. A moved root is first mapped with rootsMovedWith,
 * then with rootsGoneWith.
 */
#include "watch/RootSentinels.h"

#include "platform/UniqueFd.h"
#include "watch/WatchTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// One event decoded from the kernel buffer: the watch descriptor, the event mask and the name,
// which is empty when the event carries none.
struct KernelEvent {
    int wd = -1;
    quint32 mask = 0;
    std::string name;
};

/// The events the kernel queued: waits up to ten seconds for the first one.
std::vector<KernelEvent> readEvents(int inotify)
{
    std::vector<KernelEvent> events;
    pollfd ready{inotify, POLLIN, 0};
    // A timeout or a poll error gives an empty list, which the tests see as no path having come.
    if (::poll(&ready, 1, 10000) <= 0) {
        return events;
    }
    // Aligned for inotify_event, because records are read straight out of this buffer by casting.
    alignas(inotify_event) char buffer[64 * 1024];
    const ssize_t length = ::read(inotify, buffer, sizeof buffer);
    for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        // Each record is the fixed header plus len bytes of NUL-padded name; the offset steps past
        // both to reach the next one.
        offset += ssize_t(sizeof(inotify_event) + event->len);
        events.push_back({event->wd, event->mask, event->len > 0 ? std::string(event->name) : std::string()});
    }
    return events;
}

class RootSentinelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_inotify.isValid());
        // The canonical path, so that the paths built from it match the paths the kernel and the
        // sentinels report.
        m_root = QDir(m_folder.path()).canonicalPath().toStdString();
    }

    bool makeFolder(const std::string& path) { return QDir().mkpath(QString::fromStdString(m_root + path)); }

    /// Hands every queued event of a sentinel over; returns the watch paths that came.
    std::vector<std::string> deliverEvents(RootSentinels& sentinels)
    {
        std::vector<std::string> came;
        for (const KernelEvent& event : readEvents(m_inotify.get())) {
            // Events for watches that are not sentinels are skipped, as the engine's own watches
            // would handle them.
            if (sentinels.isSentinel(event.wd)) {
                for (std::string& path : sentinels.handleSentinelEvent(event.wd, event.mask, event.name)) {
                    came.push_back(std::move(path));
                }
            }
        }
        return came;
    }

    QTemporaryDir m_folder;
    // Non-blocking, so a read after poll never waits. The descriptor is given to the sentinels
    // with setInotify in each test.
    UniqueFd m_inotify{::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)};
    WatchTree m_tree;
    std::string m_root;
};

TEST_F(RootSentinelsTest, AMissingWatchPathIsFollowedStepByStepUntilItComes)
{
    const std::string watchPath = m_root + "/a/b";
    RootSentinels sentinels({watchPath}, m_tree);
    sentinels.setInotify(m_inotify.get());
    EXPECT_EQ(sentinels.watchPaths(), std::vector<std::string>{watchPath});

    // /a/b does not exist yet, so nothing is handed back and the sentinels wait.
    EXPECT_TRUE(sentinels.watchForMissing(watchPath).empty());
    // A file on the way is no step towards it; a folder is, and the path is looked for again.
    QFile file(QString::fromStdString(m_root + "/a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(makeFolder("/a"));
    EXPECT_EQ(deliverEvents(sentinels), std::vector<std::string>{watchPath});

    // Looking again after /a came finds /a/b still missing, so watching resumes one level down.
    EXPECT_TRUE(sentinels.watchForMissing(watchPath).empty());
    ASSERT_TRUE(makeFolder("/a/other"));
    // A folder that is not on the way to the watch path brings nothing.
    EXPECT_TRUE(deliverEvents(sentinels).empty());
    ASSERT_TRUE(makeFolder("/a/b"));
    EXPECT_EQ(deliverEvents(sentinels), std::vector<std::string>{watchPath});
}

TEST_F(RootSentinelsTest, ASymbolicLinkThatComesAsTheWatchPathIsHandedBack)
{
    ASSERT_TRUE(makeFolder("/real"));
    const std::string watchPath = m_root + "/Downloads";
    RootSentinels sentinels({watchPath}, m_tree);
    sentinels.setInotify(m_inotify.get());
    EXPECT_TRUE(sentinels.watchForMissing(watchPath).empty());
    // A relative link to the existing folder appears under the watch path's name.
    ASSERT_EQ(::symlink("real", watchPath.c_str()), 0);
    EXPECT_EQ(deliverEvents(sentinels), std::vector<std::string>{watchPath});
}

TEST_F(RootSentinelsTest, AWatchPathThatAlreadyExistsIsHandedBackAtOnce)
{
    ASSERT_TRUE(makeFolder("/a/b"));
    RootSentinels sentinels({m_root + "/a/b"}, m_tree);
    sentinels.setInotify(m_inotify.get());
    // The path exists already, so it comes straight back without any event.
    EXPECT_EQ(sentinels.watchForMissing(m_root + "/a/b"), std::vector<std::string>{m_root + "/a/b"});
}

TEST_F(RootSentinelsTest, AWatchPathRenamedWithAFolderAboveItIsWatchedForAgain)
{
    ASSERT_TRUE(makeFolder("/above/watched"));
    const std::string watchPath = m_root + "/above/watched";
    RootSentinels sentinels({watchPath}, m_tree);
    sentinels.setInotify(m_inotify.get());
    // Only IN_MOVE_SELF is asked for, and noteWatch links this descriptor to the watch path so a
    // move of the root can be mapped back to it.
    const int wd = ::inotify_add_watch(m_inotify.get(), watchPath.c_str(), IN_MOVE_SELF | IN_ONLYDIR);
    ASSERT_GE(wd, 0);
    sentinels.noteWatch(watchPath, wd);

    // Renaming the parent moves the watched folder with it, and the kernel reports IN_MOVE_SELF on
    // the root's own watch.
    ASSERT_EQ(::rename((m_root + "/above").c_str(), (m_root + "/moved").c_str()), 0);
    std::vector<int> moved;
    for (const KernelEvent& event : readEvents(m_inotify.get())) {
        if (event.mask & IN_MOVE_SELF) {
            for (const int rootWd : sentinels.rootsMovedWith(event.wd)) {
                moved.push_back(rootWd);
            }
        }
    }
    EXPECT_EQ(moved, std::vector<int>{wd});

    // Passing true and the moved roots gives no paths back, since the watch path is gone from its
    // old place for now.
    EXPECT_TRUE(sentinels.rootsGoneWith(moved, true).empty());
    ASSERT_EQ(::rename((m_root + "/moved").c_str(), (m_root + "/above").c_str()), 0);
    // Renaming the parent back brings the path back where it was, and the sentinels hand it back.
    EXPECT_EQ(deliverEvents(sentinels), std::vector<std::string>{watchPath});
}

} // namespace
