#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The mount points that appeared and disappeared between two mount tables, in table order.
struct MountChanges {
    std::vector<std::string> mounted;
    std::vector<std::string> unmounted;
};

/// The mount points of the system, as /proc/self/mountinfo lists them.
class MountTable {
public:
    MountTable() = default;

    /// Reads the mount points out of the text of /proc/self/mountinfo. Malformed lines are skipped.
    static MountTable parse(std::string_view mountinfo);

    /// Undoes the octal escapes (such as "\040" for a space) of a mountinfo field.
    static std::string unescapeField(std::string_view field);

    /// What was mounted and unmounted from this table to `newer`. Stacked mounts on one point
    /// count one by one.
    MountChanges changesTo(const MountTable& newer) const;
    const std::vector<std::string>& mountPoints() const { return m_mountPoints; }

private:
    std::vector<std::string> m_mountPoints;
};
