#pragma once

#include "origin/FanotifyGroup.h"
#include "origin/PathResolver.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>

namespace origin {

/// The filesystem marks of the helper's group, one per filesystem, each held by the clients
/// with a folder on it. When the last of them goes, so do the mark and the descriptor kept on
/// that filesystem: no writer keeps paying for a mark nobody needs, and the filesystem can be
/// unmounted. The filesystems that hold programs stay marked for program starts. Used by the
/// client thread.
class FilesystemMarks {
public:
    /// How many filesystems the clients of one uid may have marked together.
    static constexpr std::size_t maxFilesystemsPerUid = 8;

    FilesystemMarks(FanotifyGroup& group, PathResolver& paths);

    /// Marks for changes the filesystem of `folder` (a folder open for reading), for client
    /// `clientId` of `uid` that holds `chosen` besides. Returns why it carries no origin, or
    /// nothing when it is marked; `fsid` is then its filesystem. The mark counts as the
    /// client's once `hold` says so.
    std::optional<std::string> mark(std::uint64_t clientId, uid_t uid, UniqueFd folder,
                                    const std::set<std::uint64_t>& chosen, std::uint64_t& fsid);

    /// Client `clientId` of `uid` now holds exactly `filesystems`; marks no client holds go.
    void hold(std::uint64_t clientId, uid_t uid, std::set<std::uint64_t> filesystems);

    /// The client is gone: its marks go unless another client holds them.
    void release(std::uint64_t clientId) { hold(clientId, 0, {}); }

    /// Marks the filesystem holding `path` for program starts only (where programs live), for
    /// as long as the helper runs.
    void markForProgramStarts(const std::string& path);

private:
    struct Filesystem {
        std::shared_ptr<const UniqueFd> folder;
        std::uint64_t events = 0;
    };
    struct Holder {
        uid_t uid = 0;
        std::set<std::uint64_t> filesystems;
    };

    std::size_t filesystemsOf(uid_t uid, std::uint64_t clientId, const std::set<std::uint64_t>& chosen,
                              std::uint64_t added) const;
    bool isHeld(std::uint64_t fsid) const;
    void dropUnheld(std::uint64_t fsid);

    FanotifyGroup& m_group;
    PathResolver& m_paths;
    std::map<std::uint64_t, Filesystem> m_filesystems; // fsid -> its marked events
    std::map<std::uint64_t, std::string> m_refusals;   // fsid -> why
    std::map<std::uint64_t, Holder> m_holders;         // client id -> what it holds
    std::set<std::uint64_t> m_programFilesystems;      // marked for program starts for good
};

} // namespace origin
