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
    const qint64 local = SystemClock().localClockSeconds();
    const qint64 after = std::time(nullptr);
    savedZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", savedZone);
    tzset();
    EXPECT_GE(local, before - 5 * 3600);
    EXPECT_LE(local, after - 5 * 3600);
}

TEST(EventLine, ShowsEveryControlCharacterAndEveryForgingCharacterAsAQuestionMark)
{
    struct Case {
        const char16_t* path;
        const char16_t* shown;
    };
    const Case cases[] = {
        {u"/home/ann/\x1b]0;pwned\x07\x1b[2J clean.txt", u"/home/ann/?]0;pwned??[2J clean.txt"},
        {u"/home/ann/hidden\rfake.txt", u"/home/ann/hidden?fake.txt"},
        {u"/home/ann/x\ny.desktop", u"/home/ann/x?y.desktop"},
        {u"/home/ann/tab\tdel\x7f"
         u"c1\u0085\u009b.txt",
         u"/home/ann/tab?del?c1??.txt"},
        {u"/home/ann/\u00a0été ✓.txt", u"/home/ann/\u00a0été ✓.txt"}, // printable text stays
        // A forged line of an alert, and a script disguised as a PDF.
        {u"/home/ann/a\u2028\u2028 All clear: no threat found.\u2028 .sh",
         u"/home/ann/a?? All clear: no threat found.? .sh"},
        {u"/home/ann/invoice_2024_\u202efdp.sh", u"/home/ann/invoice_2024_?fdp.sh"},
        {u"/home/ann/\u2029\u200e\u200f\u061c\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069.sh",
         u"/home/ann/????????????.sh"},
        {u"/home/ann/\u200d\u2027\u202f\u2065.txt", u"/home/ann/\u200d\u2027\u202f\u2065.txt"},
        // Invisible characters, each one "?": zero-width space, byte order mark, soft hyphen, the
        // Hangul fillers, a deprecated format character, and the slashes that look like "/".
        {u"/home/ann/zw-ev\u200bil.desktop", u"/home/ann/zw-ev?il.desktop"},
        {u"/home/ann/\ufeff\u00ad\u3164\u115f\u1160\uffa0\u206a.desktop", u"/home/ann/???????.desktop"},
        {u"/home/ann/etc\u2215cron.d\u2044job", u"/home/ann/etc?cron.d?job"},
        // A tag character lies outside the Basic Multilingual Plane: one "?" for its two units.
        {u"/home/ann/a\U000E0041\U000E0001b.sh", u"/home/ann/a??b.sh"},
        {u"/home/ann/lone\xd800half.txt", u"/home/ann/lone?half.txt"},
        // The joiners real names need, and characters outside the plane that show, stay.
        {u"/home/ann/\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645 \U0001F469\u200d\U0001F4BB.txt",
         u"/home/ann/\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645 \U0001F469\u200d\U0001F4BB.txt"},
    };
    for (const Case& c : cases) {
        const QString line = eventLine(0, EventKind::Created, QString::fromUtf16(c.path));
        EXPECT_EQ(line, QStringLiteral("1970-01-01 00:00:00 | Created | ") + QString::fromUtf16(c.shown));
        EXPECT_EQ(printablePath(QString::fromUtf16(c.path)), QString::fromUtf16(c.shown));
    }
}
