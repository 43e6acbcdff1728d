/*
 * Keeps at most the capacity's number of descriptors, each stamped from one rising use counter.
 * Both find and keep restamp the entry they touch, so the smallest stamp marks the one used
 * longest ago, which keep replaces when the set is full.
 */
#include "watch/FolderHandles.h"

#include <algorithm>

// A capacity of 0 becomes 1, so a full set always has an entry to replace.
FolderHandles::FolderHandles(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1))
{
    m_handles.reserve(m_capacity);
}

int FolderHandles::find(int wd)
{
    // A few dozen entries: a look through all of them costs less than keeping an index.
    for (Handle& handle : m_handles) {
        if (handle.wd == wd) {
            handle.lastUse = ++m_uses;
            return handle.fd.get();
        }
    }
    return -1;
}

void FolderHandles::keep(int wd, UniqueFd fd)
{
    // An invalid descriptor is ignored, leaving any entry already kept for wd.
    if (!fd.isValid()) {
        return;
    }
    const auto same = std::find_if(m_handles.begin(), m_handles.end(), [wd](const Handle& h) { return h.wd == wd; });
    if (same != m_handles.end()) {
        same->fd = std::move(fd);
        same->lastUse = ++m_uses;
        return;
    }
    if (m_handles.size() < m_capacity) {
        m_handles.push_back({wd, ++m_uses, std::move(fd)});
        return;
    }
    // For example, with capacity 2 and stamps 3 and 5, the entry stamped 3 is replaced.
    Handle& oldest = *std::min_element(m_handles.begin(), m_handles.end(),
                                       [](const Handle& a, const Handle& b) { return a.lastUse < b.lastUse; });
    oldest = {wd, ++m_uses, std::move(fd)};
}

void FolderHandles::forget(int wd)
{
    std::erase_if(m_handles, [wd](const Handle& handle) { return handle.wd == wd; });
}
