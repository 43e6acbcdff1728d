#include "watch/KnownEntries.h"

#include "core/RawRecord.h"

#include <algorithm>
#include <fcntl.h>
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
    m_folders[wd].owner = ownerIndex(owner);
}

void KnownEntries::forgetFolder(int wd)
{
    m_folders.erase(wd);
}

const FolderEntries& KnownEntries::entriesOf(int wd) const
{
    const auto folder = m_folders.find(wd);
    return folder == m_folders.end() ? NoEntries : folder->second.entries;
}

FileOwner KnownEntries::expectedOwner(int folder, std::string_view name) const
{
    const auto found = m_folders.find(folder);
    if (found == m_folders.end()) {
        return FileOwner();
    }
    const FolderEntries::Record* record = found->second.entries.find(name);
    return ownerAt(record && record->owner != UnknownOwner ? record->owner : found->second.owner);
}

void KnownEntries::remember(int folder, std::string_view name, const EntryState& state)
{
    FolderEntries& entries = m_folders[folder].entries;
    FolderEntries::Record* record = entries.find(name);
    if (!record) {
        record = entries.add(name);
    }
    if (record) {
        store(*record, state);
    }
}

void KnownEntries::forget(int folder, std::string_view name)
{
    const auto found = m_folders.find(folder);
    if (found != m_folders.end()) {
        found->second.entries.remove(name);
    }
}

bool KnownEntries::read(int folder, std::string_view name, const std::string& path)
{
    const std::optional<EntryState> state = readEntryState(AT_FDCWD, path.c_str());
    if (!state) {
        return false;
    }
    remember(folder, name, *state);
    return true;
}

bool KnownEntries::changed(int folder, std::string_view name, const std::string& path)
{
    const std::optional<EntryState> state = readEntryState(AT_FDCWD, path.c_str());
    if (!state) {
        return false;
    }
    const bool ownerChanged = state->owner != expectedOwner(folder, name);
    remember(folder, name, *state);
    return ownerChanged;
}

void KnownEntries::readLater(int folder, std::string_view name)
{
    Folder& known = m_folders[folder];
    FolderEntries::Record* record = known.entries.find(name);
    if (!record) {
        record = known.entries.add(name);
        if (!record) {
            return;
        }
        // Until it is read, a new entry is expected to belong to its folder's owner.
        record->owner = known.owner;
    } else if (record->bits & FolderEntries::Unread) {
        return; // waits already, or waits for the next full look
    }
    record->bits |= FolderEntries::Unread;
    // Reading every new file at once would slow the draining of a burst enough to let the kernel
    // queue overflow; it is read when the queue is empty.
    if (m_newItems.size() < MaxWaitingNewItems) {
        m_newItems.emplace_back(folder, std::string(name));
    }
}

std::vector<KnownEntries::NewItem> KnownEntries::takeNewItems()
{
    const auto end = m_newItems.begin() + std::ptrdiff_t(std::min(m_newItems.size(), NewItemsPerSlice));
    std::vector<NewItem> slice(std::make_move_iterator(m_newItems.begin()), std::make_move_iterator(end));
    m_newItems.erase(m_newItems.begin(), end);
    return slice;
}

void KnownEntries::addScanned(FolderEntries& scan, std::string_view name, const EntryState& state)
{
    if (FolderEntries::Record* record = scan.add(name)) {
        store(*record, state);
    }
}

std::vector<KnownEntries::Difference> KnownEntries::replaceFolder(int wd, FolderEntries scan, bool compare)
{
    Folder& folder = m_folders[wd];
    std::vector<Difference> differences;
    if (compare) {
        for (const FolderEntries::Record& found : scan.records()) {
            const std::string_view name = scan.nameOf(found);
            const FolderEntries::Record* known = folder.entries.find(name);
            const quint32 flags = known ? differenceOf(*known, found) : RecordFlag::Created;
            if (flags != 0 || (known && (known->bits & FolderEntries::ReportedByComparison))) {
                differences.push_back({std::string(name), flags});
            }
        }
        for (const FolderEntries::Record& known : folder.entries.records()) {
            const std::string_view name = folder.entries.nameOf(known);
            if (!scan.find(name)) {
                differences.push_back({std::string(name), RecordFlag::Removed});
                m_reportedGone.insert(itemKey(wd, name));
            }
        }
    }
    scan.shrinkToFit();
    folder.entries = std::move(scan);
    for (const Difference& difference : differences) {
        if (difference.flags != RecordFlag::Removed) {
            folder.entries.find(difference.name)->bits |= FolderEntries::ReportedByComparison;
            m_reportedPresent.emplace_back(wd, difference.name);
        }
    }
    // Entries only carried over because an earlier comparison marked them are no differences.
    std::erase_if(differences, [](const Difference& difference) { return difference.flags == 0; });
    return differences;
}

