/*
 * Keeps the last mount table read, and on each readChanges reads the file again, compares the two
 * tables and keeps the new one. Mount points are spelled as real paths in the table, so they are
 * mapped back under the watch path the user gave by matching them against its resolved form. Until
 * open succeeds, reads fail and the table stays empty.
 */
#include "watch/MountWatcher.h"

#include "watch/JoinedPath.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

std::string realPathOf(const std::string& path)
{
    // realpath with a null buffer allocates its result, which free releases; when resolution
    // fails, the path is kept as given.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

} // namespace

MountWatcher::MountWatcher(const std::vector<std::string>& watchPaths)
{
    // The table lists real paths; a watch path given through a symbolic link is resolved once.
    for (const std::string& path : watchPaths) {
        m_watchPaths.push_back({path, realPathOf(path)});
    }
}

bool MountWatcher::open(const std::string& mountInfoPath)
{
    m_mountInfo.reset(::open(mountInfoPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!m_mountInfo.isValid()) {
        return false;
    }
    // The first table is the base for later comparisons, so mounts present at open are never
    // reported as changes.
    m_table = MountTable::parse(readMountInfo());
    return true;
}

std::vector<MountWatcher::Change> MountWatcher::readChanges()
{
    MountTable table = MountTable::parse(readMountInfo());
    const MountChanges changes = m_table.changesTo(table);
    // The new table becomes the base before filtering, so each change is reported once, even when
    // it falls outside every watch path.
    m_table = std::move(table);
    std::vector<Change> result;
    // A mount point outside every watch path maps to an empty path and is dropped.
    for (const std::string& mountPoint : changes.unmounted) {
        std::string path = pathUnderWatchPath(mountPoint);
        if (!path.empty()) {
            result.push_back({std::move(path), false});
        }
    }
    for (const std::string& mountPoint : changes.mounted) {
        std::string path = pathUnderWatchPath(mountPoint);
        if (!path.empty()) {
            result.push_back({std::move(path), true});
        }
    }
    return result;
}

bool MountWatcher::isMountPoint(const std::string& path) const
{
    for (const std::string& mountPoint : m_table.mountPoints()) {
        // Both spellings are compared, since a caller may hold either the real path or the one
        // under a watch path.
        if (mountPoint == path || pathUnderWatchPath(mountPoint) == path) {
            return true;
        }
    }
    // A watch path given through a symbolic link to a mount point.
    for (const WatchPath& watchPath : m_watchPaths) {
        if (watchPath.path == path) {
            for (const std::string& mountPoint : m_table.mountPoints()) {
                if (mountPoint == watchPath.realPath) {
                    return true;
                }
            }
        }
    }
    return false;
}

std::string MountWatcher::readMountInfo() const
{
    std::string text;
    // Read from its start, the file gives the table as it is now.
    if (::lseek(m_mountInfo.get(), 0, SEEK_SET) < 0) {
        return text;
    }
    // Reading stops when read returns 0 or fails; after a failure the text read so far is
    // returned.
    char chunk[16384];
    for (;;) {
        const ssize_t length = ::read(m_mountInfo.get(), chunk, sizeof chunk);
        if (length <= 0) {
            break;
        }
        text.append(chunk, std::size_t(length));
    }
    return text;
}

std::string MountWatcher::pathUnderWatchPath(const std::string& mountPoint) const
{
    for (const WatchPath& watchPath : m_watchPaths) {
        // The trailing slash stops "/data" from matching "/database", and the root needs none. The
        // size test leaves out the watch path itself, so only points strictly below it map, and
        // the first matching watch path wins.
        const std::string prefix = watchPath.realPath == "/" ? std::string("/") : watchPath.realPath + '/';
        if (mountPoint.size() > prefix.size() && mountPoint.compare(0, prefix.size(), prefix) == 0) {
            return joinedPath(watchPath.path, std::string_view(mountPoint).substr(prefix.size()));
        }
    }
    return {};
}
