#pragma once

#include "core/EventKind.h"

#include <QString>

/// A `localClockSeconds` value as local wall-clock text, "yyyy-MM-dd HH:mm:ss".
QString formatLocalClock(qint64 localSeconds);

/// `path` as it may be shown: every control character (U+0000–U+001F, U+007F–U+009F) becomes
/// "?", as `ls` shows them, so that a file name can neither run escape sequences in a terminal
/// that shows the log nor break or forge a line. Matching sees the real name, never this one.
QString printablePath(QStringView path);

/// The text of a log line, an events-list row and its clipboard copy: time | kind | printable path,
/// always one line.
QString eventLine(qint64 localSeconds, EventKind kind, const QString& path);
