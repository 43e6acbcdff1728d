#pragma once

#include <QString>

/// The tray icon's tool tip: whether the program watches and how many watch paths, then, on a
/// second line, the latest warning that stands (none: one line).
QString trayToolTip(bool watching, qsizetype watchPathCount, const QString& latestWarning);
