#include "watch/WatchTree.h"

#include "watch/JoinedPath.h"

WatchTree::Entry* WatchTree::find(int wd)
{
    const auto found = m_entries.find(wd);
    return found == m_entries.end() ? nullptr : &found->second;
}

const WatchTree::Entry* WatchTree::find(int wd) const
{
    const auto found = m_entries.find(wd);
    return found == m_entries.end() ? nullptr : &found->second;
}

WatchTree::Entry& WatchTree::insert(int wd, Entry entry)
{
    return m_entries.insert_or_assign(wd, std::move(entry)).first->second;
}

void WatchTree::erase(int wd)
{
    m_entries.erase(wd);
}

std::string WatchTree::pathOf(int wd) const
{
    std::vector<const std::string*> names;
    // A bound on the walk guards against a cycle left by a lost event.
    for (std::size_t steps = 0; steps <= m_entries.size(); ++steps) {
        const auto found = m_entries.find(wd);
        if (found == m_entries.end()) {
            return {};
        }
        names.push_back(&found->second.name);
        if (found->second.parent < 0) {
            break;
        }
        wd = found->second.parent;
    }
    std::string path = *names.back();
    for (auto name = names.rbegin() + 1; name != names.rend(); ++name) {
        appendToPath(path, **name);
    }
    return path;
}

std::optional<int> WatchTree::findChild(int parent, std::string_view name) const
{
    for (const auto& [wd, entry] : m_entries) {
        if (entry.parent == parent && entry.name == name) {
            return wd;
        }
    }
    return std::nullopt;
}

std::vector<int> WatchTree::subtree(int wd) const
{
    std::vector<int> result{wd};
    // Breadth-first over a parent-to-children index built once.
    std::unordered_map<int, std::vector<int>> children;
    for (const auto& [child, entry] : m_entries) {
        if (entry.parent >= 0) {
            children[entry.parent].push_back(child);
        }
    }
    for (std::size_t i = 0; i < result.size(); ++i) {
        const auto found = children.find(result[i]);
        if (found != children.end()) {
            result.insert(result.end(), found->second.begin(), found->second.end());
        }
    }
    return result;
}

std::vector<int> WatchTree::notVisitedIn(quint32 pass) const
{
    std::vector<int> result;
    for (const auto& [wd, entry] : m_entries) {
        if (entry.pass != pass) {
            result.push_back(wd);
        }
    }
    return result;
}
