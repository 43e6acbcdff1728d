#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

/// Owner and group of a file.
struct FileOwner {
    uid_t uid = 0;
    gid_t gid = 0;

    friend bool operator==(const FileOwner&, const FileOwner&) = default;
};

/// The owners of the items in the watched folders, to tell a change of owner from other attribute
/// changes. A folder's owner is the expected owner of its items; only items owned by someone else
/// are stored one by one. Folders are known by their watch descriptor.
class OwnerTracker {
public:
    /// A new item whose owner is still to be read: its folder and its name there.
    using NewItem = std::pair<int, std::string>;

    /// Remembers `owner` as the owner of the folder watched under `wd`.
    void setFolderOwner(int wd, FileOwner owner) { m_folderOwners.insert_or_assign(wd, owner); }
    /// The folder watched under `wd` is no longer watched.
    void forgetFolder(int wd) { m_folderOwners.erase(wd); }

    /// The owner last seen for item `name` in folder `folder`.
    FileOwner expectedOwner(int folder, std::string_view name) const;
    /// Remembers `owner` as the owner of item `name` in folder `folder`.
    void remember(int folder, std::string_view name, FileOwner owner);
    /// Item `name` of folder `folder` is gone.
    void forget(int folder, std::string_view name);

    /// Reads the owner of `path`, item `name` of folder `folder`, and remembers it; false when it
    /// cannot be read.
    bool read(int folder, std::string_view name, const std::string& path);
    /// Reads the owner of `path`; true when it is not the one expected, and then remembers it.
    bool changed(int folder, std::string_view name, const std::string& path);

    /// Keeps item `name` of folder `folder` to have its owner read later.
    void readLater(int folder, std::string_view name);
    /// Whether items kept by `readLater` wait.
    bool hasNewItems() const { return !m_newItems.empty(); }
    /// Hands over the oldest items kept by `readLater`, a slice at a time.
    std::vector<NewItem> takeNewItems();

private:
    static std::string itemKey(int folder, std::string_view name);

    std::unordered_map<int, FileOwner> m_folderOwners;
    std::unordered_map<std::string, FileOwner> m_unusualOwners;
    /// Items made since the last idle moment whose owner is still to be read.
    std::vector<NewItem> m_newItems;
};
