/*
 * Gives each EventKind the name the user sees, used in event lines and the harness output; a value
 * outside the eight enumerators falls past the switch and gets an empty name.
 */
#include "core/EventKind.h"

QString eventKindName(EventKind kind)
{
    switch (kind) {
    case EventKind::Created:
        return QStringLiteral("Created");
    case EventKind::Deleted:
        return QStringLiteral("Deleted");
    case EventKind::Renamed:
        return QStringLiteral("Renamed");
    case EventKind::MovedToTrash:
        return QStringLiteral("Moved to Trash");
    case EventKind::ChangedOwner:
        return QStringLiteral("Changed Owner");
    case EventKind::Modified:
        return QStringLiteral("Modified");
    case EventKind::VolumeMounted:
        return QStringLiteral("Volume Mounted");
    case EventKind::VolumeUnmounted:
        return QStringLiteral("Volume Unmounted");
    }
    return {};
}
