#pragma once

#include "origin/EventReader.h"
#include "origin/ExecutableCache.h"
#include "origin/FanotifyEvent.h"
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
    /// The helper ran short of descriptors or memory while finding out: the event is a loss.
    bool resourceShortage = false;
};

/// Finds who made a change from what the reader noted (uid, start time), /proc and the programs
/// each process started. Runs on the dispatcher thread, in the order of the events.
class ProcessInspector {
public:
    /// `forceFallback`: act as on a kernel without PIDFD_GET_INFO (uid from /proc only).
    ProcessInspector(EventReader& reader, ExecutableCache& programs, bool forceFallback);

    /// Details of the process behind the change `event`.
    ProcessDetails inspect(const FanotifyEvent& event);

    /// Notes the program start `event`, of program `executable`.
    void programStarted(const FanotifyEvent& event, const std::string& executable);

private:
    /// What /proc says the process runs now, and its command line, when the process read is the
    /// one the reader saw (same start time after the reads).
    struct ProcView {
        std::optional<std::string> executable;
        std::optional<std::string> commandLine;
        bool visible = false;
        bool resourceShortage = false;
    };
    static ProcView readProc(pid_t pid, std::uint64_t startTime);

    EventReader& m_reader;
    ExecutableCache& m_programs;
    bool m_pidfdInfoAvailable;
};

/// The details a client of uid `clientUid` may see: another user's process by uid only.
ProcessDetails visibleTo(const ProcessDetails& details, std::uint32_t clientUid);

} // namespace origin
