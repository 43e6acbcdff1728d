#include "watch/FolderEntries.h"

#include <algorithm>
#include <functional>

namespace {

/// Up to this many entries a linear search is as quick as a hash and costs no memory.
constexpr std::size_t LinearSearchLimit = 16;

/// The longest name a Linux file system allows (NAME_MAX).
constexpr std::size_t LongestName = 255;

} // namespace

FolderEntries::Record* FolderEntries::find(std::string_view name)
{
    const std::size_t position = positionOf(name);
    return position == NotFound ? nullptr : &m_records[position];
}

const FolderEntries::Record* FolderEntries::find(std::string_view name) const
{
    const std::size_t position = positionOf(name);
    return position == NotFound ? nullptr : &m_records[position];
}

FolderEntries::Record* FolderEntries::add(std::string_view name)
{
    if (name.empty() || name.size() > LongestName) {
        return nullptr;
    }
    Record record;
    record.nameOffset = quint32(m_names.size());
    record.nameLength = quint8(name.size());
    m_names.insert(m_names.end(), name.begin(), name.end());
    m_records.push_back(record);
    const std::size_t position = m_records.size() - 1;
    if (m_records.size() > LinearSearchLimit) {
        // Kept at most half full, so probe runs stay short.
        if (m_records.size() * 2 > m_index.size()) {
            rebuildIndex(std::max<std::size_t>(64, m_index.size() * 2));
        } else {
            std::size_t slot = homeSlot(name);
            while (m_index[slot] != 0) {
                slot = (slot + 1) & (m_index.size() - 1);
            }
            m_index[slot] = quint32(position + 1);
        }
    }
    return &m_records[position];
}

bool FolderEntries::remove(std::string_view name)
{
    const std::size_t position = positionOf(name);
    if (position == NotFound) {
        return false;
    }
    if (!m_index.empty()) {
        removeFromIndex(position);
    }
    m_unusedNameBytes += m_records[position].nameLength;
    const std::size_t last = m_records.size() - 1;
    if (position != last) {
        if (!m_index.empty()) {
            m_index[slotOf(last)] = quint32(position + 1);
        }
        m_records[position] = m_records[last];
    }
    m_records.pop_back();
    if (m_records.empty()) {
        *this = FolderEntries();
    } else if (m_unusedNameBytes > 256 && m_unusedNameBytes * 2 > m_names.size()) {
        compactNames();
    }
    return true;
}

void FolderEntries::shrinkToFit()
{
    m_records.shrink_to_fit();
    m_names.shrink_to_fit();
}

std::size_t FolderEntries::positionOf(std::string_view name) const
{
    if (m_index.empty()) {
        for (std::size_t position = 0; position < m_records.size(); ++position) {
            if (nameOf(m_records[position]) == name) {
                return position;
            }
        }
        return NotFound;
    }
    for (std::size_t slot = homeSlot(name); m_index[slot] != 0; slot = (slot + 1) & (m_index.size() - 1)) {
        const std::size_t position = m_index[slot] - 1;
        if (nameOf(m_records[position]) == name) {
            return position;
        }
    }
    return NotFound;
}

std::size_t FolderEntries::slotOf(std::size_t position) const
{
    std::size_t slot = homeSlot(nameOf(m_records[position]));
    while (m_index[slot] != position + 1) {
        slot = (slot + 1) & (m_index.size() - 1);
    }
    return slot;
}

std::size_t FolderEntries::homeSlot(std::string_view name) const
{
    return std::hash<std::string_view>()(name) & (m_index.size() - 1);
}

void FolderEntries::rebuildIndex(std::size_t slotCount)
{
    m_index.assign(slotCount, 0);
    for (std::size_t position = 0; position < m_records.size(); ++position) {
        std::size_t slot = homeSlot(nameOf(m_records[position]));
        while (m_index[slot] != 0) {
            slot = (slot + 1) & (slotCount - 1);
        }
        m_index[slot] = quint32(position + 1);
    }
}

void FolderEntries::removeFromIndex(std::size_t position)
{
    // Backward-shift deletion: later members of the probe run move up, so no tombstones are left.
    const std::size_t mask = m_index.size() - 1;
    std::size_t hole = slotOf(position);
    m_index[hole] = 0;
    for (std::size_t slot = (hole + 1) & mask; m_index[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t home = homeSlot(nameOf(m_records[m_index[slot] - 1]));
        // The member may move to the hole unless its home lies cyclically in (hole, slot].
        const bool homeAfterHole = hole <= slot ? (home > hole && home <= slot) : (home > hole || home <= slot);
        if (!homeAfterHole) {
            m_index[hole] = m_index[slot];
            m_index[slot] = 0;
            hole = slot;
        }
    }
}

void FolderEntries::compactNames()
{
    std::vector<char> names;
    names.reserve(m_names.size() - m_unusedNameBytes);
    for (Record& record : m_records) {
        const std::string_view name = nameOf(record);
        record.nameOffset = quint32(names.size());
        names.insert(names.end(), name.begin(), name.end());
    }
    m_names = std::move(names);
    m_unusedNameBytes = 0;
}
