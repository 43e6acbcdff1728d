#include "watch/KnownEntries.h"

#include "core/RawRecord.h"

#include <algorithm>
#include <sys/inotify.h>

namespace {

/// Entries read per idle moment, and how many may wait; in a burst of new files the kernel queue
/// comes first, and entries beyond the cap stay unread until something else reads them.
constexpr std::size_t NewItemsPerSlice = 256;
constexpr std::size_t MaxWaitingNewItems = 4096;

/// Owner index of "not known": its checks are skipped.
constexpr quint16 UnknownOwner = 0;

const FolderEntries NoEntries;

} // namespace

void KnownEntries::setFolderOwner(int wd, FileOwner owner)
{
    folderFor(wd).owner = ownerIndex(owner);
}

void KnownEntries::forgetFolder(int wd)
{
    Folder* const folder = findFolder(wd);
    if (!folder) {
        return;
    }
    folder->forgotten = true;
    folder->entries = FolderEntries();
    // Gaps keep removal cheap in a large tree; they are closed once they are half of it.
    if (++m_forgottenFolders > 64 && m_forgottenFolders * 2 > m_folders.size()) {
        std::erase_if(m_folders, [](const Folder& gap) { return gap.forgotten; });
        m_forgottenFolders = 0;
    }
}

const FolderEntries& KnownEntries::entriesOf(int wd) const
{
    const Folder* const folder = findFolder(wd);
    return folder ? folder->entries : NoEntries;
}

FileOwner KnownEntries::expectedOwner(int folder, std::string_view name) const
{
    const Folder* const known = findFolder(folder);
    if (!known) {
        return FileOwner();
    }
    const std::optional<FolderEntries::Entry> entry = known->entries.find(name);
    return ownerAt(entry && entry->owner != UnknownOwner ? entry->owner : known->owner);
}

void KnownEntries::remember(int folder, std::string_view name, const EntryState& state)
{
    Folder& known = folderFor(folder);
    const std::optional<FolderEntries::Entry> entry = known.entries.find(name);
    const quint8 marks = entry ? entry->marks & FolderEntries::ReportedByComparison : 0;
    known.entries.put(entryOf(name, state, marks));
}

void KnownEntries::forget(int folder, std::string_view name)
{
    if (Folder* const known = findFolder(folder)) {
        known->entries.remove(name);
    }
}

bool KnownEntries::read(int folder, std::string_view name, const std::string& path)
{
    const std::optional<EntryState> state = readEntryStateOf(path);
    if (!state) {
        return false;
    }
    remember(folder, name, *state);
    return true;
}

bool KnownEntries::changed(int folder, std::string_view name, const std::string& path)
{
    const std::optional<EntryState> state = readEntryStateOf(path);
    if (!state) {
        return false;
    }
    const bool ownerChanged = state->owner != expectedOwner(folder, name);
    remember(folder, name, *state);
    return ownerChanged;
}

void KnownEntries::readLater(int folder, std::string_view name)
{
    Folder& known = folderFor(folder);
    std::optional<FolderEntries::Entry> entry = known.entries.find(name);
    if (!entry) {
        // Until it is read, a new entry is expected to belong to its folder's owner.
        entry = FolderEntries::Entry{.name = name, .owner = known.owner};
    } else if (entry->marks & FolderEntries::Unread) {
        return; // waits already, or waits for the next full look
    }
    entry->marks |= FolderEntries::Unread;
    if (!known.entries.put(*entry)) {
        return;
    }
    // Reading every new file at once would slow the draining of a burst enough to let the kernel
    // queue overflow; it is read when the queue is empty.
    if (m_newItems.size() < MaxWaitingNewItems) {
        m_newItems.emplace_back(folder, std::string(name));
    } else if (m_foldersWithUnreadItems.empty() || m_foldersWithUnreadItems.back() != folder) {
        // Read later still, or a change while a later overflow loses events would go unseen.
        m_foldersWithUnreadItems.push_back(folder);
    }
}

