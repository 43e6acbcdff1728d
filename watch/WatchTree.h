#pragma once

#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// The bookkeeping of the watched folders: each watch descriptor with its parent's descriptor and
/// its name there (a root or mount point holds its whole path and no parent), so a moved folder
/// needs one update and paths are built on demand. The folders lie in one array sorted by
/// descriptor, as the kernel hands descriptors out in increasing order; a removed folder leaves a
/// gap until gaps are half the array. A pointer to an entry holds until the next insert or erase.
class WatchTree {
public:
    struct Entry {
        int parent = -1;
        /// The scan pass that last visited the folder; a rescan drops the folders it missed.
        quint32 pass = 0;
        std::string name;
    };

    /// The folder watched under `wd`, or nullptr.
    Entry* find(int wd);
    const Entry* find(int wd) const;
    /// Adds the folder watched under `wd`; returns it.
    Entry& insert(int wd, Entry entry);
    void erase(int wd);
    std::size_t size() const { return m_size; }

    /// The full path of the folder watched under `wd` (empty when unknown).
    std::string pathOf(int wd) const;
    /// True when the folder watched under `wd` is `folder` or lies below it.
    bool isWithin(int wd, int folder) const;
    /// The descriptor of the watched folder `name` in folder `parent`, if any.
    std::optional<int> findChild(int parent, std::string_view name) const;
    /// The descriptors of the watched folders whose path is `path` (a folder and a volume mounted
    /// on it can both be watched).
    std::vector<int> findPath(const std::string& path) const;
    /// `wd` and the descriptors of every watched folder below it.
    std::vector<int> subtree(int wd) const;
    /// The descriptors not visited by scan pass `pass`.
    std::vector<int> notVisitedIn(quint32 pass) const;

private:
    struct Slot {
        int wd = 0;
        bool erased = false;
        Entry entry;
    };

    /// Calls `visit(wd, entry)` for `wd` and then each folder above it, up to one without a
    /// parent, while `visit` returns true. False when a folder on the way is unknown.
    template <typename Visit> bool walkUp(int wd, Visit visit) const;

    std::vector<Slot>::iterator slotOf(int wd);
    std::vector<Slot>::const_iterator slotOf(int wd) const;

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
    std::size_t m_erased = 0;
};
