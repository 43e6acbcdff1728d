#include "watch/InotifyWorker.h"

#include "watch/JoinedPath.h"
#include "watch/TrashInfo.h"
#include "watch/WatchLog.h"

#include <QTime>

#include <algorithm>
#include <cerrno>
#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

/// Kernel events after which freed memory is handed back to the system, once the queue has been
/// quiet for the given time: never in the middle of a burst, which a pause could overflow.
constexpr quint64 BurstEvents = 10000;
constexpr int QuietBeforeTrimMs = 1000;

/// How often folders found unreadable are looked at while they wait to be said.
constexpr int UnreadableCheckMs = 250;

/// Folder paths kept for reuse while events come in, and the bytes they may take: a deep folder's
/// path is built from its parent's, and a chain thousands of folders deep has long paths.
constexpr std::size_t MaxCachedFolderPaths = 4096;
constexpr std::size_t MaxCachedFolderPathBytes = 4 * 1024 * 1024;

/// How long a lone move half may wait for a scan that could still give it its second half.
constexpr auto MaxLoneHalfWait = std::chrono::seconds(2);

constexpr std::size_t KernelBufferSize = 256 * 1024;

/// While pathwarden-origin's reports still come, a due batch waits for them until they pause for
/// this long, or at most the second time: the helper reads its own queue and may be a little
/// behind inotify under load.
constexpr auto OriginPause = std::chrono::milliseconds(100);
constexpr auto MaxOriginWait = std::chrono::milliseconds(1000);

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::vector<std::string> rootPathsOf(const WatchPathList& paths)
{
    std::vector<std::string> rootPaths;
    for (const QString& path : paths) {
        std::string root = withoutTrailingSlashes(path.toStdString());
        if (!root.empty()) {
            rootPaths.push_back(std::move(root));
        }
    }
    return rootPaths;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

InotifyWorker::InotifyWorker(const WatchPathList& paths, std::chrono::milliseconds latency, Output& output,
                             const std::string& originSocket, const std::string& dataFolder)
    : InotifyWorker(rootPathsOf(paths), latency, output, originSocket, dataFolder)
{
}

InotifyWorker::InotifyWorker(const std::vector<std::string>& rootPaths, std::chrono::milliseconds latency,
                             Output& output, const std::string& originSocket, const std::string& dataFolder)
    : m_latency(latency)
    , m_output(output)
    , m_mounts(rootPaths)
    , m_trash(TrashFolders::ofThisUser(dataFolder, [this](const std::string& path) { return m_mounts.isMountPoint(path); }))
    , m_rootSentinels(rootPaths, m_tree)
    , m_scan(m_tree, m_known, m_rootSentinels, m_recovery, m_trash, *this, m_stop)
{
    if (!originSocket.empty()) {
        m_origin = std::make_unique<OriginLink>(originSocket, rootPaths, static_cast<OriginLink::Receiver&>(*this));
    }
}

bool InotifyWorker::open(WatchWarning& failure)
{
    m_inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_inotify.isValid()) {
        failure.kind = WatchWarning::Kind::InotifyUnavailable;
        failure.error = errno;
        return false;
    }
    m_rootSentinels.setInotify(m_inotify.get());
    m_scan.setInotify(m_inotify.get());
    m_wake.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!m_wake.isValid()) {
        failure.kind = WatchWarning::Kind::CannotStart;
        failure.error = errno;
        return false;
    }
    // Without the mount table, mounts go unreported; everything else still works.
    m_mounts.open();
    if (m_origin) {
        m_origin->open();
    }
    m_buffer.resize(KernelBufferSize);
    return true;
}

void InotifyWorker::requestStop()
{
    m_stop.store(true, std::memory_order_relaxed);
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake.get(), &one, sizeof one);
}

