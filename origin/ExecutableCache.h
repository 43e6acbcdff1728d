#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>

namespace origin {

/// The program each process last started, learnt from FAN_OPEN_EXEC, for writers that exited
/// before their change was read. Keyed by pid and process start time, so a reused pid does not
/// inherit an old program. Used by the dispatcher thread only.
class ExecutableCache {
public:
    explicit ExecutableCache(std::size_t capacity = 16384);

    struct Entry {
        std::optional<std::uint64_t> startTime;
        std::optional<std::uint32_t> uid; // real uid when the program started
        std::string executable;
    };

    /// Records that process (`pid`, `entry.startTime`) runs `entry.executable`.
    void remember(pid_t pid, Entry entry);

    /// The program of `pid`; with a start time, only if it matches the recorded one. Without
    /// (the process is gone), the latest record for the pid: events are read in order, so no
    /// later program start of that pid has been seen.
    std::optional<Entry> programOf(pid_t pid, std::optional<std::uint64_t> startTime) const;

private:
    std::size_t m_capacity;
    std::unordered_map<pid_t, Entry> m_entries;
    std::deque<pid_t> m_order; // oldest first, to forget the oldest when full
};

/// True for the dynamic loader (ld-linux*.so), whose open precedes every dynamic program's.
bool isDynamicLoader(std::string_view fileName);

} // namespace origin
