#include "core/EventLine.h"

#include "core/Clock.h"
#include "tests/core/QtPrinters.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

TEST(EventLine, FormatsTheLocalClockValue)
{
    const qint64 time = QDateTime(QDate(2025, 9, 1), QTime(14, 3, 7), QTimeZone::utc()).toSecsSinceEpoch();
    EXPECT_EQ(eventLine(time, EventKind::Created, QStringLiteral("/Users/ann/Downloads/setup.pkg")),
              QStringLiteral("2025-09-01 14:03:07 | Created | /Users/ann/Downloads/setup.pkg"));
    EXPECT_EQ(formatLocalClock(0), QStringLiteral("1970-01-01 00:00:00"));
}

TEST(EventLine, LocalClockAddsTheZoneOffset)
{
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "EST5"); // five hours west of UTC, no summer time
    tzset();
    const qint64 before = std::time(nullptr);
    const qint64 local = localClockSeconds();
    const qint64 after = std::time(nullptr);
    savedZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", savedZone);
    tzset();
    EXPECT_GE(local, before - 5 * 3600);
    EXPECT_LE(local, after - 5 * 3600);
}
