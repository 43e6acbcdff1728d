#include "watch/OriginLink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

/// A socket that is there but refuses (a helper that ended without removing it) is tried again
/// this often; its folder's watch says at once when a new one takes its place.
constexpr auto RetryRefusingSocket = 30s;
/// Without a watch on the socket's folder (no inotify instance left, no such folder), the only way
/// to notice the helper is to try.
constexpr auto RetryWithoutFolderWatch = 5s;
/// A socket that just appeared may not listen yet: the helper binds, then listens.
constexpr auto RetryJustAppeared = 250ms;
/// After the helper refused the watch paths, asking again at once would be refused again.
constexpr auto RetryAfterRefusal = 60s;

/// Messages read in one turn, so that a flood of reports cannot starve the inotify queue.
constexpr int MaxMessagesPerTurn = 1024;

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

OriginLink::OriginLink(std::string socketPath, std::vector<std::string> watchPaths, Receiver& receiver)
    : m_socketPath(std::move(socketPath))
    , m_receiver(receiver)
{
    for (std::string& path : watchPaths) {
        if (path.size() > origin::maxPathSize) {
            m_notRegistered.push_back({std::move(path), "the path is too long for pathwarden-origin"});
        } else if (m_watchPaths.size() == origin::maxWatchPaths) {
            m_notRegistered.push_back({std::move(path), "pathwarden-origin takes at most 16 watch paths"});
        } else {
            m_watchPaths.push_back(std::move(path));
        }
    }
}

void OriginLink::open()
{
    if (connect()) {
        return;
    }
    watchFolder();
    retryIn(m_folderWatch.isValid() ? RetryRefusingSocket : RetryWithoutFolderWatch);
}

int OriginLink::msUntilRetry() const
{
    if (!m_retryPlanned) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_retryAt - std::chrono::steady_clock::now());
    return int(std::clamp<std::int64_t>(left.count(), 0, 60000));
}

void OriginLink::service()
{
    if (m_folderWatch.isValid() && socketAppeared() && !connect()) {
        retryIn(RetryJustAppeared);
    }
    if (m_connection.isValid()) {
        readMessages();
    }
    if (m_retryPlanned && !m_connection.isValid() && std::chrono::steady_clock::now() >= m_retryAt) {
        m_retryPlanned = false;
        if (!connect()) {
            watchFolder();
            retryIn(m_folderWatch.isValid() ? RetryRefusingSocket : RetryWithoutFolderWatch);
        }
    }
}

bool OriginLink::connect()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_watchPaths.empty() || m_socketPath.empty() || m_socketPath.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, m_socketPath.data(), m_socketPath.size());
    UniqueFd connection(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!connection.isValid() ||
        ::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    const origin::Bytes request = origin::encode(origin::RegisterRequest{m_watchPaths});
    if (::send(connection.get(), request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        return false;
    }
    m_connection = std::move(connection);
    m_retryPlanned = false;
    // Found: the folder's watch would only hold an inotify instance of the user's few.
    m_folderWatch.reset();
    return true;
}

void OriginLink::disconnect()
{
    m_connection.reset();
    if (std::exchange(m_accepted, false)) {
        m_receiver.originLost();
    }
}

void OriginLink::readMessages()
{
    m_buffer.resize(origin::maxMessageSize + 1);
    for (int read = 0; read < MaxMessagesPerTurn; ++read) {
        const ssize_t length = ::recv(m_connection.get(), m_buffer.data(), m_buffer.size(), 0);
        if (length < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        if (length < 0 && errno == ECONNRESET) {
            // The helper closed before it read all that was sent. The reset is told first, once;
            // what it said before closing, its reason for refusing, is still there to read.
            continue;
        }
        if (length <= 0) {
            connectionEnded();
            return;
        }
        const origin::Decoded<origin::HelperMessage> message =
            origin::decodeHelperMessage(std::span(m_buffer.data(), std::size_t(length)));
        // A message that does not decode is skipped: the next one stands on its own.
        if (message.value) {
            handle(*message.value);
        }
        if (!m_connection.isValid()) {
            return;
        }
    }
}

void OriginLink::connectionEnded()
{
    if (m_accepted) {
        // The helper ended or was stopped. Started by its socket, it is back on the next
        // connection; otherwise its folder says when it is.
        disconnect();
        open();
        return;
    }
    // Closed before it accepted anything, without a word: connecting again at once would
    // only be closed again, in a loop nobody sees. Said, and tried again later.
    m_connection.reset();
    m_receiver.originRefused("pathwarden-origin closed the connection without accepting the watch paths");
    retryIn(RetryAfterRefusal);
}

void OriginLink::handle(const origin::HelperMessage& message)
{
    if (const auto* report = std::get_if<origin::ChangeReport>(&message)) {
        if (m_accepted) {
            m_receiver.originReported(*report);
        }
    } else if (const auto* accepted = std::get_if<origin::Accepted>(&message)) {
        m_accepted = true;
        origin::Accepted said = *accepted;
        said.refused.insert(said.refused.end(), m_notRegistered.begin(), m_notRegistered.end());
        m_receiver.originAccepted(said);
    } else if (const auto* overflow = std::get_if<origin::Overflow>(&message)) {
        m_receiver.originReportsLost(*overflow);
    } else if (const auto* error = std::get_if<origin::ErrorReply>(&message)) {
        m_connection.reset();
        m_accepted = false;
        m_receiver.originRefused(error->why);
        retryIn(RetryAfterRefusal);
    }
}

void OriginLink::watchFolder()
{
    if (m_folderWatch.isValid()) {
        return;
    }
    UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch.isValid() || ::inotify_add_watch(watch.get(), folderOf(m_socketPath).c_str(),
                                                IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR) < 0) {
        return;
    }
    m_folderWatch = std::move(watch);
}

bool OriginLink::socketAppeared()
{
    alignas(inotify_event) char buffer[4096];
    const std::string name = nameOf(m_socketPath);
    bool appeared = false;
    for (;;) {
        const ssize_t length = ::read(m_folderWatch.get(), buffer, sizeof buffer);
        if (length <= 0) {
            return appeared;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // The folder itself gone: nothing more will come from this watch.
            if (event->mask & IN_IGNORED) {
                m_folderWatch.reset();
                retryIn(RetryWithoutFolderWatch);
                return appeared;
            }
            appeared = appeared || (event->len > 0 && name == event->name);
        }
    }
}

void OriginLink::retryIn(std::chrono::milliseconds delay)
{
    m_retryPlanned = true;
    m_retryAt = std::chrono::steady_clock::now() + delay;
}
