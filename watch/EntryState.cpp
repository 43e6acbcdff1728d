#include "watch/EntryState.h"

#include "watch/DeepPath.h"

#include <fcntl.h>
#include <sys/stat.h>

std::optional<EntryState> readEntryState(int folderFd, const char* name)
{
    struct statx status {};
    constexpr unsigned Wanted = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_CTIME | STATX_UID | STATX_GID;
    // An empty name reads the folder open as `folderFd` itself.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
    if (::statx(folderFd, name, flags, Wanted, &status) != 0) {
        return std::nullopt;
    }
    EntryState state;
    state.inode = status.stx_ino;
    state.size = status.stx_size;
    state.changeTimeNs = qint64(status.stx_ctime.tv_sec) * 1000000000 + status.stx_ctime.tv_nsec;
    state.owner = {status.stx_uid, status.stx_gid};
    state.isFolder = S_ISDIR(status.stx_mode);
    return state;
}

std::optional<EntryState> readEntryStateOf(const std::string& path)
{
    if (fitsKernelPath(path)) {
        return readEntryState(AT_FDCWD, path.c_str());
    }
    // Too long for the kernel whole: its folder is reached step by step, then the entry read there.
    const std::size_t slash = path.rfind('/');
    const UniqueFd folder = openFolderPath(path.substr(0, slash), true);
    if (!folder.isValid()) {
        return std::nullopt;
    }
    return readEntryState(folder.get(), path.c_str() + slash + 1);
}
