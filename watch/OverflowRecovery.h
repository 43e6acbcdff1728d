#pragma once

#include "watch/WatchWarning.h"

#include <QString>
#include <QtGlobal>

#include <deque>
#include <optional>
#include <vector>

class WatchTree;

/// The bookkeeping of comparing folders with what was known of them: after a kernel queue
/// overflow every folder, and once a folder that could not be read through a comparison can be
/// read again, its subtree. One comparison runs at a time; each is a scan pass over its folders,
/// and the folders of its scope that the pass did not reach are gone. The scan does the visiting.
class OverflowRecovery {
public:
    /// What one comparison covers.
    struct Scope {
        /// The folder whose subtree is compared; -1: every watch path.
        int subtreeRoot = -1;
        friend bool operator==(const Scope&, const Scope&) = default;
    };

    /// The kernel queue overflowed at `time` (HH:mm:ss): every folder is to be compared.
    void overflowed(const QString& time);
    /// The subtree of the folder watched under `wd` is to be compared: it was unreadable through a
    /// comparison and can be read, or a folder in it moved without a word.
    void compareSubtree(int wd);

    /// The next comparison to begin, when none runs and one is due; it then runs.
    std::optional<Scope> beginDue();
    bool isDue() const { return m_overflowDue || !m_subtreesDue.empty(); }
    bool isRunning() const { return m_running.has_value(); }
    /// The pass that marks the folders the running comparison visited.
    quint32 pass() const { return m_pass; }

    /// A folder of the running comparison was put on the scan stack.
    void folderQueued() { ++m_foldersLeft; }
    /// A folder of the running comparison was visited; true when it was the last one.
    bool folderVisited();
    /// The running comparison found `count` changes.
    void changesFound(quint64 count) { m_changes += count; }

    /// The folders of the running comparison's scope that its pass did not reach.
    std::vector<int> goneFolders(const WatchTree& tree) const;
    /// Ends the running comparison; the warning to give when it was an overflow's.
    std::optional<WatchWarning> finish();

private:
    quint32 m_pass = 1;
    std::optional<Scope> m_running;
    bool m_overflowDue = false;
    QString m_overflowTime;
    /// The time of the overflow the running comparison answers.
    QString m_runningTime;
    std::deque<int> m_subtreesDue;
    std::size_t m_foldersLeft = 0;
    quint64 m_changes = 0;
};
