#pragma once

#include <QByteArrayList>

/// What the environment says about the display servers and the user's choice of Qt platform;
/// an empty value stands for an unset variable.
struct DisplayEnvironment {
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray display;        // DISPLAY
    QByteArray qtPlatform;     // QT_QPA_PLATFORM

    /// The values of this process's environment.
    static DisplayEnvironment current();
};

/// The arguments to build the application object with: `arguments` (the program's own, its name
/// first) as they are, or with "-platform xcb" after the name on a Wayland session that has
/// XWayland, when the user chose no platform (no QT_QPA_PLATFORM, no -platform argument). A
/// Wayland client cannot place its window below the tray icon; through XWayland it can. Passed
/// as arguments, not set in the environment, the choice does not reach programs that Launch App
/// starts. Without XWayland the program runs natively and the compositor places the window.
QByteArrayList applicationArguments(const QByteArrayList& arguments, const DisplayEnvironment& environment);
