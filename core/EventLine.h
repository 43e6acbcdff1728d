#pragma once

#include "core/EventKind.h"

#include <QString>

/// A `localClockSeconds` value as local wall-clock text, "yyyy-MM-dd HH:mm:ss".
QString formatLocalClock(qint64 localSeconds);

/// The text of a log line, an events-list row and its clipboard copy: time | kind | path.
QString eventLine(qint64 localSeconds, EventKind kind, const QString& path);
