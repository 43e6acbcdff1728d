/*
 * Runs one folder comparison at a time. `overflowed` and `compareSubtree` queue the work, and an
 * overflow outranks queued subtrees and clears them. `beginDue` starts the next comparison under a
 * fresh pass number. The scan then reports folders queued, visited and changes found.
 * `goneFolders` and `finish` close the comparison.
 */
#include "watch/OverflowRecovery.h"

#include "watch/WatchTree.h"

#include <algorithm>

void OverflowRecovery::overflowed(const QString& time)
{
    m_overflowDue = true;
    m_overflowTime = time;
    // A comparison of everything covers every subtree waiting for one.
    m_subtreesDue.clear();
}

void OverflowRecovery::compareSubtree(int wd)
{
    // A subtree already waiting is not queued twice.
    if (std::find(m_subtreesDue.begin(), m_subtreesDue.end(), wd) == m_subtreesDue.end()) {
        m_subtreesDue.push_back(wd);
    }
}

std::optional<OverflowRecovery::Scope> OverflowRecovery::beginDue()
{
    if (m_running || !isDue()) {
        return std::nullopt;
    }
    // A new pass number keeps marks left by earlier comparisons from counting as visited in this
    // one.
    ++m_pass;
    m_foldersLeft = 0;
    m_changes = 0;
    if (m_overflowDue) {
        m_overflowDue = false;
        m_runningTime = m_overflowTime;
        m_running = Scope{-1};
    } else {
        m_runningTime.clear();
        m_running = Scope{m_subtreesDue.front()};
        m_subtreesDue.pop_front();
    }
    return m_running;
}

bool OverflowRecovery::folderVisited()
{
    // True only on the visit that takes the count from 1 to 0. At 0 it stays 0, with no underflow.
    return m_foldersLeft > 0 && --m_foldersLeft == 0;
}

std::vector<int> OverflowRecovery::goneFolders(const WatchTree& tree) const
{
    if (!m_running) {
        return {};
    }
    std::vector<int> gone = tree.notVisitedIn(m_pass);
    // A subtree comparison keeps only the unreached folders inside that subtree. The scope is
    // sorted first so that `binary_search` works.
    if (m_running->subtreeRoot >= 0) {
        std::vector<int> scope = tree.subtree(m_running->subtreeRoot);
        std::sort(scope.begin(), scope.end());
        std::erase_if(gone, [&scope](int wd) { return !std::binary_search(scope.begin(), scope.end(), wd); });
    }
    return gone;
}

std::optional<WatchWarning> OverflowRecovery::finish()
{
    const std::optional<Scope> finished = std::exchange(m_running, std::nullopt);
    // Only an overflow's comparison yields a warning, with its time and change count.
    if (!finished || finished->subtreeRoot >= 0) {
        return std::nullopt;
    }
    WatchWarning warning;
    warning.kind = WatchWarning::Kind::QueueOverflowed;
    warning.time = m_runningTime;
    warning.count = m_changes;
    return warning;
}
