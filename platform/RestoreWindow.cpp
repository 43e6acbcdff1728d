/*
 * Undoes a minimise and brings a shown window forward; a hidden one is left as it is.
 */
#include "platform/RestoreWindow.h"

#include <QWidget>

void restoreWindow(QWidget& window)
{
    if (!window.isVisible()) {
        return;
    }
    if (window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.showNormal();
    }
    window.raise();
    window.activateWindow();
}
