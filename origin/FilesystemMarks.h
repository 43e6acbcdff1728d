#pragma once

#include "origin/FanotifyGroup.h"
#include "origin/PathResolver.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace origin {

/// The filesystem marks of the helper's group, one per filesystem, added as clients register
/// folders on them and kept for the helper's lifetime. Used by the client thread.
class FilesystemMarks {
public:
    FilesystemMarks(FanotifyGroup& group, PathResolver& paths);

    /// Marks the filesystem holding `path` for changes and program starts. Returns why it
    /// carries no origin (the kernel refused the mark), or nothing when it is marked.
    std::optional<std::string> markForChanges(const std::string& path);

    /// Marks the filesystem holding `path` for program starts only (where programs live).
    void markForProgramStarts(const std::string& path);

private:
    FanotifyGroup& m_group;
    PathResolver& m_paths;
    std::map<std::uint64_t, std::uint64_t> m_markedEvents; // fsid -> events marked
    std::map<std::uint64_t, std::string> m_refusals;       // fsid -> why
};

} // namespace origin
