// The service's parts that need no running service: the command line, the JSON lines and the
// actions without a display.
#include "core/Clock.h"
#include "core/RulesFile.h"
#include "platform/Notifications.h"
#include "service/CommandLine.h"
#include "service/HeadlessActionRunner.h"
#include "service/JsonLines.h"
#include "service/RulesCheck.h"
#include "tests/doubles/RecordingJournal.h"
#include "tests/doubles/RecordingServices.h"
#include "tests/doubles/TestEvents.h"
#include "tests/doubles/TestOrigins.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

Rule rule(const char* action, const char* options = "")
{
    return Rule{QStringLiteral("/srv/*"),  QStringLiteral("Created"), {}, {}, {},
                QString::fromUtf8(action), QString::fromUtf8(options)};
}

QJsonObject parsed(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
    return document.object();
}

/// A notification service that keeps what it is shown.
class RecordingNotifications final : public Notifications {
public:
    bool isAvailable() const override { return available; }
    void show(const QString& summary, const QString& body) override { shown.append(summary + u'|' + body); }
    bool available = true;
    QStringList shown;
};

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return clockReading(1756735387); }
};

} // namespace

// Each case gives the whole argument list, starting with the program name, and the mode and JSON
// flag that readCommandLine must derive. Qt options are accepted only for the tray program, with
// one or two dashes and with their value either joined by '=' or as the next argument. A near name
// such as -platformx, or a value option with no value, is refused. --json needs --headless, --help
// and --version print, and --check-rules takes at most one path and cannot be combined with
// --headless.
TEST(CommandLine, ReadsTheModeBeforeAnyApplicationObject)
{
    using Mode = CommandLine::Mode;
    const struct {
        QByteArrayList arguments;
        Mode mode;
        bool json;
    } cases[] = {
        {{"pathwarden"}, Mode::TrayProgram, false},
        // Qt's own options still reach the tray program, with one dash or two, and nothing else.
        {{"pathwarden", "-platform", "offscreen"}, Mode::TrayProgram, false},
        {{"pathwarden", "--platform", "xcb", "-style=Fusion", "-reverse"}, Mode::TrayProgram, false},
        {{"pathwarden", "-style", "Fusion", "-session", "1234", "-display", ":1"}, Mode::TrayProgram, false},
        {{"pathwarden", "--bogus"}, Mode::Refuse, false},
        {{"pathwarden", "-bogus"}, Mode::Refuse, false},
        {{"pathwarden", "-platformx"}, Mode::Refuse, false},
        {{"pathwarden", "-platform"}, Mode::Refuse, false},
        {{"pathwarden", "file.txt"}, Mode::Refuse, false},
        {{"pathwarden", "-"}, Mode::Refuse, false},
        {{"pathwarden", "--"}, Mode::Refuse, false},
        {{"pathwarden", "--headless"}, Mode::Service, false},
        {{"pathwarden", "--json", "--headless"}, Mode::Service, true},
        {{"pathwarden", "--json"}, Mode::Refuse, false},
        {{"pathwarden", "--headless", "-platform", "xcb"}, Mode::Refuse, false},
        {{"pathwarden", "--headless", "--jsn"}, Mode::Refuse, false},
        {{"pathwarden", "--headless", "--help"}, Mode::Print, false},
        {{"pathwarden", "--version"}, Mode::Print, false},
        {{"pathwarden", "--check-rules"}, Mode::CheckRules, false},
        {{"pathwarden", "--check-rules", "/srv/rules.dat"}, Mode::CheckRules, false},
        {{"pathwarden", "--check-rules", "a", "b"}, Mode::Refuse, false},
        {{"pathwarden", "--headless", "--check-rules"}, Mode::Refuse, false},
    };
    // Both fields are checked for every case, and the joined arguments go into the failure message
    // so it names the case.
    for (const auto& each : cases) {
        const CommandLine read = readCommandLine(each.arguments);
        EXPECT_EQ(read.mode, each.mode) << each.arguments.join(' ').constData();
        EXPECT_EQ(read.jsonLines, each.json) << each.arguments.join(' ').constData();
    }
    // The output text carries the reason a command line is refused; these check the message for a
    // lone --json, for an unknown option and for a value option with nothing after it.
    EXPECT_TRUE(readCommandLine({"pathwarden", "--json"}).output.contains(QStringLiteral("--json needs --headless")));
    EXPECT_TRUE(readCommandLine({"pathwarden", "--bogus"}).output.startsWith(QStringLiteral("pathwarden: unknown option: --bogus\n")));
    EXPECT_TRUE(readCommandLine({"pathwarden", "-style"}).output.startsWith(QStringLiteral("pathwarden: -style needs a value\n")));
    // rulesFile is the optional path after --check-rules, and it is empty when no path is given.
    EXPECT_EQ(readCommandLine({"pathwarden", "--check-rules", "/srv/rules.dat"}).rulesFile,
              QStringLiteral("/srv/rules.dat"));
    EXPECT_TRUE(readCommandLine({"pathwarden", "--check-rules"}).rulesFile.isEmpty());
}

