#pragma once

#include "platform/UniqueFd.h"

#include <QtGlobal>

#include <cstddef>
#include <vector>

/// `O_PATH` descriptors of the folders visited last, by watch descriptor, so that a folder's
/// subfolders are opened relative to it: wherever it has moved in the meantime, and at a cost
/// that does not grow with its depth. The set is bounded, well inside the soft limit of open
/// files; a folder that is no longer in it is reached from its path in the watch tree. The scan
/// empties it whenever it has nothing left to read, since a descriptor keeps its folder alive.
class FolderHandles {
public:
    explicit FolderHandles(std::size_t capacity = 64);

    /// The descriptor kept for the folder watched under `wd`, or -1.
    int find(int wd);
    /// Keeps `handle` for the folder watched under `wd`, in place of the one used longest ago when
    /// the set is full.
    void keep(int wd, UniqueFd handle);
    /// The folder watched under `wd` is no longer watched.
    void forget(int wd);
    void clear() { m_handles.clear(); }
    std::size_t size() const { return m_handles.size(); }

private:
    struct Handle {
        int wd = -1;
        quint64 lastUse = 0;
        UniqueFd fd;
    };

    const std::size_t m_capacity;
    std::vector<Handle> m_handles;
    quint64 m_uses = 0;
};