std::vector<KnownEntries::NewItem> KnownEntries::takeNewItems()
{
    while (m_newItems.empty() && !m_foldersWithUnreadItems.empty()) {
        const int wd = m_foldersWithUnreadItems.back();
        m_foldersWithUnreadItems.pop_back();
        entriesOf(wd).forEach([this, wd](const FolderEntries::Entry& entry) {
            if (entry.marks & FolderEntries::Unread) {
                m_newItems.emplace_back(wd, std::string(entry.name));
            }
        });
    }
    const auto end = m_newItems.begin() + std::ptrdiff_t(std::min(m_newItems.size(), NewItemsPerSlice));
    std::vector<NewItem> slice(std::make_move_iterator(m_newItems.begin()), std::make_move_iterator(end));
    m_newItems.erase(m_newItems.begin(), end);
    return slice;
}

void KnownEntries::addScanned(FolderEntries& scan, std::string_view name, const EntryState& state)
{
    scan.put(entryOf(name, state, 0));
}

std::vector<KnownEntries::Difference> KnownEntries::replaceFolder(int wd, FolderEntries scan, bool compare)
{
    Folder& folder = folderFor(wd);
    std::vector<Difference> differences;
    if (compare) {
        scan.forEach([&](const FolderEntries::Entry& found) {
            const std::optional<FolderEntries::Entry> known = folder.entries.find(found.name);
            const quint32 flags = known ? differenceOf(*known, found) : RecordFlag::Created;
            // An entry an earlier comparison reported keeps its mark.
            if (flags != 0 || (known && (known->marks & FolderEntries::ReportedByComparison))) {
                differences.push_back({std::string(found.name), flags});
            }
        });
        folder.entries.forEach([&](const FolderEntries::Entry& known) {
            if (!scan.find(known.name)) {
                differences.push_back({std::string(known.name), RecordFlag::Deleted});
                m_reportedGone.insert(itemKey(wd, known.name));
            }
        });
    }
    scan.shrinkToFit();
    folder.entries = std::move(scan);
    for (const Difference& difference : differences) {
        if (difference.flags != RecordFlag::Deleted) {
            setMarks(folder, difference.name, FolderEntries::ReportedByComparison);
            m_reportedPresent.emplace_back(wd, difference.name);
        }
    }
    std::erase_if(differences, [](const Difference& difference) { return difference.flags == 0; });
    return differences;
}

bool KnownEntries::isReportedAlready(int folder, std::string_view name, const std::string& path, quint32 mask)
{
    if (m_reportedPresent.empty() && m_reportedGone.empty()) {
        return false;
    }
    const Folder* const known = findFolder(folder);
    const std::optional<FolderEntries::Entry> entry = known ? known->entries.find(name) : std::nullopt;
    if (mask & (IN_DELETE | IN_MOVED_FROM)) {
        if (!entry) {
            // Reported gone, and nothing of that name came since: the event that made it go.
            return m_reportedGone.erase(itemKey(folder, name)) > 0;
        }
        if (!(entry->marks & FolderEntries::ReportedByComparison)) {
            return false;
        }
        // The entry the comparison reported is still there: the event is about one before it.
        const std::optional<EntryState> state = readEntryStateOf(path);
        return state && FolderEntries::folded(state->inode) == entry->inode;
    }
    if (!entry || !(entry->marks & FolderEntries::ReportedByComparison)) {
        return false;
    }
    const std::optional<EntryState> state = readEntryStateOf(path);
    if (mask & (IN_CREATE | IN_MOVED_TO)) {
        // Had the reported entry gone since, its removal would have come first and forgotten it.
        return !state || FolderEntries::folded(state->inode) == entry->inode;
    }
    if (!state || FolderEntries::folded(state->inode) != entry->inode || state->changeTimeNs != entry->changeTimeNs) {
        return false;
    }
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
        return FolderEntries::folded(state->size) == entry->size;
    }
    return (mask & IN_ATTRIB) && state->owner == ownerAt(entry->owner);
}

