#include "core/EventLine.h"

#include <QDateTime>
#include <QTimeZone>

QString formatLocalClock(qint64 localSeconds)
{
    // The value already holds the zone offset, so it reads as wall-clock time when taken as UTC.
    return QDateTime::fromSecsSinceEpoch(localSeconds, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isUnprintable(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029 || unit == 0x200E ||
           unit == 0x200F || unit == 0x061C || (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

QString printablePath(QStringView path)
{
    QString printable = path.toString();
    for (QChar& c : printable) {
        if (isUnprintable(c.unicode())) {
            c = u'?';
        }
    }
    return printable;
}

QString eventLine(qint64 localSeconds, EventKind kind, const QString& path)
{
    return formatLocalClock(localSeconds) + QStringLiteral(" | ") + eventKindName(kind) + QStringLiteral(" | ") +
           printablePath(path);
}
