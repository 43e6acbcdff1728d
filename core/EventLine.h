#pragma once

#include "core/EventKind.h"

#include <QString>

/// A `localClockSeconds` value as local wall-clock text, "yyyy-MM-dd HH:mm:ss".
QString formatLocalClock(qint64 localSeconds);

/// `path` as it may be shown: every control character (U+0000–U+001F, U+007F–U+009F), line and
/// paragraph separator and bidirectional control (U+200E, U+200F, U+061C, U+202A–U+202E,
/// U+2066–U+2069) becomes "?", as `ls` shows control characters, so that a file name can neither
/// run escape sequences in a terminal that shows the log, nor break or forge a line, nor disguise
/// its extension. Matching sees the real name, never this one.
QString printablePath(QStringView path);

/// Whether `printablePath` replaces this UTF-16 unit: control characters, and the characters that
/// break a line or reorder the text around them, with which a file name could forge a line of an
/// alert or show "fdp.sh" as "hs.pdf".
bool isUnprintable(char16_t unit);

/// The text of a log line, an events-list row and its clipboard copy: time | kind | printable path,
/// always one line.
QString eventLine(qint64 localSeconds, EventKind kind, const QString& path);
