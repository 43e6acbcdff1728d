#include "origin/ClientServer.h"

#include "origin/PathPrefix.h"
#include "origin/PeerCheck.h"
#include "origin/ProcessFacts.h"
#include "platform/ErrorText.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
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
constexpr std::uint64_t failureId = UINT64_MAX - 2;
// Requests read from one client per turn, so a flooding client cannot starve the others.
constexpr int requestsPerTurn = 16;
// Messages read and thrown away before a refused connection is closed.
constexpr int unreadMessagesDropped = 64;

/// A folder the client reached (O_PATH, opened as the client), opened again by the helper for
/// reading: fanotify marks and open_by_handle_at take no O_PATH descriptor.
UniqueFd openForReading(int reachedFolder)
{
    const std::string link = "/proc/self/fd/" + std::to_string(reachedFolder);
    return UniqueFd(::open(link.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

ClientServer::ClientServer(UniqueFd listening, FilesystemMarks& marks, Subscribers& subscribers,
                           AccessChecker& access, Health& health, bool forcePidfdFallback)
    : m_listening(std::move(listening))
    , m_marks(marks)
    , m_subscribers(subscribers)
    , m_access(access)
    , m_health(health)
    , m_forcePidfdFallback(forcePidfdFallback)
    , m_epoll(epoll_create1(EPOLL_CLOEXEC))
    , m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    m_signals.reset(signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK));
    m_valid = m_epoll.isValid() && m_wake.isValid() && m_signals.isValid() && m_health.isValid() &&
              watch(m_listening.get(), listeningId) && watch(m_wake.get(), wakeId) &&
              watch(m_signals.get(), signalId) && watch(m_health.failureFd(), failureId);
}

bool ClientServer::watch(int fd, std::uint64_t id)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = id;
    return epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, fd, &event) == 0;
}

void ClientServer::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake.get(), &one, sizeof one);
}

