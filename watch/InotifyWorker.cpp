#include "watch/InotifyWorker.h"

#include "watch/JoinedPath.h"
#include "watch/TrashInfo.h"
#include "watch/WatchLog.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Kernel events after which freed memory is handed back to the system, once the queue has been
/// quiet for the given time: never in the middle of a burst, which a pause could overflow.
constexpr quint64 BurstEvents = 10000;
constexpr int QuietBeforeTrimMs = 1000;

// IN_MOVE_SELF tells when a watch path itself is renamed: no watched parent may report it.
constexpr quint32 WatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                              IN_ATTRIB | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

/// Folders visited between two looks at the kernel queue and the stop request.
constexpr int FoldersPerSlice = 64;

/// Folder paths kept for reuse while events come in.
constexpr std::size_t MaxCachedFolderPaths = 4096;

constexpr std::size_t KernelBufferSize = 256 * 1024;
constexpr std::size_t FolderBufferSize = 64 * 1024;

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

/// Why no inotify instance could be made, in the user's terms.
QString inotifyInitFailure(int error)
{
    if (error == EMFILE) {
        return QStringLiteral("Watching could not start: the system's limit of inotify instances was reached "
                              "(fs.inotify.max_user_instances).");
    }
    return QStringLiteral("Watching could not start: inotify is not available (%1).")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

InotifyWorker::InotifyWorker(const WatchPathList& paths, std::chrono::milliseconds latency, Output& output)
    : InotifyWorker(rootPathsOf(paths), latency, output)
{
}

InotifyWorker::InotifyWorker(const std::vector<std::string>& rootPaths, std::chrono::milliseconds latency,
                             Output& output)
    : m_latency(latency)
    , m_output(output)
    , m_mounts(rootPaths)
    , m_rootSentinels(rootPaths, m_tree)
{
}

bool InotifyWorker::open(QString& failure)
{
    m_inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_inotify.isValid()) {
        failure = inotifyInitFailure(errno);
        return false;
    }
    m_rootSentinels.setInotify(m_inotify.get());
    m_wake.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!m_wake.isValid()) {
        failure = QStringLiteral("Watching could not start: %1.").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Without the mount table, mounts go unreported; everything else still works.
    m_mounts.open();
    m_buffer.resize(KernelBufferSize + FolderBufferSize);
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
    const std::vector<std::string> roots = m_rootSentinels.watchPaths();
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        m_scanStack.push_back({*root, -1, *root, ScanMode::Watch});
    }
    while (!stopRequested()) {
        if (m_rescanRequested) {
            m_rescanRequested = false;
            startRescan();
        }
        scanSome();
        if (!m_initialScanDone && m_scanStack.empty() && !stopRequested()) {
            m_initialScanDone = true;
            m_output.handOverScanFinished();
            // What the scan freed goes back to the system. The arrays of folders keep their spare
            // room: it was never touched, so it costs no memory, while copying them would.
            ::malloc_trim(0);
        }
        pollfd fds[3] = {{m_inotify.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}, {m_mounts.descriptor(), POLLPRI, 0}};
        // After a burst, a moment of quiet hands back what the burst freed before the worker sleeps.
        const int timeoutMs = pollTimeoutMs();
        const bool trimWhenQuiet = timeoutMs < 0 && m_eventsSinceTrim >= BurstEvents;
        const int ready = ::poll(fds, 3, trimWhenQuiet ? QuietBeforeTrimMs : timeoutMs);
        if (ready == 0 && trimWhenQuiet) {
            returnFreedMemory();
            continue;
        }
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (stopRequested()) {
            break;
        }
        // Items found in a new Trash wait for a drain that begins after they were found.
        if ((fds[0].revents & POLLIN) || m_trashArrivals.hasWaiting() || m_clearMarksFromDrain != 0) {
            drainKernelQueue();
        } else {
            readNewItems();
        }
        if (fds[2].revents & (POLLPRI | POLLERR)) {
            handleMountChange();
        }
        handOverIfDue();
    }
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
    m_batch.add(QByteArray(path.data(), qsizetype(path.size())), flags);
}

