#include "origin/ExecutableCache.h"

namespace origin {

ExecutableCache::ExecutableCache(std::size_t capacity)
    : m_capacity(capacity)
{
}

void ExecutableCache::remember(pid_t pid, Entry entry)
{
    if (!m_entries.contains(pid)) {
        m_order.push_back(pid);
    }
    m_entries.insert_or_assign(pid, std::move(entry));
    while (m_entries.size() > m_capacity && !m_order.empty()) {
        m_entries.erase(m_order.front());
        m_order.pop_front();
    }
}

std::optional<ExecutableCache::Entry> ExecutableCache::programOf(pid_t pid,
                                                                 std::optional<std::uint64_t> startTime) const
{
    const auto found = m_entries.find(pid);
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    if (startTime && found->second.startTime && *startTime != *found->second.startTime) {
        return std::nullopt;
    }
    return found->second;
}

bool isDynamicLoader(std::string_view fileName)
{
    return fileName.starts_with("ld-linux") || fileName.starts_with("ld64.so") || fileName.starts_with("ld.so");
}

} // namespace origin
