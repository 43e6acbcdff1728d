#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

/// The entries of one watched folder as the engine last knew them, packed so that a tree of
/// hundreds of thousands of files costs little: one block per folder holding entry after entry
/// (name length, bits, name, then 18 bytes of state for a file, 6 for a folder), followed, once
/// the folder is large enough that a walk would be slow, by an open-addressing index of their
/// offsets. A removed entry leaves a hole until holes fill half the block.
class FolderEntries {
public:
    /// Marks an entry may carry besides its state.
    enum Mark : quint8 {
        /// Changed since it was last read; its size, time and owner are not to be trusted.
        Unread = 2,
        /// Reported by the comparison after an overflow; live events about it may be late copies.
        ReportedByComparison = 4,
    };

    /// One entry, read out of the block; `name` points into the block until the next change.
    /// Inode and size are kept as 32-bit folds: a change of either still changes its fold but
    /// for one case in four billion, and a change of size moves the change time as well.
    /// A folder keeps no size or time: they move with every entry made or removed in it.
    struct Entry {
        std::string_view name;
        bool isFolder = false;
        quint8 marks = 0;
        quint32 inode = 0;
        quint32 size = 0;
        qint64 changeTimeNs = 0;
        /// An index into the owner table of `KnownEntries`.
        quint16 owner = 0;
    };

    FolderEntries();
    FolderEntries(FolderEntries&&) noexcept;
    FolderEntries& operator=(FolderEntries&&) noexcept;
    ~FolderEntries();

    /// The 32-bit fold of an inode number or a size.
    static quint32 folded(quint64 value) { return quint32(value ^ (value >> 32)); }

    std::size_t size() const;
    bool isEmpty() const { return size() == 0; }

    /// The entry named `name`, if any.
    std::optional<Entry> find(std::string_view name) const;
    /// Stores `entry` under its name, replacing what was there. False for an empty name or one
    /// longer than any file system allows (255 bytes).
    bool put(const Entry& entry);
    /// Removes `name`; false when it is not there.
    bool remove(std::string_view name);
    /// Calls `visit` for every entry, in no particular order; the folder must not change meanwhile.
    void forEach(const std::function<void(const Entry&)>& visit) const;
    /// Gives back the room left over from growing and from removals, once a scan has filled it.
    void shrinkToFit();

private:
    struct Header;
    static constexpr std::size_t NotFound = std::size_t(-1);

    Header* header() const;
    std::byte* data() const;
    std::size_t offsetOf(std::string_view name) const;
    std::size_t entrySizeAt(std::size_t offset) const;
    std::string_view nameAt(std::size_t offset) const;
    Entry entryAt(std::size_t offset) const;
    void write(std::size_t offset, const Entry& entry) const;
    void append(const Entry& entry);
    void reallocate(std::size_t capacity, std::size_t slotCount);
    std::size_t slotsFor(std::size_t count) const;
    quint32* indexSlots() const;
    std::size_t homeSlot(std::string_view name) const;
    void placeInIndex(std::size_t offset);
    void removeFromIndex(std::size_t offset);

    /// Header, entries, then the index: offset + 1 of each entry, 0 for a free slot.
    std::unique_ptr<std::byte[]> m_block;
};
