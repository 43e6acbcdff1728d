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

PanelEdge panelEdgeOf(const QRect& screen, const QRect& available, const QRect& trayIcon)
{
    // The strip the window manager reserves for the panel, where it says so.
    if (available.isValid() && available != screen) {
        if (trayIcon.top() > available.bottom()) {
            return PanelEdge::Bottom;
        }
        if (trayIcon.bottom() < available.top()) {
            return PanelEdge::Top;
        }
        if (trayIcon.right() < available.left()) {
            return PanelEdge::Left;
        }
        if (trayIcon.left() > available.right()) {
            return PanelEdge::Right;
        }
    }
    // Otherwise the nearest edge; an icon in a corner is taken to sit on a panel along the top
    // or bottom, which is where panels mostly are.
    const QPoint middle = trayIcon.center();
    const int toTop = middle.y() - screen.top();
    const int toBottom = screen.bottom() - middle.y();
    if (std::min(toTop, toBottom) <= 2 * std::max(trayIcon.height(), 1)) {
        return toTop <= toBottom ? PanelEdge::Top : PanelEdge::Bottom;
    }
    const int toLeft = middle.x() - screen.left();
    const int toRight = screen.right() - middle.x();
    if (std::min(toLeft, toRight) < std::min(toTop, toBottom)) {
        return toLeft <= toRight ? PanelEdge::Left : PanelEdge::Right;
    }
    return toTop <= toBottom ? PanelEdge::Top : PanelEdge::Bottom;
}

QPoint placeBesideTrayIcon(const QRect& screen, const QRect& available, const QRect& trayIcon, QSize frame)
{
    // Against the panel: where the window manager reserves its strip, or else where the panel
    // ends if the icon sits in its middle.
    const bool reserved = available.isValid() && available != screen;
    const auto along = [](int centre, int size, int low, int high) {
        return std::clamp(centre - size / 2, low, std::max(low, high + 1 - size));
    };
    QPoint place;
    switch (panelEdgeOf(screen, reserved ? available : screen, trayIcon)) {
    case PanelEdge::Bottom: {
        const int panelTop = reserved ? available.bottom() + 1 : trayIcon.top() - (screen.bottom() - trayIcon.bottom());
        place = {along(trayIcon.center().x(), frame.width(), screen.left(), screen.right()), panelTop - frame.height()};
        break;
    }
    case PanelEdge::Left: {
        const int panelEnd = reserved ? available.left() : trayIcon.right() + 1 + (trayIcon.left() - screen.left());
        place = {panelEnd, along(trayIcon.center().y(), frame.height(), screen.top(), screen.bottom())};
        break;
    }
    case PanelEdge::Right: {
        const int panelStart = reserved ? available.right() + 1 : trayIcon.left() - (screen.right() - trayIcon.right());
        place = {panelStart - frame.width(), along(trayIcon.center().y(), frame.height(), screen.top(), screen.bottom())};
        break;
    }
    case PanelEdge::Top: {
        const int panelBottom = reserved ? available.top() : trayIcon.bottom() + 1 + (trayIcon.top() - screen.top());
        place = {along(trayIcon.center().x(), frame.width(), screen.left(), screen.right()), panelBottom};
        break;
    }
    }
    // Wholly on the screen, whatever the panel's size.
    place.setX(std::clamp(place.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - frame.width())));
    place.setY(std::clamp(place.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - frame.height())));
    return place;
}

QPoint dropDownPosition(QPoint pointer, const QRect& trayIcon, QSize frame)
{
    // Where the tray says where its icon is (XEmbed), the window goes beside it; a
    // StatusNotifierItem host does not, and the pointer is all there is to go by.
    if (trayIcon.isValid()) {
        if (const QScreen* screen = QGuiApplication::screenAt(trayIcon.center())) {
            return placeBesideTrayIcon(screen->geometry(), screen->availableGeometry(), trayIcon, frame);
        }
    }
    return placeMainWindow(screenRectangles(), pointer, topPanelHeight(pointer, trayIcon));
}
