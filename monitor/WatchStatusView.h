#pragma once

#include <QString>

/// What watching shows in the main window: the status label and the refresh after a stop.
class WatchStatusView {
public:
    virtual ~WatchStatusView() = default;
    /// Shows `text` ("Status: Watching..." or "Status: Stopped") in the status label.
    virtual void setStatusText(const QString& text) = 0;
    /// Shows `text` as the status label's tool tip (a warning from the event source, or empty).
    virtual void setStatusToolTip(const QString& text) = 0;
    /// Called at the end of every stop, so the window can refresh what depends on it.
    virtual void watchingStopped() = 0;
};
