#include "origin/ProcessInspector.h"

#include "origin/ProcessFacts.h"

#include <cerrno>

namespace origin {

ProcessInspector::ProcessInspector(EventReader& reader, ExecutableCache& programs, bool forceFallback)
    : m_reader(reader)
    , m_programs(programs)
    , m_pidfdInfoAvailable(!forceFallback)
{
}

ProcessInspector::ProcView ProcessInspector::readProc(pid_t pid, std::uint64_t startTime)
{
    ProcView view;
    view.visible = isVisibleInProc(pid);
    if (!view.visible) {
        return view;
    }
    view.executable = executableOf(pid);
    errno = 0;
    view.commandLine = commandLineOf(pid, maxCommandLineSize);
    view.resourceShortage = !view.commandLine && isResourceShortage(errno);
    // The pid names the process the reader saw only if the start time is still the same after
    // the reads; a reused pid has another. No pidfd is needed for that, so none is kept.
    errno = 0;
    const std::optional<std::uint64_t> after = startTimeOf(pid);
    view.resourceShortage = view.resourceShortage || (!after && isResourceShortage(errno));
    if (after != startTime) {
        view.executable.reset();
        view.commandLine.reset();
    }
    // An exiting process has released its memory: its command line reads empty.
    if (view.commandLine && view.commandLine->empty()) {
        view.commandLine.reset();
    }
    return view;
}

void ProcessInspector::programStarted(const FanotifyEvent& event, const std::string& executable)
{
    if (event.pid <= 0 || !event.startTime) {
        return;
    }
    const std::string_view name = std::string_view(executable).substr(executable.rfind('/') + 1);
    if (isDynamicLoader(name)) {
        if (isSystemDynamicLoader(executable)) {
            m_programs.loaderStarted(event.pid, *event.startTime);
        }
        return;
    }
    m_programs.started(event.pid, *event.startTime, event.sequence, executable);
    // Done if the process had taken the program's name when the reader saw the start (the
    // kernel names it after the file once the exec can no longer fail), or if it runs the
    // program now with nothing started after.
    const std::string_view shortName = name.substr(0, maxProcessNameSize);
    bool done = !event.processName.empty() && event.processName == shortName;
    if (!done) {
        const ProcView now = readProc(event.pid, *event.startTime);
        done = now.executable == executable && !m_reader.startedProgramAfter(event.pid, event.startTime, event.sequence);
    }
    if (done) {
        m_programs.confirm(event.pid, *event.startTime, event.sequence + 1, executable);
    }
}

ProcessDetails ProcessInspector::inspect(const FanotifyEvent& event)
{
    ProcessDetails details;
    details.resourceShortage = event.pidfdFailed;
    if (event.pid <= 0) {
        details.reason = Reason::Exited;
        return details;
    }
    details.pid = event.pid;
    details.uid = event.uid;
    if (!event.startTime) {
        // Reaped before the reader saw it, or hidden: without a start time neither /proc nor the
        // programs noted can be matched to it safely (the pid may be another process's now).
        if (!details.uid) {
            details.reason = m_pidfdInfoAvailable ? Reason::Exited : Reason::NoPidfd;
        } else {
            details.reason = event.hiddenByProc ? Reason::HidePid : Reason::Exited;
        }
        return details;
    }
    ProcView now = readProc(event.pid, *event.startTime);
    details.resourceShortage = details.resourceShortage || now.resourceShortage;
    // /proc tells what runs now. It is what made the change only if the process started no
    // program after it; whatever it started before the look at /proc is in the queue by now.
    const bool startedSince = m_reader.startedProgramAfter(event.pid, event.startTime, event.sequence);
    if (startedSince) {
        now.executable.reset();
        now.commandLine.reset();
    } else if (now.executable) {
        m_programs.confirm(event.pid, *event.startTime, event.sequence, *now.executable);
    }
    details.executable = now.executable ? now.executable : m_programs.programAt(event.pid, *event.startTime, event.sequence);
    details.commandLine = now.commandLine;

    if (!details.uid) {
        details.reason = m_pidfdInfoAvailable ? Reason::Exited : Reason::NoPidfd;
    } else if (startedSince) {
        details.reason = Reason::ProgramChanged;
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