bool KnownEntries::isReportedAlready(int folder, std::string_view name, const std::string& path, quint32 mask)
{
    if (m_reportedPresent.empty() && m_reportedGone.empty()) {
        return false;
    }
    const auto found = m_folders.find(folder);
    const FolderEntries::Record* known = found == m_folders.end() ? nullptr : found->second.entries.find(name);
    if (mask & (IN_DELETE | IN_MOVED_FROM)) {
        if (!known) {
            // Reported gone, and nothing of that name came since: the event that made it go.
            return m_reportedGone.erase(itemKey(folder, name)) > 0;
        }
        if (!(known->bits & FolderEntries::ReportedByComparison)) {
            return false;
        }
        // The entry the comparison reported is still there: the event is about one before it.
        const std::optional<EntryState> state = readEntryState(AT_FDCWD, path.c_str());
        return state && state->inode == known->inode;
    }
    if (!known || !(known->bits & FolderEntries::ReportedByComparison)) {
        return false;
    }
    const std::optional<EntryState> state = readEntryState(AT_FDCWD, path.c_str());
    if (mask & (IN_CREATE | IN_MOVED_TO)) {
        // Had the reported entry gone since, its removal would have come first and forgotten it.
        return !state || state->inode == known->inode;
    }
    if (!state || state->inode != known->inode || state->changeTimeNs != known->changeTimeNs) {
        return false;
    }
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
        return state->size == known->size;
    }
    return (mask & IN_ATTRIB) && state->owner == expectedOwner(folder, name);
}

void KnownEntries::clearReportedMarks()
{
    for (const auto& [wd, name] : m_reportedPresent) {
        const auto found = m_folders.find(wd);
        FolderEntries::Record* record = found == m_folders.end() ? nullptr : found->second.entries.find(name);
        if (record) {
            record->bits &= quint8(~FolderEntries::ReportedByComparison);
        }
    }
    m_reportedPresent.clear();
    m_reportedGone.clear();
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

void KnownEntries::store(FolderEntries::Record& record, const EntryState& state)
{
    record.inode = state.inode;
    record.size = state.size;
    record.changeTimeNs = state.changeTimeNs;
    record.owner = ownerIndex(state.owner);
    record.bits =
        quint8((record.bits & FolderEntries::ReportedByComparison) | (state.isFolder ? FolderEntries::Folder : 0));
}

quint32 KnownEntries::differenceOf(const FolderEntries::Record& known, const FolderEntries::Record& found) const
{
    // What changed after a live event and before its entry was read is covered by that event.
    if (known.inode == 0 || (known.bits & FolderEntries::Unread)) {
        return 0;
    }
    if (known.inode != found.inode) {
        return RecordFlag::Created; // replaced: a new entry under the old name
    }
    quint32 flags = 0;
    if (known.owner != UnknownOwner && found.owner != UnknownOwner && known.owner != found.owner) {
        flags |= RecordFlag::ChangeOwner;
    }
    // A folder's size and time move with every entry made or removed in it; those are reported
    // as its entries.
    const bool isFolder = found.bits & FolderEntries::Folder;
    if (!isFolder && (known.size != found.size || known.changeTimeNs != found.changeTimeNs)) {
        flags |= RecordFlag::Modified;
    }
    return flags;
}

std::string KnownEntries::itemKey(int folder, std::string_view name)
{
    std::string key = std::to_string(folder);
    key += '/';
    key += name;
    return key;
}
