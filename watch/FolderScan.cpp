#include "watch/FolderScan.h"

#include "core/RawRecord.h"
#include "watch/DeepPath.h"
#include "watch/JoinedPath.h"
#include "watch/RootSentinels.h"
#include "watch/TrashFolders.h"
#include "watch/WatchTree.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// IN_MOVE_SELF tells when a watch path itself is renamed: no watched parent may report it.
constexpr quint32 WatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                              IN_ATTRIB | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

/// Folders visited between two looks at the kernel queue and the stop request.
constexpr int FoldersPerSlice = 64;

constexpr std::size_t FolderBufferSize = 64 * 1024;

bool isDenied(int error)
{
    return error == EACCES || error == EPERM;
}

bool reportsContents(FolderScan::Mode mode)
{
    return mode == FolderScan::Mode::NewFolder || mode == FolderScan::Mode::MovedIn ||
           mode == FolderScan::Mode::ChangedSince;
}

} // namespace

FolderScan::FolderScan(WatchTree& tree, KnownEntries& known, RootSentinels& roots, OverflowRecovery& recovery,
                       const TrashFolders& trash, Reporter& reporter, const std::atomic<bool>& stop)
    : m_tree(tree)
    , m_known(known)
    , m_roots(roots)
    , m_recovery(recovery)
    , m_trash(trash)
    , m_reporter(reporter)
    , m_stop(stop)
    , m_buffer(FolderBufferSize)
{
}

void FolderScan::scheduleWatchPaths(Mode mode)
{
    const std::vector<std::string> paths = m_roots.watchPaths();
    // Last in, first out: the first watch path is visited first.
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        schedule({-1, *path, mode});
    }
}

void FolderScan::schedule(Item item)
{
    if (item.mode == Mode::Rescan) {
        m_recovery.folderQueued();
    } else if (reportsContents(item.mode)) {
        ++m_newFoldersQueued;
    }
    m_stack.push_back(std::move(item));
}

void FolderScan::scanSome()
{
    for (int visited = 0; visited < FoldersPerSlice && !m_stack.empty() && !stopRequested(); ++visited) {
        const Item item = std::move(m_stack.back());
        m_stack.pop_back();
        if (reportsContents(item.mode)) {
            --m_newFoldersQueued;
        }
        visit(item);
        if (item.mode == Mode::Rescan && m_recovery.folderVisited()) {
            finishComparison();
        }
    }
    if (m_stack.empty()) {
        // An open descriptor keeps a folder alive: a removed one would not say it is gone, and a
        // volume could not be unmounted. They are kept only while folders wait to be read.
        m_handles.clear();
    }
}

void FolderScan::visit(const Item& item)
{
    const bool isRoot = item.parent < 0;
    if (!isRoot && !m_tree.find(item.parent)) {
        return; // its parent is no longer watched, and it went with it
    }
    // Where it is now: its parent's current path, whatever was renamed since it was queued.
    const std::string path = isRoot ? item.name : joinedPath(m_reporter.folderPath(item.parent), item.name);
    OpenedFolder opened = watchAndOpen(item, path);
    const int wd = opened.wd;
    if (wd < 0) {
        const int error = opened.watchError;
        if (isDenied(error)) {
            // A watch path that cannot be read keeps the watch it may have (a comparison).
            folderUnreadable(item, -1);
            return;
        }
        if (isRoot) {
            m_roots.noteWatch(item.name, -1);
        }
        if (error == ENOSPC || error == ENOMEM) {
            m_reporter.watchLimitReached();
        } else if ((error == ENOENT || error == ENOTDIR) && isRoot) {
            for (const std::string& root : m_roots.watchForMissing(item.name)) {
                schedule({-1, root, Mode::NewFolder});
            }
        } else if ((error == ENOENT || error == ENOTDIR) && !isRoot) {
            missed(item);
        }
        return;
    }
    if (isRoot) {
        m_roots.noteWatch(item.name, wd);
    }
    if (m_tree.find(wd)) {
        if (!takeWatchedFolder(wd, item)) {
            return;
        }
    } else {
        m_tree.insert(wd, {item.parent, m_recovery.pass(), item.name});
        m_known.setFolderOwner(wd, {});
    }
    m_handles.keep(wd, std::move(opened.handle));
    if (!opened.folder.isValid()) {
        if (isDenied(opened.openError)) {
            folderUnreadable(item, wd);
        }
        return;
    }
    if (m_unreadable.size() > 0) {
        m_unreadable.forget(item.parent, item.name);
    }
    if (const std::optional<EntryState> state = readEntryState(opened.folder.get(), "")) {
        m_known.setFolderOwner(wd, state->owner);
        if (!isRoot) {
            m_known.remember(item.parent, item.name, *state);
        }
    }
    readFolder(opened.folder.get(), wd, item, path);
}

