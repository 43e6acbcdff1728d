#include "watch/TrashFolders.h"

#include <QStandardPaths>

#include <unistd.h>

namespace {

std::string_view parentOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

std::string_view nameOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

TrashFolders::TrashFolders(std::string homeTrash, uid_t uid, IsMountPoint isMountPoint)
    : m_homeTrash(withoutTrailingSlashes(std::move(homeTrash)))
    , m_uid(std::to_string(uid))
    , m_isMountPoint(std::move(isMountPoint))
{
}

TrashFolders TrashFolders::ofThisUser(const std::string& dataFolder, IsMountPoint isMountPoint)
{
    // The data folder as GLib, which trashes for the desktop, finds it.
    const std::string folder =
        !dataFolder.empty()
            ? withoutTrailingSlashes(dataFolder)
            : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    return TrashFolders(folder.empty() ? std::string() : folder + "/Trash", ::getuid(), std::move(isMountPoint));
}

std::optional<std::string> TrashFolders::topOfTrashPart(std::string_view folder) const
{
    const std::string_view trash = parentOf(folder);
    if (trash.empty()) {
        return std::nullopt;
    }
    if (!m_homeTrash.empty() && trash == m_homeTrash) {
        return std::string(parentOf(trash));
    }
    const std::string_view trashName = nameOf(trash);
    std::string top;
    if (trashName.size() == 7 + m_uid.size() && trashName.starts_with(".Trash-") && trashName.ends_with(m_uid)) {
        top = parentOf(trash);
    } else if (trashName == m_uid && nameOf(parentOf(trash)) == ".Trash") {
        top = parentOf(parentOf(trash));
    } else {
        return std::nullopt;
    }
    if (top.empty() || !m_isMountPoint || !m_isMountPoint(top)) {
        return std::nullopt;
    }
    return top;
}

std::optional<std::string> TrashFolders::topFolderOf(std::string_view filesFolder) const
{
    if (nameOf(filesFolder) != "files") {
        return std::nullopt;
    }
    return topOfTrashPart(filesFolder);
}

TrashFolders::Part TrashFolders::partOf(std::string_view path) const
{
    // Every "files" or "info" folder on the way down may be a Trash's.
    for (std::size_t end = path.find('/', 1); end != std::string_view::npos; end = path.find('/', end + 1)) {
        const std::string_view folder = path.substr(0, end);
        const std::string_view name = nameOf(folder);
        if ((name == "files" || name == "info") && topOfTrashPart(folder)) {
            return name == "files" ? Part::Files : Part::Info;
        }
    }
    return Part::None;
}

bool TrashFolders::isTrashedItem(std::string_view path) const
{
    return topFolderOf(parentOf(path)).has_value();
}