void InotifyWorker::run()
{
    m_scan.scheduleWatchPaths(FolderScan::Mode::Watch);
    while (!stopRequested() && !m_failed) {
        m_scan.beginDueComparison();
        m_scan.scanSome();
        if (!m_initialScanDone && m_scan.isIdle() && !stopRequested()) {
            m_initialScanDone = true;
            m_output.handOverScanFinished();
            // What the scan freed goes back to the system. The arrays of folders keep their spare
            // room: it was never touched, so it costs no memory, while copying them would.
            ::malloc_trim(0);
        }
        // A descriptor of -1 (no helper) is left out by poll.
        pollfd fds[5] = {{m_inotify.get(), POLLIN, 0},
                         {m_wake.get(), POLLIN, 0},
                         {m_mounts.descriptor(), POLLPRI, 0},
                         {m_origin ? m_origin->connectionDescriptor() : -1, POLLIN, 0},
                         {m_origin ? m_origin->folderWatchDescriptor() : -1, POLLIN, 0}};
        // After a burst, a moment of quiet hands back what the burst freed before the worker sleeps.
        const int timeoutMs = pollTimeoutMs();
        const bool trimWhenQuiet = timeoutMs < 0 && m_eventsSinceTrim >= BurstEvents;
        const int ready = ::poll(fds, 5, trimWhenQuiet ? QuietBeforeTrimMs : timeoutMs);
        if (ready == 0 && trimWhenQuiet) {
            returnFreedMemory();
            continue;
        }
        if (ready < 0 && errno != EINTR) {
            fail(errno);
            break;
        }
        if (stopRequested()) {
            break;
        }
        // The kernel's queue or the wake-up can no longer be read: nothing would be seen again.
        if ((fds[0].revents | fds[1].revents) & (POLLERR | POLLHUP | POLLNVAL)) {
            fail((fds[0].revents | fds[1].revents) & POLLNVAL ? EBADF : EIO);
            break;
        }
        // Items found in a new Trash and lone move halves wait for a drain that begins after them.
        if ((fds[0].revents & POLLIN) || m_trashArrivals.hasWaiting() || m_clearMarksFromDrain != 0 ||
            !m_moveHalves.isEmpty() || m_scan.hasMissing()) {
            drainKernelQueue();
        } else {
            readNewItems();
        }
        if (fds[2].revents & (POLLPRI | POLLERR)) {
            handleMountChange();
        }
        if (m_origin && (fds[3].revents != 0 || fds[4].revents != 0 || m_origin->msUntilRetry() == 0)) {
            m_origin->service();
        }
        sayUnreadableFolders();
        handOverIfDue();
    }
}

void InotifyWorker::fail(int error)
{
    if (m_failed) {
        return;
    }
    m_failed = true;
    if (!m_batch.isEmpty()) {
        m_output.handOverBatch(m_batch.take());
    }
    WatchWarning failure;
    failure.kind = WatchWarning::Kind::WatchingEnded;
    failure.error = error;
    m_output.handOverFailure(failure);
}

void InotifyWorker::returnFreedMemory()
{
    // A burst of files grows and then shrinks what is known of many folders; the freed blocks are
    // scattered through the heap, which keeps them resident until they are handed back.
    m_eventsSinceTrim = 0;
    ::malloc_trim(0);
}

void InotifyWorker::addRecord(const std::string& path, quint32 flags)
{
    if (m_batch.isEmpty()) {
        m_batchDeadline = std::chrono::steady_clock::now() + m_latency;
    }
    const QByteArray pathBytes(path.data(), qsizetype(path.size()));
    m_batch.add(pathBytes, flags);
    if (m_origin && m_origin->isAccepted()) {
        m_originJoin.recordGathered(pathBytes, flags);
    }
}

void InotifyWorker::handOverIfDue()
{
    // A lone move half may still turn into a deletion: the batch waits for it, a read or two.
    if (!m_batch.isEmpty() && m_moveHalves.isEmpty() && std::chrono::steady_clock::now() >= m_batchDeadline &&
        !originsMayStillCome()) {
        m_output.handOverBatch(m_batch.take());
        m_originJoin.batchHandedOver();
        m_trashArrivals.batchHandedOver();
    }
}

