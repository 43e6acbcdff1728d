/*
 * Holds the registered clients copy-on-write: set and remove copy the current set under the mutex,
 * edit the copy and pass it to replace, which numbers it one past the old generation, restarts the
 * outside folders and publishes it; snapshot returns the published pointer, which stays unchanged
 * for whoever holds it.
 */
#include "origin/Subscribers.h"

#include <algorithm>

namespace origin {

void Subscribers::set(Subscriber subscriber)
{
    const std::lock_guard lock(m_mutex);
    auto next = std::make_shared<SubscriberSet>(*m_current);
    std::erase_if(next->clients, [&](const Subscriber& existing) { return existing.clientId == subscriber.clientId; });
    next->clients.push_back(std::move(subscriber));
    replace(std::move(next));
}

void Subscribers::remove(std::uint64_t clientId)
{
    const std::lock_guard lock(m_mutex);
    auto next = std::make_shared<SubscriberSet>(*m_current);
    std::erase_if(next->clients, [&](const Subscriber& existing) { return existing.clientId == clientId; });
    replace(std::move(next));
}

void Subscribers::replace(std::shared_ptr<SubscriberSet> next)
{
    next->generation = m_current->generation + 1;
    m_outside.startOver(next->generation);
    m_current = std::move(next);
}

SubscriberSnapshot Subscribers::snapshot() const
{
    const std::lock_guard lock(m_mutex);
    return m_current;
}

} // namespace origin
