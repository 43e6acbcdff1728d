/*
 * Holds program events first in, first out: `post` appends at the back, and each wait turns Qt's
 * event loop until something is queued, then takes the front.
 */
#include "platform/ProgramEventQueue.h"

#include <QCoreApplication>
#include <QTimer>

void ProgramEventQueue::post(const ProgramEvent& event)
{
    m_events.push_back(event);
}

ProgramEvent ProgramEventQueue::waitForEvent()
{
    // Each pass blocks until Qt has something to deliver; events are posted by what it delivers.
    while (m_events.empty()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return takeFirst();
}

std::optional<ProgramEvent> ProgramEventQueue::waitForEvent(std::chrono::milliseconds bound)
{
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // The timeout only sets the flag, and the pass that delivers it returns, so the loop ends near
    // `bound` even when nothing was posted.
    connect(&timer, &QTimer::timeout, this, [&timedOut] { timedOut = true; });
    timer.start(bound);
    while (m_events.empty() && !timedOut) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // An event posted in the same pass as the timeout is still taken.
    if (m_events.empty()) {
        return std::nullopt;
    }
    return takeFirst();
}

ProgramEvent ProgramEventQueue::takeFirst()
{
    ProgramEvent event = std::move(m_events.front());
    m_events.pop_front();
    return event;
}
