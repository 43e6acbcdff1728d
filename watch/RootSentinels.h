#pragma once

#include <QtGlobal>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class WatchTree;

/// The watch paths themselves: the watch each one has, and the extra watches that tell when a
/// missing watch path comes into being or a watched one is renamed away with a folder above it.
/// What comes into being is handed back to be scanned as new; the caller owns the scan.
class RootSentinels {
public:
    /// `tree` tells which watches belong to the watched tree and must be kept.
    RootSentinels(std::vector<std::string> watchPaths, const WatchTree& tree);

    /// Sets the inotify instance the extra watches are added to.
    void setInotify(int inotifyFd) { m_inotify = inotifyFd; }
    /// The watch paths, in the user's order.
    std::vector<std::string> watchPaths() const;

    /// Notes the watch `wd` that the folder at `path`, visited as a root, got (-1: none). A
    /// watched one has the folders above it watched for their own moves.
    void noteWatch(const std::string& path, int wd);
    /// Watches the nearest folder above the missing watch path `path` for the next step towards
    /// it. Returns `path` when it exists after all, to be scanned as new.
    std::vector<std::string> watchForMissing(const std::string& path);

    /// Whether `wd` waits for a missing watch path.
    bool isSentinel(int wd) const { return m_sentinels.contains(wd); }
    /// Handles an event of the sentinel `wd`; returns the watch paths that came into being, or
    /// that are to be looked for afresh because their sentinel went.
    std::vector<std::string> handleSentinelEvent(int wd, quint32 mask, std::string_view name);
    /// The watch `wd` is gone: it no longer tells about the watch paths below it.
    void forgetFolderAbove(int wd) { m_foldersAbove.erase(wd); }
    /// The descriptors of the watch paths that moved when the folder watched under `wd` did.
    std::vector<int> rootsMovedWith(int wd);
    /// The watch paths among the watches `wds` are unwatched; with `lookAgain`, each is watched
    /// for anew. Returns the ones to be scanned as new at once.
    std::vector<std::string> rootsGoneWith(const std::vector<int>& wds, bool lookAgain);

private:
    struct Root {
        std::string path;
        /// The watch of the folder the path names, or -1 while it is missing.
        int wd = -1;
    };
    /// A folder above watch paths that do not exist (yet), watched for the next step towards them.
    struct Sentinel {
        std::string folder;
        std::vector<std::string> roots;
    };

    void watchFoldersAbove(const std::string& root);

    const WatchTree& m_tree;
    int m_inotify = -1;
    std::vector<Root> m_roots;
    std::unordered_map<int, Sentinel> m_sentinels;
    /// Folders above watch paths, watched for IN_MOVE_SELF: a watch path moves away with them.
    std::unordered_map<int, std::vector<std::string>> m_foldersAbove;
};
