/*
 * Keeps the watched folders in a vector of slots sorted by descriptor and found by binary search
 * in slotOf. Erase only marks a slot as a gap, so find and every scan over the slots skip gaps,
 * and insert revives a gap that has the same descriptor. walkUp follows parent links from a folder
 * up to a root, and pathOf joins the names it collects from the root down. findChild, findPath,
 * subtree and notVisitedIn each scan every slot.
 */
#include "watch/WatchTree.h"

#include "watch/JoinedPath.h"

#include <algorithm>

WatchTree::Entry* WatchTree::find(int wd)
{
    const auto slot = slotOf(wd);
    return slot == m_slots.end() ? nullptr : &slot->entry;
}

const WatchTree::Entry* WatchTree::find(int wd) const
{
    const auto slot = slotOf(wd);
    return slot == m_slots.end() ? nullptr : &slot->entry;
}

WatchTree::Entry& WatchTree::insert(int wd, Entry entry)
{
    const auto place =
        std::lower_bound(m_slots.begin(), m_slots.end(), wd, [](const Slot& slot, int key) { return slot.wd < key; });
    // A descriptor already present is reused: a gap comes back to life and is counted again, while
    // a live entry is overwritten with m_size left unchanged.
    if (place != m_slots.end() && place->wd == wd) {
        if (place->erased) {
            place->erased = false;
            --m_erased;
            ++m_size;
        }
        place->entry = std::move(entry);
        return place->entry;
    }
    ++m_size;
    // A new descriptor goes in at its sorted place; descriptors that only grow land at the end, so
    // nothing shifts.
    return m_slots.insert(place, Slot{wd, false, std::move(entry)})->entry;
}

void WatchTree::erase(int wd)
{
    const auto slot = slotOf(wd);
    if (slot == m_slots.end()) {
        return;
    }
    slot->erased = true;
    // Releases the name's storage while the slot stays behind as a gap.
    slot->entry = Entry();
    --m_size;
    // Gaps keep removal cheap in a large tree; they are closed once they are half of it.
    if (++m_erased > 64 && m_erased * 2 > m_slots.size()) {
        // With 200 slots, the 101st gap compacts the vector, since 101 * 2 > 200; the 100th does
        // not, since 100 * 2 is not more than 200.
        std::erase_if(m_slots, [](const Slot& gap) { return gap.erased; });
        m_erased = 0;
    }
}

template <typename Visit> bool WatchTree::walkUp(int wd, Visit visit) const
{
    // A bound on the walk guards against a cycle left by a lost event.
    for (std::size_t steps = 0; steps <= m_size; ++steps) {
        const Entry* const entry = find(wd);
        if (!entry) {
            return false;
        }
        // A visitor returning false stops the walk early, and so does a folder without a parent;
        // both count as known.
        if (!visit(wd, *entry) || entry->parent < 0) {
            return true;
        }
        wd = entry->parent;
    }
    return true;
}

std::string WatchTree::pathOf(int wd) const
{
    std::vector<const std::string*> names;
    const bool known = walkUp(wd, [&names](int, const Entry& entry) {
        names.push_back(&entry.name);
        return true;
    });
    if (!known) {
        return {};
    }
    // A known walk visited at least one folder, so names is never empty here; its last name is the
    // root's, which holds the whole path the others are appended to.
    std::string path = *names.back();
    for (auto name = names.rbegin() + 1; name != names.rend(); ++name) {
        appendToPath(path, **name);
    }
    return path;
}

bool WatchTree::isWithin(int wd, int folder) const
{
    bool within = false;
    walkUp(wd, [&within, folder](int visited, const Entry&) {
        // Reassigned on every visit, so it ends true only when the walk stops at `folder`.
        within = visited == folder;
        return !within;
    });
    return within;
}

std::optional<int> WatchTree::findChild(int parent, std::string_view name) const
{
    for (const Slot& slot : m_slots) {
        if (!slot.erased && slot.entry.parent == parent && slot.entry.name == name) {
            return slot.wd;
        }
    }
    return std::nullopt;
}

std::vector<int> WatchTree::findPath(const std::string& path) const
{
    // Only folders named like the path's last name can have its path.
    const std::size_t slash = path.rfind('/');
    const std::string_view lastName =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    std::vector<int> found;
    for (const Slot& slot : m_slots) {
        // The second name test catches a root or mount point, whose name is its whole path.
        if (!slot.erased && (slot.entry.name == lastName || slot.entry.name == path) && pathOf(slot.wd) == path) {
            found.push_back(slot.wd);
        }
    }
    return found;
}

std::vector<int> WatchTree::subtree(int wd) const
{
    std::vector<int> result{wd};
    // Breadth-first over a parent-to-children index built once.
    std::unordered_map<int, std::vector<int>> children;
    for (const Slot& slot : m_slots) {
        // Roots have no parent, so they are nobody's child in the index.
        if (!slot.erased && slot.entry.parent >= 0) {
            children[slot.entry.parent].push_back(slot.wd);
        }
    }
    for (std::size_t i = 0; i < result.size(); ++i) {
        const auto found = children.find(result[i]);
        if (found == children.end()) {
            continue;
        }
        // Each folder has one parent, so the walk can only come back to `wd` itself, through a
        // cycle a lost event left: it ends there instead of going round for ever.
        for (const int child : found->second) {
            if (child != wd) {
                result.push_back(child);
            }
        }
    }
    return result;
}

std::vector<int> WatchTree::notVisitedIn(quint32 pass) const
{
    std::vector<int> result;
    for (const Slot& slot : m_slots) {
        if (!slot.erased && slot.entry.pass != pass) {
            result.push_back(slot.wd);
        }
    }
    return result;
}

std::vector<WatchTree::Slot>::iterator WatchTree::slotOf(int wd)
{
    const auto place =
        std::lower_bound(m_slots.begin(), m_slots.end(), wd, [](const Slot& slot, int key) { return slot.wd < key; });
    // A gap counts as absent, so callers never see an erased entry.
    return place != m_slots.end() && place->wd == wd && !place->erased ? place : m_slots.end();
}

std::vector<WatchTree::Slot>::const_iterator WatchTree::slotOf(int wd) const
{
    const auto place =
        std::lower_bound(m_slots.begin(), m_slots.end(), wd, [](const Slot& slot, int key) { return slot.wd < key; });
    return place != m_slots.end() && place->wd == wd && !place->erased ? place : m_slots.end();
}
