#pragma once

#include "origin/Protocol.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace origin {

/// The messages waiting for one client: filled by the dispatcher thread, emptied into the
/// client's socket by the client thread. Bounded, so a client that stops reading costs a fixed
/// amount of memory; what did not fit is counted, and the count goes to the client at the place
/// of the gap: before the next report that fits, or after the last one queued when none comes.
class ClientOutbox {
public:
    static constexpr std::size_t defaultCapacity = 4096;

    explicit ClientOutbox(std::size_t capacity = defaultCapacity);

    /// Queues a report; false (and counted as dropped) when the queue is full.
    bool push(Bytes message);

    /// Queues a message that must not be dropped (a reply to the client's request).
    void pushReply(Bytes message);

    /// Notes that the kernel's queue overflowed; told to the client after what is queued now.
    void noteKernelOverflow();

    /// Counts `count` reports lost on the way (the helper ran short of resources), told to the
    /// client with those dropped for want of room, at the same place.
    void countLost(std::uint64_t count);

    /// Sends what is queued through `socketFd` (non-blocking) until the socket is full.
    /// Returns false when the socket failed (the client is gone); `blocked` tells whether
    /// messages are left for when the socket is writable again.
    bool sendTo(int socketFd, bool& blocked);

private:
    bool sendOne(int socketFd, const Bytes& message, bool& blocked);
    /// Queues the count of reports dropped so far, if any, where they would have been.
    void queueDroppedCount();

    std::mutex m_mutex;
    std::size_t m_capacity;
    std::deque<Bytes> m_messages;
    std::uint64_t m_dropped = 0;
};

} // namespace origin
