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

/// The geometry of every screen, in the order Qt lists them.
QList<QRect> screenRectangles();

/// The height of a panel along the top of the screen under `pointer`: what the window manager
/// reserves there or, without one, the tray icon's panel, taken to be centred on the icon.
int topPanelHeight(QPoint pointer, const QRect& trayIcon);

/// Where the main window drops down on the screens as they are now, for a click at `pointer` on
/// the tray icon at `trayIcon`.
QPoint dropDownPosition(QPoint pointer, const QRect& trayIcon);
