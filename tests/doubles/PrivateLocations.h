#pragma once

#include "platform/Locations.h"

#include <unistd.h>

/// The program's places inside a private home folder (ending in "/"), so tests never touch the
/// real home, data or settings folders.
inline Locations privateLocations(const QString& home)
{
    Locations locations = Locations::linux();
    locations.homeFolder = home;
    locations.dataFolder = home + QStringLiteral(".local/share/");
    locations.settingsFile = home + QStringLiteral(".config/com.qelvo.Pathwarden.conf");
    locations.downloadsFolder = home + QStringLiteral("Downloads/");
    locations.documentsFolder = home + QStringLiteral("Documents/");
    locations.volumesRoot = home + QStringLiteral("media/");
    // The machine's own pathwarden-origin is never asked; a test that wants a helper names its own.
    locations.originSocket = qEnvironmentVariable("PATHWARDEN_ORIGIN_SOCKET");
    return locations;
}
