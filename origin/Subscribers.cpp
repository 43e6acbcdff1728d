#include "origin/Subscribers.h"

#include <algorithm>

namespace origin {

void Subscribers::set(Subscriber subscriber)
{
    const std::lock_guard lock(m_mutex);
    auto next = std::make_shared<std::vector<Subscriber>>(*m_current);
    std::erase_if(*next, [&](const Subscriber& existing) { return existing.clientId == subscriber.clientId; });
    next->push_back(std::move(subscriber));
    m_current = std::move(next);
}

void Subscribers::remove(std::uint64_t clientId)
{
    const std::lock_guard lock(m_mutex);
    auto next = std::make_shared<std::vector<Subscriber>>(*m_current);
    std::erase_if(*next, [&](const Subscriber& existing) { return existing.clientId == clientId; });
    m_current = std::move(next);
}

SubscriberSnapshot Subscribers::snapshot() const
{
    const std::lock_guard lock(m_mutex);
    return m_current;
}

} // namespace origin
