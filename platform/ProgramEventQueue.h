#pragma once

#include "platform/ProgramEvent.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <optional>

/// The one queue of program events that the main loop and the nested loops of the rules window
/// and editor pull from. While a loop waits, Qt goes on delivering everything else — input,
/// timers and file batches — and an idle wait blocks the thread instead of polling.
class ProgramEventQueue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Appends an event. Main thread only.
    void post(const ProgramEvent& event);

    /// Waits until an event is queued and takes it.
    ProgramEvent waitForEvent();

    /// Waits at most `bound` for an event; nothing when none came in time.
    std::optional<ProgramEvent> waitForEvent(std::chrono::milliseconds bound);

    bool isEmpty() const { return m_events.empty(); }

private:
    ProgramEvent takeFirst();

    std::deque<ProgramEvent> m_events;
};
