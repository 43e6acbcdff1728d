#include "origin/ChangeDispatcher.h"

#include "origin/FanotifyGroup.h"
#include "origin/PathPrefix.h"

#include <algorithm>
#include <array>
#include <map>
#include <sys/fanotify.h>
#include <unistd.h>
#include <utility>

namespace origin {
namespace {

/// How many reports the dispatcher queues before it wakes the client thread to send them.
constexpr std::size_t eventsPerWake = 256;
/// How many events the dispatcher handles between check-ins while a long batch lasts.
constexpr std::size_t eventsPerCheckIn = 4096;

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
    return std::ranges::any_of(subscriber.watchPaths,
                               [&](const std::string& watchPath) { return isAtOrBelow(watchPath, path); });
}

/// True when a folder at `path` holds, or is, or lies in some client's folder: its changes, or
/// a move of it, may concern a client.
bool concernsAnyClient(const SubscriberSet& subscribers, const std::string& path)
{
    return std::ranges::any_of(subscribers.clients, [&](const Subscriber& subscriber) {
        return std::ranges::any_of(subscriber.watchPaths, [&](const std::string& watchPath) {
            return isAtOrBelow(watchPath, path) || isAtOrBelow(path, watchPath);
        });
    });
}

/// True when a change in `folder` may concern a client: the folder lies in a client's folder,
/// or holds one (a change of that name is the client's folder itself being made or moved).
bool folderMayConcernAnyClient(const SubscriberSet& subscribers, const std::string& folder)
{
    return std::ranges::any_of(subscribers.clients, [&](const Subscriber& subscriber) {
        return std::ranges::any_of(subscriber.watchPaths, [&](const std::string& watchPath) {
            return isAtOrBelow(watchPath, folder) || parentOf(watchPath) == folder;
        });
    });
}

/// How many reports an event makes for one client.
std::uint64_t reportsIn(std::uint64_t mask)
{
    return std::uint64_t(std::ranges::count_if(kindBits, [mask](const KindBit& bit) { return (mask & bit.mask) != 0; }));
}

} // namespace

ChangeDispatcher::ChangeDispatcher(EventReader& reader, PathResolver& paths, Subscribers& subscribers,
                                   AccessChecker& access, bool forcePidfdFallback, std::function<void()> wakeClients,
                                   Health& health)
    : m_reader(reader)
    , m_paths(paths)
    , m_subscribers(subscribers)
    , m_access(access)
    , m_health(health)
    , m_inspector(reader, m_programs, forcePidfdFallback)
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
    std::vector<FanotifyEvent> batch;
    // Waits are timed so that an idle dispatcher still checks in.
    while (m_reader.takeBatch(batch, Health::checkInInterval)) {
        m_health.checkIn(Part::Dispatcher);
        if (batch.empty()) {
            continue;
        }
        const SubscriberSnapshot subscribers = m_subscribers.snapshot();
        // Permissions may change between batches, not within the few milliseconds of one.
        m_accessAnswers.clear();
        // A burst makes batches of many thousand events: the clients are woken as reports come,
        // not once a batch is done, so one that reads keeps up instead of overfilling its queue.
        std::size_t queuedSinceWake = 0;
        std::size_t handled = 0;
        for (FanotifyEvent& event : batch) {
            queuedSinceWake += dispatch(event, *subscribers) ? 1 : 0;
            if (queuedSinceWake >= eventsPerWake) {
                m_wakeClients();
                queuedSinceWake = 0;
            }
            if (++handled % eventsPerCheckIn == 0) {
                m_health.checkIn(Part::Dispatcher);
            }
        }
        if (queuedSinceWake > 0) {
            m_wakeClients();
        }
    }
    // The reader stopped: when it failed, it said so, and the helper ends.
}

