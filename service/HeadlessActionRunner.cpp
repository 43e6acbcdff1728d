/*
 * Carries out matched rules' actions in the service. runAction is called for each match of a
 * delivery. Display Alert matches are gathered in the alert counters, and deliveryEnded, called
 * once the delivery is handled, turns them into a single notification and resets them.
 */
#include "service/HeadlessActionRunner.h"

#include "actions/AlertText.h"
#include "actions/RuleSound.h"
#include "core/Action.h"
#include "core/Clock.h"
#include "core/EventLine.h"
#include "core/OriginText.h"
#include "engine/JournalEntries.h"
#include "platform/Journal.h"
#include "platform/Notifications.h"

#include <QTextStream>

#include <optional>

HeadlessActionRunner::HeadlessActionRunner(QString logFile, const Clock& clock, SoundPlayer& sounds, Journal& journal,
                                           Notifications& notifications, ActionNotices& notices)
    : m_clock(clock)
    , m_sounds(sounds)
    , m_journal(journal)
    , m_notifications(notifications)
    , m_log(std::move(logFile), notices)
{
}

void HeadlessActionRunner::runAction(const RuleMatch& match, const FileEvent& event)
{
    const std::optional<Action> action = parseAction(match.rule.action);
    // An action text that parseAction does not know does nothing.
    if (!action) {
        return;
    }
    switch (*action) {
    case Action::DisplayAlert:
        displayAlert(match, event);
        return;
    case Action::PlaySound:
        // The rule's own options name the file.
        playRuleSound(m_sounds, match.rule.actionOptions);
        return;
    case Action::FlashScreen:
    case Action::LaunchApp:
        skip(match, event);
        return;
    case Action::LogEvent:
        // Log Event writes the local-clock time, the kind and the path to the log file.
        m_log.append(eventLine(m_clock.localClockSeconds(), event.kind, event.path));
        return;
    }
}

void HeadlessActionRunner::displayAlert(const RuleMatch& match, const FileEvent& event)
{
    const QString origins = originLine(event.origins);
    const QString line = alertLine(match.rule.actionOptions, event.path, origins);
    // The journal gets an entry for every alert. Standard error is used only when neither the
    // journal nor notifications are available.
    if (m_journal.isAvailable()) {
        m_journal.send(JournalPriority::Warning, matchEntry(match, event, line));
    } else if (!m_notifications.isAvailable()) {
        QTextStream(stderr) << line << Qt::endl;
    }
    // Without a notification service nothing is counted, so deliveryEnded shows nothing.
    if (!m_notifications.isAvailable()) {
        return;
    }
    // Only the last counted event is compared: two alert rules matching event A count once, but A,
    // B, A counts three.
    const bool sameEvent =
        m_alertedEvents > 0 && event.pathBytes == m_lastAlertedPath && event.kind == m_lastAlertedKind;
    if (!sameEvent) {
        ++m_alertedEvents;
        m_lastAlertedPath = event.pathBytes;
        m_lastAlertedKind = event.kind;
    }
    if (m_firstAlert.isEmpty()) {
        m_firstAlert = alertNotificationText(match.rule.actionOptions, event.path, origins);
    }
}

void HeadlessActionRunner::deliveryEnded()
{
    if (m_alertedEvents == 0) {
        return;
    }
    // Thousands of notifications would bury the desktop: a storm is one, with its count.
    const QString body =
        m_alertedEvents == 1
            ? m_firstAlert
            : QStringLiteral("%1 events matched alert rules at once. The first:\n%2\nThe journal lists every one "
                             "(journalctl --user -t pathwarden -p warning).")
                  .arg(m_alertedEvents)
                  .arg(m_firstAlert);
    m_notifications.show(alertTitle(), body);
    // The last path and kind need no reset: with the count at 0, the next alert is never taken as
    // the same event.
    m_alertedEvents = 0;
    m_firstAlert.clear();
}

void HeadlessActionRunner::skip(const RuleMatch& match, const FileEvent& event)
{
    // The entry names the action and the rule's number.
    const QString line = QStringLiteral("%1 skipped for rule %2: the service has no display.")
                             .arg(printablePath(match.rule.action))
                             .arg(match.number);
    m_journal.send(JournalPriority::Debug, matchEntry(match, event, line));
}
