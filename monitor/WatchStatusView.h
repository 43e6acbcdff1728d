#pragma once

#include <QString>

/// What watching shows in the main window: the status label and the refreshes after a start and
/// a stop.
class WatchStatusView {
public:
    virtual ~WatchStatusView() = default;
    /// Shows `text` ("Status: Watching..." or "Status: Stopped") in the status label.
    virtual void setStatusText(const QString& text) = 0;
    /// Shows `text` as the status label's tool tip: the latest warning of the event source (why
    /// it could not start, or what it cannot watch), or empty after a start that succeeded.
    virtual void setStatusToolTip(const QString& text) = 0;
    /// Called at the end of every start that began watching, so the window can show it.
    virtual void watchingStarted() = 0;
    /// Called at the end of every stop, so the window can refresh what depends on it.
    virtual void watchingStopped() = 0;
};