bool InotifyWorker::originsMayStillCome() const
{
    if (!m_origin || !m_origin->isAccepted()) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    return now - m_originJoin.lastReportAt() < OriginPause && now < m_batchDeadline + MaxOriginWait;
}

int InotifyWorker::pollTimeoutMs() const
{
    if (!m_scan.isIdle() || m_recovery.isDue() || m_known.hasNewItems() || m_trashArrivals.hasWaiting() ||
        m_clearMarksFromDrain != 0 || !m_moveHalves.isEmpty()) {
        return 0;
    }
    // The soonest of what is waiting for time; -1 when nothing is.
    int timeoutMs = -1;
    const auto wait = [&timeoutMs](int ms) {
        if (ms >= 0) {
            timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
        }
    };
    // Folders found unreadable are said once they have stayed so for a while.
    wait(m_scan.unreadableFolders().hasUnsaid() ? UnreadableCheckMs : -1);
    wait(m_origin ? m_origin->msUntilRetry() : -1);
    if (!m_batch.isEmpty()) {
        const auto now = std::chrono::steady_clock::now();
        const auto due = originsMayStillCome() ? std::max(m_batchDeadline, m_originJoin.lastReportAt() + OriginPause)
                                               : m_batchDeadline;
        wait(int(std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(due - now).count())));
    }
    return timeoutMs;
}

FolderScan::Mode InotifyWorker::trashedItemFound(const std::string& folder, const std::string& path, int folderWd,
                                                 std::string_view name, FolderScan::Mode mode)
{
    // Its .trashinfo, written before the move, names where it came from.
    const std::optional<std::string> top = m_trash.topFolderOf(folder);
    const std::optional<std::string> formerPath = top ? trashedItemOriginalPath(folder, *top, name) : std::nullopt;
    if (!formerPath) {
        addRecord(path, RecordFlag::Created);
        return mode;
    }
    const QByteArray formerPathBytes(formerPath->data(), qsizetype(formerPath->size()));
    const QByteArray pathBytes(path.data(), qsizetype(path.size()));
    switch (m_trashArrivals.placeFound(*formerPath)) {
    case TrashArrivals::Placement::AfterItsFirstHalf:
        if (!m_batch.insertRenameHalfAfter(formerPathBytes, pathBytes, RecordFlag::Renamed | RecordFlag::InTrash)) {
            addRecord(path, RecordFlag::Created);
            return mode;
        }
        if (m_origin && m_origin->isAccepted()) {
            m_originJoin.recordGathered(pathBytes, RecordFlag::Renamed);
        }
        m_moveHalves.pairedByPath(*formerPath);
        break;
    case TrashArrivals::Placement::Now:
        addRecord(path, RecordFlag::Renamed | RecordFlag::InTrash);
        m_moveHalves.pairedByPath(*formerPath);
        break;
    case TrashArrivals::Placement::Later:
        m_trashArrivals.wait({path, *formerPath, folderWd, std::string(name), m_drains});
        return mode;
    case TrashArrivals::Placement::AsCreated:
        addRecord(path, RecordFlag::Created);
        return mode;
    }
    // Moved here from a watched place: what a folder holds is not new, and its old watches went
    // with its first half.
    return FolderScan::Mode::Watch;
}

void InotifyWorker::comparisonFinished(const std::optional<WatchWarning>& warning)
{
    // Events of changes the comparison reported may still wait in the kernel queue.
    m_clearMarksFromDrain = m_drains + 1;
    if (warning) {
        m_output.handOverWarning(*warning);
    }
}

