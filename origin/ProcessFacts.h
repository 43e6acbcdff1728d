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

/// Field 22 of /proc/PID/stat (start time in clock ticks after boot). It does not change on exec.
std::optional<std::uint64_t> startTimeOf(pid_t pid);

/// The longest process name the kernel keeps (TASK_COMM_LEN less its NUL).
inline constexpr std::size_t maxProcessNameSize = 15;

/// Field 2 and field 22 of /proc/PID/stat: the process's name (set to the program file's name
/// by an exec that succeeded, and kept by a process that ended) and its start time.
struct ProcessStat {
    std::string name;
    std::optional<std::uint64_t> startTime;
};
ProcessStat processStatOf(pid_t pid);

/// The start time of the process `pidfd` refers to, read from /proc/PID/stat and confirmed by
/// the pidfd afterwards; nothing when the process was reaped before the confirmation.
std::optional<std::uint64_t> confirmedStartTime(pid_t pid, int pidfd);

/// True when the last failed system call failed for want of resources (descriptors, memory):
/// such a failure says nothing about the file or the process asked for.
bool isResourceShortage(int error);

/// Where /proc/PID/exe points.
std::optional<std::string> executableOf(pid_t pid);

/// /proc/PID/cmdline as it is (NUL-separated), cut at `limit` bytes.
std::optional<std::string> commandLineOf(pid_t pid, std::size_t limit);

/// True once the process `pidfd` refers to has exited (its pidfd polls readable). Needs no
/// capability, unlike a signal 0, which fails with EPERM for another user's process without
/// CAP_KILL.
bool hasExited(int pidfd);

/// True while the process `pidfd` refers to still holds pid `pid`: alive, or ended but not yet
/// reaped. Until then the pid cannot be given to another process, so what /proc/PID said before
/// this check was about that process. Read from the pidfd's "Pid:" line in /proc/self/fdinfo,
/// which turns to -1 once the process is reaped.
bool holdsPid(int pidfd, pid_t pid);

/// True when /proc/PID exists for this process's view of /proc.
bool isVisibleInProc(pid_t pid);

} // namespace origin
