#include "watch/FolderEntries.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

struct FolderEntries::Header {
    quint32 usedBytes = 0;
    /// Bytes for entries; a multiple of 4, so the index after them is aligned.
    quint32 capacityBytes = 0;
    quint32 holeBytes = 0;
    /// Entries, and the index's slots as a power of two (0 while the folder is small): sixteen
    /// bytes of header instead of twenty keep a small folder's block in a smaller heap chunk.
    quint32 count : 27 = 0;
    quint32 slotShift : 5 = 0;

    std::size_t slotCount() const { return slotShift == 0 ? 0 : std::size_t(1) << slotShift; }
};

namespace {

constexpr std::size_t HeaderSize = 16;
/// Past this many entries a folder gets an index; below it a walk is as quick.
constexpr std::size_t IndexFrom = 24;
/// The longest name a Linux file system allows (NAME_MAX).
constexpr std::size_t LongestName = 255;

constexpr quint8 FolderBit = 1;
constexpr quint8 HoleBit = 8;
constexpr quint8 MarkBits = FolderEntries::Unread | FolderEntries::ReportedByComparison;

/// Bytes of state after the name: inode, size, change time and owner of a file; inode and owner
/// of a folder.
constexpr std::size_t FileStateSize = 4 + 4 + 8 + 2;
constexpr std::size_t FolderStateSize = 4 + 2;

std::size_t entrySize(std::size_t nameLength, quint8 bits)
{
    return 2 + nameLength + ((bits & FolderBit) ? FolderStateSize : FileStateSize);
}

template <typename Value> Value readAt(const std::byte* at)
{
    Value value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename Value> std::byte* writeAt(std::byte* at, Value value)
{
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

bool isHole(const std::byte* entry)
{
    return std::to_integer<quint8>(entry[1]) & HoleBit;
}

} // namespace

FolderEntries::FolderEntries() = default;
FolderEntries::FolderEntries(FolderEntries&&) noexcept = default;
FolderEntries& FolderEntries::operator=(FolderEntries&&) noexcept = default;
FolderEntries::~FolderEntries() = default;

std::size_t FolderEntries::size() const
{
    return m_block ? header()->count : 0;
}

std::optional<FolderEntries::Entry> FolderEntries::find(std::string_view name) const
{
    const std::size_t offset = offsetOf(name);
    return offset == NotFound ? std::nullopt : std::optional<Entry>(entryAt(offset));
}

bool FolderEntries::put(const Entry& entry)
{
    if (entry.name.empty() || entry.name.size() > LongestName) {
        return false;
    }
    const std::size_t offset = offsetOf(entry.name);
    if (offset == NotFound) {
        append(entry);
        return true;
    }
    const bool wasFolder = std::to_integer<quint8>(data()[offset + 1]) & FolderBit;
    if (wasFolder == entry.isFolder) {
        write(offset, entry); // same size: in place
        return true;
    }
    // The name may lie in the block, which the removal may move.
    const std::string name(entry.name);
    remove(name);
    Entry moved = entry;
    moved.name = name;
    append(moved);
    return true;
}

bool FolderEntries::remove(std::string_view name)
{
    const std::size_t offset = offsetOf(name);
    if (offset == NotFound) {
        return false;
    }
    Header* const head = header();
    if (head->slotCount() != 0) {
        removeFromIndex(offset);
    }
    data()[offset + 1] |= std::byte{HoleBit};
    head->holeBytes += quint32(entrySizeAt(offset));
    if (--head->count == 0) {
        m_block.reset();
    } else if (head->holeBytes > 64 && head->holeBytes * 2 > head->usedBytes) {
        const std::size_t live = head->usedBytes - head->holeBytes;
        reallocate(live + live / 4, head->slotCount() != 0 ? slotsFor(head->count) : 0);
    }
    return true;
}

void FolderEntries::forEach(const std::function<void(const Entry&)>& visit) const
{
    if (!m_block) {
        return;
    }
    const std::size_t used = header()->usedBytes;
    for (std::size_t offset = 0; offset < used; offset += entrySizeAt(offset)) {
        if (!isHole(data() + offset)) {
            visit(entryAt(offset));
        }
    }
}

void FolderEntries::shrinkToFit()
{
    if (!m_block) {
        return;
    }
    const Header* const head = header();
    const std::size_t live = head->usedBytes - head->holeBytes;
    if (live < head->capacityBytes) {
        reallocate(live, head->slotCount() != 0 ? slotsFor(head->count) : 0);
    }
}

FolderEntries::Header* FolderEntries::header() const
{
    return reinterpret_cast<Header*>(m_block.get());
}

std::byte* FolderEntries::data() const
{
    return m_block.get() + HeaderSize;
}

quint32* FolderEntries::indexSlots() const
{
    return reinterpret_cast<quint32*>(data() + header()->capacityBytes);
}

std::size_t FolderEntries::offsetOf(std::string_view name) const
{
    if (!m_block) {
        return NotFound;
    }
    if (const std::size_t slotCount = header()->slotCount()) {
        const quint32* const index = indexSlots();
        for (std::size_t slot = homeSlot(name); index[slot] != 0; slot = (slot + 1) & (slotCount - 1)) {
            if (nameAt(index[slot] - 1) == name) {
                return index[slot] - 1;
            }
        }
        return NotFound;
    }
    const std::size_t used = header()->usedBytes;
    for (std::size_t offset = 0; offset < used; offset += entrySizeAt(offset)) {
        if (!isHole(data() + offset) && nameAt(offset) == name) {
            return offset;
        }
    }
    return NotFound;
}

std::size_t FolderEntries::entrySizeAt(std::size_t offset) const
{
    return entrySize(std::to_integer<std::size_t>(data()[offset]), std::to_integer<quint8>(data()[offset + 1]));
}

std::string_view FolderEntries::nameAt(std::size_t offset) const
{
    return {reinterpret_cast<const char*>(data() + offset + 2), std::to_integer<std::size_t>(data()[offset])};
}

FolderEntries::Entry FolderEntries::entryAt(std::size_t offset) const
{
    Entry entry;
    const quint8 bits = std::to_integer<quint8>(data()[offset + 1]);
    entry.name = nameAt(offset);
    entry.isFolder = bits & FolderBit;
    entry.marks = bits & MarkBits;
    const std::byte* state = data() + offset + 2 + entry.name.size();
    entry.inode = readAt<quint32>(state);
    if (entry.isFolder) {
        entry.owner = readAt<quint16>(state + 4);
    } else {
        entry.size = readAt<quint32>(state + 4);
        entry.changeTimeNs = readAt<qint64>(state + 8);
        entry.owner = readAt<quint16>(state + 16);
    }
    return entry;
}

void FolderEntries::write(std::size_t offset, const Entry& entry) const
{
    std::byte* at = data() + offset;
    at = writeAt(at, quint8(entry.name.size()));
    at = writeAt(at, quint8((entry.isFolder ? FolderBit : 0) | (entry.marks & MarkBits)));
    // The name may already be in place: the same bytes.
    std::memmove(at, entry.name.data(), entry.name.size());
    at += entry.name.size();
    at = writeAt(at, entry.inode);
    if (!entry.isFolder) {
        at = writeAt(at, entry.size);
        at = writeAt(at, entry.changeTimeNs);
    }
    writeAt(at, entry.owner);
}

void FolderEntries::append(const Entry& entry)
{
    const std::size_t needed = entrySize(entry.name.size(), entry.isFolder ? FolderBit : 0);
    const std::size_t used = m_block ? header()->usedBytes : 0;
    const std::size_t capacity = m_block ? header()->capacityBytes : 0;
    const std::size_t count = size() + 1;
    const std::size_t slotCount = m_block ? header()->slotCount() : 0;
    const std::size_t slotsNeeded = slotCount != 0 || count > IndexFrom ? slotsFor(count) : 0;
    if (used + needed > capacity) {
        // Half again as much: a burst of files spread over many folders grows each of them a little.
        reallocate(std::max({used + needed, capacity + capacity / 2, std::size_t(64)}), slotsNeeded);
    } else if (slotsNeeded > slotCount) {
        reallocate(capacity, slotsNeeded);
    }
    // A reallocation may have closed holes: take the offset afterwards.
    const std::size_t offset = header()->usedBytes;
    write(offset, entry);
    header()->usedBytes += quint32(needed);
    ++header()->count;
    if (header()->slotCount() != 0) {
        placeInIndex(offset);
    }
}

void FolderEntries::reallocate(std::size_t capacity, std::size_t slotCount)
{
    static_assert(sizeof(Header) == HeaderSize);
    // Copies the live entries into a new block, closing the holes, and indexes them anew.
    capacity = (capacity + 3) & ~std::size_t(3);
    auto block = std::make_unique_for_overwrite<std::byte[]>(HeaderSize + capacity + slotCount * sizeof(quint32));
    Header* const head = new (block.get()) Header;
    head->capacityBytes = quint32(capacity);
    head->slotShift = slotCount == 0 ? 0 : quint32(std::countr_zero(slotCount));
    std::byte* const target = block.get() + HeaderSize;
    if (m_block) {
        const std::size_t used = header()->usedBytes;
        for (std::size_t offset = 0; offset < used;) {
            const std::size_t size = entrySizeAt(offset);
            if (!isHole(data() + offset)) {
                std::memcpy(target + head->usedBytes, data() + offset, size);
                head->usedBytes += quint32(size);
                ++head->count;
            }
            offset += size;
        }
    }
    m_block = std::move(block);
    if (slotCount != 0) {
        std::fill_n(indexSlots(), slotCount, 0);
        for (std::size_t offset = 0; offset < head->usedBytes; offset += entrySizeAt(offset)) {
            placeInIndex(offset);
        }
    }
}

std::size_t FolderEntries::slotsFor(std::size_t count) const
{
    // Kept at most half full, so probe runs stay short.
    return std::bit_ceil(std::max<std::size_t>(64, count * 2 + 2));
}

std::size_t FolderEntries::homeSlot(std::string_view name) const
{
    return std::hash<std::string_view>()(name) & (header()->slotCount() - 1);
}

void FolderEntries::placeInIndex(std::size_t offset)
{
    quint32* const index = indexSlots();
    const std::size_t mask = header()->slotCount() - 1;
    std::size_t slot = homeSlot(nameAt(offset));
    while (index[slot] != 0) {
        slot = (slot + 1) & mask;
    }
    index[slot] = quint32(offset + 1);
}

void FolderEntries::removeFromIndex(std::size_t offset)
{
    // Backward-shift deletion: later members of the probe run move up, so no tombstones are left.
    quint32* const index = indexSlots();
    const std::size_t mask = header()->slotCount() - 1;
    std::size_t hole = homeSlot(nameAt(offset));
    while (index[hole] != offset + 1) {
        hole = (hole + 1) & mask;
    }
    index[hole] = 0;
    for (std::size_t slot = (hole + 1) & mask; index[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t home = homeSlot(nameAt(index[slot] - 1));
        // The member may move to the hole unless its home lies cyclically in (hole, slot].
        const bool homeAfterHole = hole <= slot ? (home > hole && home <= slot) : (home > hole || home <= slot);
        if (!homeAfterHole) {
            index[hole] = index[slot];
            index[slot] = 0;
            hole = slot;
        }
    }
}
