#pragma once

#include "origin/ExecutableCache.h"
#include "origin/Protocol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace origin {

/// Everything the helper found out about the process behind one event, before it is cut down
/// for a particular client.
struct ProcessDetails {
    std::optional<std::int32_t> pid;
    std::optional<std::uint32_t> uid; // real uid
    std::optional<std::string> executable;
    std::optional<std::string> commandLine;
    Reason reason = Reason::None;
};

/// Finds who a process is from its pidfd, /proc and the program-start cache. Runs on the
/// dispatcher thread.
class ProcessInspector {
public:
    /// `forceFallback`: act as on a kernel without PIDFD_GET_INFO (uid from /proc only).
    ProcessInspector(const ExecutableCache& programs, bool forceFallback);

    /// Details of process `pid` (0: unknown); `pidfd` may be -1 when the kernel had none;
    /// `knownUid` is the uid the reader thread already found, if any.
    ProcessDetails inspect(pid_t pid, int pidfd, std::optional<std::uint32_t> knownUid);

private:
    const ExecutableCache& m_programs;
    bool m_pidfdInfoAvailable;
};

/// The details a client of uid `clientUid` may see: another user's process by uid only.
ProcessDetails visibleTo(const ProcessDetails& details, std::uint32_t clientUid);

} // namespace origin
