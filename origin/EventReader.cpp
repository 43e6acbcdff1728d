#include "origin/EventReader.h"

#include "origin/FanotifyGroup.h"
#include "origin/ProcessFacts.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

namespace origin {
namespace {

// Past this many unread events the dispatcher is hopelessly behind: drop them and say so, as
// the kernel would with a bounded queue.
constexpr std::size_t maxPendingEvents = 1u << 20;

std::int64_t realtimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

EventReader::EventReader(int fanotifyFd, bool forcePidfdFallback)
    : m_fanotifyFd(fanotifyFd)
    , m_pidfdInfoAvailable(!forcePidfdFallback)
    , m_stopEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_thread([this] { run(); })
{
}

EventReader::~EventReader()
{
    stop();
    m_thread.join();
}

void EventReader::stop()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopEvent.get(), &one, sizeof one);
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_ready.notify_all();
}

std::vector<FanotifyEvent> EventReader::takeBatch()
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return m_stopped || !m_events.empty(); });
    std::vector<FanotifyEvent> batch;
    if (m_stopped) {
        return batch;
    }
    batch.reserve(m_events.size());
    for (FanotifyEvent& event : m_events) {
        batch.push_back(std::move(event));
    }
    m_events.clear();
    return batch;
}

void EventReader::append(std::vector<FanotifyEvent> events)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_events.size() + events.size() > maxPendingEvents) {
            m_events.clear();
            FanotifyEvent overflow;
            overflow.mask = FAN_Q_OVERFLOW;
            m_events.push_back(std::move(overflow));
        } else {
            for (FanotifyEvent& event : events) {
                m_events.push_back(std::move(event));
            }
        }
    }
    m_ready.notify_one();
}

void EventReader::noteProcess(FanotifyEvent& event)
{
    if (event.pid <= 0 || !event.pidfd.isValid()) {
        return;
    }
    if (m_pidfdInfoAvailable) {
        const PidfdUid fromPidfd = realUidFromPidfd(event.pidfd.get());
        m_pidfdInfoAvailable = fromPidfd.supported;
        event.uid = fromPidfd.uid;
    }
    if ((event.mask & FAN_OPEN_EXEC) == 0) {
        return;
    }
    event.startTime = startTimeOf(event.pid);
    if (!event.uid) {
        event.uid = realUidFromStatus(event.pid);
    }
    // Read from /proc, they describe the process only if it still lived after the reads.
    if (!isAlive(event.pidfd.get())) {
        event.startTime.reset();
        if (!m_pidfdInfoAvailable) {
            event.uid.reset();
        }
    }
}

void EventReader::run()
{
    alignas(fanotify_event_metadata) static thread_local std::array<std::uint8_t, 256 * 1024> buffer{};
    std::array<pollfd, 2> watched{{{m_fanotifyFd, POLLIN, 0}, {m_stopEvent.get(), POLLIN, 0}}};
    for (;;) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[1].revents != 0) {
            return;
        }
        for (;;) {
            const ssize_t length = ::read(m_fanotifyFd, buffer.data(), buffer.size());
            if (length <= 0) {
                break;
            }
            std::vector<FanotifyEvent> events =
                FanotifyGroup::parse(std::span(buffer.data(), std::size_t(length)), realtimeNow());
            for (FanotifyEvent& event : events) {
                noteProcess(event);
            }
            append(std::move(events));
        }
    }
}

} // namespace origin
