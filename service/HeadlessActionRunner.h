#pragma once

#include "actions/EventLog.h"
#include "core/ActionRunner.h"

class ActionNotices;
class Clock;
class Journal;
class Notifications;
class SoundPlayer;

/// Performs the actions without a display. Log Event as always; Display Alert becomes a journal
/// entry of priority warning (standard error when there is neither a journal nor a notification
/// service), and a desktop notification where a notification service runs: one per delivery of
/// events, which names the alert when one event matched and says how many did in a storm. Play
/// Sound plays where an audio output exists; Flash Screen and Launch App are skipped with a debug
/// entry. There is no events list to record matched events in: the journal has them.
class HeadlessActionRunner final : public ActionRunner {
public:
    HeadlessActionRunner(QString logFile, const Clock& clock, SoundPlayer& sounds, Journal& journal,
                         Notifications& notifications, ActionNotices& notices);

    void runAction(const RuleMatch& match, const FileEvent& event) override;
    void recordMatchedEvent(const FileEvent&) override {}

    /// A delivery of events has been handled: its alerts become one notification.
    void deliveryEnded();

private:
    void displayAlert(const RuleMatch& match, const FileEvent& event);
    void skip(const RuleMatch& match, const FileEvent& event);

    const Clock& m_clock;
    SoundPlayer& m_sounds;
    Journal& m_journal;
    Notifications& m_notifications;
    EventLog m_log;
    /// The alerts of the delivery so far: how many events matched an alert rule, the first
    /// one's text, and the last event counted (several alert rules may match one event).
    int m_alertedEvents = 0;
    QString m_firstAlert;
    QByteArray m_lastAlertedPath;
    EventKind m_lastAlertedKind = EventKind::Created;
};