void InotifyWorker::drainKernelQueue()
{
    const quint64 drain = ++m_drains;
    m_scan.drainBegan(drain);
    char* const buffer = m_buffer.data();
    while (!stopRequested()) {
        const ssize_t length = ::read(m_inotify.get(), buffer, KernelBufferSize);
        ++m_reads;
        if ((length < 0 && errno != EAGAIN && errno != EINTR) || length == 0) {
            // inotify never gives an end of file: the descriptor is not what it was.
            fail(length == 0 ? EIO : errno);
            return;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            handleEvent(event->wd, event->mask, event->cookie,
                        event->len > 0 ? std::string_view(event->name) : std::string_view());
        }
        settleLoneMoves();
        if (length <= 0) {
            break;
        }
        // A steady stream of events must not hold a due batch back.
        handOverIfDue();
    }
    if (stopRequested()) {
        return;
    }
    if (m_clearMarksFromDrain != 0 && drain >= m_clearMarksFromDrain) {
        m_known.clearReportedMarks();
        m_clearMarksFromDrain = 0;
    }
    m_scan.drainEnded(drain);
    // The first half of a move into a new Trash was queued before the scan found the item:
    // once a drain begun after that has read the queue empty, it is not coming.
    for (const TrashArrivals::Arrival& arrival : m_trashArrivals.expired(drain)) {
        addRecord(arrival.trashPath, RecordFlag::Created);
    }
}

void InotifyWorker::handleEvent(int wd, quint32 mask, quint32 cookie, std::string_view name)
{
    ++m_eventsSinceTrim;
    if (mask & IN_Q_OVERFLOW) {
        m_recovery.overflowed(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        return;
    }
    if (m_rootSentinels.isSentinel(wd)) {
        scanAsNew(m_rootSentinels.handleSentinelEvent(wd, mask, name));
    }
    if (mask & IN_IGNORED) {
        m_rootSentinels.forgetFolderAbove(wd);
        m_tree.erase(wd);
        m_known.forgetFolder(wd);
        m_scan.unreadableFolders().forgetIn(wd);
        m_scan.watchEnded(wd);
        folderNamesChanged();
        watchForRootsGoneWith({wd});
        return;
    }
    if (mask & IN_MOVE_SELF) {
        handleFolderMoved(wd);
        return;
    }
    if (name.empty() && (mask & IN_ATTRIB)) {
        // A watched folder whose entries could not be read may be readable now.
        m_scan.retryUnreadableFolder(wd);
    }
    // Other events of a watched folder about itself come again, with its name, from its parent.
    if (name.empty() || !m_tree.find(wd)) {
        return;
    }
    const std::string path = joinedPath(folderPath(wd), name);
    const bool isFolder = mask & IN_ISDIR;
    if (isFolder) {
        // What waits to be read of a folder follows it, also when a comparison reported the
        // change already.
        if (mask & IN_MOVED_FROM) {
            m_scan.folderMovedAway(wd, name, cookie);
        }
        if (mask & IN_DELETE) {
            m_scan.folderDeleted(wd, name);
        }
    }
    if (m_known.isReportedAlready(wd, name, path, mask)) {
        if (isFolder && (mask & IN_MOVED_TO)) {
            m_scan.folderMovedTo(cookie, wd, name);
        }
        return;
    }
    if (isFolder && (mask & (IN_MOVED_FROM | IN_MOVED_TO))) {
        folderNamesChanged();
    }
    if (mask & IN_CREATE) {
        addRecord(path, RecordFlag::Created);
        if (isFolder) {
            // Watched and read at once, so what is written into it right away is not missed.
            m_scan.visit({wd, std::string(name), FolderScan::Mode::NewFolder});
        } else {
            m_known.readLater(wd, name);
        }
    }
    if (mask & IN_DELETE) {
        addRecord(path, RecordFlag::Deleted);
        m_known.forget(wd, name);
        if (isFolder) {
            m_scan.unreadableFolders().forget(wd, name);
        }
    }
    if (mask & IN_MOVED_FROM) {
        addRecord(path, RecordFlag::Renamed | trashFlag(path));
        m_known.forget(wd, name);
        movedFrom(path, cookie, isFolder, wd, name);
    }
    if (mask & IN_MOVED_TO) {
        movedTo(path, cookie, isFolder, wd, name);
    }
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
        addRecord(path, RecordFlag::ContentModified);
        m_known.readLater(wd, name);
    }
    if (mask & IN_ATTRIB) {
        quint32 flags = RecordFlag::AttributesChanged;
        if (m_known.changed(wd, name, path)) {
            flags |= RecordFlag::OwnerChanged;
        }
        addRecord(path, flags);
        if (isFolder) {
            // A new mode may open a folder that could not be read.
            m_scan.retryUnreadable(wd, name);
        }
    }
}

