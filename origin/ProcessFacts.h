#pragma once

// Small readers of what the kernel says about one process: /proc files, pidfd state and, where
// the kernel has it, PIDFD_GET_INFO (Linux 6.13), which still answers after the process exited.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace origin {

/// What PIDFD_GET_INFO said about a process's real uid.
struct PidfdUid {
    bool supported = true; // false: the kernel has no PIDFD_GET_INFO (ENOTTY, EINVAL)
    std::optional<std::uint32_t> uid;
};

/// The real uid of the process `pidfd` refers to, from PIDFD_GET_INFO.
PidfdUid realUidFromPidfd(int pidfd);

/// The real uid on the "Uid:" line of /proc/PID/status; nothing when it cannot be read.
std::optional<std::uint32_t> realUidFromStatus(pid_t pid);

/// Field 22 of /proc/PID/stat (start time in clock ticks after boot).
std::optional<std::uint64_t> startTimeOf(pid_t pid);

/// Where /proc/PID/exe points.
std::optional<std::string> executableOf(pid_t pid);

/// /proc/PID/cmdline as it is (NUL-separated), cut at `limit` bytes.
std::optional<std::string> commandLineOf(pid_t pid, std::size_t limit);

/// True while the process `pidfd` refers to has not exited (a signal 0 reaches it).
bool isAlive(int pidfd);

/// True when /proc/PID exists for this process's view of /proc.
bool isVisibleInProc(pid_t pid);

} // namespace origin
