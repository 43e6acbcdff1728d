#pragma once

#include <string>
#include <string_view>

/// `name` inside `folder`: "/" between them, except after the root folder itself.
inline void appendToPath(std::string& path, std::string_view name)
{
    if (path != "/") {
        path += '/';
    }
    path += name;
}

/// The path of `name` inside `folder`.
inline std::string joinedPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    appendToPath(path, name);
    return path;
}
