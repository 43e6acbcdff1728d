#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

/// Which folders are a freedesktop Trash of this user: the home Trash, `<data folder>/Trash`, and
/// a volume's, at the top of a mounted volume: `<mount point>/.Trash-<uid>` or
/// `<mount point>/.Trash/<uid>`. A folder that only looks like one (a "Trash/files" anywhere
/// else, a ".Trash-<uid>" below a folder that is no mount point, another user's number) is not
/// one: what is moved into it is reported as into any folder. The one test of the engine; its
/// verdict travels with each rename half to the classifier.
class TrashFolders {
public:
    /// Whether a whole path, spelled as the events spell it, is a mount point.
    using IsMountPoint = std::function<bool(const std::string& path)>;
    /// Where a path lies in a Trash.
    enum class Part {
        None,  ///< not in a Trash
        Files, ///< in its "files" folder (the trashed items), at any depth
        Info,  ///< in its "info" folder (their .trashinfo files)
    };

    TrashFolders(std::string homeTrash, uid_t uid, IsMountPoint isMountPoint);
    /// This user's: the home Trash in `dataFolder`, or when that is empty in the data folder the
    /// environment gives ($XDG_DATA_HOME, else ~/.local/share).
    static TrashFolders ofThisUser(const std::string& dataFolder, IsMountPoint isMountPoint);

    /// When `filesFolder` is the "files" folder of a Trash: the folder its items' relative
    /// "Path=" values start from (the volume's top; the home Trash's data folder).
    std::optional<std::string> topFolderOf(std::string_view filesFolder) const;
    /// Whether `path` lies below a Trash's "files" or "info" folder.
    Part partOf(std::string_view path) const;
    /// Whether `path` is an item right in a Trash's "files" folder.
    bool isTrashedItem(std::string_view path) const;

private:
    /// The Trash folder that `folder` (a ".../files" or ".../info" folder) belongs to; its top.
    std::optional<std::string> topOfTrashPart(std::string_view folder) const;

    const std::string m_homeTrash;
    const std::string m_uid;
    const IsMountPoint m_isMountPoint;
};
