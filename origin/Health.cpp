/*
 * Records which helper threads are alive and whether one failed. fail logs the reason, sets a flag
 * and adds one to an eventfd so that the descriptor becomes readable. checkIn sets bits that
 * everyPartCheckedIn collects and clears.
 */
#include "origin/Health.h"

#include <cstdint>
#include <cstdio>
#include <sys/eventfd.h>
#include <unistd.h>

namespace origin {
namespace {

// The bits of all three parts, every one of which must check in.
constexpr unsigned everyPart = unsigned(Part::Reader) | unsigned(Part::Dispatcher) | unsigned(Part::Server);

} // namespace

Health::Health()
    : m_failure(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

void Health::fail(Part part, const std::string& why)
{
    std::fprintf(stderr, "pathwarden-origin: the %s failed: %s\n", partName(part), why.c_str());
    m_failed.store(true);
    const std::uint64_t one = 1;
    // Adding to the eventfd counter is what makes failureFd readable.
    [[maybe_unused]] const ssize_t written = ::write(m_failure.get(), &one, sizeof one);
}

bool Health::everyPartCheckedIn()
{
    // exchange reads and clears the bits in one step, so a check-in landing between a read and a
    // clear is not lost.
    return (m_checkedIn.exchange(0) & everyPart) == everyPart;
}

const char* partName(Part part)
{
    switch (part) {
    case Part::Reader:
        return "event reader";
    case Part::Dispatcher:
        return "event dispatcher";
    case Part::Server:
        return "client loop";
    }
    return "helper";
}

} // namespace origin
