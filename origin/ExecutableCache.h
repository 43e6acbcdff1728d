#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace origin {

/// The programs each process started, in the order their FAN_OPEN_EXEC events were read, keyed
/// by pid and start time (which exec leaves as it is), so a reused pid inherits nothing. It names
/// the program a process ran at a given event when /proc cannot: the process ended, or it has
/// started another program since.
///
/// An exec can fail after its FAN_OPEN_EXEC (a file of no known format, a missing interpreter),
/// leaving the old program running. So a start is taken as done only once confirmed: by the
/// dynamic loader's start that follows it in the same process, or by /proc showing that program
/// while no later start of the process was queued. Unconfirmed, it names nothing. Used by the
/// dispatcher thread only.
class ExecutableCache {
public:
    explicit ExecutableCache(std::size_t capacity = 16384);

    /// Process (`pid`, `startTime`) began to start `executable` at event `sequence`.
    void started(pid_t pid, std::uint64_t startTime, std::uint64_t sequence, std::string executable);

    /// The process's latest start got as far as its dynamic loader: it is done.
    void loaderStarted(pid_t pid, std::uint64_t startTime);

    /// /proc showed the process running `executable` with no start of it queued after event
    /// `sequence`: it ran that program at that event.
    void confirm(pid_t pid, std::uint64_t startTime, std::uint64_t sequence, const std::string& executable);

    /// The program the process ran at event `sequence`, when a confirmed start says so.
    std::optional<std::string> programAt(pid_t pid, std::uint64_t startTime, std::uint64_t sequence) const;

private:
    struct Start {
        std::uint64_t sequence = 0;
        std::string executable;
        bool confirmed = false;
    };
    using Key = std::pair<pid_t, std::uint64_t>;

    std::vector<Start>& startsOf(const Key& key);

    std::size_t m_capacity;
    std::map<Key, std::vector<Start>> m_starts;
    std::deque<Key> m_order; // oldest first, to forget the oldest when full
};

/// True for the dynamic loader (ld-linux*.so), whose open follows every dynamic program's.
bool isDynamicLoader(std::string_view fileName);

/// True for a dynamic loader where only root can put one (/lib, /usr/lib): a loader of the
/// user's own could fail on purpose after its open, to pass a failed exec for a done one.
bool isSystemDynamicLoader(std::string_view path);

} // namespace origin
