#pragma once

#include "origin/FanotifyEvent.h"
#include "platform/UniqueFd.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace origin {

/// Reads the fanotify queue on a thread of its own and does as little as it can per event
/// (parse; for a program start, note the process's start time while the process surely lives),
/// so the kernel's queue drains even while the dispatcher resolves paths and reads /proc.
class EventReader {
public:
    /// `forcePidfdFallback`: read uids from /proc instead of PIDFD_GET_INFO.
    EventReader(int fanotifyFd, bool forcePidfdFallback);
    ~EventReader();
    EventReader(const EventReader&) = delete;
    EventReader& operator=(const EventReader&) = delete;

    /// Waits for events and takes all read so far; empty once the reader stopped.
    std::vector<FanotifyEvent> takeBatch();

    /// Ends the reading thread and wakes `takeBatch`.
    void stop();

private:
    void run();
    void append(std::vector<FanotifyEvent> events);
    void noteProcess(FanotifyEvent& event);

    int m_fanotifyFd;
    bool m_pidfdInfoAvailable;
    UniqueFd m_stopEvent;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<FanotifyEvent> m_events;
    bool m_stopped = false;
    std::thread m_thread;
};

} // namespace origin
