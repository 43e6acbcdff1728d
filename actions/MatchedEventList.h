#pragma once

#include <QString>

/// Where the action runner lists each matched event: the "Matching Rule Events" list, which
/// lives in the main window.
class MatchedEventList {
public:
    virtual ~MatchedEventList() = default;
    /// Appends the event line of one matched event at the bottom of the list.
    virtual void appendEventLine(const QString& line) = 0;
};
