#include "origin/Watchdog.h"

#include <chrono>
#include <systemd/sd-daemon.h>

namespace origin {

Watchdog::Watchdog(Health& health)
    : m_health(health)
{
    std::uint64_t intervalUs = 0;
    if (sd_watchdog_enabled(0, &intervalUs) > 0 && intervalUs > 0) {
        m_thread = std::thread([this, intervalUs] { run(intervalUs); });
    }
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void Watchdog::run(std::uint64_t intervalUs)
{
    // Three looks per interval: one part late for one look still leaves time for the next.
    const auto look = std::chrono::microseconds(intervalUs / 3);
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, look, [this] { return m_stopping; })) {
        if (m_health.everyPartCheckedIn() && !m_health.hasFailed()) {
            sd_notify(0, "WATCHDOG=1");
        }
    }
}

} // namespace origin
