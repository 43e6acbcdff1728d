#pragma once

#include "origin/FanotifyEvent.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <span>
#include <string>
#include <sys/fanotify.h>
#include <vector>

namespace origin {

/// The helper's one fanotify group: reports with folder handle, name, object handle and pidfd,
/// unlimited queue. Marks are added from the client thread while the reader thread reads; the
/// kernel allows both at once.
class FanotifyGroup {
public:
    /// The events each watched filesystem is marked for.
    static constexpr std::uint64_t changeEvents =
        FAN_CREATE | FAN_DELETE | FAN_MOVED_FROM | FAN_MOVED_TO | FAN_MODIFY | FAN_ATTRIB | FAN_CLOSE_WRITE | FAN_ONDIR;
    static constexpr std::uint64_t programStartEvents = FAN_OPEN_EXEC;

    /// Makes the group; on failure `isValid()` is false and `error()` says why (errno text).
    FanotifyGroup();
    /// Takes `fd` as the group's queue, as it is (a test gives one that fails).
    explicit FanotifyGroup(UniqueFd fd)
        : m_fd(std::move(fd))
    {
    }

    bool isValid() const { return m_fd.isValid(); }
    const std::string& error() const { return m_error; }
    int fd() const { return m_fd.get(); }

    /// Marks the whole filesystem that holds the folder open as `folderFd` for `events`; on
    /// failure returns errno.
    int markFilesystem(int folderFd, std::uint64_t events);

    /// Takes `events` off the mark of the filesystem holding `folderFd`; on failure returns errno.
    int unmarkFilesystem(int folderFd, std::uint64_t events);

    /// Splits what one read() returned into events; the pidfds in it become owned by the events.
    /// An overflow of the kernel queue comes as an event with FAN_Q_OVERFLOW in its mask.
    static std::vector<FanotifyEvent> parse(std::span<const std::uint8_t> buffer, std::int64_t timeNs);

private:
    UniqueFd m_fd;
    std::string m_error;
};

} // namespace origin
