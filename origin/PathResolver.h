#pragma once

#include "origin/FileHandle.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace origin {

/// Turns fanotify folder handles back into paths: open_by_handle_at on a descriptor of the
/// folder's filesystem, then the link in /proc/self/fd. A folder deleted before its events are
/// read no longer opens (ESTALE), so the paths of folders seen being made are kept as well.
/// `addFilesystem` runs on the client thread, the rest on the dispatcher thread.
class PathResolver {
public:
    /// Keeps a descriptor on the filesystem holding `path`; false when it cannot be opened.
    bool addFilesystem(const std::string& path);

    /// The path of the folder `handle` names, or nothing when it can be found neither way.
    std::optional<std::string> folderPath(const FileHandle& handle);

    /// Remembers the path of a folder just made, for when it is gone by the time it is asked for.
    void rememberFolder(const FileHandle& handle, const std::string& path);

    /// Forgets the paths found since the last call: a folder moved or deleted may have taken
    /// them with it. Until then a folder's path is found once, not once per event in it.
    void forgetFoundPaths() { m_foundPaths.clear(); }

private:
    std::optional<std::string> openAndName(const FileHandle& handle);

    std::mutex m_filesystemsMutex;
    std::unordered_map<std::uint64_t, UniqueFd> m_filesystems;   // fsid -> descriptor on it
    std::unordered_map<std::string, std::string> m_knownFolders; // handle key -> path
    std::unordered_map<std::string, std::string> m_foundPaths;   // handle key -> path, for now
};

/// The filesystem id of the filesystem holding `path`, as fanotify reports it.
std::optional<std::uint64_t> filesystemIdOf(const std::string& path);

} // namespace origin
