#pragma once

#include "core/EventOrigin.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <vector>

/// Flag bits of a raw record.
namespace RecordFlag {
inline constexpr quint32 Mount = 0x40;
inline constexpr quint32 Unmount = 0x80;
inline constexpr quint32 Created = 0x100;
inline constexpr quint32 Removed = 0x200;
inline constexpr quint32 InodeMetaMod = 0x400;
inline constexpr quint32 Renamed = 0x800;
inline constexpr quint32 Modified = 0x1000;
inline constexpr quint32 ChangeOwner = 0x4000;
} // namespace RecordFlag

/// One record of file-system activity as the event source reports it: the item's path as bytes
/// (absent for a record without a path), a word of `RecordFlag` bits, and the processes that
/// made the changes, where pathwarden-origin told them.
struct RawRecord {
    std::optional<QByteArray> path;
    quint32 flags = 0;
    EventOrigins origins;

    friend bool operator==(const RawRecord&, const RawRecord&) = default;
};

/// The records gathered over about one second, in arrival order.
using RawBatch = std::vector<RawRecord>;