void InotifyWorker::movedFrom(const std::string& path, quint32 cookie, bool isFolder, int wd, std::string_view name)
{
    if (isFolder) {
        m_scan.unreadableFolders().forget(wd, name);
    }
    std::optional<TrashArrivals::Arrival> arrival = m_trashArrivals.arrivalFor(path);
    if (!arrival) {
        m_trashArrivals.firstHalfRecorded(path, cookie);
        m_moveHalves.firstHalfRead(
            {path, cookie, m_reads, isFolder ? wd : -1, std::string(name), std::chrono::steady_clock::now()});
        return;
    }
    // The item the scan of a new Trash found: its second half, as IN_MOVED_TO would have given.
    addRecord(arrival->trashPath, RecordFlag::Renamed | RecordFlag::InTrash);
    m_trashArrivals.standInRecorded(cookie, m_drains);
    if (isFolder && m_tree.find(arrival->folderWd)) {
        m_scan.visit({arrival->folderWd, arrival->name, FolderScan::Mode::MovedIn});
    }
}

void InotifyWorker::movedTo(const std::string& path, quint32 cookie, bool isFolder, int wd, std::string_view name)
{
    const std::optional<MoveHalves::Half> firstHalf = m_moveHalves.secondHalfCame(cookie);
    const bool movedInside = firstHalf.has_value();
    if (!m_trashArrivals.secondHalfCame(cookie)) {
        addRecord(path, movedToFlags(path, movedInside, m_known.entriesOf(wd).find(name).has_value()));
    }
    m_known.read(wd, name, path);
    if (!isFolder) {
        return;
    }
    // A folder still waiting to be read is read here, as it was queued: what it holds is not new.
    // So is one that a listing made after the move has queued under its new name already.
    const bool waited = m_scan.folderMovedTo(cookie, wd, name);
    const bool known = movedInside && m_tree.findChild(firstHalf->folderParent, firstHalf->name).has_value();
    const bool listed = movedInside && !waited && m_scan.isQueued(wd, name);
    if (known || (!waited && !listed)) {
        m_scan.visit({wd, std::string(name), FolderScan::Mode::MovedIn});
    }
}

quint32 InotifyWorker::trashFlag(const std::string& path) const
{
    return m_trash.partOf(path) == TrashFolders::Part::Files ? RecordFlag::InTrash : 0;
}

quint32 InotifyWorker::movedToFlags(const std::string& path, bool movedInside, bool nameWasTaken) const
{
    const TrashFolders::Part part = m_trash.partOf(path);
    if (!movedInside) {
        // Moved in from outside the watched tree, it is new here; a move into a Trash keeps its
        // half, which is how the rules see it.
        return m_trash.isTrashedItem(path) ? RecordFlag::Renamed | RecordFlag::InTrash : RecordFlag::Created;
    }
    if (part == TrashFolders::Part::Files) {
        return RecordFlag::Renamed | RecordFlag::InTrash;
    }
    if (part == TrashFolders::Part::Info) {
        return RecordFlag::Renamed; // the Trash's own bookkeeping: nothing new for the rules
    }
    // A name that comes into being by a rename (a download renamed into place, an atomic save)
    // is new; one whose entry it replaces was modified.
    return RecordFlag::Renamed | (nameWasTaken ? RecordFlag::NameReplaced : RecordFlag::NameCreated);
}

