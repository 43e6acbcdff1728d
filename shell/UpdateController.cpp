/*
 * Connects the update check to the dialogs. The checker runs the check and hands its result to
 * onCheckFinished, which folds the announcement into m_update and posts a custom event. When the
 * main loop delivers that event, onUpdateAvailable or onUpToDate shows the matching alert.
 * m_update carries the latest version seen and the release notes from the check to the alert.
 */
#include "shell/UpdateController.h"

#include "Version.h"
#include "actions/SoundPlayer.h"
#include "platform/Dialogs.h"
#include "platform/ProgramEventQueue.h"
#include "shell/WebPage.h"

UpdateController::UpdateController(ProgramEventQueue& events, Dialogs& dialogs, SoundPlayer& sounds,
                                   DesktopLauncher& launcher)
    : m_events(events)
    , m_dialogs(dialogs)
    , m_sounds(sounds)
    , m_launcher(launcher)
    , m_checker(UpdateServer{},
                [this](const std::optional<VersionAnnouncement>& announcement) { onCheckFinished(announcement); })
{
}

void UpdateController::checkForUpdates()
{
    m_checker.start();
}

void UpdateController::onCheckFinished(const std::optional<VersionAnnouncement>& announcement)
{
    // A failed check posts nothing, so no dialog follows.
    if (!announcement) {
        return;
    }
    // The event kind depends only on whether takeAnnouncement reports an update; any other result
    // is shown as up to date.
    const bool available = takeAnnouncement(m_update, *announcement) == UpdateResult::UpdateAvailable;
    m_events.post({.kind = ProgramEventKind::Custom,
                   .id = idNumber(available ? CustomEvent::UpdateAvailable : CustomEvent::UpToDate)});
}

void UpdateController::onUpdateAvailable()
{
    // The answer comes when it comes, maybe while the user types elsewhere: the boxes wait on top
    // and leave the keyboard alone.
    m_sounds.playSystemSound(SystemSound::Message);
    const QString text = QStringLiteral("The latest Pathwarden is ") + m_update.latestVersionSeen +
                         QStringLiteral("\nYou have version ") + QString::fromLatin1(ProgramVersion) +
                         QStringLiteral("\n\r") + m_update.releaseNotes + u'\n';
    const AlertButton answer =
        m_dialogs.showAlert(QStringLiteral("A new version is available!"), text, AlertButton::First,
                            QStringLiteral("Download Now"), QStringLiteral("No Thanks!"), DialogCause::OnItsOwn);
    if (answer == AlertButton::Second) {
        // "No Thanks!" stores the running version as the latest seen in m_update.
        m_update.latestVersionSeen = QString::fromLatin1(ProgramVersion);
    } else if (answer == AlertButton::First) {
        // Any other answer, such as a dismissed box, does nothing.
        openWebPage(m_launcher, WebPage::Download);
    }
}

void UpdateController::onUpToDate()
{
    m_dialogs.showAlert(QStringLiteral("Pathwarden"),
                        QStringLiteral("You have the latest version ") + QString::fromLatin1(ProgramVersion) +
                            QStringLiteral("!\n"),
                        AlertButton::First, QStringLiteral("Ok"), QString(), DialogCause::OnItsOwn);
}
