#pragma once

#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

/// Owner and group of a file.
struct FileOwner {
    uid_t uid = 0;
    gid_t gid = 0;

    friend bool operator==(const FileOwner&, const FileOwner&) = default;
};

/// The bookkeeping of the watched folders: each watch descriptor with its parent's descriptor and
/// its name there (a root or mount point holds its whole path and no parent), so a moved folder
/// needs one update and paths are built on demand. It also remembers owners, to tell a change of
/// owner from other attribute changes: a folder's owner is the expected owner of its items, and
/// only items owned by someone else are stored one by one.
class WatchTree {
public:
    struct Entry {
        int parent = -1;
        /// The scan pass that last visited the folder; a rescan drops the folders it missed.
        quint32 pass = 0;
        FileOwner owner;
        std::string name;
    };

    /// The folder watched under `wd`, or nullptr.
    Entry* find(int wd);
    const Entry* find(int wd) const;
    /// Adds the folder watched under `wd`; returns it.
    Entry& insert(int wd, Entry entry);
    void erase(int wd);
    std::size_t size() const { return m_entries.size(); }

    /// The full path of the folder watched under `wd` (empty when unknown).
    std::string pathOf(int wd) const;
    /// The descriptor of the watched folder `name` in folder `parent`, if any.
    std::optional<int> findChild(int parent, std::string_view name) const;
    /// `wd` and the descriptors of every watched folder below it.
    std::vector<int> subtree(int wd) const;
    /// The descriptors not visited by scan pass `pass`.
    std::vector<int> notVisitedIn(quint32 pass) const;

    /// The owner last seen for item `name` in folder `parent`.
    FileOwner expectedOwner(int parent, std::string_view name) const;
    /// Remembers `owner` as the owner of item `name` in folder `parent`.
    void rememberOwner(int parent, std::string_view name, FileOwner owner);
    void forgetOwner(int parent, std::string_view name);

private:
    static std::string ownerKey(int parent, std::string_view name);

    std::unordered_map<int, Entry> m_entries;
    std::unordered_map<std::string, FileOwner> m_unusualOwners;
};
