#pragma once

#include "origin/FileHandle.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace origin {

/// What became of a folder handle.
struct FolderLookup {
    std::optional<std::string> path;
    /// Not found for want of descriptors or memory (EMFILE, ENFILE, ENOMEM): the event is a
    /// loss to tell, not a folder gone (ESTALE), which is normal.
    bool resourceShortage = false;
};

/// Turns fanotify folder handles back into paths: open_by_handle_at on a descriptor of the
/// folder's filesystem, then the link in /proc/self/fd. A folder deleted before its events are
/// read no longer opens (ESTALE), so the paths of folders seen being made are kept as well.
/// `addFilesystem` and `removeFilesystem` run on the client thread, the rest on the dispatcher
/// thread.
class PathResolver {
public:
    /// Keeps `folder` (opened for reading) as the descriptor on filesystem `fsid`, unless one
    /// is kept already.
    void addFilesystem(std::uint64_t fsid, std::shared_ptr<const UniqueFd> folder);

    /// Closes the descriptor kept on filesystem `fsid`, so that it can be unmounted.
    void removeFilesystem(std::uint64_t fsid);

    /// True while a descriptor is kept on filesystem `fsid`.
    bool hasFilesystem(std::uint64_t fsid) const;

    /// The path of the folder `handle` names, or nothing when it can be found neither way.
    FolderLookup folderPath(const FileHandle& handle);

    /// Remembers the path of a folder just made, for when it is gone by the time it is asked for.
    void rememberFolder(const FileHandle& handle, const std::string& path);

    /// Forgets the paths found since the last call: a folder moved or deleted may have taken
    /// them with it. Until then a folder's path is found once, not once per event in it.
    void forgetFoundPaths() { m_foundPaths.clear(); }

private:
    FolderLookup openAndName(const FileHandle& handle);

    mutable std::mutex m_filesystemsMutex;
    // Shared, so a lookup in progress keeps its descriptor open while the client thread drops it.
    std::unordered_map<std::uint64_t, std::shared_ptr<const UniqueFd>> m_filesystems; // fsid -> folder on it
    std::unordered_map<std::string, std::string> m_knownFolders; // handle key -> path
    std::unordered_map<std::string, std::string> m_foundPaths;   // handle key -> path, for now
};

/// The filesystem id of the filesystem holding `path` or `fd`, as fanotify reports it.
std::optional<std::uint64_t> filesystemIdOf(const std::string& path);
std::optional<std::uint64_t> filesystemIdOf(int fd);

} // namespace origin
