#include "shell/AppState.h"

AppState::AppState(Locations locations_, Services services_)
    : locations(std::move(locations_))
    , services(std::move(services_))
    , listFiles(locations)
    , preferences(locations.settingsFile)
    , classifier(services.clock, locations.trashMarkers)
    , actions(locations.logFile(), services.clock, services.dialogs, services.sounds, services.flash, services.launcher,
              eventList, statusWarnings)
    , fileEvents(rules, matcher, services.clock, actions)
{
}
