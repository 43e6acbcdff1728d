/*
 * Answers, for a given user, whether a folder can be read and where a watch path really leads.
 * Each lookup runs on one worker thread whose filesystem identity is switched to that user for the
 * request. runAs queues the work under the mutex, wakes the worker and blocks until the work has
 * run, so requests run one at a time in arrival order. The worker switches identity, runs the work
 * with whether the switch took, then switches back before taking the next request. Both lookups
 * walk the path one component at a time from "/" and never let the kernel follow a symbolic link.
 */
#include "origin/AccessChecker.h"

#include "origin/ProcessFacts.h"

#include <array>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace origin {
namespace {

// No user has this id, so passing it changes nothing and the call only reports the filesystem uid
// in force.
constexpr uid_t unchanged = uid_t(-1);
// As the kernel's own limit on symbolic links followed in one lookup.
constexpr int maxLinksFollowed = 40;

/// Sets this thread's filesystem identity; false when the kernel did not take it.
bool becomeForFilesystem(uid_t uid, gid_t gid, const std::vector<gid_t>& groups)
{
    // glibc's setgroups() and setfsuid() would change every thread of the helper.
    if (::syscall(SYS_setgroups, groups.size(), groups.data()) != 0) {
        // When the groups cannot be set, nothing else has changed, so the thread keeps the
        // identity it had.
        return false;
    }
    ::syscall(SYS_setfsgid, gid);
    ::syscall(SYS_setfsuid, uid);
    // setfsgid and setfsuid return the previous id, not an error, so both ids are read back with
    // calls that change nothing; the switch counts only when both match the request.
    return uid_t(::syscall(SYS_setfsuid, unchanged)) == uid && gid_t(::syscall(SYS_setfsgid, gid_t(-1))) == gid;
}

/// The components of `path`, "." and empty ones left out.
std::deque<std::string> componentsOf(std::string_view path)
{
    // Example: "/a//./b/../c" gives a, b, .., c; ".." is kept for the caller to resolve.
    std::deque<std::string> components;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        if (!component.empty() && component != ".") {
            components.emplace_back(component);
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return components;
}

std::string joinedPath(const std::vector<std::string>& components)
{
    std::string path;
    for (const std::string& component : components) {
        path += '/';
        path += component;
    }
    // An empty list gives the root "/" rather than an empty string; a, b gives "/a/b".
    return path.empty() ? std::string("/") : path;
}

std::optional<std::string> linkTarget(int linkFd)
{
    std::array<char, 4096> target{};
    // An empty path with the link's O_PATH descriptor reads the link itself.
    const ssize_t length = ::readlinkat(linkFd, "", target.data(), target.size());
    // A result that fills the whole buffer may be cut short, so it is refused along with an empty
    // or failed read.
    if (length <= 0 || std::size_t(length) >= target.size()) {
        return std::nullopt;
    }
    return std::string(target.data(), std::size_t(length));
}

} // namespace

Identity identityOf(uid_t uid, gid_t fallbackGid)
{
    // The fallback group and no supplementary groups are what is returned when the user has no
    // passwd entry.
    Identity identity{uid, fallbackGid, {}};
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return identity;
    }
    identity.gid = entry.pw_gid;
    int count = 32;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // When the buffer is too small, getgrouplist returns -1 and sets count to the number needed,
    // so one retry is made with that size. A second failure leaves the passwd group set but no
    // supplementary groups.
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        groups.resize(std::size_t(count));
        if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
            return identity;
        }
    }
    groups.resize(std::size_t(count));
    identity.groups = std::move(groups);
    return identity;
}

