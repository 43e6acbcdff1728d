#include "watch/RootSentinels.h"

#include "watch/JoinedPath.h"
#include "watch/WatchTree.h"

#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>

RootSentinels::RootSentinels(std::vector<std::string> watchPaths, const WatchTree& tree)
    : m_tree(tree)
{
    for (std::string& path : watchPaths) {
        m_roots.push_back({std::move(path)});
    }
}

std::vector<std::string> RootSentinels::watchPaths() const
{
    std::vector<std::string> paths;
    for (const Root& root : m_roots) {
        paths.push_back(root.path);
    }
    return paths;
}

void RootSentinels::noteWatch(const std::string& path, int wd)
{
    for (Root& root : m_roots) {
        if (root.path == path) {
            root.wd = wd;
        }
    }
    if (wd >= 0) {
        watchFoldersAbove(path);
    }
}

std::vector<std::string> RootSentinels::watchForMissing(const std::string& path)
{
    // The nearest folder above it that exists is watched for the next step towards it. Added to
    // any mask it may already have, so a folder of the watched tree keeps its own events.
    std::string folder = path;
    while (folder != "/") {
        const std::size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos) {
            return {};
        }
        folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
        const int wd = ::inotify_add_watch(m_inotify, folder.c_str(),
                                           IN_CREATE | IN_MOVED_TO | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD);
        if (wd >= 0) {
            Sentinel& sentinel = m_sentinels[wd];
            sentinel.folder = folder;
            sentinel.roots.push_back(path);
            // The next step may have come into being before this watch was in place: look once.
            const std::size_t stepEnd = path.find('/', folder.size() + 1);
            const std::string step = path.substr(0, stepEnd);
            struct stat status {};
            if (::stat(step.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
                return {path};
            }
            return {};
        }
        if (errno != ENOENT) {
            return {};
        }
    }
    return {};
}

std::vector<std::string> RootSentinels::handleSentinelEvent(int wd, quint32 mask, std::string_view name)
{
    Sentinel& sentinel = m_sentinels[wd];
    // A folder that is deleted or renamed no longer leads to the watch paths it was waited in for:
    // each of them is looked for afresh from the nearest folder that exists.
    const bool gone = mask & (IN_IGNORED | IN_MOVE_SELF);
    // Not only a folder: a symbolic link to one may be the watch path or a step towards it. What
    // is no folder at all is waited for again when it is looked at.
    if (!gone && !(mask & (IN_CREATE | IN_MOVED_TO))) {
        return {};
    }
    const std::string step = joinedPath(sentinel.folder, name);
    std::vector<std::string> waiting;
    std::vector<std::string> arrived;
    for (std::string& root : sentinel.roots) {
        // The new folder is the watch path itself or a folder on the way to it.
        const bool onTheWay = !gone && (root == step || root.compare(0, step.size() + 1, step + '/') == 0);
        (gone || onTheWay ? arrived : waiting).push_back(std::move(root));
    }
    if (waiting.empty()) {
        if (!(mask & IN_IGNORED) && !m_tree.find(wd) && !m_foldersAbove.contains(wd)) {
            ::inotify_rm_watch(m_inotify, wd);
        }
        m_sentinels.erase(wd);
    } else {
        sentinel.roots = std::move(waiting);
    }
    // Everything in a watch path that has just come into being is new.
    return arrived;
}

std::vector<int> RootSentinels::rootsMovedWith(int wd)
{
    std::vector<int> moved;
    for (const Root& root : m_roots) {
        if (root.wd == wd) {
            moved.push_back(wd);
        }
    }
    const auto above = m_foldersAbove.find(wd);
    if (above == m_foldersAbove.end()) {
        return moved;
    }
    for (const Root& root : m_roots) {
        const bool below = std::find(above->second.begin(), above->second.end(), root.path) != above->second.end();
        if (below && root.wd >= 0 && std::find(moved.begin(), moved.end(), root.wd) == moved.end()) {
            moved.push_back(root.wd);
        }
    }
    // The folder now stands elsewhere: it no longer says anything about the watch paths' names.
    m_foldersAbove.erase(above);
    if (!m_tree.find(wd) && !m_sentinels.contains(wd)) {
        ::inotify_rm_watch(m_inotify, wd);
    }
    return moved;
}

std::vector<std::string> RootSentinels::rootsGoneWith(const std::vector<int>& wds, bool lookAgain)
{
    // A watch path that went away is watched for again, as one that did not exist at the start.
    std::vector<std::string> toScan;
    for (Root& root : m_roots) {
        if (root.wd >= 0 && std::find(wds.begin(), wds.end(), root.wd) != wds.end()) {
            root.wd = -1;
            if (lookAgain) {
                for (std::string& path : watchForMissing(root.path)) {
                    toScan.push_back(std::move(path));
                }
            }
        }
    }
    return toScan;
}

void RootSentinels::watchFoldersAbove(const std::string& root)
{
    // No watched folder reports its parent being renamed, so each folder above the watch path
    // reports its own move. Added to any mask it already has; the root folder cannot move.
    std::string folder = root;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    for (std::size_t slash = folder.find_last_of('/'); slash != std::string::npos && slash > 0;
         slash = folder.find_last_of('/')) {
        folder.resize(slash);
        const int wd = ::inotify_add_watch(m_inotify, folder.c_str(), IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD);
        if (wd < 0) {
            continue; // not searchable, or the watch limit: that level cannot tell
        }
        std::vector<std::string>& roots = m_foldersAbove[wd];
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) {
            roots.push_back(root);
        }
    }
}
