#include "watch/OwnerTracker.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

/// Owners of new items read per idle moment, and how many may wait; in a burst of new files the
/// kernel queue comes first, and items beyond the cap keep their folder's owner as expected owner.
constexpr std::size_t NewItemsPerSlice = 256;
constexpr std::size_t MaxWaitingNewItems = 4096;

} // namespace

FileOwner OwnerTracker::expectedOwner(int folder, std::string_view name) const
{
    const auto unusual = m_unusualOwners.find(itemKey(folder, name));
    if (unusual != m_unusualOwners.end()) {
        return unusual->second;
    }
    const auto folderOwner = m_folderOwners.find(folder);
    return folderOwner == m_folderOwners.end() ? FileOwner() : folderOwner->second;
}

void OwnerTracker::remember(int folder, std::string_view name, FileOwner owner)
{
    const auto folderOwner = m_folderOwners.find(folder);
    if (folderOwner != m_folderOwners.end() && folderOwner->second == owner) {
        forget(folder, name);
    } else {
        m_unusualOwners.insert_or_assign(itemKey(folder, name), owner);
    }
}

void OwnerTracker::forget(int folder, std::string_view name)
{
    if (!m_unusualOwners.empty()) {
        m_unusualOwners.erase(itemKey(folder, name));
    }
}

bool OwnerTracker::read(int folder, std::string_view name, const std::string& path)
{
    struct stat status {};
    if (::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    remember(folder, name, {status.st_uid, status.st_gid});
    return true;
}

bool OwnerTracker::changed(int folder, std::string_view name, const std::string& path)
{
    struct stat status {};
    if (::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    const FileOwner owner{status.st_uid, status.st_gid};
    if (owner == expectedOwner(folder, name)) {
        return false;
    }
    remember(folder, name, owner);
    return true;
}

void OwnerTracker::readLater(int folder, std::string_view name)
{
    // Reading the owner of every new file at once would slow the draining of a burst enough to
    // let the kernel queue overflow; it is read when the queue is empty.
    if (m_newItems.size() < MaxWaitingNewItems) {
        m_newItems.emplace_back(folder, std::string(name));
    }
}

std::vector<OwnerTracker::NewItem> OwnerTracker::takeNewItems()
{
    const auto end = m_newItems.begin() + std::ptrdiff_t(std::min(m_newItems.size(), NewItemsPerSlice));
    std::vector<NewItem> slice(std::make_move_iterator(m_newItems.begin()), std::make_move_iterator(end));
    m_newItems.erase(m_newItems.begin(), end);
    return slice;
}

std::string OwnerTracker::itemKey(int folder, std::string_view name)
{
    std::string key = std::to_string(folder);
    key += '/';
    key += name;
    return key;
}
