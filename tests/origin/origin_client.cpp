// A small client of pathwarden-origin for tests and for trying the helper by hand: registers
// the folders given with --watch and prints each message from the helper as one JSON line.
//
//   origin_client --socket PATH --watch DIR [--watch DIR]...

#include "JsonLine.h"
#include "origin/Protocol.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// Connects to the helper's Unix seqpacket socket and sends one register request listing the
// --watch folders. It then prints every message the helper sends back as one JSON line on stdout,
// until the helper closes the connection or a receive fails. Arguments are read first, then the
// socket is made, connected and sent to, in that order. Usage errors exit with 2; socket, connect
// and send failures exit with 1 after perror.
int main(int argc, char** argv)
{
    std::string socketPath = "/run/pathwarden-origin.socket";
    origin::RegisterRequest request;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--socket" && i + 1 < argc) {
            socketPath = argv[++i];
        } else if (argument == "--watch" && i + 1 < argc) {
            request.watchPaths.emplace_back(argv[++i]);
        } else {
            std::fprintf(stderr, "Usage: origin_client --socket PATH --watch DIR [--watch DIR]...\n");
            return 2;
        }
    }
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path of sun_path's size or more would leave no room for the terminating zero that the
    // memcpy below copies, so it is refused before copying.
    if (fd < 0 || socketPath.size() >= sizeof address.sun_path) {
        std::perror("origin_client: socket");
        return 1;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("origin_client: connect");
        ::close(fd);
        return 1;
    }
    const origin::Bytes message = origin::encode(request);
    // MSG_NOSIGNAL turns a send to a helper that has already gone away into an error return
    // instead of a SIGPIPE.
    if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) < 0) {
        std::perror("origin_client: send");
        ::close(fd);
        return 1;
    }
    // Sized to the largest message the protocol allows; on a seqpacket socket each recv returns
    // one message.
    std::vector<std::uint8_t> buffer(origin::maxMessageSize);
    for (;;) {
        const ssize_t length = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (length < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the helper closed the connection; any error other than EINTR also ends the
        // loop.
        if (length <= 0) {
            break;
        }
        const auto decoded = origin::decodeHelperMessage(std::span(buffer.data(), std::size_t(length)));
        if (!decoded.value) {
            std::fprintf(stderr, "origin_client: bad message from the helper: %s\n", decoded.error.c_str());
            // A message that fails to decode is reported and skipped, and reading goes on.
            continue;
        }
        std::printf("%s\n", jsonLineOf(*decoded.value).c_str());
        std::fflush(stdout);
    }
    ::close(fd);
    return 0;
}
