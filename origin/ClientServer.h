#pragma once

#include "origin/AccessChecker.h"
#include "origin/ClientOutbox.h"
#include "origin/FilesystemMarks.h"
#include "origin/Health.h"
#include "origin/Protocol.h"
#include "origin/Subscribers.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sys/types.h>

namespace origin {

/// The client side of the helper, on the main thread: one epoll loop over the listening socket,
/// the clients, the dispatcher's wake-up, the stop signals and the other parts' failure. Every
/// socket is non-blocking, so a client that floods, stops reading or leaves mid-way holds up no
/// other.
class ClientServer {
public:
    static constexpr std::size_t maxClientsPerUid = 4;

    ClientServer(UniqueFd listening, FilesystemMarks& marks, Subscribers& subscribers, AccessChecker& access,
                 Health& health, bool forcePidfdFallback);

    bool isValid() const { return m_valid; }

    /// Safe from any thread: makes the loop send what the outboxes hold.
    void wake();

    /// Serves until SIGTERM or SIGINT (blocked by the caller before any thread started), then
    /// returns 0; returns 1 once a part of the helper failed.
    int run();

private:
    struct Client {
        UniqueFd socket;
        uid_t uid = 0;
        gid_t gid = 0;
        pid_t pid = 0;
        std::shared_ptr<ClientOutbox> outbox;
        bool waitingToWrite = false;
    };

    bool watch(int fd, std::uint64_t id);
    void acceptClients();
    void pauseAccepting();
    void resumeAccepting();
    void readRequests(std::uint64_t clientId);
    void registerPaths(std::uint64_t clientId, const RegisterRequest& request);
    void refuse(int socketFd, const std::string& why);
    void closeClient(std::uint64_t clientId);
    void flush(std::uint64_t clientId);
    void flushAll();
    bool watchWritable(std::uint64_t clientId, bool wanted);

    UniqueFd m_listening;
    FilesystemMarks& m_marks;
    Subscribers& m_subscribers;
    AccessChecker& m_access;
    Health& m_health;
    const bool m_forcePidfdFallback;
    UniqueFd m_epoll;
    UniqueFd m_wake;
    UniqueFd m_signals;
    bool m_valid = false;
    /// Out of descriptors: the listening socket rests until a client leaves or a while passed.
    bool m_acceptPaused = false;
    std::map<std::uint64_t, Client> m_clients;
    std::uint64_t m_nextClientId = 1;
};

} // namespace origin
