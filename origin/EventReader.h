#pragma once

#include "origin/FanotifyEvent.h"
#include "origin/Health.h"
#include "origin/OutsideFolders.h"
#include "platform/UniqueFd.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace origin {

/// Reads the fanotify queue on a thread of its own and does as little as it can per event, but
/// everything that must be done while the process surely lives: the real uid and start time,
/// confirmed by the event's pidfd, which it then closes. No event holds a descriptor once read,
/// and each read is sized to the descriptors left, so a flood cannot take the helper's last
/// descriptor. It also notes, per process, the place of its latest program start, so the
/// dispatcher can tell whether /proc still shows the program that made a change.
class EventReader {
public:
    /// `forcePidfdFallback`: read uids from /proc instead of PIDFD_GET_INFO.
    EventReader(int fanotifyFd, bool forcePidfdFallback, const OutsideFolders& outside, Health& health);
    ~EventReader();
    EventReader(const EventReader&) = delete;
    EventReader& operator=(const EventReader&) = delete;

    /// Waits up to `patience` for events and moves all read so far into `batch` (left empty
    /// when none came); false once the reader stopped.
    bool takeBatch(std::vector<FanotifyEvent>& batch, std::chrono::milliseconds patience);

    /// From the dispatcher: reads what the kernel queued until now, then tells whether process
    /// (`pid`, `startTime`) started a program after event `sequence`. A start whose process's
    /// start time is unknown counts: better no name than a wrong one.
    bool startedProgramAfter(pid_t pid, std::optional<std::uint64_t> startTime, std::uint64_t sequence);

    /// Ends the reading thread and wakes `takeBatch`.
    void stop();

private:
    struct ProgramStart {
        std::uint64_t sequence = 0;
        std::optional<std::uint64_t> startTime;
    };

    void run();
    struct ReadResult {
        bool ok = true;        // false: the queue itself failed (said to Health)
        std::size_t bytes = 0; // 0: the queue was empty
        std::size_t events = 0;
    };
    /// One read of the queue, sized to the descriptors left (counted anew when
    /// `countDescriptors`), its events noted and queued for the dispatcher.
    ReadResult readOnce(bool countDescriptors);
    /// Reads until the kernel's queue is empty; false on a failure of the queue itself.
    bool readAvailable();
    /// Reads at least the events the kernel had queued when called, and waits for a read in
    /// progress to note its own; false on a failure of the queue.
    bool catchUp();
    std::size_t bytesPerRead() const;
    void append(std::vector<FanotifyEvent> events);
    void noteProcess(FanotifyEvent& event);
    void noteProgramStart(const FanotifyEvent& event);

    int m_fanotifyFd;
    bool m_pidfdInfoAvailable;
    const OutsideFolders& m_outside;
    Health& m_health;
    UniqueFd m_stopEvent;
    /// Held for each read of the queue: the reader thread and `startedProgramAfter` both read,
    /// and the events must keep their order.
    std::mutex m_readMutex;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_lastSequence = 0;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<FanotifyEvent> m_events;
    std::unordered_map<pid_t, ProgramStart> m_programStarts;
    /// The first event of the batch being dispatched: older program starts are of no more use.
    std::uint64_t m_oldestWanted = 0;
    bool m_stopped = false;
    std::thread m_thread;
};

} // namespace origin
