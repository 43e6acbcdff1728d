#pragma once

#include "watch/EventSource.h"

class Clock;
class DesktopLauncher;
class Dialogs;
class FileChooser;
class Journal;
class ModalTracker;
class ScreenFlash;
class SoundPlayer;

/// The side effects the program uses: real ones in the program, doubles in tests.
struct Services {
    Dialogs& dialogs;
    FileChooser& fileChooser;
    SoundPlayer& sounds;
    ScreenFlash& flash;
    DesktopLauncher& launcher;
    const Clock& clock;
    ModalTracker& modalTracker;
    EventSourceFactory eventSources;
    Journal& journal;
};
