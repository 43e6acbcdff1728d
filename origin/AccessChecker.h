#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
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

/// Answers "may this identity search and read that folder?" by trying it as that identity, on a
/// thread of its own: filesystem uid, gid and groups are per thread when set by raw syscall,
/// so the rest of the helper keeps root's view.
class AccessChecker {
public:
    AccessChecker();
    ~AccessChecker();
    AccessChecker(const AccessChecker&) = delete;
    AccessChecker& operator=(const AccessChecker&) = delete;

    /// True when `identity` can reach `folder` (absolute) through no symbolic link and has read
    /// and search permission on it. Blocks until the check thread answered.
    bool canReadFolder(const Identity& identity, const std::string& folder);

private:
    struct Request {
        Identity identity;
        std::string folder;
        std::promise<bool> answer;
    };

    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_requests;
    bool m_stopping = false;
    std::thread m_thread;
};

/// The check itself, as the calling thread's current filesystem identity.
bool canReadFolderAsCurrentIdentity(const std::string& folder);

} // namespace origin
