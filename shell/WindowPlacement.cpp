#include "shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

bool containsWithEdges(const QRect& screen, QPoint point)
{
    return screen.x() <= point.x() && point.x() <= screen.x() + screen.width() && screen.y() <= point.y() &&
           point.y() <= screen.y() + screen.height();
}

/// The first screen, from index 0 upward, that holds the point; -1 when none does.
int firstScreenHolding(const QList<QRect>& screens, QPoint point)
{
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (containsWithEdges(screens[i], point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

int screenUnderPointer(const QList<QRect>& screens, QPoint pointer)
{
    if (screens.isEmpty()) {
        return -1;
    }
    for (qsizetype i = screens.size() - 1; i >= 0; --i) {
        if (containsWithEdges(screens[i], pointer)) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

QPoint placeMainWindow(const QList<QRect>& screens, QPoint pointer, int topPanelHeight)
{
    const int half = MainWindowSize.width() / 2;
    const int screen = screenUnderPointer(screens, pointer);
    const int screenWidth = screen >= 0 ? screens[screen].width() : 0;
    int x = pointer.x() - half;
    // Compared with the width, not the right edge: only a screen at x = 0 pushes the window back.
    if (pointer.x() + half >= screenWidth && firstScreenHolding(screens, QPoint(screenWidth, 0)) == screen) {
        x = screenWidth - MainWindowSize.width();
    }
    // A tray at the left of a panel, or a tray host that gives no icon position (the pointer may
    // be anywhere), would otherwise leave part of the window off the screen.
    if (screen >= 0) {
        x = std::max(x, screens[screen].x());
    }
    return QPoint(x, topPanelHeight);
}

QList<QRect> screenRectangles()
{
    QList<QRect> rectangles;
    for (const QScreen* screen : QGuiApplication::screens()) {
        rectangles.append(screen->geometry());
    }
    return rectangles;
}

int topPanelHeight(QPoint pointer, const QRect& trayIcon)
{
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return 0;
    }
    const int reserved = screen->availableGeometry().top() - screen->geometry().top();
    if (reserved > 0) {
        return reserved;
    }
    const QRect area = screen->geometry();
    if (trayIcon.isValid() && area.contains(trayIcon.center()) && trayIcon.top() - area.top() < area.height() / 4) {
        return 2 * (trayIcon.top() - area.top()) + trayIcon.height();
    }
    return 0;
}

QPoint dropDownPosition(QPoint pointer, const QRect& trayIcon)
{
    return placeMainWindow(screenRectangles(), pointer, topPanelHeight(pointer, trayIcon));
}
