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
    if (m_messages.size() >= m_capacity) {
        ++m_dropped;
        return false;
    }
    m_messages.push_back(std::move(message));
    return true;
}

void ClientOutbox::pushReply(Bytes message)
{
    const std::lock_guard lock(m_mutex);
    m_messages.push_back(std::move(message));
}

void ClientOutbox::noteKernelOverflow()
{
    const std::lock_guard lock(m_mutex);
    m_kernelOverflow = true;
}

bool ClientOutbox::sendOne(int socketFd, const Bytes& message, bool& blocked)
{
    if (::send(socketFd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) {
        return true;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
        blocked = true;
    }
    return false;
}

bool ClientOutbox::sendTo(int socketFd, bool& blocked)
{
    const std::lock_guard lock(m_mutex);
    blocked = false;
    // Losses are told first, so the client knows the reports after them follow a gap.
    if (m_kernelOverflow) {
        if (!sendOne(socketFd, encode(Overflow{true, 0}), blocked)) {
            return blocked;
        }
        m_kernelOverflow = false;
    }
    if (m_dropped > 0 && m_messages.size() < m_capacity) {
        if (!sendOne(socketFd, encode(Overflow{false, m_dropped}), blocked)) {
            return blocked;
        }
        m_dropped = 0;
    }
    while (!m_messages.empty()) {
        if (!sendOne(socketFd, m_messages.front(), blocked)) {
            return blocked;
        }
        m_messages.pop_front();
    }
    return true;
}

} // namespace origin
