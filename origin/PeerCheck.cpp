/*
 * Checks a connecting client through its socket. It reads the client's credentials, requires its
 * pid to be visible and its mount and pid namespaces to equal the helper's, and, given a pidfd
 * from SO_PEERPIDFD, refuses a client that exited during the checks. Returns a Peer with pid, uid
 * and gid set, or one carrying only the reason for refusal.
 */
#include "origin/PeerCheck.h"

#include "origin/ProcessFacts.h"
#include "platform/UniqueFd.h"

#include <array>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

#ifndef SO_PEERPIDFD
// Defined here for system headers that lack it.
#define SO_PEERPIDFD 77
#endif

namespace origin {
namespace {

// The target of /proc/<process>/ns/<kind> names the namespace. An empty target, or one that fills
// the buffer, gives nothing.
std::optional<std::string> namespaceOf(const std::string& process, const char* kind)
{
    std::array<char, 128> target{};
    const std::string link = "/proc/" + process + "/ns/" + kind;
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || std::size_t(length) >= target.size()) {
        return std::nullopt;
    }
    return std::string(target.data(), std::size_t(length));
}

bool sharesNamespace(pid_t pid, const char* kind)
{
    const std::optional<std::string> theirs = namespaceOf(std::to_string(pid), kind);
    const std::optional<std::string> ours = namespaceOf("self", kind);
    // A link that cannot be read on either side counts as not shared.
    return theirs && ours && *theirs == *ours;
}

Peer refused(std::string why)
{
    Peer peer;
    peer.why = std::move(why);
    return peer;
}

} // namespace

Peer checkPeer(int socketFd, bool forceFallback)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) {
        return refused("the peer's credentials cannot be read");
    }
    // A pid of 0 means the peer's pid namespace is not below the helper's.
    if (credentials.pid <= 0) {
        return refused("client in another pid namespace");
    }
    UniqueFd pidfd;
    if (!forceFallback) {
        int fd = -1;
        socklen_t fdSize = sizeof fd;
        // Where the kernel has no SO_PEERPIDFD the call fails, and the checks go on without the
        // exit test below.
        if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERPIDFD, &fd, &fdSize) == 0 && fd >= 0) {
            pidfd.reset(fd);
        }
    }
    if (!sharesNamespace(credentials.pid, "mnt")) {
        return refused("client in another mount namespace");
    }
    if (!sharesNamespace(credentials.pid, "pid")) {
        return refused("client in another pid namespace");
    }
    // The pidfd refers to the peer's process itself; if it has exited, the pid used in the
    // namespace checks may already belong to another process.
    if (pidfd.isValid() && hasExited(pidfd.get())) {
        return refused("client exited while it was checked");
    }
    Peer peer;
    peer.trusted = true;
    peer.pid = credentials.pid;
    peer.uid = credentials.uid;
    peer.gid = credentials.gid;
    return peer;
}

} // namespace origin
