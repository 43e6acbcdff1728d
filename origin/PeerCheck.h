#pragma once

#include <string>
#include <sys/types.h>

namespace origin {

/// Who is at the other end of a client socket, and whether the helper serves it.
struct Peer {
    bool trusted = false;
    std::string why; // when not trusted
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

/// Identifies the peer of `socketFd` by SO_PEERCRED and refuses one in another mount or pid
/// namespace. Unless `forceFallback`, SO_PEERPIDFD (Linux 6.5) pins the process while its
/// namespaces are read, so a pid reused meanwhile cannot pass for it.
Peer checkPeer(int socketFd, bool forceFallback);

} // namespace origin
