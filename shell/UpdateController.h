#pragma once

#include "settings/UpdateChecker.h"
#include "settings/UpdateState.h"

class DesktopLauncher;
class Dialogs;
class ProgramEventQueue;
class SoundPlayer;

/// "Check for Updates": starts a check on the worker, turns its result into the custom event
/// 68136 or 68137, and shows the dialogs when the main loop delivers them.
class UpdateController {
public:
    /// Results are posted to `events`; the dialogs, the sound and the download page go through the
    /// other three.
    UpdateController(ProgramEventQueue& events, Dialogs& dialogs, SoundPlayer& sounds, DesktopLauncher& launcher);

    /// Starts a check unless one is running; the result arrives later as a custom event.
    void checkForUpdates();
    /// The "new version" alert with its sound; "Download Now" opens the download page.
    void onUpdateAvailable();
    /// The "latest version" alert.
    void onUpToDate();
    /// Aborts a running check and waits for it (at quit).
    void stop() { m_checker.stop(); }

    /// Whether a check is running. Only tests ask: a check that fails posts nothing, so they wait
    /// on this to know it has ended.
    bool isChecking() const { return m_checker.isRunning(); }
    /// Points later checks at another server (tests use a local one).
    void setServer(UpdateServer server) { m_checker.setServer(std::move(server)); }

private:
    void onCheckFinished(const std::optional<VersionAnnouncement>& announcement);

    ProgramEventQueue& m_events;
    Dialogs& m_dialogs;
    SoundPlayer& m_sounds;
    DesktopLauncher& m_launcher;
    UpdateState m_update;
    UpdateChecker m_checker;
};
