#include "origin/ClientServer.h"

#include "origin/AccessChecker.h"
#include "origin/PathPrefix.h"
#include "origin/PeerCheck.h"
#include "origin/Protocol.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace origin {
namespace {

// Ids below this are the helper's own descriptors in the epoll data.
constexpr std::uint64_t listeningId = 0;
constexpr std::uint64_t wakeId = UINT64_MAX;
constexpr std::uint64_t signalId = UINT64_MAX - 1;
// Requests read from one client per turn, so a flooding client cannot starve the others.
constexpr int requestsPerTurn = 16;

std::string canonical(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::string(withoutTrailingSlash(path));
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

} // namespace

ClientServer::ClientServer(UniqueFd listening, FilesystemMarks& marks, Subscribers& subscribers,
                           bool forcePidfdFallback)
    : m_listening(std::move(listening))
    , m_marks(marks)
    , m_subscribers(subscribers)
    , m_forcePidfdFallback(forcePidfdFallback)
    , m_epoll(epoll_create1(EPOLL_CLOEXEC))
    , m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    m_signals.reset(signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK));
    const std::array<std::pair<int, std::uint64_t>, 3> own{
        {{m_listening.get(), listeningId}, {m_wake.get(), wakeId}, {m_signals.get(), signalId}}};
    for (const auto& [fd, id] : own) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, fd, &event);
    }
}

void ClientServer::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake.get(), &one, sizeof one);
}

void ClientServer::run()
{
    std::array<epoll_event, 64> ready{};
    for (;;) {
        const int count = epoll_wait(m_epoll.get(), ready.data(), int(ready.size()), -1);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("pathwarden-origin: epoll_wait");
            return;
        }
        for (int i = 0; i < count; ++i) {
            const std::uint64_t id = ready[std::size_t(i)].data.u64;
            const std::uint32_t events = ready[std::size_t(i)].events;
            if (id == signalId) {
                return;
            }
            if (id == wakeId) {
                std::uint64_t value = 0;
                [[maybe_unused]] const ssize_t got = ::read(m_wake.get(), &value, sizeof value);
                flushAll();
            } else if (id == listeningId) {
                acceptClients();
            } else if (m_clients.contains(id)) {
                if ((events & EPOLLOUT) != 0) {
                    flush(id);
                }
                if (m_clients.contains(id) && (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
                    readRequests(id);
                }
            }
        }
    }
}

void ClientServer::refuse(int socketFd, const std::string& why)
{
    const Bytes message = encode(ErrorReply{why});
    [[maybe_unused]] const ssize_t sent = ::send(socketFd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void ClientServer::acceptClients()
{
    for (;;) {
        UniqueFd socket(::accept4(m_listening.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket.isValid()) {
            return;
        }
        const Peer peer = checkPeer(socket.get(), m_forcePidfdFallback);
        if (!peer.trusted) {
            refuse(socket.get(), peer.why);
            continue;
        }
        std::size_t sameUser = 0;
        for (const auto& [id, client] : m_clients) {
            sameUser += client.uid == peer.uid ? 1 : 0;
        }
        if (sameUser >= maxClientsPerUid) {
            refuse(socket.get(), "too many clients for this uid");
            continue;
        }
        const std::uint64_t clientId = m_nextClientId++;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = clientId;
        if (epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, socket.get(), &event) != 0) {
            continue;
        }
        m_clients.emplace(clientId,
                          Client{std::move(socket), peer.uid, peer.gid, peer.pid, std::make_shared<ClientOutbox>(), false});
    }
}

void ClientServer::readRequests(std::uint64_t clientId)
{
    Client& client = m_clients.at(clientId);
    // One byte more than a message may have, to tell a too-long packet from a full one.
    static std::array<std::uint8_t, maxMessageSize + 1> buffer{};
    for (int turn = 0; turn < requestsPerTurn; ++turn) {
        const ssize_t length = ::recv(client.socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        }
        if (length <= 0) {
            closeClient(clientId);
            return;
        }
        if (std::size_t(length) > maxMessageSize) {
            refuse(client.socket.get(), "message larger than 64 KiB");
            closeClient(clientId);
            return;
        }
        const Decoded<RegisterRequest> request = decodeRequest(std::span(buffer.data(), std::size_t(length)));
        if (!request.value) {
            refuse(client.socket.get(), request.error);
            closeClient(clientId);
            return;
        }
        Accepted accepted;
        Subscriber subscriber;
        subscriber.clientId = clientId;
        subscriber.identity = identityOf(client.uid, client.gid);
        subscriber.clientPid = client.pid;
        subscriber.outbox = client.outbox;
        for (const std::string& requested : request.value->watchPaths) {
            const std::string path = canonical(requested);
            if (const std::optional<std::string> why = m_marks.markForChanges(path)) {
                accepted.refused.push_back(RefusedPath{requested, *why});
            } else {
                subscriber.watchPaths.push_back(path);
            }
        }
        // The reply is queued before the new paths take effect, so it precedes their reports.
        client.outbox->pushReply(encode(accepted));
        m_subscribers.set(std::move(subscriber));
        flush(clientId);
        if (!m_clients.contains(clientId) || m_clients.at(clientId).waitingToWrite) {
            return;
        }
    }
}

void ClientServer::closeClient(std::uint64_t clientId)
{
    m_subscribers.remove(clientId);
    m_clients.erase(clientId); // closing the socket also takes it out of the epoll set
}

void ClientServer::watchWritable(std::uint64_t clientId, bool wanted)
{
    Client& client = m_clients.at(clientId);
    if (client.waitingToWrite == wanted) {
        return;
    }
    // While its replies wait, a client's requests are not read: one that sends without
    // reading fills its own socket instead of the helper's memory.
    epoll_event event{};
    event.events = wanted ? EPOLLOUT : EPOLLIN;
    event.data.u64 = clientId;
    epoll_ctl(m_epoll.get(), EPOLL_CTL_MOD, client.socket.get(), &event);
    client.waitingToWrite = wanted;
}

void ClientServer::flush(std::uint64_t clientId)
{
    Client& client = m_clients.at(clientId);
    bool blocked = false;
    if (!client.outbox->sendTo(client.socket.get(), blocked)) {
        closeClient(clientId);
        return;
    }
    watchWritable(clientId, blocked);
}

void ClientServer::flushAll()
{
    std::vector<std::uint64_t> ids;
    ids.reserve(m_clients.size());
    for (const auto& [id, client] : m_clients) {
        ids.push_back(id);
    }
    for (const std::uint64_t id : ids) {
        if (m_clients.contains(id)) {
            flush(id);
        }
    }
}

} // namespace origin
