/*
 * Turns fanotify folder handles into paths. folderPath first tries the cache of paths found since
 * the last forget. Then it opens the handle against the descriptor kept for its filesystem and
 * reads the /proc/self/fd link. Only when that fails does it look up the paths remembered for
 * folders seen being made. The descriptor map is guarded by a mutex, the two path caches are not,
 * and each cache is cleared whole at its limit.
 */
#include "origin/PathResolver.h"

#include "origin/ProcessFacts.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace origin {
namespace {

// Enough for the folders of a few busy days; past it the cache starts again rather than grow.
constexpr std::size_t maxKnownFolders = 200000;
// readlink adds this to the path of a file or folder that has been unlinked.
constexpr std::string_view deletedSuffix = " (deleted)";

} // namespace

namespace {

// f_fsid is copied byte for byte into one 64-bit integer, whose size the static_assert checks.
std::uint64_t fsidOf(const struct statfs& info)
{
    std::uint64_t fsid = 0;
    static_assert(sizeof info.f_fsid == sizeof fsid);
    std::memcpy(&fsid, &info.f_fsid, sizeof fsid);
    return fsid;
}

} // namespace

std::optional<std::uint64_t> filesystemIdOf(const std::string& path)
{
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return fsidOf(info);
}

std::optional<std::uint64_t> filesystemIdOf(int fd)
{
    struct statfs info {};
    if (fstatfs(fd, &info) != 0) {
        return std::nullopt;
    }
    return fsidOf(info);
}

// try_emplace keeps the first descriptor given for an fsid; a later one is not stored.
void PathResolver::addFilesystem(std::uint64_t fsid, std::shared_ptr<const UniqueFd> folder)
{
    const std::lock_guard lock(m_filesystemsMutex);
    m_filesystems.try_emplace(fsid, std::move(folder));
}

void PathResolver::removeFilesystem(std::uint64_t fsid)
{
    const std::lock_guard lock(m_filesystemsMutex);
    m_filesystems.erase(fsid);
}

bool PathResolver::hasFilesystem(std::uint64_t fsid) const
{
    const std::lock_guard lock(m_filesystemsMutex);
    return m_filesystems.contains(fsid);
}

FolderLookup PathResolver::openAndName(const FileHandle& handle)
{
    // Copying the shared_ptr keeps the descriptor open after the lock is released, even if
    // removeFilesystem drops it meanwhile.
    std::shared_ptr<const UniqueFd> mount;
    {
        const std::lock_guard lock(m_filesystemsMutex);
        const auto found = m_filesystems.find(handle.fsid);
        // With no descriptor kept on the filesystem there is no path, and this is not a shortage.
        if (found == m_filesystems.end()) {
            return {};
        }
        mount = found->second;
    }
    // file_handle ends in a flexible array: build it in a buffer of the right size.
    std::vector<std::uint8_t> buffer(sizeof(file_handle) + handle.bytes.size());
    file_handle header{};
    header.handle_bytes = unsigned(handle.bytes.size());
    header.handle_type = handle.type;
    std::memcpy(buffer.data(), &header, sizeof header);
    std::memcpy(buffer.data() + sizeof header, handle.bytes.data(), handle.bytes.size());
    // O_PATH opens the folder only to name it, without needing read permission on it.
    const UniqueFd folder(
        open_by_handle_at(mount->get(), reinterpret_cast<file_handle*>(buffer.data()), O_PATH | O_CLOEXEC));
    if (!folder.isValid()) {
        return FolderLookup{std::nullopt, isResourceShortage(errno)};
    }
    const std::string link = "/proc/self/fd/" + std::to_string(folder.get());
    // Room for a full-length path plus some margin.
    std::array<char, 4096 + 64> target{};
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    // A link that fills the buffer may be cut short, so it counts as not found. Only a failed
    // readlink can report a shortage.
    if (length <= 0 || std::size_t(length) >= target.size()) {
        return FolderLookup{std::nullopt, length < 0 && isResourceShortage(errno)};
    }
    std::string path(target.data(), std::size_t(length));
    // Rejects links that are not absolute paths and folders already deleted.
    if (path.empty() || path[0] != '/' || path.ends_with(deletedSuffix)) {
        return {};
    }
    return FolderLookup{std::move(path), false};
}

FolderLookup PathResolver::folderPath(const FileHandle& handle)
{
    if (!handle.isValid()) {
        return {};
    }
    const std::string key = handle.key();
    // A cached path is returned without a kernel call.
    if (const auto found = m_foundPaths.find(key); found != m_foundPaths.end()) {
        return FolderLookup{found->second, false};
    }
    FolderLookup lookup = openAndName(handle);
    if (lookup.path) {
        if (m_foundPaths.size() >= maxKnownFolders) {
            m_foundPaths.clear();
        }
        m_foundPaths.emplace(key, *lookup.path);
        return lookup;
    }
    // The remembered paths are used only when the handle no longer opens.
    const auto known = m_knownFolders.find(key);
    if (known != m_knownFolders.end()) {
        return FolderLookup{known->second, false};
    }
    return lookup;
}

void PathResolver::rememberFolder(const FileHandle& handle, const std::string& path)
{
    if (!handle.isValid()) {
        return;
    }
    if (m_knownFolders.size() >= maxKnownFolders) {
        m_knownFolders.clear();
    }
    // A newer path for the same handle replaces the old one.
    m_knownFolders.insert_or_assign(handle.key(), path);
}

} // namespace origin