// jsonLine takes a rule with its number and the event. The path holds a quote and a newline, so
// the line must escape both and still stay a single line.
TEST(JsonLines, OneObjectPerMatchWithTheTimesOffset)
{
    // An offset of +05:30 checks that half-hour offsets are written in full in the time field.
    const QDateTime time(QDate(2026, 3, 1), QTime(9, 30, 5), QTimeZone(5 * 3600 + 30 * 60));
    const FileEvent event = FileEvent::fromText(QStringLiteral("/srv/a \"b\"\nc.txt"), EventKind::MovedToTrash, time);
    const QByteArray line = jsonLine({rule("Log Event"), 3}, event);
    EXPECT_FALSE(line.contains('\n'));
    const QJsonObject object = parsed(line);
    EXPECT_EQ(object.value(QStringLiteral("time")).toString(), QStringLiteral("2026-03-01T09:30:05+05:30"));
    EXPECT_EQ(object.value(QStringLiteral("kind")).toString(), QStringLiteral("Moved to Trash"));
    EXPECT_EQ(object.value(QStringLiteral("path")).toString(), QStringLiteral("/srv/a \"b\"\nc.txt"));
    EXPECT_EQ(object.value(QStringLiteral("rule")).toInt(), 3);
    EXPECT_EQ(object.value(QStringLiteral("pattern")).toString(), QStringLiteral("/srv/*"));
    EXPECT_EQ(object.value(QStringLiteral("action")).toString(), QStringLiteral("Log Event"));
    // path_bytes is written only for paths that are not valid UTF-8, so a text path leaves it out.
    EXPECT_FALSE(object.contains(QStringLiteral("path_bytes")));

    // West of UTC, and UTC itself, written as an offset too.
    const auto timeText = [](const QDateTime& at) {
        // Builds the line for a Created event at the given time and returns only its time field.
        return parsed(
                   jsonLine({rule("Log Event"), 1}, FileEvent::fromText(QStringLiteral("/x"), EventKind::Created, at)))
            .value(QStringLiteral("time"))
            .toString();
    };
    EXPECT_EQ(timeText(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), QTimeZone(-3 * 3600))),
              QStringLiteral("2026-12-31T23:59:59-03:00"));
    EXPECT_EQ(timeText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc())),
              QStringLiteral("2026-01-02T03:04:05+00:00"));
}

TEST(JsonLines, WhatATerminalWouldActOnOrReorderIsEscaped)
{
    // U+202E would show "gpj.exe" backwards, U+2028 break the line, ESC clear the screen.
    const QString path = QStringLiteral("/srv/a\u2028b\u202Egpj.exe\x1b[2J\u0085");
    const QByteArray line =
        jsonLine({rule("Log Event"), 1}, FileEvent::fromText(path, EventKind::Created, clockReading(0)));
    EXPECT_TRUE(line.contains(R"(a\u2028b\u202egpj.exe\u001b[2J\u0085)")) << line.constData();
    EXPECT_EQ(parsed(line).value(QStringLiteral("path")).toString(), path);
    // Every byte must lie in 0x20..0x7E, which also means the returned line carries no trailing
    // newline of its own.
    for (const char byte : line) {
        EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << line.constData();
    }
}

TEST(JsonLines, InvisibleCharactersAreEscapedAndJoinersStay)
{
    // A tag character outside the Basic Multilingual Plane is escaped as its surrogate pair.
    const QString path = QString::fromUtf16(u"/srv/zw-ev\u200bil\U000E0041.desktop \u0645\u200c\u06cc");
    // The zero-width space and the tag character are escaped. The zero-width non-joiner between
    // the Arabic letters stays as raw UTF-8, since it only shapes the text around it.
    const QByteArray line =
        jsonLine({rule("Log Event"), 1}, FileEvent::fromText(path, EventKind::Created, clockReading(0)));
    EXPECT_TRUE(line.contains(R"(zw-ev\u200bil\udb40\udc41.desktop)")) << line.constData();
    // These are the UTF-8 bytes of the two Arabic letters with U+200C between them, none of them
    // escaped.
    EXPECT_TRUE(line.contains("\xd9\x85\xe2\x80\x8c\xdb\x8c")) << line.constData();
    EXPECT_EQ(parsed(line).value(QStringLiteral("path")).toString(), path);
}

