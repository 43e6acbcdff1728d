#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The folder that relative "Path=" values of a freedesktop Trash start from, when `filesFolder`
/// is the "files" folder of one (".../Trash/files", ".../.Trash-UID/files", ".../.Trash/UID/files");
/// nullopt for any other folder.
std::optional<std::string> trashTopFolder(std::string_view filesFolder);

/// Where the item lived before it was trashed, as the text of its .trashinfo file records it: its "Path=" key in the
/// "[Trash Info]" group, with %XX escapes decoded, taken from `topFolder` when relative. Nullopt
/// when the text is not a .trashinfo or the path is malformed.
std::optional<std::string> trashInfoOriginalPath(std::string_view contents, std::string_view topFolder);

/// Where the item `name` in the Trash "files" folder `filesFolder` lived before it was trashed,
/// read from its .trashinfo file; nullopt when the folder is not a Trash's or the file is missing, not a
/// regular file, too large or malformed.
std::optional<std::string> trashedItemOriginalPath(const std::string& filesFolder, std::string_view name);
