#pragma once

#include <QString>

/// Where the action runner lists each matched event: the "Matching Rule Events" list, which
/// lives in the main window.
class MatchedEventList {
public:
    virtual ~MatchedEventList() = default;
    /// Appends one matched event at the bottom of the list: its event line, and the line that
    /// names the processes behind it (`originLine`), empty when none is known.
    virtual void appendEventLine(const QString& line, const QString& originLine) = 0;
};
