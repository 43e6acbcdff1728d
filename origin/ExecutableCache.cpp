#include "origin/ExecutableCache.h"

namespace origin {
namespace {

// A process that starts programs in a loop keeps its latest few, enough to look back past the
// starts that followed a change still being dispatched.
constexpr std::size_t startsPerProcess = 16;

} // namespace

ExecutableCache::ExecutableCache(std::size_t capacity)
    : m_capacity(capacity)
{
}

std::vector<ExecutableCache::Start>& ExecutableCache::startsOf(const Key& key)
{
    const auto found = m_starts.find(key);
    if (found != m_starts.end()) {
        return found->second;
    }
    m_order.push_back(key);
    while (m_starts.size() >= m_capacity && !m_order.empty()) {
        m_starts.erase(m_order.front());
        m_order.pop_front();
    }
    return m_starts[key];
}

void ExecutableCache::started(pid_t pid, std::uint64_t startTime, std::uint64_t sequence, std::string executable)
{
    std::vector<Start>& starts = startsOf({pid, startTime});
    if (starts.size() >= startsPerProcess) {
        starts.erase(starts.begin());
    }
    starts.push_back(Start{sequence, std::move(executable), false});
}

void ExecutableCache::loaderStarted(pid_t pid, std::uint64_t startTime)
{
    const auto found = m_starts.find({pid, startTime});
    if (found != m_starts.end() && !found->second.empty()) {
        found->second.back().confirmed = true;
    }
}

void ExecutableCache::confirm(pid_t pid, std::uint64_t startTime, std::uint64_t sequence, const std::string& executable)
{
    std::vector<Start>& starts = startsOf({pid, startTime});
    // No start of it was queued after `sequence`: the latest start before it is the one running.
    if (!starts.empty() && starts.back().sequence < sequence && starts.back().executable == executable) {
        starts.back().confirmed = true;
        return;
    }
    // A start that failed, or one on a filesystem without a mark: /proc knows better.
    if (starts.size() >= startsPerProcess) {
        starts.erase(starts.begin());
    }
    starts.push_back(Start{sequence, executable, true});
}

std::optional<std::string> ExecutableCache::programAt(pid_t pid, std::uint64_t startTime, std::uint64_t sequence) const
{
    const auto found = m_starts.find({pid, startTime});
    if (found == m_starts.end()) {
        return std::nullopt;
    }
    const Start* latest = nullptr;
    for (const Start& start : found->second) {
        if (start.sequence < sequence) {
            latest = &start;
        }
    }
    if (latest == nullptr || !latest->confirmed) {
        return std::nullopt;
    }
    return latest->executable;
}

bool isDynamicLoader(std::string_view fileName)
{
    return fileName.starts_with("ld-linux") || fileName.starts_with("ld64.so") || fileName.starts_with("ld.so");
}

bool isSystemDynamicLoader(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || !isDynamicLoader(path.substr(slash + 1))) {
        return false;
    }
    const std::string_view folder = path.substr(0, slash + 1);
    for (const std::string_view system : {"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"}) {
        if (folder.starts_with(system) && folder.find("/../") == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace origin
