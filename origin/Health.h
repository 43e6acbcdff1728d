#pragma once

#include "platform/UniqueFd.h"

#include <atomic>
#include <chrono>
#include <string>

namespace origin {

/// The helper's threads that must keep working for it to be of use.
enum class Part : unsigned { Reader = 1, Dispatcher = 2, Server = 4 };

/// How each part of the helper stands: each checks in from its loop, at least every
/// `checkInInterval` even when idle, and one that fails says why here. A failure makes
/// `failureFd` readable, so the client loop ends the helper with status 1 and systemd restarts
/// it, rather than the socket accepting clients that would never hear of a change.
class Health {
public:
    static constexpr std::chrono::seconds checkInInterval{5};

    Health();

    bool isValid() const { return m_failure.isValid(); }

    /// From any thread: `part` is working.
    void checkIn(Part part) { m_checkedIn.fetch_or(unsigned(part)); }

    /// From any thread: `part` stopped working, for `why` (written to stderr, hence the journal).
    void fail(Part part, const std::string& why);

    /// Readable once a part failed.
    int failureFd() const { return m_failure.get(); }
    bool hasFailed() const { return m_failed.load(); }

    /// True when every part checked in since the last call; starts the count again.
    bool everyPartCheckedIn();

private:
    UniqueFd m_failure;
    std::atomic<unsigned> m_checkedIn{0};
    std::atomic<bool> m_failed{false};
};

/// The name of `part` in messages.
const char* partName(Part part);

} // namespace origin