void InotifyWorker::handOverIfDue()
{
    if (!m_batch.isEmpty() && std::chrono::steady_clock::now() >= m_batchDeadline) {
        m_output.handOverBatch(m_batch.take());
        m_trashArrivals.batchHandedOver();
    }
}

int InotifyWorker::pollTimeoutMs() const
{
    if (!m_scanStack.empty() || m_rescanRequested || m_known.hasNewItems() || m_trashArrivals.hasWaiting() ||
        m_clearMarksFromDrain != 0) {
        return 0;
    }
    if (m_batch.isEmpty()) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_batchDeadline - std::chrono::steady_clock::now());
    return int(std::max<qint64>(0, left.count()));
}

void InotifyWorker::scanSome()
{
    for (int visited = 0; visited < FoldersPerSlice && !m_scanStack.empty() && !stopRequested(); ++visited) {
        const ScanItem item = std::move(m_scanStack.back());
        m_scanStack.pop_back();
        visitFolder(item);
        if (item.mode == ScanMode::Rescan && --m_rescanItemsLeft == 0) {
            finishRescan();
        }
    }
}

void InotifyWorker::visitFolder(const ScanItem& item)
{
    // A watch path itself may be a symbolic link the user chose; below it, links are not followed.
    const bool isRoot = item.parent < 0;
    const int wd = ::inotify_add_watch(m_inotify.get(), item.path.c_str(), WatchMask | (isRoot ? 0 : IN_DONT_FOLLOW));
    if (isRoot) {
        m_rootSentinels.noteWatch(item.path, wd);
    }
    if (wd < 0) {
        const int error = errno;
        if (error == ENOSPC || error == ENOMEM) {
            warnWatchLimit();
        } else if (error == ENOENT && isRoot) {
            scanAsNew(m_rootSentinels.watchForMissing(item.path));
        }
        return;
    }
    // inotify gives one descriptor per folder (inode), so a known descriptor means a folder seen
    // before: through a bind mount, a loop, or a move inside the tree.
    WatchTree::Entry* entry = m_tree.find(wd);
    if (entry) {
        const bool movable = entry->parent >= 0 && !isRoot;
        if (item.mode == ScanMode::MovedIn) {
            // A watch path renamed to a place another watch path covers takes the name it has
            // there; its own name is watched for again when its IN_MOVE_SELF comes.
            if (!isRoot) {
                entry->parent = item.parent;
                entry->name = item.name;
                m_folderPaths.clear();
            }
            return;
        }
        if (!isRoot && entry->parent < 0 && !isAbove(wd, item.parent)) {
            // A watch path nested in another one's tree takes the name that tree gives it, so a
            // folder above it that is renamed renames it too, whatever the order of the list.
            entry->parent = item.parent;
            entry->name = item.name;
            m_folderPaths.clear();
            return;
        }
        if (item.mode != ScanMode::Rescan || entry->pass == m_pass) {
            return;
        }
        entry->pass = m_pass;
        if (movable) {
            entry->parent = item.parent;
            entry->name = item.name;
            m_folderPaths.clear();
        }
    } else {
        m_tree.insert(wd, {item.parent, m_pass, item.name});
        m_known.setFolderOwner(wd, {});
    }
    UniqueFd folder(::open(item.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW)));
    if (!folder.isValid()) {
        return; // unreadable: watched, but nothing below it
    }
    if (const std::optional<EntryState> state = readEntryState(folder.get(), "")) {
        m_known.setFolderOwner(wd, state->owner);
        if (!isRoot) {
            m_known.remember(item.parent, item.name, *state);
        }
    }
    readFolder(folder.get(), wd, item);
}

