#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

/// The main window's fixed content size; the placement rule depends on its width.
inline constexpr QSize MainWindowSize(580, 530);

/// The index of the screen holding the pointer, edges included, testing the last screen first;
/// 0 when none holds it, -1 when there is no screen. Screens are in one coordinate system whose
/// y grows downward.
int screenUnderPointer(const QList<QRect>& screens, QPoint pointer);

/// Where the main window's top-left corner goes when it drops down: centred on the pointer, just
/// below the top panel, pushed back inside on the right only on a screen whose left edge is at 0,
/// and never left of the left edge of the screen under the pointer.
QPoint placeMainWindow(const QList<QRect>& screens, QPoint pointer, int topPanelHeight);

/// The edge of its screen a tray icon's panel lies along.
enum class PanelEdge { Top, Bottom, Left, Right };

/// The edge of `screen` along which the panel holding `trayIcon` lies: the one whose strip the
/// window manager reserves (`available` is the rest of the screen) where that holds the icon,
/// else the nearest, a corner counting as top or bottom.
PanelEdge panelEdgeOf(const QRect& screen, const QRect& available, const QRect& trayIcon);

/// Where the top-left corner of a window frame of `frame` size goes next to a tray icon on a
/// panel along an edge of `screen`: against the panel, beside the icon, wholly within the
/// screen; outside what the panel reserves (`available`) when the window manager says what that is.
QPoint placeBesideTrayIcon(const QRect& screen, const QRect& available, const QRect& trayIcon, QSize frame);

/// The geometry of every screen, in the order Qt lists them.
QList<QRect> screenRectangles();

/// The height of a panel along the top of the screen under `pointer`: what the window manager
/// reserves there or, without one, the tray icon's panel, taken to be centred on the icon.
int topPanelHeight(QPoint pointer, const QRect& trayIcon);

/// Where the main window (its frame of `frame` size) goes on the screens as they are now, for a
/// click at `pointer` on the tray icon at `trayIcon`: beside the icon, on the edge its panel is
/// along, when its place is known (an XEmbed tray); otherwise (a StatusNotifierItem host) it
/// drops down from the top panel under the pointer.
QPoint dropDownPosition(QPoint pointer, const QRect& trayIcon, QSize frame = MainWindowSize);
