#include "origin/EventReader.h"

#include "origin/FanotifyGroup.h"
#include "origin/ProcessFacts.h"
#include "platform/ErrorText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace origin {
namespace {

// Past this many unread events the dispatcher is hopelessly behind: drop them and say so, as
// the kernel would with a bounded queue. About 200 bytes each, well inside the unit's MemoryMax=.
constexpr std::size_t maxPendingEvents = 1u << 18;
// The program starts remembered before those older than the batch being dispatched go.
constexpr std::size_t programStartsKept = 1u << 16;

// The smallest event that carries a pidfd: its metadata, one handle record with an empty handle,
// and the pidfd record. A read of N times this holds at most N pidfds.
constexpr std::size_t smallestEventBytes = sizeof(fanotify_event_metadata) + sizeof(fanotify_event_info_header) +
                                           sizeof(__kernel_fsid_t) + sizeof(file_handle) +
                                           sizeof(fanotify_event_info_pidfd);
// Room for the largest single event (two full handles and a name), which a read must fit.
constexpr std::size_t smallestRead = 1024;
constexpr std::size_t mostEventsPerRead = 2048;

std::int64_t realtimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

/// How many descriptors the helper holds; the limit itself when they cannot be counted.
std::size_t descriptorsInUse(std::size_t limit)
{
    DIR* const folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return limit;
    }
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    ::closedir(folder);
    return count;
}

} // namespace

EventReader::EventReader(int fanotifyFd, bool forcePidfdFallback, const OutsideFolders& outside, Health& health)
    : m_fanotifyFd(fanotifyFd)
    , m_pidfdInfoAvailable(!forcePidfdFallback)
    , m_outside(outside)
    , m_health(health)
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

bool EventReader::takeBatch(std::vector<FanotifyEvent>& batch, std::chrono::milliseconds patience)
{
    batch.clear();
    std::unique_lock lock(m_mutex);
    m_ready.wait_for(lock, patience, [this] { return m_stopped || !m_events.empty(); });
    if (m_stopped) {
        return false;
    }
    batch.reserve(m_events.size());
    for (FanotifyEvent& event : m_events) {
        batch.push_back(std::move(event));
    }
    m_events.clear();
    if (!batch.empty()) {
        m_oldestWanted = batch.front().sequence;
    }
    return true;
}

bool EventReader::startedProgramAfter(pid_t pid, std::optional<std::uint64_t> startTime, std::uint64_t sequence)
{
    // Whatever the process started before the caller's look at /proc is queued by now: read it.
    if (!catchUp()) {
        // The reader thread sees the same failure and ends the helper; meanwhile assume the worst.
        return true;
    }
    const std::lock_guard lock(m_mutex);
    const auto found = m_programStarts.find(pid);
    if (found == m_programStarts.end() || found->second.sequence <= sequence) {
        return false;
    }
    return !startTime || !found->second.startTime || *startTime == *found->second.startTime;
}

void EventReader::append(std::vector<FanotifyEvent> events)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_events.size() + events.size() > maxPendingEvents) {
            m_events.clear();
            FanotifyEvent overflow;
            overflow.mask = FAN_Q_OVERFLOW;
            overflow.sequence = m_lastSequence;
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
    const bool programStart = (event.mask & FAN_OPEN_EXEC) != 0;
    const bool folderGone = (event.mask & FAN_ONDIR) != 0 && (event.mask & (FAN_MOVED_FROM | FAN_MOVED_TO | FAN_DELETE)) != 0;
    if (!programStart && !folderGone && m_outside.contains(event.folder, event.outsideEpoch)) {
        event.outsideEveryFolder = true;
        return;
    }
    if (event.pid <= 0 || !event.pidfd.isValid()) {
        return;
    }
    bool uidFromProc = false;
    if (m_pidfdInfoAvailable) {
        const PidfdUid fromPidfd = realUidFromPidfd(event.pidfd.get());
        m_pidfdInfoAvailable = fromPidfd.supported;
        event.uid = fromPidfd.uid;
    }
    if (!event.uid) {
        event.uid = realUidFromStatus(event.pid);
        uidFromProc = true;
    }
    ProcessStat stat = processStatOf(event.pid);
    event.startTime = stat.startTime;
    if (programStart) {
        event.processName = std::move(stat.name);
    }
    // Read from /proc, they describe the process only if it still held its pid after the reads.
    if (!holdsPid(event.pidfd.get(), event.pid)) {
        event.startTime.reset();
        event.processName.clear();
        if (uidFromProc) {
            event.uid.reset();
        }
    } else if (!event.startTime) {
        event.hiddenByProc = !isVisibleInProc(event.pid);
    }
}