void InotifyWorker::readFolder(int fd, int wd, const ScanItem& item)
{
    // What a folder moved in from outside holds is new to the watched tree, like what a new
    // folder holds: a tree dropped into a watch path must not slip past the rules.
    const ScanMode childMode = item.mode == ScanMode::MovedIn ? ScanMode::NewFolder : item.mode;
    const bool reportCreated = item.mode == ScanMode::NewFolder || item.mode == ScanMode::MovedIn;
    const bool inNewTrash = reportCreated && trashTopFolder(item.path).has_value();
    char* const buffer = m_buffer.data() + KernelBufferSize;
    FolderEntries found;
    for (;;) {
        if (stopRequested()) {
            return;
        }
        const ssize_t length = ::getdents64(fd, buffer, FolderBufferSize);
        if (length < 0) {
            return; // what is known of it stays as it was
        }
        if (length == 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* dirent = reinterpret_cast<const struct dirent64*>(buffer + offset);
            offset += dirent->d_reclen;
            const std::string_view name(dirent->d_name);
            if (name == "." || name == "..") {
                continue;
            }
            unsigned char type = dirent->d_type;
            // Every entry's state is kept: to tell a chown from a chmod, and what changed while
            // events were lost.
            const std::optional<EntryState> state = readEntryState(fd, dirent->d_name);
            if (state) {
                m_known.addScanned(found, name, *state);
                if (type == DT_UNKNOWN && state->isFolder) {
                    type = DT_DIR;
                }
            }
            std::string path = joinedPath(item.path, name);
            ScanMode folderMode = childMode;
            if (inNewTrash) {
                folderMode = reportTrashedItem(item.path, path, wd, name, childMode);
            } else if (reportCreated) {
                addRecord(path, RecordFlag::Created);
            }
            if (type == DT_DIR) {
                if (folderMode == ScanMode::Rescan) {
                    ++m_rescanItemsLeft;
                }
                m_scanStack.push_back({std::move(path), wd, std::string(name), folderMode});
            }
        }
    }
    reportDifferences(item.path, m_known.replaceFolder(wd, std::move(found), item.mode == ScanMode::Rescan));
}

void InotifyWorker::reportDifferences(const std::string& folder,
                                      const std::vector<KnownEntries::Difference>& differences)
{
    for (const KnownEntries::Difference& difference : differences) {
        addRecord(joinedPath(folder, difference.name), difference.flags);
    }
    m_overflowChanges += differences.size();
}

InotifyWorker::ScanMode InotifyWorker::reportTrashedItem(const std::string& folder, const std::string& path,
                                                         int folderWd, std::string_view name, ScanMode mode)
{
    // Its .trashinfo, written before the move, names where it came from.
    const std::optional<std::string> formerPath = trashedItemOriginalPath(folder, name);
    if (!formerPath) {
        addRecord(path, RecordFlag::Created);
        return mode;
    }
    const QByteArray formerPathBytes(formerPath->data(), qsizetype(formerPath->size()));
    const QByteArray pathBytes(path.data(), qsizetype(path.size()));
    switch (m_trashArrivals.placeFound(*formerPath)) {
    case TrashArrivals::Placement::AfterItsFirstHalf:
        if (!m_batch.insertRenameHalfAfter(formerPathBytes, pathBytes)) {
            addRecord(path, RecordFlag::Created);
            return mode;
        }
        break;
    case TrashArrivals::Placement::Now:
        addRecord(path, RecordFlag::Renamed);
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
    return ScanMode::Watch;
}

void InotifyWorker::startRescan()
{
    // Watches stay; every folder is visited again so that folders made while events were lost
    // get watched, what changed in it is reported, and folders no longer reached lose their
    // watch at the end.
    if (m_rescanItemsLeft == 0) {
        m_overflowChanges = 0;
    }
    ++m_pass;
    const std::vector<std::string> roots = m_rootSentinels.watchPaths();
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        m_scanStack.push_back({*root, -1, *root, ScanMode::Rescan});
        ++m_rescanItemsLeft;
    }
}

