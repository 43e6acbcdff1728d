// Start-up: the state, the services, the gate, the tray icon, the settings, the main window and
// the main loop; then the orderly shutdown.
#include "actions/AudioSinkSoundPlayer.h"
#include "actions/ScreenFlash.h"
#include "core/Clock.h"
#include "core/SafeFile.h"
#include "platform/AccessibleWindows.h"
#include "platform/AppearanceObserver.h"
#include "platform/DesktopLauncher.h"
#include "platform/DisplayServer.h"
#include "platform/FileChooser.h"
#include "platform/Journal.h"
#include "platform/Locations.h"
#include "platform/ModalTracker.h"
#include "platform/QtDialogs.h"
#include "platform/SignalNotifier.h"
#include "platform/SingleInstance.h"
#include "service/RulesCheck.h"
#include "service/Service.h"
#include "settings/AutostartEntry.h"
#include "shell/AppState.h"
#include "shell/ApplicationIcon.h"
#include "shell/MainController.h"
#include "shell/OsGate.h"
#include "watch/InotifyEventSource.h"
#include "watch/WatchLog.h"

#include <QApplication>
#include <QFile>
#include <QSessionManager>
#include <QSysInfo>

#include <csignal>
#include <cstdio>
#include <vector>

namespace {

/// Removes what interrupted saves of the program's files left beside them.
void removeStrayTemporaryFilesOfSaves(const Locations& locations)
{
    const QString autostartEntry = autostartFolderBeside(locations.settingsFile) + autostartFileName();
    for (const QString& file :
         {locations.rulesFile(), locations.watchPathsFile(), locations.settingsFile, autostartEntry}) {
        removeStrayTemporaryFiles(file);
    }
}

/// The service holds the one-copy lock: says so, and the caller quits.
void tellServiceRuns(Dialogs& dialogs)
{
    dialogs.activateSelf();
    dialogs.messageBox(QStringLiteral("Pathwarden"),
                       QStringLiteral("Pathwarden already runs for this user as a service without a window "
                                      "(pathwarden --headless): it watches with the same rules and writes its events "
                                      "to the journal.\n\nTo use the tray program instead, stop the service first, "
                                      "for example with: systemctl --user stop pathwarden"),
                       MessageBoxFlag::NoteIcon);
}

/// Shows why the program cannot run here; the caller then quits.
void refuseUnsupportedSystem(Dialogs& dialogs, SoundPlayer& sounds)
{
    dialogs.activateSelf();
    sounds.playSystemSound(SystemSound::Alert);
    dialogs.messageBox(QStringLiteral("Error!"), unsupportedSystemMessage(), MessageBoxFlag::StopIcon);
}

} // namespace

/// The tray program with its windows, until Quit.
int runTrayProgram(int argc, char* argv[])
{
    // Kept alive as long as the application object, which holds on to them.
    QByteArrayList arguments = applicationArguments(QByteArrayList(argv, argv + argc), DisplayEnvironment::current());
    std::vector<char*> argumentPointers;
    for (QByteArray& argument : arguments) {
        argumentPointers.push_back(argument.data());
    }
    argumentPointers.push_back(nullptr);
    int argumentCount = static_cast<int>(arguments.size());

    QApplication application(argumentCount, argumentPointers.data());
    QApplication::setApplicationName(QStringLiteral("Pathwarden"));
    QApplication::setDesktopFileName(QString::fromLatin1(ApplicationId));
    QApplication::setQuitOnLastWindowClosed(false);
    // Screen readers learn which windows are frames, dialogs and alerts.
    installAccessibleWindows();
    // Caught from the first moment: at login and logout a quit signal can come during start-up,
    // and it must end the program through shutDown, not kill it.
    // SIGTERM and SIGHUP: the end of the desktop session.
    SignalNotifier quitSignals{SIGTERM, SIGHUP};

    const Locations locations = Locations::linux();
    createDataFolder(locations);
    // Alerts and message boxes show it, as do the windows.
    QApplication::setWindowIcon(loadApplicationIcon(locations.resourcesFolder));
    ModalTracker modalTracker;
    QtDialogs dialogs(modalTracker, firstPreferredLanguage());
    SingleInstance instance(locations.dataFolder);
    if (!instance.acquire()) {
        // Another copy runs: it shows its window, and this one leaves every file as it is.
        if (instance.askRunningCopyToShow() == SingleInstance::Role::Service) {
            tellServiceRuns(dialogs);
        }
        return 0;
    }
    // Only now: no other copy can be in the middle of a save.
    removeStrayTemporaryFilesOfSaves(locations);
    instance.listen(SingleInstance::Role::TrayProgram);

    QtFileChooser fileChooser(modalTracker);
    AudioSinkSoundPlayer sounds;
    OverlayScreenFlash flash;
    SystemDesktopLauncher launcher;
    const SystemClock clock;
    SystemJournal journal;
    AppState state(locations,
                   Services{dialogs, fileChooser, sounds, flash, launcher, clock, modalTracker,
                            inotifyEventSourceFactory(std::chrono::seconds(1), locations.originSocket.toStdString(),
                                                      QFile::encodeName(locations.dataFolder).toStdString()),
                            journal});
    QObject::connect(&quitSignals, &SignalNotifier::received, [&state] { requestQuit(state); });
    AppearanceObserver appearance;

    if (!kernelIsSupported(QSysInfo::kernelVersion())) {
        refuseUnsupportedSystem(dialogs, sounds);
        return 0;
    }

    MainController controller(state, appearance);
    QObject::connect(&instance, &SingleInstance::showRequested, [&controller] { controller.showOnRequest(); });
    state.preferences.load();
    controller.setUp();

    // The session manager asks before it ends the session: save, but keep running until the
    // signal comes. The autostart entry starts the program again, so a restored session must not
    // start a second copy.
    const auto neverRestart = [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); };
    QObject::connect(&application, &QGuiApplication::commitDataRequest,
                     [&controller, neverRestart](QSessionManager& manager) {
                         neverRestart(manager);
                         controller.saveLists();
                     });
    QObject::connect(&application, &QGuiApplication::saveStateRequest, neverRestart);
    runMainLoop(state, controller);
    return 0;
}

int main(int argc, char* argv[])
{
    installUserLineFormat();
    fillInHomeVariable();
    // Read before any application object: the service must never make one that needs a display.
    const CommandLine commandLine = readCommandLine(QByteArrayList(argv, argv + argc));
    switch (commandLine.mode) {
    case CommandLine::Mode::Print:
        std::fputs(qPrintable(commandLine.output), stdout);
        return 0;
    case CommandLine::Mode::Refuse:
        std::fputs(qPrintable(commandLine.output), stderr);
        return 2;
    case CommandLine::Mode::Service:
        return runService(commandLine, argc, argv);
    case CommandLine::Mode::CheckRules:
        return runRulesCheck(commandLine.rulesFile, argc, argv);
    case CommandLine::Mode::TrayProgram:
        break;
    }
    return runTrayProgram(argc, argv);
}
