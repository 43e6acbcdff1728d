#include "actions/DesktopActionRunner.h"

#include "actions/ActionNotices.h"
#include "actions/AlertText.h"
#include "actions/MatchedEventList.h"
#include "actions/RuleSound.h"
#include "actions/ScreenFlash.h"
#include "actions/SoundPlayer.h"
#include "core/Action.h"
#include "core/Clock.h"
#include "core/EventLine.h"
#include "core/OriginText.h"
#include "platform/DesktopLauncher.h"
#include "platform/Dialogs.h"
#include "platform/LaunchTarget.h"

#include <QFileInfo>
#include <QUrl>

#include <optional>
#include <utility>

DesktopActionRunner::DesktopActionRunner(QString logFile, const Clock& clock, Dialogs& dialogs, SoundPlayer& sounds,
                                         ScreenFlash& flash, DesktopLauncher& launcher, MatchedEventList& events,
                                         ActionNotices& notices)
    : m_clock(clock)
    , m_dialogs(dialogs)
    , m_sounds(sounds)
    , m_flash(flash)
    , m_launcher(launcher)
    , m_events(events)
    , m_notices(notices)
    , m_log(std::move(logFile), notices)
{
}

void DesktopActionRunner::runAction(const RuleMatch& match, const FileEvent& event)
{
    const Rule& rule = match.rule;
    // One clock reading per matching rule, as the log line shows when the action ran.
    const qint64 now = m_clock.localClockSeconds();
    // An action name the program does not know (a hand-edited file) does nothing.
    const std::optional<Action> action = parseAction(rule.action);
    if (!action) {
        return;
    }
    switch (*action) {
    case Action::DisplayAlert:
        displayAlert(rule.actionOptions, event);
        return;
    case Action::PlaySound:
        // The rule's own file only, never the editor's `chosenSoundPath` (see SoundChoice.h).
        playRuleSound(m_sounds, rule.actionOptions);
        return;
    case Action::FlashScreen:
        m_flash.flashScreen();
        return;
    case Action::LaunchApp:
        launchApp(rule.actionOptions);
        return;
    case Action::LogEvent:
        m_log.append(eventLine(now, event.kind, event.path));
        return;
    }
}

void DesktopActionRunner::recordMatchedEvent(const FileEvent& event)
{
    m_events.appendEventLine(eventLine(localClockSecondsOf(event.time), event.kind, event.path),
                             originLine(event.origins));
}

void DesktopActionRunner::displayAlert(const QString& options, const FileEvent& event)
{
    if (m_skippingAlerts) {
        ++m_skippedAlerts;
        return;
    }
    m_sounds.playSystemSound(SystemSound::Alert);
    // No count: the rest of the delivery is classified only after the box closes, under the
    // rules as they stand then.
    const bool offerSkip = m_recordsLeft && m_recordsLeft();
    m_showingAlert = true;
    if (m_alertWaiting) {
        m_alertWaiting(true);
    }
    const EventAlertAnswer answer =
        m_dialogs.showEventAlert(alertTitle(), alertText(options, event.path, originLine(event.origins)), offerSkip);
    m_showingAlert = false;
    if (m_alertWaiting) {
        m_alertWaiting(false);
    }
    if (answer == EventAlertAnswer::SkipRemaining) {
        m_skippingAlerts = true;
    }
}

void DesktopActionRunner::skipRemainingAlerts()
{
    if (!m_showingAlert) {
        return;
    }
    m_skippingAlerts = true;
    m_dialogs.closeEventAlert();
}

void DesktopActionRunner::deliveryEnded()
{
    if (m_skippedAlerts > 0) {
        m_notices.alertsSkipped(m_skippedAlerts);
    }
    m_skippingAlerts = false;
    m_skippedAlerts = 0;
}

void DesktopActionRunner::launchApp(const QString& application)
{
    if (application.isEmpty()) {
        return;
    }
    // Nothing of the event reaches what is launched: the entry gets no files, the program no
    // arguments. What it then does is its own business; a failure to start is only logged.
    const QFileInfo item(application);
    switch (launchTargetOf(item)) {
    case LaunchTarget::Folder:
        openFolder(application);
        return;
    case LaunchTarget::DesktopEntry:
        if (m_launcher.launchDesktopEntry(item.absoluteFilePath()) != EntryLaunch::NotAnEntry) {
            return;
        }
        break;
    case LaunchTarget::Program:
        m_launcher.startProgram(item.absoluteFilePath());
        return;
    case LaunchTarget::None:
        break;
    }
    // Raised by an event, like an alert: it waits on top and leaves the keyboard alone.
    m_dialogs.messageBox(QStringLiteral("Error!"),
                         QStringLiteral("The specified program was not found: ") + application + QStringLiteral("\n"),
                         MessageBoxFlag::StopIcon, DialogCause::OnItsOwn);
}

void DesktopActionRunner::openFolder(const QString& folder)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    // What the opening does is the desktop's business; a failure is not reported.
    if (url.isValid()) {
        m_launcher.openUrl(url);
    }
}
