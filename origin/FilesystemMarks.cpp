#include "origin/FilesystemMarks.h"

#include "platform/ErrorText.h"

#include <cerrno>

namespace origin {
namespace {

std::string refusalText(int error)
{
    switch (error) {
    case EXDEV:
        return "the kernel refused a filesystem mark on a subvolume (btrfs)";
    case EOPNOTSUPP:
    case ENODEV:
        return "the filesystem cannot report file handles (overlay, FUSE or network filesystem)";
    default:
        return "filesystem mark refused: " + errorText(error);
    }
}

} // namespace

FilesystemMarks::FilesystemMarks(FanotifyGroup& group, PathResolver& paths)
    : m_group(group)
    , m_paths(paths)
{
}

std::optional<std::string> FilesystemMarks::markForChanges(const std::string& path)
{
    const std::optional<std::uint64_t> fsid = filesystemIdOf(path);
    if (!fsid) {
        return "cannot be read: " + errorText(errno);
    }
    const auto refusal = m_refusals.find(*fsid);
    if (refusal != m_refusals.end()) {
        return refusal->second;
    }
    constexpr std::uint64_t wanted = FanotifyGroup::changeEvents | FanotifyGroup::programStartEvents;
    std::uint64_t& marked = m_markedEvents[*fsid];
    if ((marked & wanted) == wanted) {
        return std::nullopt;
    }
    // The descriptor for open_by_handle_at comes first, so no event of the new mark lacks it.
    if (!m_paths.addFilesystem(path)) {
        return "cannot be opened: " + errorText(errno);
    }
    if (const int error = m_group.markFilesystem(path, wanted); error != 0) {
        std::string why = refusalText(error);
        m_refusals.emplace(*fsid, why);
        return why;
    }
    marked |= wanted;
    return std::nullopt;
}

void FilesystemMarks::markForProgramStarts(const std::string& path)
{
    const std::optional<std::uint64_t> fsid = filesystemIdOf(path);
    if (!fsid || (m_markedEvents[*fsid] & FanotifyGroup::programStartEvents) != 0) {
        return;
    }
    if (m_paths.addFilesystem(path) && m_group.markFilesystem(path, FanotifyGroup::programStartEvents) == 0) {
        m_markedEvents[*fsid] |= FanotifyGroup::programStartEvents;
    }
}

} // namespace origin