void InotifyWorker::settleLoneMoves()
{
    // The kernel queues a move's second half right after its first; one read later it may still
    // have been on its way, two reads later it went out of the watched tree. A new Trash still to
    // be read may yet give it its second half.
    if (m_reads < 3 || m_moveHalves.isEmpty()) {
        return;
    }
    // A new Trash still to be read may yet give it its second half; a long scan (a deep tree
    // moved in) holds it back for a moment only, as everything waits for it.
    const auto readBy = m_scan.hasNewFoldersQueued() ? std::chrono::steady_clock::now() - MaxLoneHalfWait
                                                     : std::chrono::steady_clock::time_point::max();
    for (const MoveHalves::Half& half : m_moveHalves.movedOut(m_reads - 2, readBy)) {
        // A move out of a Trash keeps its half, which is how the rules see it.
        if (!m_trash.isTrashedItem(half.path)) {
            m_batch.turnRenameHalfInto(QByteArray(half.path.data(), qsizetype(half.path.size())), RecordFlag::Deleted);
        }
        // A folder moved out keeps its watches in the kernel; their events would come with a
        // stale path, so it and everything below it are no longer watched.
        if (half.folderParent >= 0) {
            m_scan.folderLeft(half.cookie);
            if (const std::optional<int> folder = m_tree.findChild(half.folderParent, half.name)) {
                dropWatches(m_tree.subtree(*folder));
            }
        }
    }
}

void InotifyWorker::dropWatches(const std::vector<int>& wds)
{
    m_scan.dropWatches(wds);
    // A watch path nested in a dropped tree went with it.
    watchForRootsGoneWith(wds);
}

void InotifyWorker::handleFolderMoved(int wd)
{
    // Folders below a watch path are followed through their parent's IN_MOVED_FROM/IN_MOVED_TO;
    // a watch path itself, or a folder above it, moving means the watch path is gone.
    for (const int rootWd : m_rootSentinels.rootsMovedWith(wd)) {
        // Unless another watch path covers its new place (and has already given it its new name),
        // its tree is no longer watched.
        const WatchTree::Entry* entry = m_tree.find(rootWd);
        if (entry && entry->parent < 0) {
            dropWatches(m_tree.subtree(rootWd));
        } else {
            watchForRootsGoneWith({rootWd});
        }
    }
}

void InotifyWorker::readNewItems()
{
    for (const auto& [wd, name] : m_known.takeNewItems()) {
        if (m_tree.find(wd)) {
            m_known.read(wd, name, joinedPath(folderPath(wd), name));
        }
    }
}

void InotifyWorker::folderNamesChanged()
{
    m_folderPaths.clear();
    m_folderPathBytes = 0;
}

const std::string& InotifyWorker::folderPath(int wd)
{
    const auto cached = m_folderPaths.find(wd);
    if (cached != m_folderPaths.end()) {
        return cached->second;
    }
    // Built from its parent's path when that is at hand: a chain of new folders costs a join per
    // folder, not a walk up the tree.
    std::string path;
    const WatchTree::Entry* const entry = m_tree.find(wd);
    const auto parent = entry && entry->parent >= 0 ? m_folderPaths.find(entry->parent) : m_folderPaths.end();
    path = parent != m_folderPaths.end() ? joinedPath(parent->second, entry->name) : m_tree.pathOf(wd);
    if (m_folderPaths.size() >= MaxCachedFolderPaths || m_folderPathBytes + path.size() > MaxCachedFolderPathBytes) {
        folderNamesChanged();
    }
    m_folderPathBytes += path.size();
    return m_folderPaths.emplace(wd, std::move(path)).first->second;
}

