#pragma once

#include "origin/FileHandle.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>

namespace origin {

/// The folders known to lie outside every client's folders (by handle), so that a flood of
/// changes there costs a lookup per event instead of a path, a /proc read and a check. Filled by
/// the dispatcher, read by the reader; started over whenever the clients' folders change, and an
/// entry found with an older set of folders is not taken.
class OutsideFolders {
public:
    /// True when `folder` is known to lie outside every client's folders; `epoch` is then the
    /// count of starts over so far, to tell later whether the answer still holds.
    bool contains(const FileHandle& folder, std::uint64_t& epoch) const;

    /// How many times the set started over.
    std::uint64_t epoch() const;

    /// Notes that `folder` lies outside every folder of the clients' set `generation`.
    void add(const FileHandle& folder, std::uint64_t generation);

    /// Forgets every folder: the clients' folders are now set `generation`, or a folder moved
    /// where it may hold theirs.
    void startOver(std::uint64_t generation);
    void startOver();

private:
    mutable std::mutex m_mutex;
    std::uint64_t m_generation = 0;
    std::uint64_t m_epoch = 0;
    std::unordered_set<std::string> m_folders;
};

} // namespace origin