void InotifyWorker::finishRescan()
{
    m_folderPaths.clear();
    const std::vector<int> gone = m_tree.notVisitedIn(m_pass);
    // What a folder that went while events were lost held went with it.
    for (const int wd : gone) {
        const std::string path = m_tree.pathOf(wd);
        std::vector<KnownEntries::Difference> removed;
        m_known.entriesOf(wd).forEach([&removed](const FolderEntries::Entry& entry) {
            removed.push_back({std::string(entry.name), RecordFlag::Removed});
        });
        reportDifferences(path, removed);
    }
    for (const int wd : gone) {
        ::inotify_rm_watch(m_inotify.get(), wd);
        m_tree.erase(wd);
        m_known.forgetFolder(wd);
    }
    // Events of changes the comparison reported may still wait in the kernel queue.
    m_clearMarksFromDrain = m_drains + 1;
    reportRecovery();
}

void InotifyWorker::reportRecovery()
{
    const QString changes =
        m_overflowChanges == 1
            ? QStringLiteral("1 change")
            : QStringLiteral("%1 changes").arg(QLocale(QLocale::English).toString(m_overflowChanges));
    const QString text =
        QStringLiteral("The kernel's event queue overflowed at %1; the rescan found %2.").arg(m_overflowTime, changes);
    qCWarning(lcWatch, "%s", qPrintable(text));
    m_output.handOverWarning(text);
}

void InotifyWorker::drainKernelQueue()
{
    const quint64 drain = ++m_drains;
    char* const buffer = m_buffer.data();
    while (!stopRequested()) {
        const ssize_t length = ::read(m_inotify.get(), buffer, KernelBufferSize);
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            handleEvent(event->wd, event->mask, event->cookie,
                        event->len > 0 ? std::string_view(event->name) : std::string_view());
        }
        // A steady stream of events must not hold a due batch back.
        handOverIfDue();
    }
    dropMovedOutFolders();
    if (m_clearMarksFromDrain != 0 && drain >= m_clearMarksFromDrain && !stopRequested()) {
        m_known.clearReportedMarks();
        m_clearMarksFromDrain = 0;
    }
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
        m_rescanRequested = true;
        m_overflowTime = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        return;
    }
    if (m_rootSentinels.isSentinel(wd)) {
        scanAsNew(m_rootSentinels.handleSentinelEvent(wd, mask, name));
    }
    if (mask & IN_IGNORED) {
        m_rootSentinels.forgetFolderAbove(wd);
        m_tree.erase(wd);
        m_known.forgetFolder(wd);
        m_folderPaths.clear();
        watchForRootsGoneWith({wd});
        return;
    }
    if (mask & IN_MOVE_SELF) {
        handleFolderMoved(wd);
        return;
    }
    // Events of a watched folder about itself come again, with its name, from its parent.
    if (name.empty() || !m_tree.find(wd)) {
        return;
    }
    const std::string path = joinedPath(folderPath(wd), name);
    if (m_known.isReportedAlready(wd, name, path, mask)) {
        return;
    }
    const bool isFolder = mask & IN_ISDIR;
    if (isFolder && (mask & (IN_MOVED_FROM | IN_MOVED_TO))) {
        m_folderPaths.clear();
    }
    if (mask & IN_CREATE) {
        addRecord(path, RecordFlag::Created);
        if (isFolder) {
            // Watched and read at once, so what is written into it right away is not missed.
            visitFolder({path, wd, std::string(name), ScanMode::NewFolder});
        } else {
            m_known.readLater(wd, name);
        }
    }
    if (mask & IN_DELETE) {
        addRecord(path, RecordFlag::Removed);
        m_known.forget(wd, name);
    }
    if (mask & IN_MOVED_FROM) {
        addRecord(path, RecordFlag::Renamed);
        m_known.forget(wd, name);
        movedFrom(path, cookie, isFolder, wd, name);
    }
    if (mask & IN_MOVED_TO) {
        if (!m_trashArrivals.secondHalfCame(cookie)) {
            addRecord(path, RecordFlag::Renamed);
        }
        m_known.read(wd, name, path);
        if (isFolder) {
            std::erase_if(m_movedOut, [cookie](const MovedOutFolder& folder) { return folder.cookie == cookie; });
            visitFolder({path, wd, std::string(name), ScanMode::MovedIn});
        }
    }
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
        addRecord(path, RecordFlag::Modified);
        m_known.readLater(wd, name);
    }
    if (mask & IN_ATTRIB) {
        quint32 flags = RecordFlag::InodeMetaMod;
        if (m_known.changed(wd, name, path)) {
            flags |= RecordFlag::ChangeOwner;
        }
        addRecord(path, flags);
    }
}