void InotifyWorker::handleMountChange()
{
    for (const MountWatcher::Change& change : m_mounts.readChanges()) {
        addRecord(change.path, change.mounted ? RecordFlag::Mounted : RecordFlag::Unmounted);
        if (change.mounted) {
            m_scan.schedule({-1, change.path, FolderScan::Mode::Watch});
        } else {
            forgetUnmounted(change.path);
        }
    }
}

void InotifyWorker::forgetUnmounted(const std::string& mountPoint)
{
    // A volume detached while in use (umount -l) lives on, and so do its watches: their events
    // would name paths that no longer lead to it. Nothing below the mount point is reported once
    // its unmount is; the folder it covered is watched again.
    std::vector<int> wds;
    for (const int wd : m_tree.findPath(mountPoint)) {
        const std::vector<int> below = m_tree.subtree(wd);
        wds.insert(wds.end(), below.begin(), below.end());
    }
    if (wds.empty()) {
        return;
    }
    dropWatches(wds);
    const std::vector<int> parents = m_tree.findPath(folderOf(mountPoint));
    if (!parents.empty()) {
        const std::string name = mountPoint.substr(mountPoint.rfind('/') + 1);
        m_scan.schedule({parents.front(), name, FolderScan::Mode::Watch});
    }
}

void InotifyWorker::sayUnreadableFolders()
{
    // Said once the scan is quiet, so a folder opened a moment after it was made is not counted.
    if (!m_initialScanDone || !m_scan.isIdle()) {
        return;
    }
    UnreadableFolders& unreadable = m_scan.unreadableFolders();
    const std::optional<std::size_t> count = unreadable.countToSay(std::chrono::steady_clock::now());
    if (!count) {
        return;
    }
    const UnreadableFolders::Folder* const first = unreadable.first();
    WatchWarning warning;
    warning.kind = WatchWarning::Kind::FoldersUnreadable;
    warning.count = *count;
    warning.path = first->parent < 0 ? first->name : joinedPath(folderPath(first->parent), first->name);
    m_output.handOverWarning(warning);
}

void InotifyWorker::watchForRootsGoneWith(const std::vector<int>& wds)
{
    scanAsNew(m_rootSentinels.rootsGoneWith(wds, !stopRequested()));
}

void InotifyWorker::scanAsNew(const std::vector<std::string>& roots)
{
    // Everything in a watch path that has just come into being is new.
    for (const std::string& root : roots) {
        m_scan.schedule({-1, root, FolderScan::Mode::NewFolder});
    }
}

void InotifyWorker::watchLimitReached()
{
    if (m_watchLimitWarned) {
        return;
    }
    m_watchLimitWarned = true;
    WatchWarning warning;
    warning.kind = WatchWarning::Kind::WatchLimitReached;
    m_output.handOverWarning(warning);
}

void InotifyWorker::originAccepted(const origin::Accepted& accepted)
{
    OriginState state;
    state.kind = OriginState::Kind::Connected;
    for (const origin::RefusedPath& refused : accepted.refused) {
        state.pathsWithoutOrigin.push_back({refused.path, refused.why});
    }
    m_output.handOverOriginState(state);
}

void InotifyWorker::originRefused(const std::string& why)
{
    m_originJoin.clear();
    OriginState state;
    state.kind = OriginState::Kind::Refused;
    state.why = why;
    m_output.handOverOriginState(state);
}

void InotifyWorker::originLost()
{
    m_originJoin.clear();
    OriginState state;
    state.kind = OriginState::Kind::Lost;
    m_output.handOverOriginState(state);
}

void InotifyWorker::originReported(const origin::ChangeReport& report)
{
    m_originJoin.reportReceived(report);
}

void InotifyWorker::originReportsLost(const origin::Overflow& overflow)
{
    // Events whose reports were lost carry no origin; the events themselves come from inotify.
    qCDebug(lcWatch) << "pathwarden-origin lost reports:" << (overflow.kernelQueue ? "its queue overflowed" : "")
                     << overflow.dropped;
}
