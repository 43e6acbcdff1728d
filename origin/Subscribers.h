#pragma once

#include "origin/AccessChecker.h"
#include "origin/ClientOutbox.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace origin {

/// A registered client as the dispatcher sees it.
struct Subscriber {
    std::uint64_t clientId = 0;
    Identity identity;
    /// The client's own changes are not reported to it: a client that writes what it is told
    /// below its own watch paths (a log) would otherwise be told of each write, without end.
    pid_t clientPid = 0;
    std::vector<std::string> watchPaths;
    std::shared_ptr<ClientOutbox> outbox;
};

using SubscriberSnapshot = std::shared_ptr<const std::vector<Subscriber>>;

/// The registered clients, changed by the client thread and read by the dispatcher as an
/// immutable snapshot, so a registration never waits for a batch of events.
class Subscribers {
public:
    /// Adds or replaces the subscription of `subscriber.clientId`.
    void set(Subscriber subscriber);
    void remove(std::uint64_t clientId);
    SubscriberSnapshot snapshot() const;

private:
    mutable std::mutex m_mutex;
    SubscriberSnapshot m_current = std::make_shared<const std::vector<Subscriber>>();
};

} // namespace origin
