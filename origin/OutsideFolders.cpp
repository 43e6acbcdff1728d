/*
 * Keeps a mutex-guarded set of folder handle keys with two counters. The generation ties each add
 * to the client folder set it was worked out against. The epoch counts clears, so a reader can
 * tell when an earlier answer may be stale.
 */
#include "origin/OutsideFolders.h"

namespace origin {
namespace {

// A bound on the memory a flood of new folders may take; past it the set starts again.
constexpr std::size_t maxFolders = 100000;

} // namespace

bool OutsideFolders::contains(const FileHandle& folder, std::uint64_t& epoch) const
{
    if (!folder.isValid()) {
        return false;
    }
    const std::string key = folder.key();
    const std::lock_guard lock(m_mutex);
    // epoch is set even when the folder is not in the set.
    epoch = m_epoch;
    return m_folders.contains(key);
}

std::uint64_t OutsideFolders::epoch() const
{
    const std::lock_guard lock(m_mutex);
    return m_epoch;
}

void OutsideFolders::add(const FileHandle& folder, std::uint64_t generation)
{
    if (!folder.isValid()) {
        return;
    }
    std::string key = folder.key();
    const std::lock_guard lock(m_mutex);
    // A folder worked out against an older client folder set is not stored.
    if (generation != m_generation) {
        return;
    }
    // At the limit the whole set is cleared rather than trimmed; the epoch stays the same.
    if (m_folders.size() >= maxFolders) {
        m_folders.clear();
    }
    m_folders.insert(std::move(key));
}

void OutsideFolders::startOver(std::uint64_t generation)
{
    const std::lock_guard lock(m_mutex);
    m_generation = generation;
    ++m_epoch;
    m_folders.clear();
}

// Clears without changing the generation, so adds worked out against the current folder set still
// land.
void OutsideFolders::startOver()
{
    const std::lock_guard lock(m_mutex);
    ++m_epoch;
    m_folders.clear();
}

} // namespace origin
