// The helper's parts wired together as pathwarden-origin runs them, over an event queue that
// fails: the helper must end with status 1 (its unit then restarts it) and close its clients'
// connections, not go on accepting clients that would never hear of a change.

#include "origin/ListeningSocket.h"
#include "origin/OriginService.h"
#include "origin/Protocol.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

/// A listening socket in a folder of its own, as `--socket` makes one.
class SocketFolder {
public:
    SocketFolder()
    {
        if (mkdtemp(m_folder.data()) == nullptr) {
            m_folder.clear();
        }
    }
    ~SocketFolder()
    {
        ::unlink(path().c_str());
        ::rmdir(m_folder.c_str());
    }
    SocketFolder(const SocketFolder&) = delete;
    SocketFolder& operator=(const SocketFolder&) = delete;

    std::string path() const { return m_folder + "/origin.socket"; }

private:
    std::string m_folder = "/tmp/origin-service-XXXXXX";
};

int connectTo(const std::string& socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(OriginService, AnEventQueueThatFailsEndsTheHelperWithStatusOneAndItsClientsAreTold)
{
    SocketFolder folder;
    std::string error;
    UniqueFd listening = origin::openListeningSocket(folder.path(), error);
    ASSERT_TRUE(listening.isValid()) << error;
    // Stands in for the fanotify queue: a pipe, ended when the test says.
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    UniqueFd writeEnd(ends[1]);
    origin::FanotifyGroup group{UniqueFd(ends[0])};

    std::future<int> status = std::async(std::launch::async, [&] {
        return origin::serve(group, std::move(listening), origin::OriginOptions{});
    });
    // A client served meanwhile.
    const int client = connectTo(folder.path());
    ASSERT_GE(client, 0);
    const origin::Bytes request = origin::encode(origin::RegisterRequest{{"/tmp"}});
    ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    std::vector<std::uint8_t> buffer(origin::maxMessageSize);
    const ssize_t reply = ::recv(client, buffer.data(), buffer.size(), 0);
    ASSERT_GT(reply, 0);
    EXPECT_TRUE(std::holds_alternative<origin::Accepted>(
        *origin::decodeHelperMessage(std::span(buffer.data(), std::size_t(reply))).value));

    writeEnd.reset();
    // Bounded, for a helper that would hang instead; not a measure of speed.
    ASSERT_EQ(status.wait_for(60s), std::future_status::ready) << "the helper did not end";
    EXPECT_EQ(status.get(), 1);
    // The connection ends with the helper: the program says "Lost pathwarden-origin".
    EXPECT_EQ(::recv(client, buffer.data(), buffer.size(), 0), 0);
    ::close(client);
}
