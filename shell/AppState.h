#pragma once

#include "actions/DesktopActionRunner.h"
#include "core/EventClassifier.h"
#include "core/FileEventHandler.h"
#include "core/ListFiles.h"
#include "core/RuleMatcher.h"
#include "core/WatchPaths.h"
#include "platform/Locations.h"
#include "platform/ProgramEventQueue.h"
#include "rules_ui/SoundChoice.h"
#include "settings/Preferences.h"
#include "shell/EventListModel.h"
#include "shell/Services.h"
#include "shell/StatusWarnings.h"

/// The process-wide state: the lists, the flags and the services, created once at start-up and
/// passed to whoever needs them.
class AppState {
public:
    AppState(Locations locations, Services services);

    const Locations locations;
    const Services services;

    /// The rules and watch paths files, and whether this run may write them.
    ListFiles listFiles;
    /// The warnings behind the status label's tool tip.
    StatusWarnings statusWarnings;
    RuleList rules;
    WatchPathList watchPaths;
    Preferences preferences;
    ProgramEventQueue events;
    EventListModel eventList;
    SoundChoice soundChoice;

    RuleMatcher matcher;
    EventClassifier classifier;
    DesktopActionRunner actions;
    FileEventHandler fileEvents;

    /// Set by Quit; the main loop ends after the event being dispatched.
    bool quitRequested = false;
    bool mainWindowHidden = false;
};
