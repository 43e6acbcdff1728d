/*
 * Provides the listening socket in one of two ways: it takes the one passed by systemd, or it
 * creates, binds and listens on a Unix SOCK_SEQPACKET socket at the given path. Every failure
 * returns an invalid descriptor with the reason in error.
 */
#include "origin/ListeningSocket.h"

#include "platform/ErrorText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

namespace origin {

UniqueFd openListeningSocket(const std::string& path, std::string& error)
{
    if (path.empty()) {
        // Passing 1 makes sd_listen_fds unset the LISTEN_ variables, so later children do not
        // inherit them; exactly one passed socket is accepted.
        const int count = sd_listen_fds(1);
        if (count != 1) {
            error = count < 0 ? std::string("sd_listen_fds: ") + errorText(-count)
                              : "no socket from systemd (LISTEN_FDS); use --socket PATH";
            return UniqueFd();
        }
        // The argument 1 requires the socket to be in listening state, not just of the right type.
        if (sd_is_socket_unix(SD_LISTEN_FDS_START, SOCK_SEQPACKET, 1, nullptr, 0) <= 0) {
            error = "the socket from systemd is not a listening SOCK_SEQPACKET Unix socket";
            return UniqueFd();
        }
        UniqueFd fd(SD_LISTEN_FDS_START);
        // Gives the passed socket the same nonblocking and close-on-exec flags that the socket
        // made below gets at creation.
        const int flags = ::fcntl(fd.get(), F_GETFL);
        ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
        ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
        return fd;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL, so a path exactly as long as sun_path is
    // refused.
    if (path.size() >= sizeof address.sun_path) {
        error = "socket path too long";
        return UniqueFd();
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.isValid()) {
        error = "socket: " + errorText(errno);
        return UniqueFd();
    }
    // A socket file left by an earlier run would make bind fail.
    struct stat existing {};
    // Only a socket file is removed; any other file at the path stays, and bind then fails on it.
    if (::lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) {
        ::unlink(path.c_str());
    }
    // bind, chmod and listen run in this order and stop at the first failure, whose errno gives
    // the message.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0666) != 0 || ::listen(fd.get(), 64) != 0) {
        error = path + ": " + errorText(errno);
        return UniqueFd();
    }
    return fd;
}

} // namespace origin
