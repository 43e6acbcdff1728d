#pragma once

#include "core/EventOrigin.h"

#include <QByteArray>
#include <QtGlobal>

#include <vector>

/// The bits of a raw record's flag word, named after the event each leads to. They are OR-ed
/// into one `quint32`, as a record merges every change its path saw, so they are plain
/// constants rather than an enum.
namespace RecordFlag {
inline constexpr quint32 Mounted = 0x40;
inline constexpr quint32 Unmounted = 0x80;
inline constexpr quint32 Created = 0x100;
inline constexpr quint32 Deleted = 0x200;
/// Permissions, timestamps or links changed; leads to "Modified", as its content does.
inline constexpr quint32 AttributesChanged = 0x400;
/// Half of a rename: the old or the new path.
inline constexpr quint32 Renamed = 0x800;
inline constexpr quint32 ContentModified = 0x1000;
inline constexpr quint32 OwnerChanged = 0x4000;
/// With `Renamed`: the half lies in a Trash's "files" folder, by the event source's test of what
/// is a Trash; the half is a move to or from the Trash.
inline constexpr quint32 InTrash = 0x100000;
/// With `Renamed`, on the second half of a rename: no entry had that name before, so the name
/// came into being ("Created" after the two halves).
inline constexpr quint32 NameCreated = 0x200000;
/// With `Renamed`, on the second half of a rename: it replaced an entry of that name ("Modified"
/// after the two halves).
inline constexpr quint32 NameReplaced = 0x400000;
} // namespace RecordFlag

/// One record of file-system activity as the event source reports it: the item's path as bytes,
/// a word of `RecordFlag` bits, and the processes that made the changes, where
/// pathwarden-origin told them.
struct RawRecord {
    QByteArray path;
    quint32 flags = 0;
    EventOrigins origins;

    friend bool operator==(const RawRecord&, const RawRecord&) = default;
};

/// The records gathered over about one second, in arrival order.
using RawBatch = std::vector<RawRecord>;
