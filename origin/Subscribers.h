#pragma once

#include "origin/AccessChecker.h"
#include "origin/ClientOutbox.h"
#include "origin/OutsideFolders.h"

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
    /// The filesystems marked for this client (fanotify's fsid): a loss on one is told to it.
    std::vector<std::uint64_t> filesystems;
    std::shared_ptr<ClientOutbox> outbox;
};

/// The registered clients at one moment; `generation` grows with every change.
struct SubscriberSet {
    std::vector<Subscriber> clients;
    std::uint64_t generation = 0;
};

using SubscriberSnapshot = std::shared_ptr<const SubscriberSet>;

/// The registered clients, changed by the client thread and read by the dispatcher as an
/// immutable snapshot, so a registration never waits for a batch of events. Every change also
/// starts the set of folders outside every client's over, before the reader can skip an event
/// by it.
class Subscribers {
public:
    /// Adds or replaces the subscription of `subscriber.clientId`.
    void set(Subscriber subscriber);
    void remove(std::uint64_t clientId);
    SubscriberSnapshot snapshot() const;

    OutsideFolders& outsideFolders() { return m_outside; }

private:
    void replace(std::shared_ptr<SubscriberSet> next);

    mutable std::mutex m_mutex;
    SubscriberSnapshot m_current = std::make_shared<const SubscriberSet>();
    OutsideFolders m_outside;
};

} // namespace origin
