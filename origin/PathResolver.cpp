#include "origin/PathResolver.h"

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
constexpr std::string_view deletedSuffix = " (deleted)";

} // namespace

std::optional<std::uint64_t> filesystemIdOf(const std::string& path)
{
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    std::uint64_t fsid = 0;
    static_assert(sizeof info.f_fsid == sizeof fsid);
    std::memcpy(&fsid, &info.f_fsid, sizeof fsid);
    return fsid;
}

bool PathResolver::addFilesystem(const std::string& path)
{
    const std::optional<std::uint64_t> fsid = filesystemIdOf(path);
    if (!fsid) {
        return false;
    }
    const std::lock_guard lock(m_filesystemsMutex);
    if (m_filesystems.contains(*fsid)) {
        return true;
    }
    // open_by_handle_at refuses an O_PATH descriptor (EBADF): a real open of the folder.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid()) {
        return false;
    }
    m_filesystems.emplace(*fsid, std::move(fd));
    return true;
}

std::optional<std::string> PathResolver::openAndName(const FileHandle& handle)
{
    int mountFd = -1;
    {
        const std::lock_guard lock(m_filesystemsMutex);
        const auto found = m_filesystems.find(handle.fsid);
        if (found == m_filesystems.end()) {
            return std::nullopt;
        }
        mountFd = found->second.get();
    }
    // file_handle ends in a flexible array: build it in a buffer of the right size.
    std::vector<std::uint8_t> buffer(sizeof(file_handle) + handle.bytes.size());
    file_handle header{};
    header.handle_bytes = unsigned(handle.bytes.size());
    header.handle_type = handle.type;
    std::memcpy(buffer.data(), &header, sizeof header);
    std::memcpy(buffer.data() + sizeof header, handle.bytes.data(), handle.bytes.size());
    const UniqueFd folder(
        open_by_handle_at(mountFd, reinterpret_cast<file_handle*>(buffer.data()), O_PATH | O_CLOEXEC));
    if (!folder.isValid()) {
        return std::nullopt;
    }
    const std::string link = "/proc/self/fd/" + std::to_string(folder.get());
    std::array<char, 4096 + 64> target{};
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || std::size_t(length) >= target.size()) {
        return std::nullopt;
    }
    std::string path(target.data(), std::size_t(length));
    if (path.empty() || path[0] != '/' || path.ends_with(deletedSuffix)) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> PathResolver::folderPath(const FileHandle& handle)
{
    if (!handle.isValid()) {
        return std::nullopt;
    }
    const std::string key = handle.key();
    if (const auto found = m_foundPaths.find(key); found != m_foundPaths.end()) {
        return found->second;
    }
    if (std::optional<std::string> path = openAndName(handle)) {
        if (m_foundPaths.size() >= maxKnownFolders) {
            m_foundPaths.clear();
        }
        m_foundPaths.emplace(key, *path);
        return path;
    }
    const auto known = m_knownFolders.find(key);
    if (known != m_knownFolders.end()) {
        return known->second;
    }
    return std::nullopt;
}

void PathResolver::rememberFolder(const FileHandle& handle, const std::string& path)
{
    if (!handle.isValid()) {
        return;
    }
    if (m_knownFolders.size() >= maxKnownFolders) {
        m_knownFolders.clear();
    }
    m_knownFolders.insert_or_assign(handle.key(), path);
}

} // namespace origin
