#pragma once

#include "platform/UniqueFd.h"
#include "watch/MountTable.h"

#include <string>
#include <vector>

/// Follows the system's mount table and tells which mount points under the watch paths came and
/// went, each spelled under the watch path the user gave (which may be a symbolic link).
class MountWatcher {
public:
    /// A mount point under a watch path that was mounted or unmounted.
    struct Change {
        std::string path;
        bool mounted = false;

        friend bool operator==(const Change&, const Change&) = default;
    };

    /// Follows the mounts under `watchPaths`, given without trailing slashes.
    explicit MountWatcher(const std::vector<std::string>& watchPaths);

    /// Opens the mount table and reads it. False when it cannot be opened: mounts then go
    /// unreported, and `descriptor` is -1.
    bool open(const std::string& mountInfoPath = "/proc/self/mountinfo");
    /// The descriptor to poll for POLLPRI, which the kernel raises when the table changes.
    int descriptor() const { return m_mountInfo.get(); }
    /// Reads the table again; what was unmounted under the watch paths, then what was mounted.
    std::vector<Change> readChanges();
    /// Whether `path`, as the table or a watch path spells it, is a mount point as the table
    /// was last read.
    bool isMountPoint(const std::string& path) const;

private:
    struct WatchPath {
        std::string path;
        std::string realPath;
    };

    std::string readMountInfo() const;
    std::string pathUnderWatchPath(const std::string& mountPoint) const;

    std::vector<WatchPath> m_watchPaths;
    UniqueFd m_mountInfo;
    MountTable m_table;
};