void EventReader::noteProgramStart(const FanotifyEvent& event)
{
    if ((event.mask & FAN_OPEN_EXEC) == 0 || event.pid <= 0) {
        return;
    }
    const std::lock_guard lock(m_mutex);
    if (m_programStarts.size() >= programStartsKept) {
        std::erase_if(m_programStarts, [this](const auto& start) { return start.second.sequence < m_oldestWanted; });
    }
    m_programStarts.insert_or_assign(event.pid, ProgramStart{event.sequence, event.startTime});
}

std::size_t EventReader::bytesPerRead() const
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return mostEventsPerRead * smallestEventBytes;
    }
    const std::size_t most = std::size_t(limit.rlim_cur);
    // Kept for the rest of the helper: clients, checks, /proc reads.
    const std::size_t reserve = std::max<std::size_t>(64, most / 8);
    const std::size_t used = descriptorsInUse(most) + reserve;
    const std::size_t events = std::clamp<std::size_t>(used < most ? most - used : 0, 1, mostEventsPerRead);
    return std::max(smallestRead, events * smallestEventBytes);
}

EventReader::ReadResult EventReader::readOnce(bool countDescriptors)
{
    const std::lock_guard readLock(m_readMutex);
    // Counting costs a look at /proc/self/fd: not per read of the dispatcher's. What the helper
    // opens in between comes out of the reserve.
    if (countDescriptors || m_buffer.empty()) {
        m_buffer.resize(bytesPerRead());
    }
    ssize_t length = -1;
    do {
        length = ::read(m_fanotifyFd, m_buffer.data(), m_buffer.size());
    } while (length < 0 && errno == EINTR);
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return ReadResult{true, 0};
    }
    if (length <= 0) {
        const int error = errno;
        m_health.fail(Part::Reader, length == 0 ? std::string("the fanotify queue ended")
                                                : "reading the fanotify queue: " + errorText(error));
        return ReadResult{false, 0};
    }
    std::vector<FanotifyEvent> events =
        FanotifyGroup::parse(std::span(m_buffer.data(), std::size_t(length)), realtimeNow());
    const std::size_t count = events.size();
    for (FanotifyEvent& event : events) {
        event.sequence = ++m_lastSequence;
        noteProcess(event);
        noteProgramStart(event);
        event.pidfd.reset();
    }
    append(std::move(events));
    return ReadResult{true, std::size_t(length), count};
}

bool EventReader::readAvailable()
{
    // One read at a time under the lock, so the dispatcher's catching up is never held off by
    // a flood that keeps the queue full.
    for (unsigned reads = 0;; ++reads) {
        const ReadResult result = readOnce(reads % 64 == 0);
        if (!result.ok || result.bytes == 0) {
            return result.ok;
        }
        if (reads % 64 == 63) {
            m_health.checkIn(Part::Reader);
        }
    }
}

bool EventReader::catchUp()
{
    // What is queued now holds every event made before now: read that many, not until the
    // queue is empty, which a flood may never let it be. FIONREAD counts each queued event as
    // its metadata alone, not the records after it: it tells how many events there are, not
    // how many bytes they take. Asked under the read lock, so that the events a read in
    // progress took from the queue are noted before the count is.
    std::size_t queuedEvents = SIZE_MAX;
    {
        const std::lock_guard readLock(m_readMutex);
        int queuedBytes = 0;
        if (::ioctl(m_fanotifyFd, FIONREAD, &queuedBytes) == 0) {
            queuedEvents = (std::size_t(std::max(queuedBytes, 0)) + FAN_EVENT_METADATA_LEN - 1) / FAN_EVENT_METADATA_LEN;
        }
    }
    std::size_t read = 0;
    while (read < queuedEvents) {
        const ReadResult result = readOnce(false);
        if (!result.ok || result.bytes == 0) {
            return result.ok;
        }
        read += result.events;
    }
    return true;
}

void EventReader::run()
{
    std::array<pollfd, 2> watched{{{m_fanotifyFd, POLLIN, 0}, {m_stopEvent.get(), POLLIN, 0}}};
    const int timeoutMs = int(std::chrono::milliseconds(Health::checkInInterval).count());
    for (;;) {
        m_health.checkIn(Part::Reader);
        const int ready = ::poll(watched.data(), watched.size(), timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            m_health.fail(Part::Reader, "waiting for the fanotify queue: " + errorText(errno));
            break;
        }
        if (watched[1].revents != 0) {
            return;
        }
        if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            m_health.fail(Part::Reader, "the fanotify queue failed");
            break;
        }
        if (watched[0].revents != 0 && !readAvailable()) {
            break;
        }
    }
    // Failed: the dispatcher waits no more.
    const std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_ready.notify_all();
}

} // namespace origin
