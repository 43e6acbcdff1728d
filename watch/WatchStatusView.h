#pragma once

#include "watch/OriginState.h"
#include "watch/WatchWarning.h"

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
    /// Shows the latest warning of the event source (why it could not start, what it cannot watch,
    /// what an overflow's comparison found), in the view's own words.
    virtual void showWarning(const WatchWarning& warning) = 0;
    /// A start succeeded: no warning stands.
    virtual void clearWarning() = 0;
    /// pathwarden-origin came, went or refused. A view that shows nothing of it leaves this be.
    virtual void showOriginState(const OriginState& /*state*/) {}
};
