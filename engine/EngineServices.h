#pragma once

#include "watch/EventSource.h"

class Clock;
class Journal;
class ModalTracker;

/// The side effects the engine uses: real ones in the programs, doubles in tests.
struct EngineServices {
    const Clock& clock;
    /// Holds deliveries back while a modal dialog is open (the tray program's); the service
    /// never opens one.
    ModalTracker& modalTracker;
    EventSourceFactory eventSources;
    Journal& journal;
};
