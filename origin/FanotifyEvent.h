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
    /// The place of the event in the queue, counted by the reader from 1.
    std::uint64_t sequence = 0;
    /// The kernel's pidfd for `pid`, held only while the reader looks at the event; invalid when
    /// the process was already gone or not reported.
    UniqueFd pidfd;
    /// The kernel could not make a pidfd (FAN_EPIDFD): short of descriptors or memory.
    bool pidfdFailed = false;
    /// The reader knew the folder to lie outside every client's folders and looked no further;
    /// `outsideEpoch` tells whether that still held when the dispatcher came to it.
    bool outsideEveryFolder = false;
    std::uint64_t outsideEpoch = 0;
    /// The process held its pid when read, but /proc did not show it (hidepid).
    bool hiddenByProc = false;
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
    /// The process's start time (/proc/PID/stat field 22), read at once and confirmed by the
    /// pidfd: with the pid, it names the process even after the pid is reused.
    std::optional<std::uint64_t> startTime;
    /// For program starts: the process's name (/proc/PID/stat field 2) when the reader saw it.
    std::string processName;
};

} // namespace origin