void KnownEntries::clearReportedMarks()
{
    for (const auto& [wd, name] : m_reportedPresent) {
        if (Folder* const folder = findFolder(wd)) {
            std::optional<FolderEntries::Entry> entry = folder->entries.find(name);
            if (entry) {
                entry->marks &= quint8(~FolderEntries::ReportedByComparison);
                folder->entries.put(*entry);
            }
        }
    }
    m_reportedPresent.clear();
    m_reportedGone.clear();
}

KnownEntries::Folder* KnownEntries::findFolder(int wd)
{
    return const_cast<Folder*>(std::as_const(*this).findFolder(wd));
}

const KnownEntries::Folder* KnownEntries::findFolder(int wd) const
{
    const auto found = std::lower_bound(m_folders.begin(), m_folders.end(), wd,
                                        [](const Folder& folder, int key) { return folder.wd < key; });
    return found != m_folders.end() && found->wd == wd && !found->forgotten ? &*found : nullptr;
}

KnownEntries::Folder& KnownEntries::folderFor(int wd)
{
    // The kernel hands out descriptors in increasing order, so a new folder almost always goes last.
    const auto found = std::lower_bound(m_folders.begin(), m_folders.end(), wd,
                                        [](const Folder& folder, int key) { return folder.wd < key; });
    if (found != m_folders.end() && found->wd == wd) {
        if (found->forgotten) {
            *found = Folder();
            found->wd = wd;
            --m_forgottenFolders;
        }
        return *found;
    }
    Folder folder;
    folder.wd = wd;
    return *m_folders.insert(found, std::move(folder));
}

quint16 KnownEntries::ownerIndex(FileOwner owner)
{
    const quint64 key = (quint64(owner.uid) << 32) | owner.gid;
    const auto found = m_ownerIndex.find(key);
    if (found != m_ownerIndex.end()) {
        return found->second;
    }
    // Past 65,535 distinct owners, new ones are not known and their checks are skipped.
    if (m_owners.size() > 0xFFFF) {
        return UnknownOwner;
    }
    const auto index = quint16(m_owners.size());
    m_owners.push_back(owner);
    m_ownerIndex.emplace(key, index);
    return index;
}

FolderEntries::Entry KnownEntries::entryOf(std::string_view name, const EntryState& state, quint8 marks)
{
    return {.name = name,
            .isFolder = state.isFolder,
            .marks = marks,
            .inode = FolderEntries::folded(state.inode),
            .size = FolderEntries::folded(state.size),
            .changeTimeNs = state.changeTimeNs,
            .owner = ownerIndex(state.owner)};
}

quint32 KnownEntries::differenceOf(const FolderEntries::Entry& known, const FolderEntries::Entry& found) const
{
    // What changed after a live event and before its entry was read is covered by that event,
    // except a new entry under the old name: the inode of an entry read before is still its own.
    if (known.marks & FolderEntries::Unread) {
        const bool replaced = known.inode != 0 && (known.isFolder != found.isFolder || known.inode != found.inode);
        return replaced ? RecordFlag::Created : 0;
    }
    if (known.isFolder != found.isFolder || known.inode != found.inode) {
        return RecordFlag::Created; // replaced: a new entry under the old name
    }
    quint32 flags = 0;
    if (known.owner != UnknownOwner && found.owner != UnknownOwner && known.owner != found.owner) {
        flags |= RecordFlag::OwnerChanged;
    }
    // A folder's size and time move with every entry made or removed in it; those are reported
    // as its entries.
    if (!found.isFolder && (known.size != found.size || known.changeTimeNs != found.changeTimeNs)) {
        flags |= RecordFlag::ContentModified;
    }
    return flags;
}

void KnownEntries::setMarks(Folder& folder, std::string_view name, quint8 marks)
{
    std::optional<FolderEntries::Entry> entry = folder.entries.find(name);
    if (entry) {
        entry->marks |= marks;
        folder.entries.put(*entry);
    }
}

std::string KnownEntries::itemKey(int folder, std::string_view name)
{
    std::string key = std::to_string(folder);
    key += '/';
    key += name;
    return key;
}
