#pragma once

#include "origin/AccessChecker.h"
#include "origin/EventReader.h"
#include "origin/ExecutableCache.h"
#include "origin/Health.h"
#include "origin/PathResolver.h"
#include "origin/ProcessInspector.h"
#include "origin/Subscribers.h"

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>

namespace origin {

/// Turns events into reports on a thread of its own: resolves the path, finds who made the
/// change, and queues a report for each client that watches the path and may read its folder.
/// An event it cannot resolve for want of resources is told as a loss to every client with a
/// mark on its filesystem, never passed over in silence.
class ChangeDispatcher {
public:
    /// `wakeClients` is called after a batch queued something, from the dispatcher thread.
    ChangeDispatcher(EventReader& reader, PathResolver& paths, Subscribers& subscribers, AccessChecker& access,
                     bool forcePidfdFallback, std::function<void()> wakeClients, Health& health);
    ~ChangeDispatcher();
    ChangeDispatcher(const ChangeDispatcher&) = delete;
    ChangeDispatcher& operator=(const ChangeDispatcher&) = delete;

private:
    void run();
    bool dispatch(FanotifyEvent& event, const SubscriberSet& subscribers);
    /// Tells every client with a mark on filesystem `fsid` that a report may be lost.
    bool tellLoss(std::uint64_t fsid, const SubscriberSet& subscribers);
    void noteFolderChange(const FanotifyEvent& event, const std::string& path, const SubscriberSet& subscribers);
    Access canRead(const Identity& identity, const std::string& folder);

    EventReader& m_reader;
    PathResolver& m_paths;
    Subscribers& m_subscribers;
    AccessChecker& m_access;
    Health& m_health;
    ExecutableCache m_programs;
    ProcessInspector m_inspector;
    std::map<std::pair<uid_t, std::string>, Access> m_accessAnswers;
    std::function<void()> m_wakeClients;
    const pid_t m_ownPid;
    std::thread m_thread;
};

} // namespace origin
