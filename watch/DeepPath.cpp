#include "watch/DeepPath.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string_view>

bool fitsKernelPath(const std::string& path)
{
    return path.size() < PATH_MAX;
}

UniqueFd openFolderPath(const std::string& path, bool followLast)
{
    constexpr int PathFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    if (fitsKernelPath(path)) {
        return UniqueFd(::openat(AT_FDCWD, path.c_str(), PathFlags | (followLast ? 0 : O_NOFOLLOW)));
    }
    // The deepest ancestor that the kernel takes whole; the rest is walked name by name, each step
    // refusing a symbolic link, so a folder swapped for a link cannot lead the walk elsewhere.
    std::size_t split = path.rfind('/', PATH_MAX - 1);
    if (split == std::string::npos || split == 0) {
        errno = ENAMETOOLONG;
        return UniqueFd();
    }
    UniqueFd folder(::openat(AT_FDCWD, path.substr(0, split).c_str(), PathFlags));
    while (folder.isValid() && split < path.size()) {
        const std::size_t start = split + 1;
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        split = end;
        if (end == start) {
            continue; // a doubled slash
        }
        const std::string name = path.substr(start, end - start);
        const bool last = end == path.size();
        folder = UniqueFd(::openat(folder.get(), name.c_str(), PathFlags | (last && followLast ? 0 : O_NOFOLLOW)));
    }
    return folder;
}

std::string descriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}
