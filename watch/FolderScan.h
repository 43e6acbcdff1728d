#pragma once

#include "platform/UniqueFd.h"
#include "watch/FolderHandles.h"
#include "watch/KnownEntries.h"
#include "watch/OverflowRecovery.h"
#include "watch/UnreadableFolders.h"
#include "watch/WatchWarning.h"

#include <QtGlobal>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RootSentinels;
class TrashFolders;
class WatchTree;

/// Watches and reads the folders under the watch paths: the scan stack, visiting a folder
/// (adding its watch, reading its entries, queueing its subfolders), the folders that cannot be
/// read for now, and the comparisons with what was known that `OverflowRecovery` keeps. A queued
/// folder is known by its parent's watch and its name, and is reached relative to its parent's
/// descriptor when it is read: where it is then, whatever was renamed above it meanwhile. One
/// that has moved or gone by then waits for the events that say where to; when none says, its
/// parent is compared again. Runs on the engine's thread; a slice at a time, so the kernel queue
/// is read between slices.
class FolderScan {
public:
    /// What a visit does with the folder and what it holds.
    enum class Mode {
        Watch,        ///< watch what is found; report nothing
        NewFolder,    ///< watch, and report everything found as created
        MovedIn,      ///< a folder moved in: follow it if it is already watched, else as NewFolder
        Rescan,       ///< compare with what was known: report what changed, drop what is gone
        ChangedSince, ///< unreadable since before the start: report what changed after `sinceNs`
    };
    struct Item {
        /// The parent folder's watch; -1 for a watch path or a mount point, whose name is its path.
        int parent = -1;
        std::string name;
        Mode mode = Mode::Watch;
        /// For `ChangedSince`: entries whose change time is this or later are reported (ns).
        qint64 sinceNs = 0;
        /// Read again although it is watched already: it could not be read before.
        bool retry = false;
    };

    /// Receives what the scan finds; called on the engine's thread.
    class Reporter {
    public:
        virtual ~Reporter() = default;
        /// A record for `path` with `flags`.
        virtual void found(const std::string& path, quint32 flags) = 0;
        /// Item `name` found by the scan of the new Trash "files" folder `folder` (watched under
        /// `folderWd`) at `path`; reports it and returns the mode for what it holds.
        virtual Mode trashedItemFound(const std::string& folder, const std::string& path, int folderWd,
                                      std::string_view name, Mode mode) = 0;
        /// The limit of inotify watches was reached.
        virtual void watchLimitReached() = 0;
        /// Folders were renamed or dropped: paths built before are stale.
        virtual void folderNamesChanged() = 0;
        /// The path of the folder watched under `wd`, as the watch tree has it now (empty when unknown).
        virtual const std::string& folderPath(int wd) = 0;
        /// A comparison ended; `warning` is what to say of it (for an overflow's).
        virtual void comparisonFinished(const std::optional<WatchWarning>& warning) = 0;
    };

    FolderScan(WatchTree& tree, KnownEntries& known, RootSentinels& roots, OverflowRecovery& recovery,
               const TrashFolders& trash, Reporter& reporter, const std::atomic<bool>& stop);

    /// Sets the inotify instance folders are watched with.
    void setInotify(int inotifyFd) { m_inotify = inotifyFd; }
    /// Queues every watch path, to be visited in `mode`.
    void scheduleWatchPaths(Mode mode);
    /// Queues `item`; items are visited last in, first out.
    void schedule(Item item);
    /// Visits `item` at once (a folder just made: what is written into it right away is not missed).
    void visit(const Item& item);
    /// Visits a slice of the queued folders.
    void scanSome();
    bool isIdle() const { return m_stack.empty() && !hasMissing(); }
    /// Whether queued folders that moved, or were not found where they were queued, wait for the
    /// events that say where they went (a drain of the kernel queue settles them).
    bool hasMissing() const { return !m_missing.empty() || !m_moving.empty(); }
    /// Whether folders queued may still report what they hold as created.
    bool hasNewFoldersQueued() const { return m_newFoldersQueued > 0; }
    /// Begins the comparison that is due, when none runs.
    void beginDueComparison();

