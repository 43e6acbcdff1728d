#include "origin/ProcessInspector.h"

#include "origin/ProcessFacts.h"

namespace origin {

ProcessInspector::ProcessInspector(const ExecutableCache& programs, bool forceFallback)
    : m_programs(programs)
    , m_pidfdInfoAvailable(!forceFallback)
{
}

ProcessDetails ProcessInspector::inspect(pid_t pid, int pidfd, std::optional<std::uint32_t> knownUid)
{
    ProcessDetails details;
    if (pid <= 0) {
        details.reason = Reason::Exited;
        return details;
    }
    details.pid = pid;
    details.uid = knownUid;

    if (!details.uid && m_pidfdInfoAvailable && pidfd >= 0) {
        const PidfdUid fromPidfd = realUidFromPidfd(pidfd);
        if (!fromPidfd.supported) {
            m_pidfdInfoAvailable = false;
        }
        details.uid = fromPidfd.uid;
    }

    const bool visible = isVisibleInProc(pid);
    std::optional<std::uint32_t> statusUid;
    std::optional<std::uint64_t> startTime;
    if (visible) {
        statusUid = realUidFromStatus(pid);
        startTime = startTimeOf(pid);
        details.executable = executableOf(pid);
        details.commandLine = commandLineOf(pid, maxCommandLineSize);
    }
    // /proc/PID names the writer only if the writer outlived the reads: a pid read after its
    // exit may already belong to another process. Without a pidfd the writer was gone already.
    const bool aliveAfterReads = pidfd >= 0 && isAlive(pidfd);
    // An exiting process has released its memory: its command line reads empty.
    if (details.commandLine && details.commandLine->empty()) {
        details.commandLine.reset();
    }
    if (!aliveAfterReads) {
        details.executable.reset();
        details.commandLine.reset();
        statusUid.reset();
        startTime.reset();
    }
    if (!details.uid) {
        details.uid = statusUid;
    }
    if (const std::optional<ExecutableCache::Entry> program = m_programs.programOf(pid, startTime)) {
        if (!details.executable) {
            details.executable = program->executable;
        }
        if (!details.uid) {
            details.uid = program->uid;
        }
    }

    if (!details.uid) {
        details.reason = m_pidfdInfoAvailable ? Reason::Exited : Reason::NoPidfd;
    } else if (!visible && aliveAfterReads) {
        details.reason = Reason::HidePid;
    } else if (!details.executable || !details.commandLine) {
        details.reason = Reason::Exited;
    }
    return details;
}

ProcessDetails visibleTo(const ProcessDetails& details, std::uint32_t clientUid)
{
    ProcessDetails visible = details;
    // Without a known uid the process may be anyone's: withhold as for another user's.
    if (!details.uid || *details.uid != clientUid) {
        visible.pid.reset();
        visible.executable.reset();
        visible.commandLine.reset();
        if (details.uid) {
            visible.reason = Reason::OtherUser;
        }
    }
    return visible;
}

} // namespace origin
