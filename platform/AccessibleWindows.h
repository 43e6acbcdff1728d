#pragma once

class QWidget;

/// The role a window reports to screen readers (AT-SPI): Qt 6.4 reports a plain `QWidget`
/// window as a "filler".
enum class WindowRole { Frame, Dialog };

/// Makes `window` report `role` to screen readers. Needs `installAccessibleWindows` first.
void setAccessibleWindowRole(QWidget& window, WindowRole role);

/// Installs the accessibility factory that gives windows the roles set with
/// `setAccessibleWindowRole`, message boxes the role "alert", and popups with an accessible name
/// that name (their choice becomes their value). Once, after the application object exists.
void installAccessibleWindows();
