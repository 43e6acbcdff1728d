#pragma once

#include <QtGlobal>

#include <optional>
#include <string>
#include <vector>

/// Pairs what the scan of a new Trash "files" folder finds with the first halves of the moves
/// that put it there. A Trash made a moment ago is not watched yet when the desktop moves the
/// first item in, so the kernel reports that move only as IN_MOVED_FROM of the old path (read
/// before or after the scan), and the scan finds the item. The item's .trashinfo, written before
/// the move, names the old path. The second half must follow its first half with no other rename
/// half between, as the classifier pairs halves by arrival.
class TrashArrivals {
public:
    /// An item found in a new Trash whose first half has not been read yet.
    struct Arrival {
        std::string trashPath;
        std::string originalPath;
        int folderWd = -1; ///< the Trash "files" folder's watch
        std::string name;
        quint64 drain = 0; ///< the last drain of the kernel queue begun before it was found
    };

    /// Where the second half of an item found by the scan goes.
    enum class Placement {
        AfterItsFirstHalf, ///< right after its first half, which is in the batch being gathered
        Now,               ///< at the end: its first half is the last half recorded
        Later,             ///< when its first half is read (see `arrivalFor`)
        AsCreated,         ///< no usable first half: reported as found, as created
    };

    /// A first half (IN_MOVED_FROM) was recorded.
    void firstHalfRecorded(const std::string& path, quint32 cookie);
    /// An IN_MOVED_TO with `cookie` came. True when its half was reported already for a found
    /// item (the watch was in place a moment before the scan read the folder), so it is dropped.
    bool secondHalfCame(quint32 cookie);
    /// A second half was recorded for a first half matched through `arrivalFor`.
    void standInRecorded(quint32 cookie, quint64 drain);
    /// The batch being gathered was handed over.
    void batchHandedOver();

    /// Decides where the second half of an item from `originalPath`, found by the scan, goes.
    Placement placeFound(const std::string& originalPath);
    /// Keeps `arrival` until its first half is read or `expired` gives it back.
    void wait(Arrival arrival);
    bool hasWaiting() const { return !m_waiting.empty(); }
    /// The waiting item that the first half of `path` moved, taken out of the waiting list.
    std::optional<Arrival> arrivalFor(const std::string& path);
    /// After drain `drain` read the kernel queue empty: the items found before it began whose
    /// first half did not come (moved in from outside, or lost to an overflow).
    std::vector<Arrival> expired(quint64 drain);

private:
    struct FirstHalf {
        std::string path;
        quint32 cookie = 0;
        bool inBatch = true;
    };
    struct StandIn {
        quint32 cookie = 0;
        quint64 drain = 0;
    };

    /// First halves without their second half yet, oldest first.
    std::vector<FirstHalf> m_loneFirstHalves;
    /// True while the last half recorded is `m_loneFirstHalves.back()`.
    bool m_lastHalfIsLone = false;
    std::vector<Arrival> m_waiting;
    std::vector<StandIn> m_standIns;
};
