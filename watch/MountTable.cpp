/*
 * Turns the text of a mountinfo file into a list of mount points and compares two such lists.
 * parse takes the fifth space-separated field of each line, keeps it only when it starts with a
 * slash and undoes its octal escapes. changesTo then finds, in each direction, the points one
 * table has beyond the other.
 */
#include "watch/MountTable.h"

#include <unordered_map>

namespace {

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

/// Counts the occurrences of each text of `list` that are not in `other`'s counts.
std::vector<std::string> surplus(const std::vector<std::string>& list, const std::vector<std::string>& other)
{
    // Each text of other starts with the number of times it appears there, and each match in list
    // uses up one; with list {"/a", "/a"} and other {"/a"}, the second "/a" is surplus.
    std::unordered_map<std::string, int> remaining;
    for (const std::string& item : other) {
        ++remaining[item];
    }
    std::vector<std::string> result;
    for (const std::string& item : list) {
        // operator[] inserts a zero count for a text that other lacks, so that text lands in the
        // result.
        int& count = remaining[item];
        if (count > 0) {
            --count;
        } else {
            result.push_back(item);
        }
    }
    return result;
}

} // namespace

MountTable MountTable::parse(std::string_view mountinfo)
{
    MountTable table;
    while (!mountinfo.empty()) {
        const std::size_t end = mountinfo.find('\n');
        std::string_view line = mountinfo.substr(0, end);
        // The last line may lack a newline; npos then empties the rest, so the loop ends after
        // that line.
        mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
        // Fields: mount id, parent id, major:minor, root, mount point, ...
        for (int skipped = 0; skipped < 4 && !line.empty(); ++skipped) {
            // A line with fewer than four spaces ends up empty and is then dropped by the slash
            // test below.
            const std::size_t space = line.find(' ');
            line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        }
        const std::string_view field = line.substr(0, line.find(' '));
        // Only a field that starts with a slash counts, which also skips blank and short lines.
        if (!field.empty() && field.front() == '/') {
            table.m_mountPoints.push_back(unescapeField(field));
        }
    }
    return table;
}

std::string MountTable::unescapeField(std::string_view field)
{
    std::string result;
    result.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The test i + 3 < size keeps all three digits inside the field; anything else, such as a
        // lone trailing backslash, is copied as it is. For example, "\040" gives 0*64 + 4*8 + 0 =
        // 32.
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) && isOctalDigit(field[i + 2]) &&
            isOctalDigit(field[i + 3])) {
            result +=
                static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            result += field[i];
        }
    }
    return result;
}

MountChanges MountTable::changesTo(const MountTable& newer) const
{
    // Mounted is what newer has beyond this table, and unmounted is the reverse; each list keeps
    // the order of the table it came from.
    return {surplus(newer.m_mountPoints, m_mountPoints), surplus(m_mountPoints, newer.m_mountPoints)};
}
