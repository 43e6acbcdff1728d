#pragma once

#include "core/RawRecord.h"
#include "core/WatchPaths.h"
#include "platform/UniqueFd.h"
#include "watch/FolderScan.h"
#include "watch/KnownEntries.h"
#include "watch/MountWatcher.h"
#include "watch/MoveHalves.h"
#include "watch/OriginJoin.h"
#include "watch/OriginLink.h"
#include "watch/OriginState.h"
#include "watch/OverflowRecovery.h"
#include "watch/RecordBatcher.h"
#include "watch/RootSentinels.h"
#include "watch/TrashArrivals.h"
#include "watch/TrashFolders.h"
#include "watch/WatchTree.h"
#include "watch/WatchWarning.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/// The part of the inotify event source that runs on its own thread: the loop that drains the
/// kernel queue, turns kernel events into records and hands them over in batches. The folders and
/// their scan, what is known of their entries, the comparisons after an overflow, the mounts and
/// the watch paths' own watches are kept by the classes it owns. When pathwarden-origin is there,
/// its reports are read in the same loop and joined to the records before they are handed over.
/// Everything but `requestStop` is called on that thread only.
class InotifyWorker : private FolderScan::Reporter, private OriginLink::Receiver {
public:
    /// Receives what the worker hands over; called on the worker's thread.
    class Output {
    public:
        virtual ~Output() = default;
        virtual void handOverBatch(RawBatch batch) = 0;
        virtual void handOverWarning(const WatchWarning& warning) = 0;
        virtual void handOverScanFinished() = 0;
        /// Watching ended on a failure; `run` returns.
        virtual void handOverFailure(const WatchWarning& warning) = 0;
        virtual void handOverOriginState(const OriginState& state) = 0;
    };

    /// `originSocket` is pathwarden-origin's socket; empty: events carry no origin. `dataFolder`
    /// holds the user's home Trash; empty: the one the environment names.
    InotifyWorker(const WatchPathList& paths, std::chrono::milliseconds latency, Output& output,
                  const std::string& originSocket = {}, const std::string& dataFolder = {});

    /// Creates the inotify instance and the wake-up descriptor. False when either fails, with
    /// `failure` saying why.
    bool open(WatchWarning& failure);
    /// Scans and reports until `requestStop`, or until a failure ends watching (handed over).
    void run();
    /// Asks `run` to return soon; callable from any thread.
    void requestStop();

private:
    InotifyWorker(const std::vector<std::string>& rootPaths, std::chrono::milliseconds latency, Output& output,
                  const std::string& originSocket, const std::string& dataFolder);

    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    /// Ends watching on `error`: what was gathered is handed over, then the failure.
    void fail(int error);
    void addRecord(const std::string& path, quint32 flags);
    void handOverIfDue();
    bool originsMayStillCome() const;
    int pollTimeoutMs() const;

    // What the folder scan reports.
    void found(const std::string& path, quint32 flags) override { addRecord(path, flags); }
    FolderScan::Mode trashedItemFound(const std::string& folder, const std::string& path, int folderWd,
                                      std::string_view name, FolderScan::Mode mode) override;
    void watchLimitReached() override;
    void folderNamesChanged() override;
    const std::string& folderPath(int wd) override;
    void comparisonFinished(const std::optional<WatchWarning>& warning) override;

    void drainKernelQueue();
    void handleEvent(int wd, quint32 mask, quint32 cookie, std::string_view name);
    void movedFrom(const std::string& path, quint32 cookie, bool isFolder, int wd, std::string_view name);
    void movedTo(const std::string& path, quint32 cookie, bool isFolder, int wd, std::string_view name);
    /// `InTrash` for a path in a Trash's "files" folder, else nothing.
    quint32 trashFlag(const std::string& path) const;
    /// The record of an IN_MOVED_TO: a half of a move inside the tree, or a creation for one from
    /// outside; `nameWasTaken` when an entry had that name before.
    quint32 movedToFlags(const std::string& path, bool movedInside, bool nameWasTaken) const;
    void settleLoneMoves();
    void dropWatches(const std::vector<int>& wds);
    void handleFolderMoved(int wd);
    void readNewItems();
    void returnFreedMemory();

    void handleMountChange();
    void forgetUnmounted(const std::string& mountPoint);
    void sayUnreadableFolders();

    // What pathwarden-origin says.
    void originAccepted(const origin::Accepted& accepted) override;
    void originRefused(const std::string& why) override;
    void originLost() override;
    void originReported(const origin::ChangeReport& report) override;
    void originReportsLost(const origin::Overflow& overflow) override;

    void watchForRootsGoneWith(const std::vector<int>& wds);
    void scanAsNew(const std::vector<std::string>& roots);

    const std::chrono::milliseconds m_latency;
    Output& m_output;
    std::atomic<bool> m_stop{false};

    UniqueFd m_inotify;
    UniqueFd m_wake;
    MountWatcher m_mounts;
    TrashFolders m_trash;

    WatchTree m_tree;
    RootSentinels m_rootSentinels;
    KnownEntries m_known;
    OverflowRecovery m_recovery;
    FolderScan m_scan;
    bool m_initialScanDone = false;
    MoveHalves m_moveHalves;
    TrashArrivals m_trashArrivals;
    /// Drains of the kernel queue begun so far, and reads of it made so far.
    quint64 m_drains = 0;
    quint64 m_reads = 0;
    /// Kernel events handled since freed memory was last handed back to the system.
    quint64 m_eventsSinceTrim = 0;
    /// Marks of what a comparison reported are cleared by the first drain numbered this or
    /// later that reads the queue empty: every late copy of a reported change is then read. 0: none.
    quint64 m_clearMarksFromDrain = 0;
    /// Recently used folder paths, and their bytes; cleared whenever a folder moves or goes.
    std::unordered_map<int, std::string> m_folderPaths;
    std::size_t m_folderPathBytes = 0;

    RecordBatcher m_batch;
    OriginJoin m_originJoin{m_batch};
    /// The link to pathwarden-origin; none when no socket is given.
    std::unique_ptr<OriginLink> m_origin;
    std::chrono::steady_clock::time_point m_batchDeadline;
    bool m_watchLimitWarned = false;
    bool m_failed = false;
    std::vector<char> m_buffer;
};
