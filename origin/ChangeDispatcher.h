#pragma once

#include "origin/AccessChecker.h"
#include "origin/EventReader.h"
#include "origin/ExecutableCache.h"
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
class ChangeDispatcher {
public:
    /// `wakeClients` is called after a batch queued something, from the dispatcher thread.
    ChangeDispatcher(EventReader& reader, PathResolver& paths, const Subscribers& subscribers, AccessChecker& access,
                     bool forcePidfdFallback, std::function<void()> wakeClients);
    ~ChangeDispatcher();
    ChangeDispatcher(const ChangeDispatcher&) = delete;
    ChangeDispatcher& operator=(const ChangeDispatcher&) = delete;

private:
    void run();
    bool dispatch(FanotifyEvent& event, const std::vector<Subscriber>& subscribers);
    bool canRead(const Identity& identity, const std::string& folder);

    EventReader& m_reader;
    PathResolver& m_paths;
    const Subscribers& m_subscribers;
    AccessChecker& m_access;
    ExecutableCache m_programs;
    ProcessInspector m_inspector;
    std::map<std::pair<uid_t, std::string>, bool> m_accessAnswers;
    std::function<void()> m_wakeClients;
    const pid_t m_ownPid;
    std::thread m_thread;
};

} // namespace origin
