#pragma once

#include <QString>

#include <array>

/// The eight kinds of file event; rules name one as their trigger.
enum class EventKind {
    Created,
    Deleted,
    Renamed,
    MovedToTrash,
    ChangedOwner,
    Modified,
    VolumeMounted,
    VolumeUnmounted,
};

inline constexpr std::array AllEventKinds = {
    EventKind::Created,      EventKind::Deleted,  EventKind::Renamed,       EventKind::MovedToTrash,
    EventKind::ChangedOwner, EventKind::Modified, EventKind::VolumeMounted, EventKind::VolumeUnmounted,
};

/// The kind's name as the user sees it, e.g. "Moved to Trash".
QString eventKindName(EventKind kind);
