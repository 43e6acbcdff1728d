#pragma once

#include <QString>

/// Whether watching runs: after a start that succeeded, or after a stop.
enum class WatchState { Watching, Stopped };

/// What watching shows in the main window: the state in the status label, with the refreshes
/// that follow it, and the event source's warnings.
class WatchStatusView {
public:
    virtual ~WatchStatusView() = default;
    /// Called at the end of every start that began watching (`Watching`) and of every stop
    /// (`Stopped`), so the window can show it.
    virtual void showWatchState(WatchState state) = 0;
    /// Shows `text` as the status label's tool tip: the latest warning of the event source (why
    /// it could not start, or what it cannot watch), or empty after a start that succeeded.
    virtual void setStatusToolTip(const QString& text) = 0;
};
