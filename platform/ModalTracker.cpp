/*
 * Counts open modal dialogs through scoped guards, signals when the count returns to zero, and
 * sets the quit flag before asking dialogs to close.
 */
#include "platform/ModalTracker.h"

ModalTracker::Guard::Guard(ModalTracker& tracker)
    : m_tracker(tracker)
{
    ++m_tracker.m_openCount;
}

ModalTracker::Guard::~Guard()
{
    if (--m_tracker.m_openCount == 0) {
        emit m_tracker.modalDialogsClosed();
    }
}

void ModalTracker::closeAllForQuit()
{
    m_closingForQuit = true;
    emit closeRequested();
}