    /// The folder `name` of folder `parent` changed its mode: tried again if it could not be read.
    void retryUnreadable(int parent, std::string_view name);
    /// The folder watched under `wd` changed its mode: tried again if it could not be read.
    void retryUnreadableFolder(int wd);
    UnreadableFolders& unreadableFolders() { return m_unreadable; }
    const UnreadableFolders& unreadableFolders() const { return m_unreadable; }

    /// Stops watching the folders `wds` and forgets what was known of them.
    void dropWatches(const std::vector<int>& wds);
    /// The watch `wd` went away (the kernel ended it).
    void watchEnded(int wd) { m_handles.forget(wd); }

    /// A drain of the kernel queue, numbered `drain`, begins.
    void drainBegan(quint64 drain) { m_drainsBegun = drain; }
    /// Drain `drain` read the kernel queue empty: every event of a folder that was not found
    /// before it began has been read. Such a folder that no event moved or removed is looked for
    /// by comparing its parent again.
    void drainEnded(quint64 drain);
    /// Folder `name` of folder `parent` moved away (a move's first half with `cookie`): what of it
    /// waits to be read waits for the move's second half.
    void folderMovedAway(int parent, std::string_view name, quint32 cookie);
    /// The move with `cookie` ended as folder `name` of folder `parent`: what of it waited is read
    /// there, as it was queued. True when something waited.
    bool folderMovedTo(quint32 cookie, int parent, std::string_view name);
    /// The move with `cookie` left the watched tree: what of it waited is dropped.
    void folderLeft(quint32 cookie);
    /// Whether folder `name` of folder `parent` waits to be read.
    bool isQueued(int parent, std::string_view name) const;
    /// Folder `name` of folder `parent` was deleted: what of it waits to be read is dropped.
    void folderDeleted(int parent, std::string_view name);

private:
    struct OpenedFolder {
        int wd = -1;
        int watchError = 0;
        /// An O_PATH descriptor of the folder, kept for opening its subfolders.
        UniqueFd handle;
        UniqueFd folder;
        int openError = 0;
    };
    /// A queued folder not found where it was queued, and the last drain begun before it was looked for.
    struct Missing {
        Item item;
        quint64 missedAfterDrain = 0;
    };
    /// Queued folders whose move's second half is awaited, and the drain that read the first.
    struct Moving {
        quint32 cookie = 0;
        Item item;
        quint64 drain = 0;
    };

    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    OpenedFolder watchAndOpen(const Item& item, const std::string& path);
    UniqueFd reach(const Item& item, const std::string& path);
    void missed(const Item& item);
    /// Counts `item` as no longer queued, without a visit.
    void unqueued(const Item& item);
    /// Drops the moving folders for which `gone` holds: their move left the tree or was lost.
    template <typename Gone> void forgetMoving(Gone gone);
    /// Moves the waiting items that match `matches` out of the stack and the missing ones.
    template <typename Matches> std::vector<Item> takeWaiting(Matches matches);
    /// False when the visit ends with the folder as it is known (seen before, nothing to read).
    bool takeWatchedFolder(int wd, const Item& item);
    void readFolder(int fd, int wd, const Item& item, const std::string& path);
    bool reportsFound(const Item& item, const EntryState* state) const;
    void folderUnreadable(const Item& item, int wd);
    int watchedFolder(const Item& item) const;
    void retry(const UnreadableFolders::Folder& folder);
    void reportDifferences(const std::string& folder, const std::vector<KnownEntries::Difference>& differences);
    void finishComparison();

    WatchTree& m_tree;
    KnownEntries& m_known;
    RootSentinels& m_roots;
    OverflowRecovery& m_recovery;
    const TrashFolders& m_trash;
    Reporter& m_reporter;
    const std::atomic<bool>& m_stop;
    int m_inotify = -1;

    std::vector<Item> m_stack;
    std::vector<Missing> m_missing;
    std::vector<Moving> m_moving;
    quint64 m_drainsBegun = 0;
    std::size_t m_newFoldersQueued = 0;
    FolderHandles m_handles;
    UnreadableFolders m_unreadable;
    std::vector<char> m_buffer;
};
