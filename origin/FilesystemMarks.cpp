/*
 * Keeps one fanotify filesystem mark per filesystem and tracks which clients hold each one. A
 * client's folder goes through mark, which finds the folder's filesystem id, turns away
 * filesystems the kernel refused before or that would put the uid over its limit, and marks the
 * filesystem for changes and program starts. The client then reports its whole set through hold,
 * and any filesystem that left it and no other client holds loses its change events in dropUnheld.
 * m_filesystems and the PathResolver's descriptor map are kept in step: an entry leaves both once
 * no events remain marked on it.
 */
#include "origin/FilesystemMarks.h"

#include "platform/ErrorText.h"

#include <cerrno>
#include <fcntl.h>

namespace origin {
namespace {

// What a client's filesystem is marked for: its changes, and the programs started from it.
constexpr std::uint64_t clientEvents = FanotifyGroup::changeEvents | FanotifyGroup::programStartEvents;

// Turns a markFilesystem error number into the reason given to the client: EXDEV, EOPNOTSUPP and
// ENODEV get fixed texts, and any other error gets its errno text.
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

// Counts the distinct filesystems the uid would hold if this client held chosen plus added. Other
// clients of the same uid add their held sets, while this client's own held set is skipped because
// chosen stands in for it. Example: another client of the uid holds {1,2}, chosen is {2} and added
// is 3, so the union {1,2,3} gives 3.
std::size_t FilesystemMarks::filesystemsOf(uid_t uid, std::uint64_t clientId, const std::set<std::uint64_t>& chosen,
                                           std::uint64_t added) const
{
    std::set<std::uint64_t> all = chosen;
    all.insert(added);
    for (const auto& [id, holder] : m_holders) {
        if (id != clientId && holder.uid == uid) {
            all.insert(holder.filesystems.begin(), holder.filesystems.end());
        }
    }
    return all.size();
}

std::optional<std::string> FilesystemMarks::mark(std::uint64_t clientId, uid_t uid, UniqueFd folder,
                                                 const std::set<std::uint64_t>& chosen, std::uint64_t& fsid)
{
    // The folder is read here for its filesystem id; it is kept only if it becomes that
    // filesystem's first descriptor.
    const std::optional<std::uint64_t> id = filesystemIdOf(folder.get());
    if (!id) {
        return "cannot be read: " + errorText(errno);
    }
    fsid = *id;
    // A filesystem the kernel refused before gets the same answer at once, without asking the
    // kernel again.
    if (const auto refusal = m_refusals.find(fsid); refusal != m_refusals.end()) {
        return refusal->second;
    }
    // The new filesystem is already counted, so a uid with 8 filesystems is refused a ninth but
    // can still mark one of its 8 again.
    if (filesystemsOf(uid, clientId, chosen, fsid) > maxFilesystemsPerUid) {
        return "too many filesystems for this uid (at most " + std::to_string(maxFilesystemsPerUid) + ")";
    }
    // operator[] makes an empty entry for a new filesystem; the failure path below erases it again
    // when nothing ends up marked on it.
    Filesystem& filesystem = m_filesystems[fsid];
    // Both change and program-start events are marked already, for example through another client,
    // so there is nothing to add. A filesystem marked only for program starts falls through and
    // gets the change events added.
    if ((filesystem.events & clientEvents) == clientEvents) {
        return std::nullopt;
    }
    // The first descriptor kept on a filesystem stays its only one; a later folder is not stored.
    if (!filesystem.folder) {
        filesystem.folder = std::make_shared<const UniqueFd>(std::move(folder));
    }
    // The descriptor for open_by_handle_at comes first, so no event of the new mark lacks it.
    m_paths.addFilesystem(fsid, filesystem.folder);
    if (const int error = m_group.markFilesystem(filesystem.folder->get(), clientEvents); error != 0) {
        std::string why = refusalText(error);
        // A shortage passes; a refusal by the kernel stays what it is for this filesystem.
        if (error != EMFILE && error != ENFILE && error != ENOMEM) {
            m_refusals.emplace(fsid, why);
        }
        // Only an entry with no events marked is dropped, together with its resolver descriptor;
        // one that already has program-start events keeps both.
        if (filesystem.events == 0) {
            m_paths.removeFilesystem(fsid);
            m_filesystems.erase(fsid);
        }
        return why;
    }
    filesystem.events |= clientEvents;
    return std::nullopt;
}

bool FilesystemMarks::isHeld(std::uint64_t fsid) const
{
    for (const auto& [id, holder] : m_holders) {
        if (holder.filesystems.contains(fsid)) {
            return true;
        }
    }
    return false;
}

void FilesystemMarks::hold(std::uint64_t clientId, uid_t uid, std::set<std::uint64_t> filesystems)
{
    std::set<std::uint64_t> before;
    if (const auto found = m_holders.find(clientId); found != m_holders.end()) {
        before = std::move(found->second.filesystems);
        m_holders.erase(found);
    }
    // An empty set takes the client out of m_holders altogether, which release relies on.
    if (!filesystems.empty()) {
        m_holders.emplace(clientId, Holder{uid, std::move(filesystems)});
    }
    // The new set is already in place, so a filesystem in both the old and new sets counts as held
    // and keeps its mark.
    for (const std::uint64_t fsid : before) {
        if (!isHeld(fsid)) {
            dropUnheld(fsid);
        }
    }
}

// Takes the events no longer needed off the kernel mark, and drops the descriptor and the entry
// once no events remain.
void FilesystemMarks::dropUnheld(std::uint64_t fsid)
{
    const auto found = m_filesystems.find(fsid);
    if (found == m_filesystems.end()) {
        return;
    }
    Filesystem& filesystem = found->second;
    // A filesystem that holds programs keeps its mark for program starts, and its descriptor.
    const std::uint64_t kept = m_programFilesystems.contains(fsid) ? FanotifyGroup::programStartEvents : 0;
    // Example: a program filesystem marked with clientEvents has kept equal to programStartEvents,
    // so only changeEvents are unmarked, and the entry and its descriptor stay.
    if ((filesystem.events & ~kept) != 0) {
        m_group.unmarkFilesystem(filesystem.folder->get(), filesystem.events & ~kept);
    }
    filesystem.events = kept;
    if (kept == 0) {
        m_paths.removeFilesystem(fsid);
        m_filesystems.erase(found);
    }
}

// Opens path as a directory only to learn its filesystem. A path that does not open, or a
// filesystem already marked for program starts, is passed over silently.
void FilesystemMarks::markForProgramStarts(const std::string& path)
{
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::optional<std::uint64_t> fsid = folder.isValid() ? filesystemIdOf(folder.get()) : std::nullopt;
    if (!fsid || m_programFilesystems.contains(*fsid)) {
        return;
    }
    Filesystem& filesystem = m_filesystems[*fsid];
    if (!filesystem.folder) {
        filesystem.folder = std::make_shared<const UniqueFd>(std::move(folder));
    }
    // Here the descriptor reaches the resolver only after the kernel accepts the mark. On failure,
    // only an entry that had no events is erased.
    if (m_group.markFilesystem(filesystem.folder->get(), FanotifyGroup::programStartEvents) == 0) {
        m_paths.addFilesystem(*fsid, filesystem.folder);
        filesystem.events |= FanotifyGroup::programStartEvents;
        m_programFilesystems.insert(*fsid);
    } else if (filesystem.events == 0) {
        m_filesystems.erase(*fsid);
    }
}

} // namespace origin
