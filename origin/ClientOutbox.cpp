/*
 * Holds each client's messages under one mutex. Reports go in through push, which drops and counts
 * them when the queue is full. Replies and kernel-overflow notes always go in. Each time a message
 * is queued, the pending drop count is queued just before it. sendTo empties the queue front first
 * without blocking.
 */
#include "origin/ClientOutbox.h"

#include <cerrno>
#include <sys/socket.h>

namespace origin {

ClientOutbox::ClientOutbox(std::size_t capacity)
    : m_capacity(capacity)
{
}

bool ClientOutbox::push(Bytes message)
{
    const std::lock_guard lock(m_mutex);
    // Only reports are held to capacity; replies and overflow notes may grow the queue past it.
    if (m_messages.size() >= m_capacity) {
        ++m_dropped;
        return false;
    }
    // For example, after 3 drops the queue gets Overflow{false,3} and then this report, marking
    // the gap.
    queueDroppedCount();
    m_messages.push_back(std::move(message));
    return true;
}

void ClientOutbox::pushReply(Bytes message)
{
    const std::lock_guard lock(m_mutex);
    queueDroppedCount();
    m_messages.push_back(std::move(message));
}

void ClientOutbox::noteKernelOverflow()
{
    const std::lock_guard lock(m_mutex);
    queueDroppedCount();
    // Never dropped itself: the client must learn that it missed reports.
    m_messages.push_back(encode(Overflow{true, 0}));
}

void ClientOutbox::countLost(std::uint64_t count)
{
    const std::lock_guard lock(m_mutex);
    m_dropped += count;
}

void ClientOutbox::queueDroppedCount()
{
    if (m_dropped > 0) {
        m_messages.push_back(encode(Overflow{false, m_dropped}));
        m_dropped = 0;
    }
}

bool ClientOutbox::sendOne(int socketFd, const Bytes& message, bool& blocked)
{
    if (::send(socketFd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) {
        return true;
    }
    // ENOBUFS counts as full, like EAGAIN. Any other error leaves blocked false, so sendTo reports
    // failure.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
        blocked = true;
    }
    return false;
}

bool ClientOutbox::sendTo(int socketFd, bool& blocked)
{
    const std::lock_guard lock(m_mutex);
    blocked = false;
    for (;;) {
        while (!m_messages.empty()) {
            if (!sendOne(socketFd, m_messages.front(), blocked)) {
                return blocked;
            }
            m_messages.pop_front();
        }
        // Everything queued is sent: a gap at the end is told now, not when a report next comes.
        if (m_dropped == 0) {
            return true;
        }
        // The next turn of the loop sends this count.
        queueDroppedCount();
    }
}

} // namespace origin
