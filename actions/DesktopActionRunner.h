#pragma once

#include "actions/EventLog.h"
#include "core/ActionRunner.h"

#include <functional>

class ActionNotices;
class Clock;
class DesktopLauncher;
class Dialogs;
class MatchedEventList;
class ScreenFlash;
class SoundPlayer;

/// Performs the five actions on the desktop and lists matched events. Everything runs on the
/// main thread; Display Alert and the Launch App error wait for their message box.
class DesktopActionRunner final : public ActionRunner {
public:
    /// `logFile` is where Log Event appends (`Locations::logFile()`); `notices` hears when it
    /// cannot be written, and when it can again.
    DesktopActionRunner(QString logFile, const Clock& clock, Dialogs& dialogs, SoundPlayer& sounds, ScreenFlash& flash,
                        DesktopLauncher& launcher, MatchedEventList& events, ActionNotices& notices);

    void runAction(const RuleMatch& match, const FileEvent& event) override;
    void recordMatchedEvent(const FileEvent& event) override;

    /// Where the runner learns whether the delivery being handled has records after the current
    /// one; while it has, an alert offers to skip the rest. Without it no alert offers that.
    void setRecordsLeftQuery(std::function<bool()> recordsLeft) { m_recordsLeft = std::move(recordsLeft); }

    /// Who hears when a Display Alert box opens (true) and closes (false).
    void setAlertWaitingHandler(std::function<void(bool)> alertWaiting) { m_alertWaiting = std::move(alertWaiting); }

    /// Whether a Display Alert box is open now.
    bool isShowingAlert() const { return m_showingAlert; }
    /// Closes the open alert at once; the rest of the delivery shows no alert and plays no alert
    /// sound, while every other action still runs.
    void skipRemainingAlerts();
    /// A delivery of events has been handled: the next one shows its alerts again. Skipped
    /// alerts are told to the notices, with their count.
    void deliveryEnded();

private:
    void displayAlert(const QString& options, const FileEvent& event);
    void launchApp(const QString& application);
    void openFolder(const QString& folder);

    const Clock& m_clock;
    Dialogs& m_dialogs;
    SoundPlayer& m_sounds;
    ScreenFlash& m_flash;
    DesktopLauncher& m_launcher;
    MatchedEventList& m_events;
    ActionNotices& m_notices;
    EventLog m_log;
    std::function<bool()> m_recordsLeft;
    std::function<void(bool)> m_alertWaiting;
    bool m_showingAlert = false;
    bool m_skippingAlerts = false;
    int m_skippedAlerts = 0;
};
