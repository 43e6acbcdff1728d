#include "watch/TrashArrivals.h"

#include <algorithm>

void TrashArrivals::firstHalfRecorded(const std::string& path, quint32 cookie)
{
    m_loneFirstHalves.push_back({path, cookie, true});
    m_lastHalfIsLone = true;
}

bool TrashArrivals::secondHalfCame(quint32 cookie)
{
    m_lastHalfIsLone = false;
    // Its first half comes right before it, so the search from the end is short.
    const auto half = std::find_if(m_loneFirstHalves.rbegin(), m_loneFirstHalves.rend(),
                                   [cookie](const FirstHalf& first) { return first.cookie == cookie; });
    if (half != m_loneFirstHalves.rend()) {
        m_loneFirstHalves.erase(std::next(half).base());
    }
    const auto standIn = std::find_if(m_standIns.begin(), m_standIns.end(),
                                      [cookie](const StandIn& recorded) { return recorded.cookie == cookie; });
    if (standIn == m_standIns.end()) {
        return false;
    }
    m_standIns.erase(standIn);
    return true;
}

void TrashArrivals::standInRecorded(quint32 cookie, quint64 drain)
{
    m_standIns.push_back({cookie, drain});
    m_lastHalfIsLone = false;
}

void TrashArrivals::batchHandedOver()
{
    // Halves handed over can no longer take a second half after them, except the very last.
    if (m_lastHalfIsLone) {
        FirstHalf last = std::move(m_loneFirstHalves.back());
        last.inBatch = false;
        m_loneFirstHalves.assign(1, std::move(last));
    } else {
        m_loneFirstHalves.clear();
    }
}

TrashArrivals::Placement TrashArrivals::placeFound(const std::string& originalPath)
{
    const auto half = std::find_if(m_loneFirstHalves.rbegin(), m_loneFirstHalves.rend(),
                                   [&originalPath](const FirstHalf& first) { return first.path == originalPath; });
    if (half == m_loneFirstHalves.rend()) {
        return Placement::Later;
    }
    const bool isLast = m_lastHalfIsLone && half == m_loneFirstHalves.rbegin();
    const bool inBatch = half->inBatch;
    m_loneFirstHalves.erase(std::next(half).base());
    if (isLast) {
        m_lastHalfIsLone = false;
        return Placement::Now;
    }
    return inBatch ? Placement::AfterItsFirstHalf : Placement::AsCreated;
}

void TrashArrivals::wait(Arrival arrival)
{
    m_waiting.push_back(std::move(arrival));
}

std::optional<TrashArrivals::Arrival> TrashArrivals::arrivalFor(const std::string& path)
{
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [&path](const Arrival& arrival) { return arrival.originalPath == path; });
    if (found == m_waiting.end()) {
        return std::nullopt;
    }
    Arrival arrival = std::move(*found);
    m_waiting.erase(found);
    return arrival;
}

std::vector<TrashArrivals::Arrival> TrashArrivals::expired(quint64 drain)
{
    // A stand-in's IN_MOVED_TO comes next to its IN_MOVED_FROM: one more drain is enough.
    std::erase_if(m_standIns, [drain](const StandIn& standIn) { return standIn.drain < drain; });
    std::vector<Arrival> result;
    std::erase_if(m_waiting, [drain, &result](Arrival& arrival) {
        if (arrival.drain >= drain) {
            return false;
        }
        result.push_back(std::move(arrival));
        return true;
    });
    return result;
}
