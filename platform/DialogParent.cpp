#include "platform/DialogParent.h"

#include <QApplication>
#include <QWidget>

QWidget* dialogParentWindow()
{
    QWidget* window = QApplication::activeWindow();
    if (!window) {
        // Right after a modal dialog closes no window is active yet (the window system hands the
        // focus back a moment later); a window-modal window it sat over is still the one at work.
        window = QApplication::activeModalWidget();
    }
    if (!window || !window->isVisible() || window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
        return nullptr;
    }
    return window;
}
