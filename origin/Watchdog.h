#pragma once

#include "origin/Health.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace origin {

/// Pings systemd's watchdog (WatchdogSec=) from a thread of its own, but only after every part
/// of the helper checked in since the last ping: a helper whose reader, dispatcher or client loop
/// hangs misses its pings and is restarted. Does nothing when the unit sets no watchdog.
class Watchdog {
public:
    explicit Watchdog(Health& health);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void run(std::uint64_t intervalUs);

    Health& m_health;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace origin
