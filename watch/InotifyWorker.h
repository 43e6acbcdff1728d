#pragma once

#include "core/RawRecord.h"
#include "core/WatchPaths.h"
#include "platform/UniqueFd.h"
#include "watch/KnownEntries.h"
#include "watch/MountWatcher.h"
#include "watch/RecordBatcher.h"
#include "watch/RootSentinels.h"
#include "watch/TrashArrivals.h"
#include "watch/WatchTree.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

/// The part of the inotify event source that runs on its own thread: it watches every folder
/// under the watch paths, drains the kernel queue, turns kernel events into records and hands
/// them over in batches. The folders, what is known of their entries, the mounts and the watch
/// paths' own watches are kept by the classes it owns. After a kernel queue overflow it compares
/// every folder with what it knew and reports the differences. Everything but `requestStop` is called on that thread
/// only.
class InotifyWorker {
public:
    /// Receives what the worker hands over; called on the worker's thread.
    class Output {
    public:
        virtual ~Output() = default;
        virtual void handOverBatch(RawBatch batch) = 0;
        virtual void handOverWarning(const QString& text) = 0;
        virtual void handOverScanFinished() = 0;
    };

    InotifyWorker(const WatchPathList& paths, std::chrono::milliseconds latency, Output& output);

    /// Creates the inotify instance and the wake-up descriptor. False when either fails, with
    /// `failure` saying why.
    bool open(QString& failure);
    /// Scans and reports until `requestStop`.
    void run();
    /// Asks `run` to return soon; callable from any thread.
    void requestStop();

private:
    InotifyWorker(const std::vector<std::string>& rootPaths, std::chrono::milliseconds latency, Output& output);

    enum class ScanMode {
        Watch,     ///< watch what is found; report nothing
        NewFolder, ///< watch, and report everything found as created
        MovedIn,   ///< a folder moved in: follow it if it is already watched, else as NewFolder
        Rescan,    ///< after a kernel queue overflow: visit again, report what changed, drop what is gone
    };
    struct ScanItem {
        std::string path;
        int parent = -1;
        std::string name;
        ScanMode mode = ScanMode::Watch;
    };
    struct MovedOutFolder {
        quint32 cookie = 0;
        int parent = -1;
        std::string name;
    };

    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    void addRecord(const std::string& path, quint32 flags);
    void handOverIfDue();
    int pollTimeoutMs() const;

    void scanSome();
    void visitFolder(const ScanItem& item);
    void readFolder(int fd, int wd, const ScanItem& item);
    void reportDifferences(const std::string& folder, const std::vector<KnownEntries::Difference>& differences);
    ScanMode reportTrashedItem(const std::string& folder, const std::string& path, int folderWd, std::string_view name,
                               ScanMode mode);
    void startRescan();
    void finishRescan();
    void reportRecovery();

    void drainKernelQueue();
    void handleEvent(int wd, quint32 mask, quint32 cookie, std::string_view name);
    void movedFrom(const std::string& path, quint32 cookie, bool isFolder, int wd, std::string_view name);
    void dropMovedOutFolders();
    void dropWatches(const std::vector<int>& wds);
    void handleFolderMoved(int wd);
    void readNewItems();
    void returnFreedMemory();
    const std::string& folderPath(int wd);

    void handleMountChange();

    void warnWatchLimit();

    bool isAbove(int wd, int folder) const;
    void watchForRootsGoneWith(const std::vector<int>& wds);
    void scanAsNew(const std::vector<std::string>& roots);

    const std::chrono::milliseconds m_latency;
    Output& m_output;
    std::atomic<bool> m_stop{false};

    UniqueFd m_inotify;
    UniqueFd m_wake;
    MountWatcher m_mounts;

    WatchTree m_tree;
    RootSentinels m_rootSentinels;
    std::vector<ScanItem> m_scanStack;
    quint32 m_pass = 1;
    std::size_t m_rescanItemsLeft = 0;
    bool m_rescanRequested = false;
    bool m_initialScanDone = false;
    std::vector<MovedOutFolder> m_movedOut;
    TrashArrivals m_trashArrivals;
    /// Drains of the kernel queue begun so far.
    quint64 m_drains = 0;
    KnownEntries m_known;
    /// Kernel events handled since freed memory was last handed back to the system.
    quint64 m_eventsSinceTrim = 0;
    /// When the kernel queue last overflowed, and the changes its comparison found so far.
    QString m_overflowTime;
    quint64 m_overflowChanges = 0;
    /// Marks of what the comparison reported are cleared by the first drain numbered this or
    /// later that reads the queue empty: every late copy of a reported change is then read. 0: none.
    quint64 m_clearMarksFromDrain = 0;
    /// Recently used folder paths; cleared whenever a folder moves or goes.
    std::unordered_map<int, std::string> m_folderPaths;

    RecordBatcher m_batch;
    std::chrono::steady_clock::time_point m_batchDeadline;
    bool m_watchLimitWarned = false;
    std::vector<char> m_buffer;
};
