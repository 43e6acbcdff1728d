#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

/// A process the end-to-end test starts, with its stdout and stderr in `outputPath` (or
/// /dev/null). It is not reaped until `wait()`: a writer left unreaped keeps its pidfd valid,
/// so the helper's answer does not depend on how fast it read the event. Killed and reaped
/// when it goes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments, const std::string& outputPath = "/dev/null");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool started() const { return m_pid > 0; }

    /// Reaps the child; its exit status (waitpid form), or -1.
    int wait();
    /// True when the child has ended (it is then reaped).
    bool hasEnded();
    void terminate();

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

/// `arguments` run as uid and gid `uid` with no supplementary group, through setpriv.
std::vector<std::string> asUser(unsigned uid, std::vector<std::string> arguments);
