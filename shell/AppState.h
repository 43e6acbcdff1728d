#pragma once

#include "actions/DesktopActionRunner.h"
#include "engine/Engine.h"
#include "platform/Locations.h"
#include "platform/ProgramEventQueue.h"
#include "rules_ui/SoundChoice.h"
#include "settings/Preferences.h"
#include "shell/EventListModel.h"
#include "shell/Services.h"
#include "shell/StatusWarnings.h"

/// The process-wide state of the tray program: the engine that watches and matches, and what the
/// windows need beside it (the flags, the services, the events list, the program events).
class AppState {
public:
    AppState(Locations locations, Services services);

    const Locations locations;
    const Services services;

    /// The warnings behind the status label's tool tip.
    StatusWarnings statusWarnings;
    Preferences preferences;
    ProgramEventQueue events;
    EventListModel eventList;
    SoundChoice soundChoice;
    DesktopActionRunner actions;
    Engine engine;

    /// Set by Quit; the main loop ends after the event being dispatched.
    bool quitRequested = false;
    bool mainWindowHidden = false;
};
