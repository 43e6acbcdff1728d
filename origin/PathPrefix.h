#pragma once

#include <string_view>

namespace origin {

/// True when `path` is `folder` itself or lies below it, at a path-component boundary
/// ("/a/b" holds "/a/b/c" but not "/a/bc"). Both are absolute and without trailing slash,
/// except the root "/".
bool isAtOrBelow(std::string_view folder, std::string_view path);

/// The folder that holds `path` ("/a/b" for "/a/b/c", "/" for "/a").
std::string_view parentOf(std::string_view path);

/// `path` without trailing slashes (keeping "/").
std::string_view withoutTrailingSlash(std::string_view path);

} // namespace origin
