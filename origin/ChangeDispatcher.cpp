#include "origin/ChangeDispatcher.h"

#include "origin/FanotifyGroup.h"
#include "origin/PathPrefix.h"

#include <array>
#include <map>
#include <sys/fanotify.h>
#include <unistd.h>
#include <utility>

namespace origin {
namespace {

/// How many reports the dispatcher queues before it wakes the client thread to send them.
constexpr std::size_t eventsPerWake = 256;

struct KindBit {
    std::uint64_t mask;
    ChangeKind kind;
};
// MODIFY and CLOSE_WRITE merged into one event say "written" once.
constexpr std::array<KindBit, 6> kindBits{{
    {FAN_CREATE, ChangeKind::Created},
    {FAN_DELETE, ChangeKind::Deleted},
    {FAN_MOVED_FROM, ChangeKind::MovedFrom},
    {FAN_MOVED_TO, ChangeKind::MovedTo},
    {FAN_MODIFY | FAN_CLOSE_WRITE, ChangeKind::Written},
    {FAN_ATTRIB, ChangeKind::AttributesChanged},
}};

std::string joined(const std::string& folder, const std::string& name)
{
    if (name.empty() || name == ".") {
        return folder;
    }
    return folder == "/" ? folder + name : folder + "/" + name;
}

bool watches(const Subscriber& subscriber, const std::string& path)
{
    for (const std::string& watchPath : subscriber.watchPaths) {
        if (isAtOrBelow(watchPath, path)) {
            return true;
        }
    }
    return false;
}

} // namespace

ChangeDispatcher::ChangeDispatcher(EventReader& reader, PathResolver& paths, const Subscribers& subscribers,
                                   AccessChecker& access, bool forcePidfdFallback, std::function<void()> wakeClients)
    : m_reader(reader)
    , m_paths(paths)
    , m_subscribers(subscribers)
    , m_access(access)
    , m_inspector(m_programs, forcePidfdFallback)
    , m_wakeClients(std::move(wakeClients))
    , m_ownPid(::getpid())
    , m_thread([this] { run(); })
{
}

ChangeDispatcher::~ChangeDispatcher()
{
    m_reader.stop();
    m_thread.join();
}

void ChangeDispatcher::run()
{
    for (;;) {
        std::vector<FanotifyEvent> batch = m_reader.takeBatch();
        if (batch.empty()) {
            return;
        }
        const SubscriberSnapshot subscribers = m_subscribers.snapshot();
        // Permissions may change between batches, not within the few milliseconds of one.
        m_accessAnswers.clear();
        m_paths.forgetFoundPaths();
        // A burst makes batches of many thousand events: the clients are woken as reports come,
        // not once a batch is done, so one that reads keeps up instead of overfilling its queue.
        std::size_t queuedSinceWake = 0;
        for (FanotifyEvent& event : batch) {
            queuedSinceWake += dispatch(event, *subscribers) ? 1 : 0;
            if (queuedSinceWake >= eventsPerWake) {
                m_wakeClients();
                queuedSinceWake = 0;
            }
        }
        if (queuedSinceWake > 0) {
            m_wakeClients();
        }
    }
}

bool ChangeDispatcher::canRead(const Identity& identity, const std::string& folder)
{
    auto key = std::make_pair(identity.uid, folder);
    const auto known = m_accessAnswers.find(key);
    if (known != m_accessAnswers.end()) {
        return known->second;
    }
    const bool allowed = m_access.canReadFolder(identity, folder);
    m_accessAnswers.emplace(std::move(key), allowed);
    return allowed;
}

bool ChangeDispatcher::dispatch(FanotifyEvent& event, const std::vector<Subscriber>& subscribers)
{
    if ((event.mask & FAN_Q_OVERFLOW) != 0) {
        for (const Subscriber& subscriber : subscribers) {
            subscriber.outbox->noteKernelOverflow();
        }
        return !subscribers.empty();
    }
    if (event.pid == m_ownPid) {
        return false;
    }
    const std::optional<std::string> folder = m_paths.folderPath(event.folder);
    if (!folder) {
        return false;
    }
    const std::string path = joined(*folder, event.name);
    if ((event.mask & FAN_ONDIR) != 0 && (event.mask & (FAN_MOVED_FROM | FAN_MOVED_TO | FAN_DELETE)) != 0) {
        // The folder's own path, and those below it, may have changed from this event on.
        m_paths.forgetFoundPaths();
    }
    if ((event.mask & FAN_OPEN_EXEC) != 0 && event.pid > 0 && !isDynamicLoader(event.name)) {
        m_programs.remember(event.pid, ExecutableCache::Entry{event.startTime, event.uid, path});
    }
    if ((event.mask & FAN_ONDIR) != 0 && (event.mask & (FAN_CREATE | FAN_MOVED_TO)) != 0) {
        m_paths.rememberFolder(event.object, path);
    }

    std::vector<const Subscriber*> interested;
    for (const Subscriber& subscriber : subscribers) {
        if (watches(subscriber, path)) {
            interested.push_back(&subscriber);
        }
    }
    if (interested.empty() || (event.mask & FanotifyGroup::changeEvents & ~FAN_ONDIR) == 0) {
        return false;
    }

    const ProcessDetails details = m_inspector.inspect(event.pid, event.pidfd.get(), event.uid);
    bool queued = false;
    for (const Subscriber* subscriber : interested) {
        if ((event.pid > 0 && event.pid == subscriber->clientPid) || !canRead(subscriber->identity, *folder)) {
            continue;
        }
        const ProcessDetails visible = visibleTo(details, subscriber->identity.uid);
        for (const KindBit& bit : kindBits) {
            if ((event.mask & bit.mask) == 0) {
                continue;
            }
            ChangeReport report;
            report.path = path;
            report.kind = bit.kind;
            report.timeNs = event.timeNs;
            report.pid = visible.pid;
            report.uid = visible.uid;
            report.executable = visible.executable;
            report.commandLine = visible.commandLine;
            report.reason = visible.reason;
            subscriber->outbox->push(encode(report));
            queued = true;
        }
    }
    return queued;
}

} // namespace origin
