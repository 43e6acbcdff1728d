/*
 * String helpers on absolute paths. They return string_views into their argument, which must
 * outlive the result.
 */
#include "origin/PathPrefix.h"

namespace origin {

bool isAtOrBelow(std::string_view folder, std::string_view path)
{
    // The root holds every absolute path, and the boundary test below would wrongly ask for a
    // second slash.
    if (folder == "/") {
        return path.starts_with('/');
    }
    if (!path.starts_with(folder)) {
        return false;
    }
    // Example: folder "/a/b" against "/a/bc" matches the prefix, but the character at index 4 is
    // 'c', so the result is false.
    return path.size() == folder.size() || path[folder.size()] == '/';
}

std::string_view parentOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    // For "/a" the slash is at 0 and the result is "/". A path with no slash gives an empty view.
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string_view withoutTrailingSlash(std::string_view path)
{
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    return path;
}

} // namespace origin
