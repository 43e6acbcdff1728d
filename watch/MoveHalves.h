#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

/// The first halves of moves (IN_MOVED_FROM) still waiting for their second half. The kernel
/// queues the two halves of a move one right after the other when both folders are watched, so a
/// first half still alone two reads of the queue later went out of the watched tree; an
/// IN_MOVED_TO whose cookie no first half here has came in from outside it.
class MoveHalves {
public:
    struct Half {
        std::string path;
        quint32 cookie = 0;
        /// The read of the kernel queue that gave it.
        quint64 read = 0;
        /// A folder's parent watch and name, to drop its watches once it went; -1 for a file.
        int folderParent = -1;
        std::string name;
        /// When it was read.
        std::chrono::steady_clock::time_point at{};
    };

    /// A first half was read.
    void firstHalfRead(Half half);
    /// An IN_MOVED_TO with `cookie` came: its first half when that was read in the watched tree,
    /// which it then pairs.
    std::optional<Half> secondHalfCame(quint32 cookie);
    /// The first half for `path` was given its second half another way (an item found in a new
    /// Trash).
    void pairedByPath(const std::string& path);
    /// The first halves given by read `read` or earlier, and at `readBy` or earlier, which went
    /// out of the watched tree. They are forgotten.
    std::vector<Half> movedOut(quint64 read,
                               std::chrono::steady_clock::time_point readBy = std::chrono::steady_clock::time_point::max());
    bool isEmpty() const { return m_halves.empty(); }

private:
    std::vector<Half> m_halves;
};
