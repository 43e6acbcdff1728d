#include "watch/FolderScan.h"

#include "core/RawRecord.h"
#include "watch/DeepPath.h"
#include "watch/JoinedPath.h"
#include "watch/RootSentinels.h"
#include "watch/TrashInfo.h"
#include "watch/WatchTree.h"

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
                       Reporter& reporter, const std::atomic<bool>& stop)
    : m_tree(tree)
    , m_known(known)
    , m_roots(roots)
    , m_recovery(recovery)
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
        schedule({*path, -1, *path, mode});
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
}

void FolderScan::visit(const Item& item)
{
    const bool isRoot = item.parent < 0;
    OpenedFolder opened = watchAndOpen(item.path, isRoot);
    const int wd = opened.wd;
    if (wd < 0) {
        const int error = opened.watchError;
        if (isDenied(error)) {
            // A watch path that cannot be read keeps the watch it may have (a comparison).
            folderUnreadable(item, -1);
            return;
        }
        if (isRoot) {
            m_roots.noteWatch(item.path, -1);
        }
        if (error == ENOSPC || error == ENOMEM) {
            m_reporter.watchLimitReached();
        } else if (error == ENOENT && isRoot) {
            for (const std::string& root : m_roots.watchForMissing(item.path)) {
                schedule({root, -1, root, Mode::NewFolder});
            }
        }
        return;
    }
    if (isRoot) {
        m_roots.noteWatch(item.path, wd);
    }
    if (m_tree.find(wd)) {
        if (!takeWatchedFolder(wd, item)) {
            return;
        }
    } else {
        m_tree.insert(wd, {item.parent, m_recovery.pass(), item.name});
        m_known.setFolderOwner(wd, {});
    }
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
    readFolder(opened.folder.get(), wd, item);
}

FolderScan::OpenedFolder FolderScan::watchAndOpen(const std::string& path, bool isRoot) const
{
    // A watch path itself may be a symbolic link the user chose; below it, links are not followed.
    OpenedFolder opened;
    if (fitsKernelPath(path)) {
        opened.wd = ::inotify_add_watch(m_inotify, path.c_str(), WatchMask | (isRoot ? 0 : IN_DONT_FOLLOW));
        if (opened.wd < 0) {
            opened.watchError = errno;
            return opened;
        }
        opened.folder.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW)));
    } else {
        // Too long for the kernel: reached step by step, then watched and opened through its
        // descriptor's /proc link, which must be followed (IN_DONT_FOLLOW would watch the link).
        const UniqueFd handle = openFolderPath(path, isRoot);
        if (!handle.isValid()) {
            opened.watchError = errno;
            return opened;
        }
        const std::string reach = descriptorPath(handle.get());
        opened.wd = ::inotify_add_watch(m_inotify, reach.c_str(), WatchMask);
        if (opened.wd < 0) {
            opened.watchError = errno;
            return opened;
        }
        opened.folder.reset(::open(reach.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!opened.folder.isValid()) {
        opened.openError = errno;
    }
    return opened;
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
        return false;
    }
    if (!isRoot && entry->parent < 0 && !m_tree.isWithin(item.parent, wd)) {
        // A watch path nested in another one's tree takes the name that tree gives it, so a
        // folder above it that is renamed renames it too, whatever the order of the list. Not when
        // the folder it is found in lies within it (a bind mount brings it back below itself):
        // its parents would form a cycle.
        entry->parent = item.parent;
        entry->name = item.name;
        m_reporter.folderNamesChanged();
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

void FolderScan::readFolder(int fd, int wd, const Item& item)
{
    // What a folder moved in from outside holds is new to the watched tree, like what a new
    // folder holds: a tree dropped into a watch path must not slip past the rules.
    const Mode childMode = item.mode == Mode::MovedIn ? Mode::NewFolder : item.mode;
    const bool inNewTrash =
        (item.mode == Mode::NewFolder || item.mode == Mode::MovedIn) && trashTopFolder(item.path).has_value();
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
            std::string path = joinedPath(item.path, name);
            Mode folderMode = childMode;
            if (inNewTrash) {
                folderMode = m_reporter.trashedItemFound(item.path, path, wd, name, childMode);
            } else if (reportsFound(item, state ? &*state : nullptr)) {
                m_reporter.found(path, RecordFlag::Created);
            }
            if (type == DT_DIR) {
                schedule({std::move(path), wd, std::string(name), folderMode, item.sinceNs});
            }
        }
    }
    reportDifferences(item.path, m_known.replaceFolder(wd, std::move(found), item.mode == Mode::Rescan));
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
    for (const int wd : m_tree.findPath(item.path)) {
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
        m_recovery.subtreeReadable(folder.wd);
        return;
    }
    if (folder.parent >= 0 && !m_tree.find(folder.parent)) {
        return;
    }
    Item item;
    item.path = folder.parent < 0 ? folder.name : joinedPath(m_tree.pathOf(folder.parent), folder.name);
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
            schedule({m_tree.pathOf(scope->subtreeRoot), root->parent, root->name, Mode::Rescan});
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
        m_tree.erase(wd);
        m_known.forgetFolder(wd);
        m_unreadable.forgetIn(wd);
    }
    m_reporter.folderNamesChanged();
}
