#include "core/EventLine.h"

#include <QDateTime>
#include <QTimeZone>

QString formatLocalClock(qint64 localSeconds)
{
    // The value already holds the zone offset, so it reads as wall-clock time when taken as UTC.
    return QDateTime::fromSecsSinceEpoch(localSeconds, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString printablePath(QStringView path)
{
    QString printable = path.toString();
    for (QChar& c : printable) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) {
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
