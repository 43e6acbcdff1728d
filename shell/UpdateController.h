#pragma once

#include "settings/UpdateChecker.h"
#include "settings/UpdateState.h"

class AppState;

/// "Check for Updates": starts a check on the worker, turns its result into the custom event
/// 68136 or 68137, and shows the dialogs when the main loop delivers them.
class UpdateController {
public:
    explicit UpdateController(AppState& state);

    /// Starts a check unless one is running; the result arrives later as a custom event.
    void checkForUpdates();
    /// The "new version" alert with its sound; "Download Now" opens the download page.
    void onUpdateAvailable();
    /// The "latest version" alert.
    void onUpToDate();
    /// Aborts a running check and waits for it (at quit).
    void stop() { m_checker.stop(); }

    bool isChecking() const { return m_checker.isRunning(); }
    const UpdateState& updateState() const { return m_update; }
    /// Points later checks at another server (tests use a local one).
    void setServer(UpdateServer server) { m_checker.setServer(std::move(server)); }

private:
    void onCheckFinished(const std::optional<VersionAnnouncement>& announcement);

    AppState& m_state;
    UpdateState m_update;
    UpdateChecker m_checker;
};
