#pragma once

#include <QIcon>

/// The program's own icon, for its windows, alerts and message boxes: the icon files installed
/// beside the resources folder (`<prefix>/share/icons/hicolor/`, which the build tree mirrors),
/// else the icon theme's icon named by the application id; null when neither has it.
QIcon loadApplicationIcon(const QString& resourcesFolder);
