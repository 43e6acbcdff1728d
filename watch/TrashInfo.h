#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Where the item lived before it was trashed, as the text of its .trashinfo file records it: its "Path=" key in the
/// "[Trash Info]" group, with %XX escapes decoded, taken from `topFolder` when relative. Nullopt
/// when the text is not a .trashinfo or the path is malformed.
std::optional<std::string> trashInfoOriginalPath(std::string_view contents, std::string_view topFolder);

/// Where the item `name` in the Trash "files" folder `filesFolder`, whose relative paths start
/// from `topFolder`, lived before it was trashed, read from its .trashinfo file; nullopt when the
/// file is missing, not a regular file, too large or malformed.
std::optional<std::string> trashedItemOriginalPath(const std::string& filesFolder, std::string_view topFolder,
                                                   std::string_view name);