FolderScan::OpenedFolder FolderScan::watchAndOpen(const Item& item, const std::string& path)
{
    // Watched and opened through the descriptor's /proc link, which must be followed
    // (IN_DONT_FOLLOW would watch the link): the folder reached is the one watched and read, even
    // when it is renamed in between.
    OpenedFolder opened;
    opened.handle = reach(item, path);
    if (!opened.handle.isValid()) {
        opened.watchError = errno;
        return opened;
    }
    const std::string reached = descriptorPath(opened.handle.get());
    opened.wd = ::inotify_add_watch(m_inotify, reached.c_str(), WatchMask);
    if (opened.wd < 0) {
        opened.watchError = errno;
        return opened;
    }
    opened.folder.reset(::open(reached.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.folder.isValid()) {
        opened.openError = errno;
    }
    return opened;
}

UniqueFd FolderScan::reach(const Item& item, const std::string& path)
{
    // A watch path itself may be a symbolic link the user chose; below it, links are not followed.
    if (item.parent < 0) {
        return openFolderPath(path, true);
    }
    // Relative to the parent: one step, however deep it lies and wherever it has moved.
    if (const int parent = m_handles.find(item.parent); parent >= 0) {
        return UniqueFd(
            ::openat(parent, item.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return openFolderPath(path, false);
}

void FolderScan::missed(const Item& item)
{
    // It moved or went after it was queued: the events that say so are in the kernel queue now.
    if (item.mode == Mode::Rescan) {
        m_recovery.folderQueued();
    } else if (reportsContents(item.mode)) {
        ++m_newFoldersQueued;
    }
    m_missing.push_back({item, m_drainsBegun});
}

void FolderScan::unqueued(const Item& item)
{
    if (reportsContents(item.mode)) {
        --m_newFoldersQueued;
    }
    if (item.mode == Mode::Rescan && m_recovery.folderVisited()) {
        finishComparison();
    }
}

template <typename Matches> std::vector<FolderScan::Item> FolderScan::takeWaiting(Matches matches)
{
    std::vector<Item> taken;
    std::erase_if(m_stack, [&](Item& item) {
        if (!matches(item)) {
            return false;
        }
        taken.push_back(std::move(item));
        return true;
    });
    std::erase_if(m_missing, [&](Missing& missing) {
        if (!matches(missing.item)) {
            return false;
        }
        taken.push_back(std::move(missing.item));
        return true;
    });
    return taken;
}

void FolderScan::drainEnded(quint64 drain)
{
    // A move's second half is queued right after its first: one not come by the end of the
    // drain after the one that read the first went out of the tree (or was lost).
    forgetMoving([&](const Moving& moving) { return moving.drain < drain; });
    std::vector<Item> lost;
    std::erase_if(m_missing, [&](Missing& missing) {
        if (missing.missedAfterDrain >= drain) {
            return false;
        }
        lost.push_back(std::move(missing.item));
        return true;
    });
    for (const Item& item : lost) {
        // No event said where it went (events were lost): its parent is compared again, and a
        // folder that was known is kept until then rather than taken for gone.
        if (m_tree.find(item.parent)) {
            if (item.mode == Mode::Rescan) {
                if (const std::optional<int> known = m_tree.findChild(item.parent, item.name)) {
                    for (const int below : m_tree.subtree(*known)) {
                        m_tree.find(below)->pass = m_recovery.pass();
                    }
                }
            }
            m_recovery.compareSubtree(item.parent);
        }
        unqueued(item);
    }
}

void FolderScan::folderMovedAway(int parent, std::string_view name, quint32 cookie)
{
    for (Item& item : takeWaiting([&](const Item& i) { return i.parent == parent && i.name == name; })) {
        // Not read before its move ends: no longer holding back what waits for new folders.
        if (reportsContents(item.mode)) {
            --m_newFoldersQueued;
        }
        m_moving.push_back({cookie, std::move(item), m_drainsBegun});
    }
}

bool FolderScan::folderMovedTo(quint32 cookie, int parent, std::string_view name)
{
    bool moved = false;
    std::erase_if(m_moving, [&](Moving& moving) {
        if (moving.cookie != cookie) {
            return false;
        }
        moving.item.parent = parent;
        moving.item.name = std::string(name);
        if (reportsContents(moving.item.mode)) {
            ++m_newFoldersQueued;
        }
        m_stack.push_back(std::move(moving.item));
        moved = true;
        return true;
    });
    return moved;
}

void FolderScan::folderLeft(quint32 cookie)
{
    forgetMoving([&](const Moving& moving) { return moving.cookie == cookie; });
}

template <typename Gone> void FolderScan::forgetMoving(Gone gone)
{
    std::vector<Item> left;
    std::erase_if(m_moving, [&](Moving& moving) {
        if (!gone(moving)) {
            return false;
        }
        left.push_back(std::move(moving.item));
        return true;
    });
    for (const Item& item : left) {
        if (reportsContents(item.mode)) {
            ++m_newFoldersQueued; // uncounted when it moved away
        }
        unqueued(item);
    }
}

bool FolderScan::isQueued(int parent, std::string_view name) const
{
    const auto same = [&](const Item& item) { return item.parent == parent && item.name == name; };
    return std::any_of(m_stack.begin(), m_stack.end(), same) ||
           std::any_of(m_missing.begin(), m_missing.end(), [&](const Missing& missing) { return same(missing.item); });
}

void FolderScan::folderDeleted(int parent, std::string_view name)
{
    for (const Item& item : takeWaiting([&](const Item& i) { return i.parent == parent && i.name == name; })) {
        unqueued(item);
    }
}

bool FolderScan::takeWatchedFolder(int wd, const Item& item)
{
    // inotify gives one descriptor per folder (inode), so a known descriptor means a folder seen
    // before: through a bind mount, a loop, a move inside the tree, or one that could not be read.
    WatchTree::Entry* const entry = m_tree.find(wd);
    const bool isRoot = item.parent < 0;
    if (item.retry) {
        return true;
    }
    if (item.mode == Mode::MovedIn) {
        // A watch path renamed to a place another watch path covers takes the name it has
        // there; its own name is watched for again when its IN_MOVE_SELF comes.
        if (!isRoot) {
            entry->parent = item.parent;
            entry->name = item.name;
            m_reporter.folderNamesChanged();
        }
        // Moved during a comparison to a folder that may have been compared already: compared
        // where it is now, not taken for gone.
        if (!isRoot && m_recovery.isRunning() && entry->pass != m_recovery.pass()) {
            schedule({item.parent, item.name, Mode::Rescan});
        }
        return false;
    }
    if (isRoot && entry->parent >= 0 && m_reporter.folderPath(wd) != item.name) {
        // A watch path that is a symbolic link reaches a folder another watch path's tree holds
        // under another name: its events are reported once, under the watch path's own spelling,
        // which is what the user chose and what the rules name.
        entry->parent = -1;
        entry->name = item.name;
        m_reporter.folderNamesChanged();
    }
    if (!isRoot && entry->parent < 0 && !m_tree.isWithin(item.parent, wd)) {
        // A watch path nested in another one's tree takes the name that tree gives it, so a
        // folder above it that is renamed renames it too, whatever the order of the list. Not when
        // the folder it is found in lies within it (a bind mount brings it back below itself):
        // its parents would form a cycle; nor when that name is not its own (it is a symbolic
        // link to the folder): it keeps its own spelling.
        if (joinedPath(m_reporter.folderPath(item.parent), item.name) == entry->name) {
            entry->parent = item.parent;
            entry->name = item.name;
            m_reporter.folderNamesChanged();
        }
        return false;
    }
    if (item.mode != Mode::Rescan || entry->pass == m_recovery.pass()) {
        return false;
    }
    entry->pass = m_recovery.pass();
    if (entry->parent >= 0 && !isRoot) {
        entry->parent = item.parent;
        entry->name = item.name;
        m_reporter.folderNamesChanged();
    }
    return true;
}

void FolderScan::readFolder(int fd, int wd, const Item& item, const std::string& folderPath)
{
    // What a folder moved in from outside holds is new to the watched tree, like what a new
    // folder holds: a tree dropped into a watch path must not slip past the rules.
    const Mode childMode = item.mode == Mode::MovedIn ? Mode::NewFolder : item.mode;
    const bool inNewTrash =
        (item.mode == Mode::NewFolder || item.mode == Mode::MovedIn) && m_trash.topFolderOf(folderPath).has_value();
    char* const buffer = m_buffer.data();
    FolderEntries found;
    bool entriesDenied = false;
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
            errno = 0;
            const std::optional<EntryState> state = readEntryState(fd, dirent->d_name);
            if (state) {
                m_known.addScanned(found, name, *state);
                if (type == DT_UNKNOWN && state->isFolder) {
                    type = DT_DIR;
                }
            } else if (isDenied(errno)) {
                entriesDenied = true; // names readable, entries not: a folder without search permission
            }
            Mode folderMode = childMode;
            if (inNewTrash) {
                folderMode =
                    m_reporter.trashedItemFound(folderPath, joinedPath(folderPath, name), wd, name, childMode);
            } else if (reportsFound(item, state ? &*state : nullptr)) {
                m_reporter.found(joinedPath(folderPath, name), RecordFlag::Created);
            }
            if (type == DT_DIR) {
                schedule({wd, std::string(name), folderMode, item.sinceNs});
            }
        }
    }
    reportDifferences(folderPath, m_known.replaceFolder(wd, std::move(found), item.mode == Mode::Rescan));
    if (entriesDenied) {
        folderUnreadable(item, wd);
    }
}

bool FolderScan::reportsFound(const Item& item, const EntryState* state) const
{
    if (item.mode == Mode::ChangedSince) {
        // Nothing from before the start: only what changed since the folder was first found
        // unreadable, and what cannot be told apart.
        return !state || state->changeTimeNs >= item.sinceNs;
    }
    return item.mode == Mode::NewFolder || item.mode == Mode::MovedIn;
}

void FolderScan::folderUnreadable(const Item& item, int wd)
{
    using Contents = UnreadableFolders::Contents;
    if (item.mode == Mode::Rescan) {
        const int known = wd >= 0 ? wd : watchedFolder(item);
        if (known >= 0) {
            // Its watches stay and still report; what was known of it is kept, and compared with
            // what it holds once it can be read.
            for (const int below : m_tree.subtree(known)) {
                m_tree.find(below)->pass = m_recovery.pass();
            }
            m_unreadable.add(item.parent, item.name, Contents::Known, known);
            return;
        }
        m_unreadable.add(item.parent, item.name, Contents::New, wd);
        return;
    }
    if (item.mode == Mode::ChangedSince) {
        m_unreadable.add(item.parent, item.name, Contents::ChangedSinceFirstFailure, wd, item.sinceNs);
    } else if (item.mode == Mode::Watch) {
        m_unreadable.add(item.parent, item.name, Contents::ChangedSinceFirstFailure, wd);
    } else {
        m_unreadable.add(item.parent, item.name, Contents::New, wd);
    }
}

int FolderScan::watchedFolder(const Item& item) const
{
    if (item.parent >= 0) {
        return m_tree.findChild(item.parent, item.name).value_or(-1);
    }
    for (const int wd : m_tree.findPath(item.name)) {
        if (m_tree.find(wd)->parent < 0) {
            return wd;
        }
    }
    return -1;
}

void FolderScan::retryUnreadable(int parent, std::string_view name)
{
    if (std::optional<UnreadableFolders::Folder> folder = m_unreadable.take(parent, name)) {
        retry(*folder);
    }
}

void FolderScan::retryUnreadableFolder(int wd)
{
    if (std::optional<UnreadableFolders::Folder> folder = m_unreadable.takeWatched(wd)) {
        retry(*folder);
    }
}

void FolderScan::retry(const UnreadableFolders::Folder& folder)
{
    using Contents = UnreadableFolders::Contents;
    if (folder.contents == Contents::Known) {
        m_recovery.compareSubtree(folder.wd);
        return;
    }
    if (folder.parent >= 0 && !m_tree.find(folder.parent)) {
        return;
    }
    Item item;
    item.parent = folder.parent;
    item.name = folder.name;
    item.mode = folder.contents == Contents::New ? Mode::NewFolder : Mode::ChangedSince;
    item.sinceNs = folder.firstFailureNs;
    item.retry = true;
    // Watched and read at once, as a new folder is, so what is written into it next is not missed.
    visit(item);
}

void FolderScan::reportDifferences(const std::string& folder, const std::vector<KnownEntries::Difference>& differences)
{
    for (const KnownEntries::Difference& difference : differences) {
        m_reporter.found(joinedPath(folder, difference.name), difference.flags);
    }
    m_recovery.changesFound(differences.size());
}

void FolderScan::beginDueComparison()
{
    while (const std::optional<OverflowRecovery::Scope> scope = m_recovery.beginDue()) {
        // Watches stay; every folder in scope is visited again so that folders made while events
        // were lost get watched, what changed in it is reported, and folders no longer reached
        // lose their watch at the end.
        if (scope->subtreeRoot < 0) {
            scheduleWatchPaths(Mode::Rescan);
            return;
        }
        if (const WatchTree::Entry* root = m_tree.find(scope->subtreeRoot)) {
            schedule({root->parent, root->name, Mode::Rescan});
            return;
        }
        m_reporter.comparisonFinished(m_recovery.finish()); // its folder went in the meantime
    }
}

void FolderScan::finishComparison()
{
    m_reporter.folderNamesChanged();
    const std::vector<int> gone = m_recovery.goneFolders(m_tree);
    // What a folder that went while events were lost held went with it.
    for (const int wd : gone) {
        const std::string path = m_tree.pathOf(wd);
        std::vector<KnownEntries::Difference> removed;
        m_known.entriesOf(wd).forEach([&removed](const FolderEntries::Entry& entry) {
            removed.push_back({std::string(entry.name), RecordFlag::Deleted});
        });
        reportDifferences(path, removed);
    }
    dropWatches(gone);
    m_reporter.comparisonFinished(m_recovery.finish());
}

void FolderScan::dropWatches(const std::vector<int>& wds)
{
    for (const int wd : wds) {
        ::inotify_rm_watch(m_inotify, wd);
        m_handles.forget(wd);
        m_tree.erase(wd);
        m_known.forgetFolder(wd);
        m_unreadable.forgetIn(wd);
    }
    m_reporter.folderNamesChanged();
}