TEST(JsonLines, APathThatIsNoUtf8GivesItsBytes)
{
    const QByteArray bytes("/srv/bad\xff\xfe.txt");
    // For an event built from bytes that are not UTF-8, path shows each bad byte as '?' and
    // path_bytes lists every byte as a number, so the exact bytes can be rebuilt from the line.
    const QJsonObject object =
        parsed(jsonLine({rule("Log Event"), 1}, FileEvent::fromBytes(bytes, EventKind::Created, clockReading(0))));
    EXPECT_EQ(object.value(QStringLiteral("path")).toString(), QStringLiteral("/srv/bad??.txt"));
    const QJsonArray values = object.value(QStringLiteral("path_bytes")).toArray();
    QByteArray back;
    for (const QJsonValue& value : values) {
        // Each number is one byte; char() turns 255 back into the 0xff byte.
        back.append(char(value.toInt()));
    }
    EXPECT_EQ(back, bytes);
}

TEST(JsonLines, OriginsListWhatIsKnownOfEachProcess)
{
    FileEvent event = testEvent(QStringLiteral("/srv/a"));
    const QByteArray withoutOrigins = jsonLine({rule("Log Event"), 1}, event);
    // Without origins the line is compact JSON with its keys in sorted order and no origins key;
    // the exact bytes are compared here.
    EXPECT_EQ(withoutOrigins, R"({"action":"Log Event","kind":"Created","path":"/srv/a","pattern":"/srv/*","rule":1,)"
                              R"("time":"1970-01-12T13:46:40+00:00"})");

    // An executable path with a 0xff byte and a newline, so that origin must get both a '?' form
    // and executable_bytes.
    const QByteArray notUtf8("/tmp/bad\xff\n");
    EventOrigin curl = withArguments(testOrigin(4242, 1000, "/usr/bin/curl"), {"curl", "-o", "f\xff"});
    curl.userName = QStringLiteral("ann");
    // The three origins show three shapes an origin takes in the line. A full one carries pid,
    // uid, user, executable and command line, where the argument holding 0xff shows it as '?'.
    // Another user's process gives only its uid and gap "other-user". One whose gap is "ended"
    // keeps pid, uid, executable and executable_bytes.
    event.origins = {curl, otherUserOrigin(1001), testOrigin(77, 1000, notUtf8, EventOrigin::Gap::Ended)};
    const QByteArray line = jsonLine({rule("Log Event"), 1}, event);
    const QByteArray expected = R"([
        {"pid": 4242, "uid": 1000, "user": "ann", "executable": "/usr/bin/curl", "command_line": ["curl", "-o", "f?"]},
        {"uid": 1001, "gap": "other-user"},
        {"pid": 77, "uid": 1000, "executable": "/tmp/bad??",
         "executable_bytes": [47, 116, 109, 112, 47, 98, 97, 100, 255, 10], "gap": "ended"}
    ])";
    const QJsonObject object = parsed(line);
    // Compared as parsed arrays, so the order of the origins matters but the spacing in expected
    // does not.
    EXPECT_EQ(object.value(QStringLiteral("origins")).toArray(), QJsonDocument::fromJson(expected).array())
        << line.constData();
    // The rest of the line is what it is without origins.
    QJsonObject rest = object;
    // Once origins is removed, what is left must equal the line written without origins, so adding
    // origins changes nothing else.
    rest.remove(QStringLiteral("origins"));
    EXPECT_EQ(rest, parsed(withoutOrigins));
}

TEST(JsonLines, EachLineIsWrittenWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.json"));
    std::FILE* stream = std::fopen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(stream, nullptr);
    JsonLines lines(stream);
    // Two matches are written to a real file stream, and the file is read back through a separate
    // handle before the stream is closed.
    lines.ruleMatched({rule("Log Event"), 1}, testEvent(QStringLiteral("/srv/a")));
    lines.ruleMatched({rule("Play Sound"), 2}, testEvent(QStringLiteral("/srv/a")));
    // Read while the stream is open: each line is flushed as it is written.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Two lines, each ending in '\n', split into three parts, the last of them empty.
    const QList<QByteArray> written = file.readAll().split('\n');
    std::fclose(stream);
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(parsed(written[1]).value(QStringLiteral("rule")).toInt(), 2);
    EXPECT_TRUE(written[2].isEmpty());
    // error() is 0 when every write succeeded.
    EXPECT_EQ(lines.error(), 0);
}

TEST(JsonLines, AReaderThatWentAwayIsAnErrorThatStays)
{
    int ends[2];
    // Closing the read end at once makes every later write to the pipe fail with EPIPE.
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    // As in the service: a write to a pipe nobody reads fails, and does not end the process.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::FILE* stream = ::fdopen(ends[1], "w");
    ASSERT_NE(stream, nullptr);
    JsonLines lines(stream);
    lines.ruleMatched({rule("Log Event"), 1}, testEvent(QStringLiteral("/srv/a")));
    // The first failed write records EPIPE.
    EXPECT_EQ(lines.error(), EPIPE);
    lines.ruleMatched({rule("Log Event"), 1}, testEvent(QStringLiteral("/srv/b")));
    // A later write still reports EPIPE; the error is kept, not reset.
    EXPECT_EQ(lines.error(), EPIPE);
    std::fclose(stream);
    std::signal(SIGPIPE, previous);
}

// Gives each test a runner wired to recording doubles and a log file in a fresh temporary folder,
// so each test reads what the actions did from those doubles.
class HeadlessActions : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QTemporaryDir m_folder;
    // Members are built in declaration order, so m_folder already exists when this path is derived
    // from it.
    const QString m_logFile = m_folder.filePath(QStringLiteral("pathwarden_log.txt"));
    FixedClock m_clock;
    RecordingSounds m_sounds;
    RecordingJournal m_journal;
    RecordingNotices m_notices;
    RecordingNotifications m_notifications;
    // Declared last because it takes references to the members above, which must be built first.
    HeadlessActionRunner m_runner{m_logFile, m_clock, m_sounds, m_journal, m_notifications, m_notices};
};

TEST_F(HeadlessActions, AnAlertIsAJournalWarningAndWhatNeedsADisplayIsSkipped)
{
    const FileEvent event = testEvent(QStringLiteral("/srv/x\n.desktop"));
    // Display Alert becomes a warning in the journal, and Flash Screen and Launch App each leave a
    // debug entry saying they were skipped. With only three entries recorded, the unknown action
    // "Sing a Song" leaves none.
    m_runner.runAction({rule("Display Alert", "Autostart entry created!"), 4}, event);
    m_runner.runAction({rule("Flash Screen"), 5}, event);
    m_runner.runAction({rule("Launch App", "/usr/bin/true"), 6}, event);
    m_runner.runAction({rule("Sing a Song"), 7}, event);

    ASSERT_EQ(m_journal.entries.size(), 3u);
    const RecordingJournal::Entry& alert = m_journal.entries[0];
    EXPECT_EQ(alert.priority, JournalPriority::Warning);
    // The message shows the newline in the path as '?', while the PATHWARDEN_PATH field keeps the
    // raw path.
    EXPECT_EQ(alert.field("MESSAGE"), "Pathwarden Alert! Autostart entry created! /srv/x?.desktop");
    EXPECT_EQ(alert.field("PATHWARDEN_PATH"), "/srv/x\n.desktop");
    EXPECT_EQ(alert.field("PATHWARDEN_RULE"), "4");
    EXPECT_EQ(alert.field("PATHWARDEN_ACTION"), "Display Alert");
    for (const std::size_t skipped : {1u, 2u}) {
        EXPECT_EQ(m_journal.entries[skipped].priority, JournalPriority::Debug);
        EXPECT_TRUE(m_journal.entries[skipped].field("MESSAGE").contains("skipped")) << skipped;
    }
    // Not even the alert asks the sound service for anything.
    EXPECT_TRUE(m_sounds.calls.isEmpty()); // no alert sound without a desktop
}

TEST_F(HeadlessActions, EachDeliverysAlertsAreOneNotificationThatCountsTheEvents)
{
    const Rule alert = rule("Display Alert", "Autostart entry created!");
    // One event, matched by two alert rules: one notification that names it.
    m_runner.runAction({alert, 1}, testEvent(QStringLiteral("/srv/a\n.desktop")));
    m_runner.runAction({rule("Display Alert"), 2}, testEvent(QStringLiteral("/srv/a\n.desktop")));
    m_runner.deliveryEnded();
    EXPECT_EQ(m_notifications.shown,
              QStringList{QStringLiteral("Pathwarden Alert!|Autostart entry created!\n/srv/a?.desktop")});

    // A storm: one notification with the count and the first event.
    m_notifications.shown.clear();
    // 5000 alerts in one delivery give one notification whose body starts with the count, then the
    // first alert's text and path.
    for (int i = 0; i < 5000; ++i) {
        m_runner.runAction({alert, 1}, testEvent(QStringLiteral("/srv/storm-%1.desktop").arg(i)));
    }
    m_runner.deliveryEnded();
    // The first call has already shown and cleared what was gathered, so this second call shows
    // nothing.
    m_runner.deliveryEnded(); // a delivery without alerts shows nothing
    ASSERT_EQ(m_notifications.shown.size(), 1);
    EXPECT_TRUE(m_notifications.shown[0].startsWith(
        QStringLiteral("Pathwarden Alert!|5000 events matched alert rules at once. The first:\n"
                       "Autostart entry created!\n/srv/storm-0.desktop\n")))
        << qPrintable(m_notifications.shown[0]);
    // Every alert is still in the journal.
    EXPECT_EQ(m_journal.entries.size(), 5002u);
}

TEST_F(HeadlessActions, AnAlertNamesTheProcessesBehindTheEvent)
{
    // Origins are added to the journal message after a space and to the notification body on a new
    // line. A known process reads as its executable with its pid, and another user's process as
    // its uid.
    FileEvent event = testEvent(QStringLiteral("/srv/x.desktop"));
    event.origins = {testOrigin(4242, 1000, "/usr/bin/touch"), otherUserOrigin(1001)};
    m_runner.runAction({rule("Display Alert", "Autostart entry created!"), 1}, event);
    m_runner.deliveryEnded();

    const QString origins = QStringLiteral("by /usr/bin/touch (pid 4242), a process of uid 1001 (another user)");
    ASSERT_EQ(m_journal.entries.size(), 1u);
    EXPECT_EQ(m_journal.entries[0].field("MESSAGE"),
              (QStringLiteral("Pathwarden Alert! Autostart entry created! /srv/x.desktop ") + origins).toUtf8());
    EXPECT_EQ(m_notifications.shown,
              QStringList{QStringLiteral("Pathwarden Alert!|Autostart entry created!\n/srv/x.desktop\n") + origins});
}

TEST_F(HeadlessActions, LogEventAndPlaySoundWorkAsOnTheDesktop)
{
    const QString sound = m_folder.filePath(QStringLiteral("ping.wav"));
    QFile soundFile(sound);
    // A file that exists and starts with "RIFF" is made for Play Sound to name.
    ASSERT_TRUE(soundFile.open(QIODevice::WriteOnly) && soundFile.write("RIFF") == 4);
    soundFile.close();

    // Log Event appends time, kind and path to the log file, and Play Sound passes the named file
    // to the sound service. Neither of them writes to the journal.
    m_runner.runAction({rule("Log Event"), 1}, testEvent(QStringLiteral("/srv/a"), EventKind::Deleted));
    m_runner.runAction({rule("Play Sound", qPrintable(sound)), 2}, testEvent(QStringLiteral("/srv/a")));

    QFile log(m_logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The time in the line is FixedClock's reading, so the whole line is known in advance.
    EXPECT_EQ(log.readAll(), "2025-09-01 14:03:07 | Deleted | /srv/a\n");
    EXPECT_EQ(m_sounds.calls, QStringList{QStringLiteral("play ") + sound});
    EXPECT_TRUE(m_journal.entries.empty());
}

class RulesCheckTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // Writes contents to the named file in the folder and returns its full path; a failed write is
    // recorded as a failure, and the path is still returned.
    QString file(const QString& name, const QByteArray& contents)
    {
        const QString path = m_folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size());
        return path;
    }

    QTemporaryDir m_folder;
};

TEST_F(RulesCheckTest, EachProblemIsNamedInWordsWithItsLine)
{
    // Starts with RIFF but holds nothing more, so the file exists yet must be reported as one that
    // cannot be played.
    const QString sound = file(QStringLiteral("not-a-sound.wav"), "RIFF but nothing more");
    const struct {
        QByteArray line;
        const char* problem; // a part of what is said; null when the rule is usable
    } cases[] = {
        {"/home/*/x/*|Created|.sh|||Log Event|", nullptr},
        {"/home/*|deleted||||Display Alert|", nullptr}, // a trigger in any case, as matching takes it
        {"/usr/bin/*|Created||||Launch App|/usr/bin/true", nullptr},
        {"/home/*|Creatd||||Log Event|", "the trigger \"Creatd\" is no event kind"},
        {"/home/*|||||Log Event|", "it has no trigger"},
        {"/home/(x/*|Created||||Log Event|", "cannot be used (missing closing parenthesis)"},
        {"|Created||||Log Event|", "it has no pattern"},
        {"/home/*|Created|a,b,c,d,e,f,g,h,i|||Log Event|", "it lists 9 extensions; a rule may have at most 8"},
        {"/home/*|Created||||log event|", "the action \"log event\" is none of"},
        {"/home/*|Created||||Play Sound|/nowhere/ping.wav", "the sound file \"/nowhere/ping.wav\" does not exist"},
        {"/home/*|Created||||Play Sound|" + sound.toUtf8(), "cannot be played"},
        {"/home/*|Created||||Play Sound|", "Play Sound names no sound file"},
        {"/home/*|Created||||Launch App|/nowhere/app", "the application \"/nowhere/app\" does not exist"},
        // A name that would clear a terminal is shown as the program shows paths.
        {"/home/*|Created||||Launch App|/x/\x1b[2J", "the application \"/x/?[2J\""},
    };
    for (const auto& each : cases) {
        Rule rule;
        // Every line must parse, so each problem here is one that ruleProblems finds after
        // parsing.
        ASSERT_TRUE(parseRuleLine(QString::fromUtf8(each.line), rule));
        const QString said = ruleProblems(rule).join(u'\n');
        if (each.problem) {
            EXPECT_TRUE(said.contains(QString::fromUtf8(each.problem)))
                << each.line.constData() << " -> " << qPrintable(said);
        } else {
            EXPECT_TRUE(said.isEmpty()) << each.line.constData() << " -> " << qPrintable(said);
        }
    }
}

TEST_F(RulesCheckTest, AFileIsUsableOnlyWhenEveryRuleIs)
{
    // The blank line between the two rules is no rule, so this file holds two.
    const QByteArray good = "/home/*/x/*|Created|.sh|||Log Event|\n\n/tmp/*|Deleted||||Flash Screen|\n";
    // When every rule is usable, the report is a single summary line; otherwise there is one
    // "path:line:" entry per problem, then a count of the unusable rules.
    const RulesCheck usable = checkRulesFile(file(QStringLiteral("good.dat"), good));
    EXPECT_TRUE(usable.usable);
    EXPECT_EQ(usable.report, QStringList{m_folder.filePath(QStringLiteral("good.dat")) +
                                         QStringLiteral(": 2 rules, every one usable")});

    // Line numbers count blank lines; a line too long to be read is one the program skips.
    const QString bad =
        file(QStringLiteral("bad.dat"),
             good + "\n/x/*|Created||||Display Alert|" + QByteArray(70 * 1024, 'y') + "\n/x/*|Creatd||||Log Event|\n");
    const RulesCheck check = checkRulesFile(bad);
    EXPECT_FALSE(check.usable);
    ASSERT_EQ(check.report.size(), 3);
    EXPECT_TRUE(check.report[0].startsWith(bad + QStringLiteral(":5: the line is longer than 64 KiB")));
    EXPECT_TRUE(check.report[1].startsWith(bad + QStringLiteral(":6: the trigger")));
    EXPECT_EQ(check.report[2], bad + QStringLiteral(": 2 of 4 rules cannot be used as written"));
}

TEST_F(RulesCheckTest, NoRulesFileToReadIsNoUsableRulesFile)
{
    // A missing path, a folder and a file of only blank lines each give a single report line that
    // starts with the path and a colon, and none of them is usable.
    for (const QString& path : {m_folder.filePath(QStringLiteral("missing.dat")), m_folder.path(),
                                file(QStringLiteral("blank.dat"), "\n  \n")}) {
        const RulesCheck check = checkRulesFile(path);
        EXPECT_FALSE(check.usable) << qPrintable(path);
        ASSERT_EQ(check.report.size(), 1);
        EXPECT_TRUE(check.report[0].startsWith(path + u':')) << qPrintable(check.report[0]);
    }
}
