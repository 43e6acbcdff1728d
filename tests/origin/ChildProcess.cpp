/*
 * Starts test processes with posix_spawnp, with stdin from /dev/null and stdout and stderr
 * appended to one file, and reaps them on request. The sign of m_pid carries the state: positive
 * while running and unreaped, negated once waitpid has reaped it, and -1 when spawning failed.
 * terminate, wait and the destructor act only on a positive pid. asUser puts setpriv in front of a
 * command so that it runs under another uid and gid.
 */
#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& outputPath)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Added after the open, so stderr shares stdout's file and offset.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        terminate();
        wait();
    }
}

int ChildProcess::wait()
{
    if (m_pid > 0 && waitpid(m_pid, &m_status, 0) == m_pid) {
        // Negated so that later calls neither wait again nor signal a pid that the kernel may
        // since have reused.
        m_pid = -m_pid;
    }
    return m_status;
}

bool ChildProcess::hasEnded()
{
    if (m_pid <= 0) {
        return true;
    }
    if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        m_pid = -m_pid;
        return true;
    }
    return false;
}

void ChildProcess::terminate()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
    }
}

std::vector<std::string> asUser(unsigned uid, std::vector<std::string> arguments)
{
    std::vector<std::string> command{"setpriv", "--reuid",           std::to_string(uid),
                                     "--regid", std::to_string(uid), "--clear-groups"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}
