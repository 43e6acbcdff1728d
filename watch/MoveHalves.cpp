/*
 * Holds the unpaired first halves of moves in the order they were read. Pairing searches from the
 * newest end, and movedOut removes the halves old enough to have lost their partner.
 */
#include "watch/MoveHalves.h"

#include <algorithm>

void MoveHalves::firstHalfRead(Half half)
{
    m_halves.push_back(std::move(half));
}

std::optional<MoveHalves::Half> MoveHalves::secondHalfCame(quint32 cookie)
{
    // Its first half is the last one read, or close to it.
    const auto half = std::find_if(m_halves.rbegin(), m_halves.rend(),
                                   [cookie](const Half& first) { return first.cookie == cookie; });
    if (half == m_halves.rend()) {
        return std::nullopt;
    }
    Half first = std::move(*half);
    // std::next(half).base() is the forward iterator of the element the reverse iterator points
    // to.
    m_halves.erase(std::next(half).base());
    return first;
}

void MoveHalves::pairedByPath(const std::string& path)
{
    const auto half =
        std::find_if(m_halves.rbegin(), m_halves.rend(), [&path](const Half& first) { return first.path == path; });
    if (half != m_halves.rend()) {
        m_halves.erase(std::next(half).base());
    }
}

std::vector<MoveHalves::Half> MoveHalves::movedOut(quint64 read, std::chrono::steady_clock::time_point readBy)
{
    std::vector<Half> gone;
    // A half goes only when both its read number and its time are within the bounds; the default
    // readBy leaves time out of the test.
    std::erase_if(m_halves, [read, readBy, &gone](Half& half) {
        if (half.read > read || half.at > readBy) {
            return false;
        }
        gone.push_back(std::move(half));
        return true;
    });
    return gone;
}