void InotifyWorker::movedFrom(const std::string& path, quint32 cookie, bool isFolder, int wd, std::string_view name)
{
    std::optional<TrashArrivals::Arrival> arrival = m_trashArrivals.arrivalFor(path);
    if (!arrival) {
        m_trashArrivals.firstHalfRecorded(path, cookie);
        if (isFolder) {
            m_movedOut.push_back({cookie, wd, std::string(name)});
        }
        return;
    }
    // The item the scan of a new Trash found: its second half, as IN_MOVED_TO would have given.
    addRecord(arrival->trashPath, RecordFlag::Renamed);
    m_trashArrivals.standInRecorded(cookie, m_drains);
    if (isFolder && m_tree.find(arrival->folderWd)) {
        visitFolder({arrival->trashPath, arrival->folderWd, arrival->name, ScanMode::MovedIn});
    }
}

void InotifyWorker::dropMovedOutFolders()
{
    // A folder moved out of the tree keeps its watch in the kernel; its events would come with a
    // stale path, so it and everything below it are no longer watched.
    for (const MovedOutFolder& folder : m_movedOut) {
        if (const std::optional<int> wd = m_tree.findChild(folder.parent, folder.name)) {
            dropWatches(m_tree.subtree(*wd));
        }
    }
    m_movedOut.clear();
}

void InotifyWorker::dropWatches(const std::vector<int>& wds)
{
    for (const int wd : wds) {
        ::inotify_rm_watch(m_inotify.get(), wd);
        m_tree.erase(wd);
        m_known.forgetFolder(wd);
    }
    m_folderPaths.clear();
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

const std::string& InotifyWorker::folderPath(int wd)
{
    const auto cached = m_folderPaths.find(wd);
    if (cached != m_folderPaths.end()) {
        return cached->second;
    }
    if (m_folderPaths.size() >= MaxCachedFolderPaths) {
        m_folderPaths.clear();
    }
    return m_folderPaths.emplace(wd, m_tree.pathOf(wd)).first->second;
}

void InotifyWorker::handleMountChange()
{
    for (const MountWatcher::Change& change : m_mounts.readChanges()) {
        addRecord(change.path, change.mounted ? RecordFlag::Mount : RecordFlag::Unmount);
        if (change.mounted) {
            m_scanStack.push_back({change.path, -1, change.path, ScanMode::Watch});
        }
    }
}

bool InotifyWorker::isAbove(int wd, int folder) const
{
    // The walk is bounded, as a lost event could leave a cycle.
    for (std::size_t steps = 0; folder >= 0 && steps < 4096; ++steps) {
        if (folder == wd) {
            return true;
        }
        const WatchTree::Entry* entry = m_tree.find(folder);
        folder = entry ? entry->parent : -1;
    }
    return false;
}

void InotifyWorker::watchForRootsGoneWith(const std::vector<int>& wds)
{
    scanAsNew(m_rootSentinels.rootsGoneWith(wds, !stopRequested()));
}

void InotifyWorker::scanAsNew(const std::vector<std::string>& roots)
{
    // Everything in a watch path that has just come into being is new.
    for (const std::string& root : roots) {
        m_scanStack.push_back({root, -1, root, ScanMode::NewFolder});
    }
}

void InotifyWorker::warnWatchLimit()
{
    if (m_watchLimitWarned) {
        return;
    }
    m_watchLimitWarned = true;
    const QString text =
        QStringLiteral("The system's limit of inotify watches was reached (fs.inotify.max_user_watches): "
                       "some folders under the watch paths are not watched.");
    qCWarning(lcWatch, "%s", qPrintable(text));
    m_output.handOverWarning(text);
}