Access ChangeDispatcher::canRead(const Identity& identity, const std::string& folder)
{
    auto key = std::make_pair(identity.uid, folder);
    const auto known = m_accessAnswers.find(key);
    if (known != m_accessAnswers.end()) {
        return known->second;
    }
    const Access access = m_access.canReadFolder(identity, folder);
    // No answer is no answer for the next event either: it is asked again.
    if (access != Access::Unknown) {
        m_accessAnswers.emplace(std::move(key), access);
    }
    return access;
}

bool ChangeDispatcher::tellLoss(std::uint64_t fsid, const SubscriberSet& subscribers)
{
    bool told = false;
    for (const Subscriber& subscriber : subscribers.clients) {
        if (std::ranges::find(subscriber.filesystems, fsid) != subscriber.filesystems.end()) {
            subscriber.outbox->countLost(1);
            told = true;
        }
    }
    return told;
}

void ChangeDispatcher::noteFolderChange(const FanotifyEvent& event, const std::string& path,
                                        const SubscriberSet& subscribers)
{
    const bool moved = (event.mask & (FAN_MOVED_FROM | FAN_MOVED_TO | FAN_DELETE)) != 0;
    if ((event.mask & FAN_ONDIR) == 0 || !moved || !concernsAnyClient(subscribers, path)) {
        return;
    }
    // The folder's own path, and those below it, may have changed from this event on. A move
    // far from every client's folders changes no answer, and forgets nothing.
    m_paths.forgetFoundPaths();
    if ((event.mask & FAN_MOVED_TO) != 0) {
        // Folders known to lie outside may lie inside now, below the one moved in.
        m_subscribers.outsideFolders().startOver();
    }
}

bool ChangeDispatcher::dispatch(FanotifyEvent& event, const SubscriberSet& subscribers)
{
    if ((event.mask & FAN_Q_OVERFLOW) != 0) {
        for (const Subscriber& subscriber : subscribers.clients) {
            subscriber.outbox->noteKernelOverflow();
        }
        return !subscribers.clients.empty();
    }
    if (event.pid == m_ownPid) {
        return false;
    }
    // Known to lie outside when read, and still: no folder moved in between where it may now
    // hold a client's folder. Otherwise it is looked at after all (its process unknown).
    if (event.outsideEveryFolder && event.outsideEpoch == m_subscribers.outsideFolders().epoch()) {
        return false;
    }
    const FolderLookup folder = m_paths.folderPath(event.folder);
    if (!folder.path) {
        return folder.resourceShortage && tellLoss(event.folder.fsid, subscribers);
    }
    const std::string path = joined(*folder.path, event.name);
    noteFolderChange(event, path, subscribers);
    if ((event.mask & FAN_OPEN_EXEC) != 0) {
        m_inspector.programStarted(event, path);
    }
    if ((event.mask & FAN_ONDIR) != 0 && (event.mask & (FAN_CREATE | FAN_MOVED_TO)) != 0) {
        m_paths.rememberFolder(event.object, path);
    }

    std::vector<const Subscriber*> interested;
    for (const Subscriber& subscriber : subscribers.clients) {
        if (watches(subscriber, path)) {
            interested.push_back(&subscriber);
        }
    }
    if (interested.empty()) {
        // Nothing in this folder can concern a client until the clients' folders change.
        if (!folderMayConcernAnyClient(subscribers, *folder.path)) {
            m_subscribers.outsideFolders().add(event.folder, subscribers.generation);
        }
        return false;
    }
    if ((event.mask & FanotifyGroup::changeEvents & ~FAN_ONDIR) == 0) {
        return false;
    }

    const ProcessDetails details = m_inspector.inspect(event);
    bool queued = false;
    for (const Subscriber* subscriber : interested) {
        if (event.pid > 0 && event.pid == subscriber->clientPid) {
            continue;
        }
        const Access access = canRead(subscriber->identity, *folder.path);
        if (access == Access::Denied) {
            continue;
        }
        if (access == Access::Unknown || details.resourceShortage) {
            subscriber->outbox->countLost(reportsIn(event.mask & FanotifyGroup::changeEvents));
            queued = true;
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
