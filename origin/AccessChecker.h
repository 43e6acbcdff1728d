#pragma once

#include "platform/UniqueFd.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace origin {

/// Who a check is made as: a client's uid, its primary group and supplementary groups.
struct Identity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

/// The identity of `uid` for checks: its passwd entry's group and group list when it has one,
/// else `fallbackGid` and no supplementary group.
Identity identityOf(uid_t uid, gid_t fallbackGid);

/// The answer to "may this identity read that folder?".
enum class Access {
    Allowed,
    Denied,
    /// The check itself ran short of descriptors or memory: no answer either way.
    Unknown,
};

/// A watch path as its client's user sees it.
struct ResolvedWatchPath {
    /// The path with every symbolic link the user could follow resolved, and the rest (below
    /// the first component the user cannot look up, missing or not permitted alike) as given.
    std::string path;
    /// The deepest folder on the way that the user reached (O_PATH): its filesystem is the one
    /// to mark. Invalid only for want of resources.
    UniqueFd folder;
};

/// Answers questions about the file system as a client's user, on a thread of its own:
/// filesystem uid, gid and groups are per thread when set by raw syscall, so the rest of the
/// helper keeps root's view.
class AccessChecker {
public:
    AccessChecker();
    ~AccessChecker();
    AccessChecker(const AccessChecker&) = delete;
    AccessChecker& operator=(const AccessChecker&) = delete;

    /// Whether `identity` can reach `folder` (absolute) through no symbolic link and has read
    /// and search permission on it. Blocks until the check thread answered.
    Access canReadFolder(const Identity& identity, const std::string& folder);

    /// `path` (absolute) resolved as `identity`. Blocks until the check thread answered.
    ResolvedWatchPath resolveWatchPath(const Identity& identity, const std::string& path);

private:
    struct Request {
        Identity identity;
        /// Runs on the check thread; its argument is false when the identity could not be taken.
        std::function<void(bool)> work;
    };

    /// Runs `work` on the check thread as `identity` and waits for it.
    void runAs(const Identity& identity, std::function<void(bool)> work);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_requests;
    bool m_stopping = false;
    std::thread m_thread;
};

/// The check itself, as the calling thread's current filesystem identity.
Access canReadFolderAsCurrentIdentity(const std::string& folder);

/// The resolution itself, as the calling thread's current filesystem identity.
ResolvedWatchPath resolveAsCurrentIdentity(const std::string& path);

} // namespace origin