int ClientServer::run()
{
    std::array<epoll_event, 64> ready{};
    const int timeoutMs = int(std::chrono::milliseconds(Health::checkInInterval).count());
    for (;;) {
        m_health.checkIn(Part::Server);
        const int count = epoll_wait(m_epoll.get(), ready.data(), int(ready.size()), timeoutMs);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            m_health.fail(Part::Server, "waiting for clients: " + errorText(errno));
            return 1;
        }
        if (count == 0 && m_acceptPaused) {
            resumeAccepting();
        }
        for (int i = 0; i < count; ++i) {
            const std::uint64_t id = ready[std::size_t(i)].data.u64;
            const std::uint32_t events = ready[std::size_t(i)].events;
            if (id == signalId) {
                return 0;
            }
            if (id == failureId) {
                // The part that failed said why.
                return 1;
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
    // What the client sent is read first: a socket closed with unread data resets the
    // connection, and the client would read ECONNRESET instead of the reason.
    std::array<std::uint8_t, 256> unread{};
    for (int i = 0; i < unreadMessagesDropped; ++i) {
        if (::recv(socketFd, unread.data(), unread.size(), MSG_DONTWAIT | MSG_TRUNC) <= 0) {
            break;
        }
    }
    const Bytes message = encode(ErrorReply{why});
    [[maybe_unused]] const ssize_t sent = ::send(socketFd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void ClientServer::pauseAccepting()
{
    if (!m_acceptPaused && epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, m_listening.get(), nullptr) == 0) {
        m_acceptPaused = true;
    }
}

void ClientServer::resumeAccepting()
{
    if (m_acceptPaused && watch(m_listening.get(), listeningId)) {
        m_acceptPaused = false;
    }
}

void ClientServer::acceptClients()
{
    for (;;) {
        UniqueFd socket(::accept4(m_listening.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket.isValid()) {
            // Out of descriptors, the connection waits in the backlog: trying again at once
            // would only spin.
            if (isResourceShortage(errno)) {
                pauseAccepting();
            }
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
        if (!watch(socket.get(), clientId)) {
            refuse(socket.get(), "the helper cannot take more clients now: " + errorText(errno));
            continue;
        }
        m_clients.emplace(clientId,
                          Client{std::move(socket), peer.uid, peer.gid, peer.pid, std::make_shared<ClientOutbox>(), false});
    }
}

void ClientServer::readRequests(std::uint64_t clientId)
{
    // One byte more than a message may have, to tell a too-long packet from a full one.
    static std::array<std::uint8_t, maxMessageSize + 1> buffer{};
    for (int turn = 0; turn < requestsPerTurn; ++turn) {
        Client& client = m_clients.at(clientId);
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
        registerPaths(clientId, *request.value);
        flush(clientId);
        if (!m_clients.contains(clientId) || m_clients.at(clientId).waitingToWrite) {
            return;
        }
    }
}

void ClientServer::registerPaths(std::uint64_t clientId, const RegisterRequest& request)
{
    Client& client = m_clients.at(clientId);
    Accepted accepted;
    Subscriber subscriber;
    subscriber.clientId = clientId;
    subscriber.identity = identityOf(client.uid, client.gid);
    subscriber.clientPid = client.pid;
    subscriber.outbox = client.outbox;
    std::set<std::uint64_t> filesystems;
    for (const std::string& requested : request.watchPaths) {
        // Resolved as the client's user: the answer is the same whether what lies below the
        // first folder the user cannot search exists or not, and a folder not made yet is
        // watched from the filesystem of the nearest folder the user can reach.
        const ResolvedWatchPath resolved = m_access.resolveWatchPath(subscriber.identity, requested);
        UniqueFd folder = resolved.folder.isValid() ? openForReading(resolved.folder.get()) : UniqueFd();
        if (!folder.isValid()) {
            accepted.refused.push_back(RefusedPath{requested, "the helper is short of resources; try again later"});
            continue;
        }
        std::uint64_t fsid = 0;
        if (const std::optional<std::string> why = m_marks.mark(clientId, client.uid, std::move(folder), filesystems, fsid)) {
            accepted.refused.push_back(RefusedPath{requested, *why});
        } else {
            filesystems.insert(fsid);
            subscriber.watchPaths.push_back(resolved.path);
        }
    }
    subscriber.filesystems.assign(filesystems.begin(), filesystems.end());
    // The reply is queued before the new paths take effect, so it precedes their reports.
    client.outbox->pushReply(encode(accepted));
    m_subscribers.set(std::move(subscriber));
    // Marks of the earlier registration that this one no longer needs go now.
    m_marks.hold(clientId, client.uid, std::move(filesystems));
}

void ClientServer::closeClient(std::uint64_t clientId)
{
    m_subscribers.remove(clientId);
    m_marks.release(clientId);
    m_clients.erase(clientId); // closing the socket also takes it out of the epoll set
    resumeAccepting();
}

bool ClientServer::watchWritable(std::uint64_t clientId, bool wanted)
{
    Client& client = m_clients.at(clientId);
    if (client.waitingToWrite == wanted) {
        return true;
    }
    // While its replies wait, a client's requests are not read: one that sends without
    // reading fills its own socket instead of the helper's memory.
    epoll_event event{};
    event.events = wanted ? EPOLLOUT : EPOLLIN;
    event.data.u64 = clientId;
    if (epoll_ctl(m_epoll.get(), EPOLL_CTL_MOD, client.socket.get(), &event) != 0) {
        return false;
    }
    client.waitingToWrite = wanted;
    return true;
}

void ClientServer::flush(std::uint64_t clientId)
{
    Client& client = m_clients.at(clientId);
    bool blocked = false;
    // A client the loop can no longer follow is closed: it learns of that, instead of
    // waiting for reports that would never come.
    if (!client.outbox->sendTo(client.socket.get(), blocked) || !watchWritable(clientId, blocked)) {
        closeClient(clientId);
    }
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
