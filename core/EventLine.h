#pragma once

#include "core/EventKind.h"

#include <QString>

/// A `localClockSeconds` value as local wall-clock text, "yyyy-MM-dd HH:mm:ss".
QString formatLocalClock(qint64 localSeconds);

/// `path` as it may be shown: every character `isUnprintable` names becomes one "?" (one per
/// character, also outside the Basic Multilingual Plane), as `ls` shows control characters, so
/// that a file name can neither run escape sequences in a terminal that shows the log, nor break
/// or forge a line, nor disguise its extension or its name. Matching sees the real name, never
/// this one.
QString printablePath(QStringView path);

/// Whether `printablePath` replaces this character: control characters (U+0000–U+001F,
/// U+007F–U+009F), the line and paragraph separators, every format character (Unicode category
/// Cf: the bidirectional controls that show "fdp.sh" as "hs.pdf", zero-width spaces, the byte
/// order mark, the soft hyphen, the tag characters) but the zero-width non-joiner and joiner
/// (U+200C, U+200D) that Persian, Indic scripts and emoji need, the Hangul fillers that show as
/// nothing, and the slashes that look like "/" (U+2215, U+2044); also half of a surrogate pair
/// standing alone.
bool isUnprintable(char32_t character);

/// The text of a log line, an events-list row and its clipboard copy: time | kind | printable path,
/// always one line.
QString eventLine(qint64 localSeconds, EventKind kind, const QString& path);
