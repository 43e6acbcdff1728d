#pragma once

#include "watch/EntryState.h"
#include "watch/FolderEntries.h"

#include <QtGlobal>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

/// What the engine last knew of every entry of every watched folder (name, inode, type, owner,
/// size and change time), kept current by the live events. It tells a change of owner from other
/// attribute changes, and after a kernel queue overflow it tells what changed while events were
/// lost. Folders are known by their watch descriptor, in one array sorted by it; owners are kept
/// once in a small table.
class KnownEntries {
public:
    /// An entry whose state is still to be read: its folder and its name there.
    using NewItem = std::pair<int, std::string>;

    /// A difference found by `replaceFolder`: entry `name` of the folder, and its record flags.
    struct Difference {
        std::string name;
        quint32 flags = 0;
    };

    /// Remembers `owner` as the owner of the folder watched under `wd`, the owner expected of an
    /// entry whose own owner is not read yet.
    void setFolderOwner(int wd, FileOwner owner);
    /// The folder watched under `wd` is no longer watched: forgets it and its entries.
    void forgetFolder(int wd);
    /// The entries known in folder `wd` (empty when unknown).
    const FolderEntries& entriesOf(int wd) const;

    /// The owner last seen for entry `name` of folder `folder`; its folder's owner when unknown.
    FileOwner expectedOwner(int folder, std::string_view name) const;
    /// Remembers `state` for entry `name` of folder `folder`.
    void remember(int folder, std::string_view name, const EntryState& state);
    /// Entry `name` of folder `folder` is gone.
    void forget(int folder, std::string_view name);

    /// Reads entry `path`, `name` of folder `folder`, and remembers it; false when it cannot be read.
    bool read(int folder, std::string_view name, const std::string& path);
    /// Reads entry `path`; true when its owner is not the one expected. Remembers what it read.
    bool changed(int folder, std::string_view name, const std::string& path);

    /// Entry `name` of folder `folder` was created or changed: it is known at once, and read later.
    void readLater(int folder, std::string_view name);
    /// Whether entries kept by `readLater` wait.
    bool hasNewItems() const { return !m_newItems.empty() || !m_foldersWithUnreadItems.empty(); }
    /// Hands over the oldest entries kept by `readLater`, a slice at a time; then those that did
    /// not fit in the queue, folder by folder.
    std::vector<NewItem> takeNewItems();

    /// Adds entry `name` with `state` to `scan`, the contents of a folder as a scan finds them.
    void addScanned(FolderEntries& scan, std::string_view name, const EntryState& state);
    /// Makes `scan` what is known of folder `wd`. With `compare`, returns how it differs from what
    /// was known, gone entries last; those entries are then marked as reported.
    std::vector<Difference> replaceFolder(int wd, FolderEntries scan, bool compare);

    /// Whether a live event about entry `name` of folder `folder` (at `path`) with inotify mask
    /// `mask` is a late copy of a change the comparison already reported, still in the kernel queue
    /// while the comparison looked. Only entries the comparison reported can be such copies.
    bool isReportedAlready(int folder, std::string_view name, const std::string& path, quint32 mask);
    /// Every live event that could copy a change the comparison reported has been read.
    void clearReportedMarks();

private:
    struct Folder {
        int wd = 0;
        quint16 owner = 0;
        bool forgotten = false;
        FolderEntries entries;
    };

    Folder* findFolder(int wd);
    const Folder* findFolder(int wd) const;
    Folder& folderFor(int wd);
    quint16 ownerIndex(FileOwner owner);
    FileOwner ownerAt(quint16 index) const { return m_owners[index]; }
    FolderEntries::Entry entryOf(std::string_view name, const EntryState& state, quint8 marks);
    quint32 differenceOf(const FolderEntries::Entry& known, const FolderEntries::Entry& found) const;
    void setMarks(Folder& folder, std::string_view name, quint8 marks);
    static std::string itemKey(int folder, std::string_view name);

    /// Sorted by descriptor; a forgotten folder stays as a gap until gaps are half the array.
    std::vector<Folder> m_folders;
    std::size_t m_forgottenFolders = 0;
    /// Every distinct owner seen; index 0 is "not known", whose checks are skipped.
    std::vector<FileOwner> m_owners{FileOwner()};
    std::unordered_map<quint64, quint16> m_ownerIndex;
    /// Entries changed since the last idle moment whose state is still to be read.
    std::vector<NewItem> m_newItems;
    /// Folders with entries left unread because the queue was full.
    std::vector<int> m_foldersWithUnreadItems;
    /// Entries the comparison reported: gone ones by key, the others by their mark.
    std::unordered_set<std::string> m_reportedGone;
    std::vector<NewItem> m_reportedPresent;
};
