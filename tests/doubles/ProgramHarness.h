#pragma once

#include "platform/AppearanceObserver.h"
#include "platform/ModalTracker.h"
#include "shell/AppState.h"
#include "shell/MainController.h"
#include "shell/MainWindow.h"
#include "tests/doubles/PrivateLocations.h"
#include "tests/doubles/RecordingJournal.h"
#include "tests/doubles/RecordingServices.h"
#include "tests/doubles/ScriptedDialogs.h"
#include "tests/doubles/ScriptedFileChooser.h"
#include "watch/InotifyEventSource.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

/// The program with a private home, real watching (a short batch window), and doubles for the
/// dialogs, the choosers, sounds, the flash and the browser; driven through its dispatch.
class Program {
public:
    /// `resourcesFolder` (ending in "/") holds the status icons; none means no tray icon.
    explicit Program(const QString& resourcesFolder = {})
        : locations(withResources(privateLocations(home.path() + u'/'), resourcesFolder))
        , state(locations, Services{dialogs, chooser, sounds, flash, launcher, clock, tracker,
                                    inotifyEventSourceFactory(std::chrono::milliseconds(100),
                                                              locations.originSocket.toStdString(),
                                                              QFile::encodeName(locations.dataFolder).toStdString()),
                                    journal})
    {
        createDataFolder(locations);
    }

    /// What start-up does after the tray icon exists: the settings, then the window set-up.
    void start()
    {
        controller = std::make_unique<MainController>(state, appearance);
        state.preferences.load();
        controller->setUp();
    }

    void menu(MenuId id)
    {
        controller->dispatch({.kind = ProgramEventKind::Menu, .windowId = WindowId::Main, .id = idNumber(id)});
    }
    void click(MainControl id)
    {
        controller->dispatch({.kind = ProgramEventKind::Control, .windowId = WindowId::Main, .id = idNumber(id)});
    }

    MainWindow& window() { return controller->window(); }

    QTemporaryDir home;
    const Locations locations;
    ModalTracker tracker;
    ScriptedDialogs dialogs{tracker};
    ScriptedFileChooser chooser;
    RecordingSounds sounds;
    RecordingFlash flash;
    RecordingLauncher launcher;
    SystemClock clock;
    RecordingJournal journal;
    AppState state;
    AppearanceObserver appearance;
    std::unique_ptr<MainController> controller;

private:
    static Locations withResources(Locations locations, const QString& resourcesFolder)
    {
        if (!resourcesFolder.isEmpty()) {
            locations.resourcesFolder = resourcesFolder;
        }
        return locations;
    }
};
