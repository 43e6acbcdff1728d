/*
 * Builds the shell's state from locations and services: the actions receive the event list and
 * status warnings, and the engine receives the actions, with list files writable, unlike the
 * service.
 */
#include "shell/AppState.h"

AppState::AppState(Locations locations_, Services services_)
    : locations(std::move(locations_))
    , services(std::move(services_))
    , statusWarnings(services.journal)
    , preferences(locations.settingsFile)
    , actions(locations.logFile(), services.clock, services.dialogs, services.sounds, services.flash, services.launcher,
              eventList, statusWarnings)
    , engine(locations, EngineServices{services.clock, services.modalTracker, services.eventSources, services.journal},
             actions, ListFiles::Writes::Allowed)
{
}
