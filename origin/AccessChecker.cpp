#include "origin/AccessChecker.h"

#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

namespace origin {
namespace {

constexpr uid_t unchanged = uid_t(-1);

/// Sets this thread's filesystem identity; false when the kernel did not take it.
bool becomeForFilesystem(uid_t uid, gid_t gid, const std::vector<gid_t>& groups)
{
    // glibc's setgroups() and setfsuid() would change every thread of the helper.
    if (::syscall(SYS_setgroups, groups.size(), groups.data()) != 0) {
        return false;
    }
    ::syscall(SYS_setfsgid, gid);
    ::syscall(SYS_setfsuid, uid);
    return uid_t(::syscall(SYS_setfsuid, unchanged)) == uid && gid_t(::syscall(SYS_setfsgid, gid_t(-1))) == gid;
}

} // namespace

Identity identityOf(uid_t uid, gid_t fallbackGid)
{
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

bool canReadFolderAsCurrentIdentity(const std::string& folder)
{
    if (!folder.starts_with('/')) {
        return false;
    }
    UniqueFd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string_view rest = std::string_view(folder).substr(1);
    while (current.isValid() && !rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string component(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty()) {
            continue;
        }
        if (component == "." || component == "..") {
            return false;
        }
        // The lookup needs search permission on `current` as this identity; O_NOFOLLOW with
        // O_DIRECTORY fails on a symbolic link instead of following it.
        current = UniqueFd(::openat(current.get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!current.isValid()) {
        return false;
    }
    return ::syscall(SYS_faccessat2, current.get(), "", R_OK | X_OK, AT_EACCESS | AT_EMPTY_PATH) == 0;
}

AccessChecker::AccessChecker()
    : m_thread([this] { run(); })
{
}

AccessChecker::~AccessChecker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool AccessChecker::canReadFolder(const Identity& identity, const std::string& folder)
{
    std::future<bool> answer;
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return false;
        }
        m_requests.push_back(Request{identity, folder, {}});
        answer = m_requests.back().answer.get_future();
    }
    m_wake.notify_one();
    return answer.get();
}

void AccessChecker::run()
{
    const uid_t ownUid = ::geteuid();
    const gid_t ownGid = ::getegid();
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
            if (m_requests.empty()) {
                return;
            }
            request = std::move(m_requests.front());
            m_requests.pop_front();
        }
        bool allowed = false;
        if (becomeForFilesystem(request.identity.uid, request.identity.gid, request.identity.groups)) {
            allowed = canReadFolderAsCurrentIdentity(request.folder);
        }
        // Back to the helper's own identity (this also gives back the capabilities that a
        // filesystem uid other than 0 dropped), so a failed switch can never leak into the next check.
        becomeForFilesystem(ownUid, ownGid, {});
        request.answer.set_value(allowed);
    }
}

} // namespace origin
