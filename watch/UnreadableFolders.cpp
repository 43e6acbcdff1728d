#include "watch/UnreadableFolders.h"

#include <algorithm>
#include <ctime>

std::vector<UnreadableFolders::Folder>::iterator UnreadableFolders::find(int parent, std::string_view name)
{
    return std::find_if(m_folders.begin(), m_folders.end(),
                        [&](const Folder& folder) { return folder.parent == parent && folder.name == name; });
}

void UnreadableFolders::add(int parent, std::string_view name, Contents contents, int wd, qint64 firstFailureNs)
{
    const auto kept = find(parent, name);
    if (kept != m_folders.end()) {
        kept->wd = wd;
        return;
    }
    m_folders.push_back({parent, std::string(name), contents, firstFailureNs != 0 ? firstFailureNs : fileClockNs(), wd,
                         std::chrono::steady_clock::now()});
}

std::optional<UnreadableFolders::Folder> UnreadableFolders::take(int parent, std::string_view name)
{
    const auto kept = find(parent, name);
    if (kept == m_folders.end()) {
        return std::nullopt;
    }
    Folder folder = std::move(*kept);
    m_folders.erase(kept);
    return folder;
}

std::optional<UnreadableFolders::Folder> UnreadableFolders::takeWatched(int wd)
{
    const auto kept =
        std::find_if(m_folders.begin(), m_folders.end(), [wd](const Folder& folder) { return folder.wd == wd; });
    if (wd < 0 || kept == m_folders.end()) {
        return std::nullopt;
    }
    Folder folder = std::move(*kept);
    m_folders.erase(kept);
    return folder;
}

void UnreadableFolders::forget(int parent, std::string_view name)
{
    if (const auto kept = find(parent, name); kept != m_folders.end()) {
        m_folders.erase(kept);
    }
}

void UnreadableFolders::forgetIn(int parent)
{
    std::erase_if(m_folders, [parent](const Folder& folder) { return folder.parent == parent; });
}

std::optional<std::size_t> UnreadableFolders::countToSay(std::chrono::steady_clock::time_point now)
{
    // Folders that became readable lower the mark, so a later growth is said again.
    m_said = std::min(m_said, m_folders.size());
    const auto stayed = std::count_if(m_folders.begin(), m_folders.end(),
                                      [now](const Folder& folder) { return folder.foundAt + SayAfter <= now; });
    if (std::size_t(stayed) <= m_said) {
        return std::nullopt;
    }
    m_said = m_folders.size();
    return m_said;
}

qint64 UnreadableFolders::fileClockNs()
{
    // File times come from the coarse clock: a finer reading could lie after the time stamped on
    // a file made just after it.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
