#pragma once

#include <QtGlobal>

#include <string_view>
#include <vector>

/// The entries of one watched folder as the engine last knew them, packed so that a tree of
/// hundreds of thousands of files costs little: one array of fixed-size records and one buffer of
/// names, with an open-addressing index over the records once a linear search would be slow.
/// Removing an entry moves the last record into its place, so records keep no order.
class FolderEntries {
public:
    /// One entry: 32 bytes, its name apart in the name buffer. The owner is an index into the
    /// owner table of `KnownEntries`.
    struct Record {
        quint64 inode = 0;
        quint64 size = 0;
        qint64 changeTimeNs = 0;
        quint32 nameOffset = 0;
        quint16 owner = 0;
        quint8 nameLength = 0;
        quint8 bits = 0;
    };
    enum Bit : quint8 {
        Folder = 1,
        /// Changed since it was last read; its size, time and owner are not to be trusted.
        Unread = 2,
        /// Reported by the comparison after an overflow; live events about it may be late copies.
        ReportedByComparison = 4,
    };

    std::size_t size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.empty(); }
    const std::vector<Record>& records() const { return m_records; }
    std::string_view nameOf(const Record& record) const
    {
        return {m_names.data() + record.nameOffset, record.nameLength};
    }

    /// The record of `name`, or nullptr.
    Record* find(std::string_view name);
    const Record* find(std::string_view name) const;
    /// Adds `name`, which must not be there yet, with an empty record and returns it; nullptr for
    /// an empty name or one longer than any file system allows (255 bytes).
    Record* add(std::string_view name);
    /// Removes `name`; false when it is not there.
    bool remove(std::string_view name);
    /// Gives back the room left over from growing, once a scan has filled the folder.
    void shrinkToFit();

private:
    static constexpr std::size_t NotFound = std::size_t(-1);

    std::size_t positionOf(std::string_view name) const;
    std::size_t slotOf(std::size_t position) const;
    std::size_t homeSlot(std::string_view name) const;
    void rebuildIndex(std::size_t slotCount);
    void removeFromIndex(std::size_t position);
    void compactNames();

    std::vector<Record> m_records;
    std::vector<char> m_names;
    /// Open addressing with linear probing: record position + 1, 0 for a free slot. Empty while
    /// the folder is small.
    std::vector<quint32> m_index;
    quint32 m_unusedNameBytes = 0;
};
