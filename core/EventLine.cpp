/*
 * Builds an event's one-line text from the local time, the kind's name and the path, with each
 * unprintable character (one UTF-16 unit or a surrogate pair) replaced by one "?".
 */
#include "core/EventLine.h"

#include <QDateTime>
#include <QTimeZone>

QString formatLocalClock(qint64 localSeconds)
{
    // The value already holds the zone offset, so it reads as wall-clock time when taken as UTC.
    return QDateTime::fromSecsSinceEpoch(localSeconds, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isUnprintable(char32_t character)
{
    if (character < 0x20 || (character >= 0x7F && character <= 0x9F) || character == 0x2028 || character == 0x2029) {
        return true;
    }
    if (character == 0x200C || character == 0x200D) {
        return false; // joiners that real names need
    }
    const bool hangulFiller = character == 0x115F || character == 0x1160 || character == 0x3164 || character == 0xFFA0;
    const bool slashLookalike = character == 0x2215 || character == 0x2044;
    return hangulFiller || slashLookalike || QChar::isSurrogate(character) ||
           QChar::category(character) == QChar::Other_Format;
}

QString printablePath(QStringView path)
{
    QString printable;
    printable.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        char32_t character = path[i].unicode();
        // A high surrogate followed by a low one is combined into one code point, so a character
        // outside the Basic Multilingual Plane is tested once; an unpaired half stays a lone
        // surrogate, which isUnprintable replaces.
        if (QChar::isHighSurrogate(character) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(path[i].unicode(), path[i + 1].unicode());
        }
        if (isUnprintable(character)) {
            printable += u'?';
        } else if (QChar::requiresSurrogates(character)) {
            printable += path.mid(i, 2);
        } else {
            printable += path[i];
        }
        // Skips the low surrogate already handled: for a pair at indexes 3 and 4, i becomes 4 here
        // and the loop's ++i moves on to 5.
        i += QChar::requiresSurrogates(character) ? 1 : 0;
    }
    return printable;
}

QString eventLine(qint64 localSeconds, EventKind kind, const QString& path)
{
    return formatLocalClock(localSeconds) + QStringLiteral(" | ") + eventKindName(kind) + QStringLiteral(" | ") +
           printablePath(path);
}