Access canReadFolderAsCurrentIdentity(const std::string& folder)
{
    // Only absolute paths are checked; a relative one is Denied.
    if (!folder.starts_with('/')) {
        return Access::Denied;
    }
    // Each component is opened relative to the folder before it, so the walk needs search
    // permission, as this thread's identity, on every folder on the way.
    UniqueFd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string_view rest = std::string_view(folder).substr(1);
    while (current.isValid() && !rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string component(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty()) {
            continue;
        }
        // "." and ".." are refused, not resolved, so the folder checked is exactly the one the
        // path names.
        if (component == "." || component == "..") {
            return Access::Denied;
        }
        // The lookup needs search permission on `current` as this identity; O_NOFOLLOW with
        // O_DIRECTORY fails on a symbolic link instead of following it.
        current = UniqueFd(::openat(current.get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!current.isValid()) {
        // errno comes from the open that failed. A shortage, as isResourceShortage judges it,
        // gives Unknown, because such a failure says nothing about permission.
        return isResourceShortage(errno) ? Access::Unknown : Access::Denied;
    }
    // Read and search permission on the folder itself, checked through its descriptor with an
    // empty path; AT_EACCESS bases the check on the identity in force, not on the real ids.
    if (::syscall(SYS_faccessat2, current.get(), "", R_OK | X_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) {
        return Access::Allowed;
    }
    return isResourceShortage(errno) ? Access::Unknown : Access::Denied;
}

// Example: /home/u/link is a link to "../data" and the path is "/home/u/link/x" with x missing.
// The walk reaches home and u; the link's target puts .. and data before x; ".." opens the real
// parent and drops u; data is reached; x fails, so it goes to rest. The result is "/home/data/x"
// with the folder open on /home/data.
ResolvedWatchPath resolveAsCurrentIdentity(const std::string& path)
{
    ResolvedWatchPath resolved;
    UniqueFd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> reached; // the components looked up as the user, links resolved
    std::vector<std::string> rest;    // those past the first that could not be looked up
    std::deque<std::string> pending = componentsOf(path);
    // Counts every link met in the whole walk, across all targets, not per link.
    int linksFollowed = 0;
    bool stopped = false;
    while (current.isValid() && !pending.empty()) {
        std::string component = std::move(pending.front());
        pending.pop_front();
        // Once the walk has stopped, components only move lexically: ".." removes the last
        // unreached one, or else the last reached one.
        if (stopped) {
            // Past a component the user cannot look up, nothing is looked up: what lies there,
            // missing or not permitted, changes nothing in the answer.
            if (component != "..") {
                rest.push_back(std::move(component));
            } else if (!rest.empty()) {
                rest.pop_back();
            } else if (!reached.empty()) {
                reached.pop_back();
            }
            continue;
        }
        // With O_PATH, O_NOFOLLOW opens a link itself instead of failing, so fstat shows its type
        // and its target can be read.
        UniqueFd next(::openat(current.get(), component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!next.isValid() || ::fstat(next.get(), &info) != 0) {
            // A shortage empties the whole answer. Any other failure stops the walk and puts the
            // component back for the lexical part.
            if (isResourceShortage(errno)) {
                return {};
            }
            stopped = true;
            pending.push_front(std::move(component));
            continue;
        }
        // A link past the 40th, or one whose target cannot be read, falls through to the folder
        // test below and stops the walk there.
        if (S_ISLNK(info.st_mode) && ++linksFollowed <= maxLinksFollowed) {
            if (const std::optional<std::string> target = linkTarget(next.get())) {
                std::deque<std::string> targetComponents = componentsOf(*target);
                // The target's components go in front of what is left, so a relative target is
                // resolved from the link's own folder, current.
                pending.insert(pending.begin(), targetComponents.begin(), targetComponents.end());
                if (target->starts_with('/')) {
                    // An absolute target restarts the walk from the root and forgets what was
                    // reached.
                    current = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                    reached.clear();
                }
                continue;
            }
        }
        if (!S_ISDIR(info.st_mode)) {
            // Not a folder (or a link followed too often): nothing below it can be looked up.
            stopped = true;
            pending.push_front(std::move(component));
            continue;
        }
        current = std::move(next);
        // The kernel opened "..", so current is the real parent; reached drops its last name to
        // match, and at the root it stays empty.
        if (component != "..") {
            reached.push_back(std::move(component));
        } else if (!reached.empty()) {
            reached.pop_back();
        }
    }
    // current is only ever replaced by a descriptor that opened, so this case means "/" itself
    // could not be opened.
    if (!current.isValid()) {
        return {};
    }
    // The unreached components follow the reached ones, so the path still names everything asked
    // for, while folder is the deepest folder actually opened.
    reached.insert(reached.end(), rest.begin(), rest.end());
    resolved.path = joinedPath(reached);
    resolved.folder = std::move(current);
    return resolved;
}

// The worker thread starts here and runs run() until the destructor stops it.
AccessChecker::AccessChecker()
    : m_thread([this] { run(); })
{
}

AccessChecker::~AccessChecker()
{
    {
        // m_stopping is set under the mutex before the notify, so the worker cannot miss the
        // wake-up between its check and its wait; join then waits for it to drain the queue.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// work and done are captured by reference, which holds only because runAs waits on finished before
// returning.
void AccessChecker::runAs(const Identity& identity, std::function<void(bool)> work)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    {
        const std::lock_guard lock(m_mutex);
        // Once stopping has begun, nothing is queued: the work runs here on the caller's thread
        // and is told the identity was not taken.
        if (m_stopping) {
            work(false);
            return;
        }
        m_requests.push_back(Request{identity, [&work, &done](bool becameIdentity) {
                                         work(becameIdentity);
                                         done.set_value();
                                     }});
    }
    m_wake.notify_one();
    finished.wait();
}

Access AccessChecker::canReadFolder(const Identity& identity, const std::string& folder)
{
    // If the identity switch fails, the answer stays Denied.
    Access access = Access::Denied;
    runAs(identity, [&](bool becameIdentity) {
        if (becameIdentity) {
            access = canReadFolderAsCurrentIdentity(folder);
        }
    });
    return access;
}

ResolvedWatchPath AccessChecker::resolveWatchPath(const Identity& identity, const std::string& path)
{
    // If the identity switch fails, the result stays empty.
    ResolvedWatchPath resolved;
    runAs(identity, [&](bool becameIdentity) {
        if (becameIdentity) {
            resolved = resolveAsCurrentIdentity(path);
        }
    });
    return resolved;
}

void AccessChecker::run()
{
    // The helper's own ids, read once before any switch, are what each request switches back to.
    const uid_t ownUid = ::geteuid();
    const gid_t ownGid = ::getegid();
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
            // A stop with requests still queued serves them first; the loop returns only when the
            // queue is empty.
            if (m_requests.empty()) {
                return;
            }
            request = std::move(m_requests.front());
            m_requests.pop_front();
        }
        const bool becameIdentity =
            becomeForFilesystem(request.identity.uid, request.identity.gid, request.identity.groups);
        // The work runs even when the switch failed, and is told so, which always releases the
        // caller waiting in runAs.
        request.work(becameIdentity);
        // Back to the helper's own identity (this also gives back the capabilities that a
        // filesystem uid other than 0 dropped), so a failed switch can never leak into the next check.
        becomeForFilesystem(ownUid, ownGid, {});
    }
}

} // namespace origin
