#pragma once

#include "origin/FileHandle.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <optional>
#include <string>

namespace origin {

/// One fanotify event as read from the queue, before any path or process is looked up.
struct FanotifyEvent {
    std::uint64_t mask = 0;
    std::int32_t pid = 0;
    /// The kernel's pidfd for `pid`; invalid when the process was already gone or not reported.
    UniqueFd pidfd;
    /// The folder holding the entry, and the entry's name in it.
    FileHandle folder;
    std::string name;
    /// The entry itself (a created folder's own handle feeds the folder cache).
    FileHandle object;
    /// CLOCK_REALTIME when the event was read.
    std::int64_t timeNs = 0;
    /// The process's real uid, read by the reader at once: PIDFD_GET_INFO answers for a
    /// process that exited but was not yet reaped, not after.
    std::optional<std::uint32_t> uid;
    /// For program starts: the process's start time (/proc/PID/stat field 22) read at once.
    std::optional<std::uint64_t> startTime;
};

} // namespace origin
