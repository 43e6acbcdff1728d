#include "platform/QuietWindow.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

QuietWindow::QuietWindow(QWidget& window)
    : m_window(&window)
{
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setWindowFlags(window.windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    // The native window exists from here on, so its mouse presses can be seen before any of the
    // widgets inside takes them.
    window.winId();
    if (QWindow* const handle = window.windowHandle()) {
        handle->installEventFilter(this);
    }
}

void QuietWindow::takeFocus()
{
    if (!m_window) {
        return;
    }
    if (m_quiet) {
        m_quiet = false;
        // On the native window alone: changing the widget's flags would hide and show it again.
        if (QWindow* const handle = m_window->windowHandle()) {
            handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        }
    }
    m_window->raise();
    m_window->activateWindow();
}

bool QuietWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_quiet && event->type() == QEvent::MouseButtonPress) {
        takeFocus();
    }
    return QObject::eventFilter(watched, event);
}
