/*
 * Reads facts about one process from /proc and from a pidfd, with no state shared between calls.
 * readSmallFile is the one bounded reader behind the status, stat, cmdline and fdinfo reads, and
 * procPath builds the /proc/PID/entry paths they open. A start time from /proc/PID/stat stands for
 * a process's identity. confirmedStartTime reads that start time first and only then asks holdsPid
 * whether the pidfd still holds the pid, which ties the earlier read to the pidfd's process.
 * Failures come back as an empty optional or false, never as an exception.
 */
#include "origin/ProcessFacts.h"

#include "platform/UniqueFd.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace origin {
namespace {

// Debian 12's <linux/pidfd.h> predates PIDFD_GET_INFO: its first layout, as in Linux 6.13.
struct PidfdInfo {
    std::uint64_t mask;
    std::uint64_t cgroupid;
    std::uint32_t pid;
    std::uint32_t tgid;
    std::uint32_t ppid;
    std::uint32_t ruid;
    std::uint32_t rgid;
    std::uint32_t euid;
    std::uint32_t egid;
    std::uint32_t suid;
    std::uint32_t sgid;
    std::uint32_t fsuid;
    std::uint32_t fsgid;
    std::int32_t exitCode;
};
// _IOWR folds sizeof(PidfdInfo) into the request number, so the layout must be exactly 64 bytes: 2
// × 8 + 11 × 4 + 4 = 64.
static_assert(sizeof(PidfdInfo) == 64);
constexpr std::uint64_t pidfdInfoCreds = 1u << 1;
constexpr std::uint64_t pidfdInfoExit = 1u << 3;
constexpr unsigned long pidfdGetInfo = _IOWR(0xFF, 11, PidfdInfo);

// Any read error gives nothing, never a partial result. A file that is empty at once gives an
// empty string, not nothing.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit)
{
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isValid()) {
        return std::nullopt;
    }
    std::string contents;
    std::array<char, 4096> chunk{};
    while (contents.size() < limit) {
        const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        contents.append(chunk.data(), std::size_t(got));
    }
    // The last 4096-byte chunk can run past limit. For example, limit 5000 leaves the loop at 8192
    // bytes, which are cut back to 5000.
    if (contents.size() > limit) {
        contents.resize(limit);
    }
    return contents;
}

std::string procPath(pid_t pid, const char* entry)
{
    return "/proc/" + std::to_string(pid) + "/" + entry;
}

} // namespace

// ENOTTY or EINVAL mean the ioctl is unknown, so supported is false. Any other error still counts
// as supported, but with no uid. After a successful call, the returned mask is checked for the
// creds bit before ruid is trusted.
PidfdUid realUidFromPidfd(int pidfd)
{
    PidfdInfo info{};
    info.mask = pidfdInfoCreds | pidfdInfoExit;
    if (::ioctl(pidfd, pidfdGetInfo, &info) != 0) {
        return PidfdUid{errno != ENOTTY && errno != EINVAL, std::nullopt};
    }
    if ((info.mask & pidfdInfoCreds) == 0) {
        return PidfdUid{true, std::nullopt};
    }
    return PidfdUid{true, info.ruid};
}

// The Uid line lists the real, effective, saved and fs uids, and the first extraction takes the
// first of them. For example, "Uid:\t1000\t0\t0\t0" gives 1000. Only the first Uid line is read,
// and an unparsable one gives nothing.
std::optional<std::uint32_t> realUidFromStatus(pid_t pid)
{
    const std::optional<std::string> status = readSmallFile(procPath(pid, "status"), 64 * 1024);
    if (!status) {
        return std::nullopt;
    }
    std::istringstream lines(*status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("Uid:")) {
            std::istringstream fields(line.substr(4));
            std::uint32_t realUid = 0;
            if (fields >> realUid) {
                return realUid;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Name and start time are filled separately: a stat that ends early still returns the name without
// a start time.
ProcessStat processStatOf(pid_t pid)
{
    ProcessStat facts;
    const std::optional<std::string> stat = readSmallFile(procPath(pid, "stat"), 4096);
    if (!stat) {
        return facts;
    }
    // The name (field 2) may hold spaces and parentheses: count from the last ')'.
    const std::size_t nameStart = stat->find('(');
    // The search runs backward from the end, so a name such as "a) b" in "7 (a) b) S ..." keeps
    // its inner ')' and field 3 starts after the last one.
    const std::size_t nameEnd = stat->rfind(')');
    if (nameStart == std::string::npos || nameEnd == std::string::npos || nameEnd < nameStart) {
        return facts;
    }
    facts.name = stat->substr(nameStart + 1, nameEnd - nameStart - 1);
    std::istringstream fields(stat->substr(nameEnd + 1));
    std::string field;
    // Each pass reads one field and drops the one before, so after field 22 the variable holds
    // only the start time. If fewer fields are present, the start time stays empty.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) {
            return facts;
        }
    }
    const char* begin = field.c_str();
    char* end = nullptr;
    errno = 0;
    const std::uint64_t startTime = std::strtoull(begin, &end, 10);
    // The start time is taken only when the whole field is digits and strtoull did not overflow
    // (ERANGE).
    if (errno == 0 && end != begin && *end == '\0') {
        facts.startTime = startTime;
    }
    return facts;
}

std::optional<std::uint64_t> startTimeOf(pid_t pid)
{
    return processStatOf(pid).startTime;
}

std::optional<std::string> executableOf(pid_t pid)
{
    std::array<char, 4096> target{};
    // readlink adds no NUL. A length that fills the buffer may be cut short, so it is refused, as
    // is an empty target.
    const ssize_t length = ::readlink(procPath(pid, "exe").c_str(), target.data(), target.size());
    if (length <= 0 || std::size_t(length) >= target.size()) {
        return std::nullopt;
    }
    return std::string(target.data(), std::size_t(length));
}

std::optional<std::string> commandLineOf(pid_t pid, std::size_t limit)
{
    return readSmallFile(procPath(pid, "cmdline"), limit);
}

bool hasExited(int pidfd)
{
    // A zero timeout makes this a check that never waits.
    pollfd watched{pidfd, POLLIN, 0};
    return ::poll(&watched, 1, 0) != 0;
}

bool holdsPid(int pidfd, pid_t pid)
{
    // The search string starts with a newline, so it matches only a line that begins with "Pid:".
    // The +6 then skips those six characters. Once the process is reaped the line reads -1, which
    // never equals a positive pid.
    const std::optional<std::string> info = readSmallFile("/proc/self/fdinfo/" + std::to_string(pidfd), 4096);
    if (!info) {
        return false;
    }
    const std::size_t line = info->find("\nPid:\t");
    if (line == std::string::npos) {
        return false;
    }
    const char* begin = info->c_str() + line + 6;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    return errno == 0 && end != begin && value == pid;
}

// The order matters. Reading stat first and checking the pidfd after means that, if the check
// passes, the pid had not yet been freed for reuse, so the read was about this process.
std::optional<std::uint64_t> confirmedStartTime(pid_t pid, int pidfd)
{
    if (pid <= 0 || pidfd < 0) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> startTime = startTimeOf(pid);
    if (!startTime || !holdsPid(pidfd, pid)) {
        return std::nullopt;
    }
    return startTime;
}

bool isResourceShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

// Any stat failure, not only a missing entry, counts as not visible.
bool isVisibleInProc(pid_t pid)
{
    struct stat info {};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0;
}

} // namespace origin
