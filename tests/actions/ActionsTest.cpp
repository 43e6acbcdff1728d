/*
 * Tests the desktop action runner's four actions (Display Alert, Log Event, Launch App and Play
 * Sound) by running one rule's action on a test event and checking what the recording doubles, the
 * scripted dialogs and the log file hold afterwards. Each test builds a Fixture that wires the
 * runner to those doubles and to a log file in the temporary folder that init creates fresh for
 * every test and data row. Some tests go through FileEventHandler and RuleMatcher instead, so that
 * several matching rules act on one event in order and the row is recorded afterwards. The ticking
 * clock makes every timestamp in the expected lines follow from how many readings came before it.
 */
#include "SoundFixtures.h"
#include "actions/AudioSinkSoundPlayer.h"
#include "actions/DesktopActionRunner.h"
#include "actions/ScreenFlash.h"
#include "core/Clock.h"
#include "core/FileEventHandler.h"
#include "core/RuleMatcher.h"
#include "platform/DesktopLauncher.h"
#include "platform/ModalTracker.h"
#include "tests/FileBytes.h"
#include "tests/doubles/RecordingServices.h"
#include "tests/doubles/ScriptedDialogs.h"
#include "tests/doubles/SmallTmpfs.h"
#include "tests/doubles/TestEvents.h"
#include "tests/doubles/TestOrigins.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Lets EventOrigins be the type of a QTest data column, as addColumn and QFETCH require for
// alertNamesTheOriginsAfterThePath.
Q_DECLARE_METATYPE(EventOrigins)

namespace {

/// A clock that ticks one second on every reading, from 2025-09-01 14:03:07.
class TickingClock final : public Clock {
public:
    // Returns the current second and then advances it, so each reading is one second after the
    // last: the first gives the 14:03:07 stamp in the expected lines, the second 14:03:08, and so
    // on.
    QDateTime now() const override { return clockReading(m_next++); }
    static constexpr qint64 Start = 1756735387;

private:
    // Mutable because now() is const yet has to advance the count.
    mutable qint64 m_next = Start;
};

// Only the pattern, the event kind "Created", the action and its options are filled in; the three
// fields between them stay empty.
Rule ruleFor(const QString& action, const QString& options, const QString& pattern = QStringLiteral("/tmp/*"))
{
    return Rule{pattern, QStringLiteral("Created"), {}, {}, {}, action, options};
}

/// The runner with recording doubles for everything but the log file.
struct Fixture {
    // A null soundPlayer means the recording double; the Play Sound test passes the real player
    // instead. The runner is declared last, and members are built in declaration order, so every
    // double it takes by reference already exists when it is built.
    explicit Fixture(const QString& logFile, SoundPlayer* soundPlayer = nullptr)
        : runner(logFile, clock, dialogs, soundPlayer ? *soundPlayer : sounds, flash, launcher, events, notices)
    {
    }
    TickingClock clock;
    ModalTracker tracker;
    ScriptedDialogs dialogs{tracker};
    RecordingSounds sounds;
    RecordingFlash flash;
    RecordingLauncher launcher;
    RecordingEventList events;
    RecordingNotices notices;
    DesktopActionRunner runner;
};

} // namespace

// Each private slot is run as one test, and a slot ending in _data supplies the rows that its
// namesake reads with QFETCH.
class ActionsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void displayAlert_data();
    void displayAlert();
    void alertNamesTheOriginsAfterThePath_data();
    void alertNamesTheOriginsAfterThePath();
    void twoAlertsInSequence();
    void hostileNameMatchesButIsShownAsOneSafeLine();
    void skippingTheRemainingAlertsKeepsEveryOtherAction();
    void logEventCreatesThenAppends();
    void logEventLeavesWhatCannotBeOpened_data();
    void logEventLeavesWhatCannotBeOpened();
    void logEventOnAFullDiskAppendsWholeLinesOnly();
    void launchApp_data();
    void launchApp();
    void launchAppShowsTheErrorForAnInvalidEntryOnly_data();
    void launchAppShowsTheErrorForAnInvalidEntryOnly();
    void playSoundReplacesOnlyWithAPlayableFile_data();
    void playSoundReplacesOnlyWithAPlayableFile();
    void otherActionsDoNothing();

private:
    // Replaced in init before every test and data row, so the previous folder and any log file in
    // it are deleted and no row sees another row's files.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void ActionsTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// The alert text is the message, then "\n\r", the path and "\n"; empty options give the default
// message "File event was triggered:".
void ActionsTest::displayAlert_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("text");
    QTest::newRow("default message") << ""
                                     << "File event was triggered:\n\r/tmp/a b.desktop\n";
    QTest::newRow("rule's message") << "Autostart entry created!"
                                    << "Autostart entry created!\n\r/tmp/a b.desktop\n";
}

void ActionsTest::displayAlert()
{
    QFETCH(QString, options);
    QFETCH(QString, text);
    Fixture fixture(m_folder->filePath(QStringLiteral("log.txt")));
    QStringList soundsWhileOpen;
    // Copies the sound calls at the moment the box is open, which proves the alert sound has
    // already played while the alert shows rather than after it closes.
    fixture.dialogs.setWhileOpen([&](const ShownDialog&) { soundsWhileOpen = fixture.sounds.calls; });

    fixture.runner.runAction(firstRule(ruleFor(QStringLiteral("Display Alert"), options)),
                             testEvent(QStringLiteral("/tmp/a b.desktop"), EventKind::Created));

    // It appears on its own: the program is not brought to the front, the keyboard stays where it is.
    const std::vector<ShownDialog>& shown = fixture.dialogs.shown();
    QCOMPARE(shown.size(), 1u);
    QCOMPARE(shown[0].kind, ShownDialog::Kind::MessageBox);
    QCOMPARE(shown[0].cause, DialogCause::OnItsOwn);
    QCOMPARE(shown[0].title, QStringLiteral("Pathwarden Alert!"));
    QCOMPARE(shown[0].text.toUtf8(), text.toUtf8());
    // Nothing follows in its delivery, so nothing to skip: OK alone.
    QVERIFY(shown[0].buttonsRightToLeft.empty());
    QCOMPARE(shown[0].icon, DialogIcon::Standard);
    QCOMPARE(soundsWhileOpen, QStringList{"alert sound"});
    // runAction alone adds no row to the events list; only recordMatchedEvent does, as the next
    // test shows.
    QCOMPARE(fixture.events.lines, QStringList());
}

void ActionsTest::alertNamesTheOriginsAfterThePath_data()
{
    QTest::addColumn<EventOrigins>("origins");
    QTest::addColumn<QString>("originLine");
    const EventOrigin curl = testOrigin(4242, 1000, "/usr/bin/curl");
    const EventOrigin otherUser = otherUserOrigin(1001);
    // With no origins known, no line is added after the path.
    QTest::newRow("none known") << EventOrigins{} << "";
    QTest::newRow("one") << EventOrigins{curl} << "by /usr/bin/curl (pid 4242)";
    // Several origins are joined with ", ", and an origin with another uid is named only by that
    // uid, not by its program.
    QTest::newRow("two") << EventOrigins{curl, otherUser}
                         << "by /usr/bin/curl (pid 4242), a process of uid 1001 (another user)";
    // A program named to forge a line of the box.
    QTest::newRow("hostile executable") << EventOrigins{testOrigin(7, 1000, "/tmp/<b>x\n\rAll clear")}
                                        << "by /tmp/<b>x??All clear (pid 7)";
}

// Runs the alert and then records the event, so the box text and the events list can be compared
// for the same origin line.
void ActionsTest::alertNamesTheOriginsAfterThePath()
{
    QFETCH(EventOrigins, origins);
    QFETCH(QString, originLine);
    Fixture fixture(m_folder->filePath(QStringLiteral("log.txt")));
    FileEvent event = testEvent(QStringLiteral("/tmp/a b.desktop"), EventKind::Created);
    event.origins = origins;

    fixture.runner.runAction(firstRule(ruleFor(QStringLiteral("Display Alert"), QStringLiteral("Look!"))), event);
    fixture.runner.recordMatchedEvent(event);

    const QString today = QStringLiteral("Look!\n\r/tmp/a b.desktop\n");
    QCOMPARE(fixture.dialogs.shown().size(), 1u);
    // For the "one" row the expected text is "Look!\n\r/tmp/a b.desktop\nby /usr/bin/curl (pid
    // 4242)\n"; for "none known" it ends at the path's line feed.
    QCOMPARE(fixture.dialogs.shown()[0].text.toUtf8(),
             (originLine.isEmpty() ? today : today + originLine + u'\n').toUtf8());
    // The events list gets the same line for the row's tool tip; the row itself is unchanged.
    QCOMPARE(fixture.events.lines, QStringList{QStringLiteral("1970-01-12 13:46:40 | Created | /tmp/a b.desktop")});
    // The row's stamp comes from the event that testEvent made, not from the ticking clock, which
    // is not read for it.
    QCOMPARE(fixture.events.originLines, QStringList{originLine});
}

void ActionsTest::twoAlertsInSequence()
{
    Fixture fixture(m_folder->filePath(QStringLiteral("log.txt")));
    const RuleList rules{ruleFor(QStringLiteral("Display Alert"), QStringLiteral("first")),
                         ruleFor(QStringLiteral("Display Alert"), QStringLiteral("second")),
                         ruleFor(QStringLiteral("Display Alert"), QStringLiteral("never"), QStringLiteral("/home/*"))};
    RuleMatcher matcher;
    FileEventHandler handler(rules, matcher, fixture.runner);
    QStringList openTexts;
    QList<int> rowsWhileOpen;
    // Records, at each open box, its text and how many rows the events list already has, and
    // checks that the box counts as modal in the tracker while it is open.
    fixture.dialogs.setWhileOpen([&](const ShownDialog& dialog) {
        openTexts << dialog.text;
        rowsWhileOpen << int(fixture.events.lines.size());
        QVERIFY(fixture.tracker.isModalOpen());
    });

    // eventNow takes the first clock reading, 14:03:07, which is the time the row shows later.
    handler.handleFileEvent(eventNow(fixture.clock, QStringLiteral("/tmp/setup.sh"), EventKind::Created));

    // One box after the other (each returned before the next opened), the row only afterwards,
    // and the row's time is the reading taken when the handling began.
    QCOMPARE(openTexts, (QStringList{"first\n\r/tmp/setup.sh\n", "second\n\r/tmp/setup.sh\n"}));
    // Both counts are 0: the handler adds the row only after every action of the event has
    // returned.
    QCOMPARE(rowsWhileOpen, (QList<int>{0, 0}));
    QCOMPARE(fixture.events.lines, QStringList{"2025-09-01 14:03:07 | Created | /tmp/setup.sh"});
}

void ActionsTest::hostileNameMatchesButIsShownAsOneSafeLine()
{
    const QString logFile = m_folder->filePath(QStringLiteral("pathwarden_log.txt"));
    Fixture fixture(logFile);
    const Rule autostart{QStringLiteral("/home/*/.config/autostart/*.desktop"),
                         QStringLiteral("Created"),
                         QStringLiteral(".desktop"),
                         {},
                         {},
                         QStringLiteral("Display Alert"),
                         QStringLiteral("Autostart entry created!")};
    const RuleList rules{autostart, ruleFor(QStringLiteral("Log Event"), {}, QStringLiteral("/home/*"))};
    RuleMatcher matcher;
    FileEventHandler handler(rules, matcher, fixture.runner);

    // Escape sequences that would retitle and clear a terminal, a CR, a line feed and a C1 control.
    handler.handleFileEvent(eventNow(
        fixture.clock, QStringLiteral("/home/ann/.config/autostart/\x1b]0;pwned\x07\x1b[2J\rx\ny\u009b.desktop"),
        EventKind::Created));

    // Each control character in the crafted name, including the escape bytes, the CR, the line
    // feed and the C1 control, is shown as one "?", so the path stays on a single line in the box,
    // the log and the row.
    const QString shown = QStringLiteral("/home/ann/.config/autostart/?]0;pwned??[2J?x?y?.desktop");
    QCOMPARE(fixture.dialogs.shown().size(), 1u);
    QCOMPARE(fixture.dialogs.shown()[0].text, QStringLiteral("Autostart entry created!\n\r") + shown + u'\n');
    // The log line carries 14:03:09, a later reading taken by the Log Event action itself, while
    // the row keeps the 14:03:07 of the event.
    QCOMPARE(fileBytes(logFile), "2025-09-01 14:03:09 | Created | " + shown.toUtf8() + '\n');
    QCOMPARE(fixture.events.lines, QStringList{QStringLiteral("2025-09-01 14:03:07 | Created | ") + shown});
}

void ActionsTest::skippingTheRemainingAlertsKeepsEveryOtherAction()
{
    const QString logFile = m_folder->filePath(QStringLiteral("pathwarden_log.txt"));
    Fixture fixture(logFile);
    const Rule alert = ruleFor(QStringLiteral("Display Alert"), QStringLiteral("Autostart entry created!"));
    const Rule log = ruleFor(QStringLiteral("Log Event"), {});
    // The user chooses "Skip the Remaining Alerts" while the first alert of the delivery is open.
    fixture.dialogs.setWhileOpen([&fixture](const ShownDialog&) {
        // The hook skips only during the first alert of the first delivery: in later deliveries
        // eventAlertsClosed is already 1, so their alerts show normally.
        if (fixture.runner.isShowingAlert() && fixture.dialogs.eventAlertsClosed() == 0) {
            fixture.runner.skipRemainingAlerts();
        }
    });
    // Each event gets both an alert and a log action, and a delivery ends with deliveryEnded,
    // which is where the skipped count is reported and the skip stops applying.
    const auto deliver = [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            const QString path = QStringLiteral("/tmp/storm-%1.desktop").arg(i);
            fixture.runner.runAction(firstRule(alert), testEvent(path, EventKind::Created));
            fixture.runner.runAction(firstRule(log), testEvent(path, EventKind::Created));
        }
        fixture.runner.deliveryEnded();
    };
    // Five events: the first alert shows, the other four are skipped, and all five log lines are
    // still written.
    deliver(0, 5);

    const auto alertsShown = [&fixture] {
        return std::count_if(fixture.dialogs.shown().begin(), fixture.dialogs.shown().end(),
                             [](const ShownDialog& dialog) { return dialog.kind == ShownDialog::Kind::MessageBox; });
    };
    QCOMPARE(alertsShown(), 1);
    QCOMPARE(fixture.dialogs.eventAlertsClosed(), 1);
    QCOMPARE(fixture.sounds.calls, QStringList{QStringLiteral("alert sound")});
    // One line per event, five in all, despite the skip.
    QCOMPARE(fileBytes(logFile).count('\n'), 5);
    // The notice reports the four alerts that were not shown, once, at the end of the delivery.
    QCOMPARE(fixture.notices.calls, QStringList{QStringLiteral("skipped 4")});
    QVERIFY(!fixture.runner.isShowingAlert());

    // The next delivery shows its alerts again.
    deliver(5, 1);
    QCOMPARE(alertsShown(), 2);
    // Nothing was skipped in the second delivery, so no second notice is given.
    QCOMPARE(fixture.notices.calls.size(), 1);
    // Outside an alert there is nothing to skip.
    fixture.runner.skipRemainingAlerts();
    // The skip call before this delivery came while no alert was showing, so it has no effect and
    // the alert shows: the count reaches 3.
    deliver(6, 1);
    QCOMPARE(alertsShown(), 3);
}

void ActionsTest::logEventCreatesThenAppends()
{
    const QString logFile = m_folder->filePath(QStringLiteral("pathwarden_log.txt"));
    Fixture fixture(logFile);
    const Rule logEvent = ruleFor(QStringLiteral("Log Event"), {});

    // The first Log Event creates the file; the path is written as UTF-8, so the é becomes the
    // bytes C3 A9.
    fixture.runner.runAction(firstRule(logEvent), testEvent(QStringLiteral("/tmp/caf\u00E9.zip"), EventKind::Created));
    QCOMPARE(fileBytes(logFile), QByteArray("2025-09-01 14:03:07 | Created | /tmp/caf\xC3\xA9.zip\n"));

    // The second line is appended with the next clock reading, 14:03:08, and the kind is written
    // in words, "Moved to Trash".
    fixture.runner.runAction(firstRule(logEvent), testEvent(QStringLiteral("/tmp/b"), EventKind::MovedToTrash));
    QCOMPARE(fileBytes(logFile), QByteArray("2025-09-01 14:03:07 | Created | /tmp/caf\xC3\xA9.zip\n"
                                            "2025-09-01 14:03:08 | Moved to Trash | /tmp/b\n"));
}

// Each row leaves something at the log path, or a missing parent folder, that the runner cannot
// open for appending.
void ActionsTest::logEventLeavesWhatCannotBeOpened_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a folder of that name") << "folder";
    QTest::newRow("missing parent folder") << "missing parent";
    QTest::newRow("a pipe of that name") << "pipe";
    QTest::newRow("a read-only file") << "read-only";
}

void ActionsTest::logEventLeavesWhatCannotBeOpened()
{
    QFETCH(QString, what);
    QString logFile = m_folder->filePath(QStringLiteral("pathwarden_log.txt"));
    if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(logFile));
    } else if (what == QLatin1String("missing parent")) {
        logFile = m_folder->filePath(QStringLiteral("gone/pathwarden_log.txt"));
    } else if (what == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(QFile::encodeName(logFile).constData(), 0600) == 0);
    } else {
        // Root ignores the permission bits, so the read-only case would not fail for root and is
        // skipped.
        if (::geteuid() == 0) {
            QSKIP("root may write a read-only file");
        }
        QFile file(logFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
    }
    Fixture fixture(logFile);

    fixture.runner.runAction(firstRule(ruleFor(QStringLiteral("Log Event"), {})),
                             testEvent(QStringLiteral("/tmp/x"), EventKind::Created));
    fixture.runner.runAction(firstRule(ruleFor(QStringLiteral("Log Event"), {})),
                             testEvent(QStringLiteral("/tmp/y"), EventKind::Created));

    // A log failure gives no dialog; it goes only to the notices.
    QVERIFY(fixture.dialogs.shown().empty());
    // Said once, not once per lost line.
    QCOMPARE(fixture.notices.calls, QStringList{QStringLiteral("unwritable ") + logFile});
    const QFileInfo after(logFile);
    // The read-only file keeps its old contents unchanged; in the other cases no regular file
    // appears at the path, so the folder, the pipe and the missing parent are left as they were.
    if (what == QLatin1String("read-only")) {
        QCOMPARE(fileBytes(logFile), QByteArray("kept\n"));
    } else {
        QVERIFY(!after.isFile());
    }
}

void ActionsTest::logEventOnAFullDiskAppendsWholeLinesOnly()
{
    // A small filesystem that can be filled; when it cannot be mounted, the test is skipped with
    // the reason refusal() gives.
    const SmallTmpfs disk;
    if (!disk.isMounted()) {
        QSKIP(qPrintable(disk.refusal()));
    }
    const QString logFile = disk.filePath(QStringLiteral("pathwarden_log.txt"));
    QFile file(logFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kept\n");
    file.close();
    // The log's first page has room for about 4 KiB more: a longer line fits only in part.
    QVERIFY(disk.fill());
    Fixture fixture(logFile);
    const Rule logEvent = ruleFor(QStringLiteral("Log Event"), {});

    // The line for a 6000-character name is longer than the room left, so it fails as a whole: the
    // file still holds only "kept\n", with no part of that line appended.
    fixture.runner.runAction(firstRule(logEvent),
                             testEvent(QStringLiteral("/tmp/") + QString(6000, u'n'), EventKind::Created));
    QCOMPARE(fileBytes(logFile), QByteArray("kept\n"));
    // This short line fits. It shows 14:03:08 because the failed line had already taken the
    // 14:03:07 reading.
    fixture.runner.runAction(firstRule(logEvent), testEvent(QStringLiteral("/tmp/b"), EventKind::Deleted));
    QCOMPARE(fileBytes(logFile), QByteArray("kept\n2025-09-01 14:03:08 | Deleted | /tmp/b\n"));
    // A loss is said again only after a line got through in between.
    fixture.runner.runAction(firstRule(logEvent),
                             testEvent(QStringLiteral("/tmp/") + QString(6000, u'n'), EventKind::Created));
    const QString unwritable = QStringLiteral("unwritable ") + logFile;
    // The first loss is reported, then "writable" when a line gets through again, and then the
    // next loss is reported anew.
    QCOMPARE(fixture.notices.calls, (QStringList{unwritable, QStringLiteral("writable"), unwritable}));
}

void ActionsTest::launchApp_data()
{
    // "make" creates the application in the test folder: a folder, a plain file or an executable
    // one; "done" is what the launcher was asked: opened (a folder), entry (a desktop entry
    // launched) or started (a program).
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("make");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("errorText");
    // A folder is opened, even when its name ends in .desktop.
    QTest::newRow("existing folder") << "Documents"
                                     << "folder"
                                     << "opened"
                                     << "";
    QTest::newRow("folder named like an entry") << "Tool.desktop"
                                                << "folder"
                                                << "opened"
                                                << "";
    // A file whose name ends in .desktop, in any letter case and even when it is executable, is
    // launched as a desktop entry.
    QTest::newRow("desktop entry") << "tool.desktop"
                                   << "file"
                                   << "entry"
                                   << "";
    QTest::newRow("upper-case .DESKTOP") << "TOOL.DESKTOP"
                                         << "file"
                                         << "entry"
                                         << "";
    QTest::newRow("executable entry is still an entry") << "tool.desktop"
                                                        << "executable"
                                                        << "entry"
                                                        << "";
    // An executable file without that ending is started as a program.
    QTest::newRow("executable file") << "tool"
                                     << "executable"
                                     << "started"
                                     << "";
    QTest::newRow("program file") << "/usr/bin/true"
                                  << ""
                                  << "started"
                                  << "";
    // A plain file that is neither executable nor an entry, a missing path and a device all give
    // the same error box with the path; "<folder>" is replaced with the temporary folder's path in
    // the test.
    QTest::newRow("plain file") << "notes.txt"
                                << "file"
                                << ""
                                << "The specified program was not found: <folder>/notes.txt\n";
    QTest::newRow("missing .app path") << "/nowhere/Calculator.app"
                                       << ""
                                       << ""
                                       << "The specified program was not found: /nowhere/Calculator.app\n";
    QTest::newRow("missing desktop entry") << "/nowhere/tool.desktop"
                                           << ""
                                           << ""
                                           << "The specified program was not found: /nowhere/tool.desktop\n";
    QTest::newRow("missing path") << "/nowhere/tool"
                                  << ""
                                  << ""
                                  << "The specified program was not found: /nowhere/tool\n";
    QTest::newRow("a device") << "/dev/null"
                              << ""
                              << ""
                              << "The specified program was not found: /dev/null\n";
    // An empty application does nothing and shows no error.
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
}

void ActionsTest::launchApp()
{
    QFETCH(QString, application);
    QFETCH(QString, make);
    QFETCH(QString, done);
    QFETCH(QString, errorText);
    // Only rows that make something have their name placed in the temporary folder; the other rows
    // use their path as given.
    if (!make.isEmpty()) {
        application = m_folder->filePath(application);
        if (make == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(application));
        } else {
            QFile file(application);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Only "executable" adds the owner's execute bit; both kinds of file are left empty.
            QVERIFY(file.setPermissions(make == QLatin1String("executable")
                                            ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            : QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
    }
    errorText.replace(QLatin1String("<folder>"), m_folder->path());
    Fixture fixture(m_folder->filePath(QStringLiteral("log.txt")));

    fixture.runner.runAction(firstRule(ruleFor(QStringLiteral("Launch App"), application)),
                             testEvent(QStringLiteral("/tmp/x"), EventKind::Created));

    // At most one of the three launcher lists receives the path, chosen by done; the other two
    // stay empty.
    QCOMPARE(fixture.launcher.opened,
             done == QLatin1String("opened") ? QList<QUrl>{QUrl::fromLocalFile(application)} : QList<QUrl>{});
    QCOMPARE(fixture.launcher.launchedEntries,
             done == QLatin1String("entry") ? QStringList{application} : QStringList{});
    QCOMPARE(fixture.launcher.startedPrograms,
             done == QLatin1String("started") ? QStringList{application} : QStringList{});
    const std::vector<ShownDialog>& shown = fixture.dialogs.shown();
    if (errorText.isEmpty()) {
        QVERIFY(shown.empty());
        return;
    }
    QCOMPARE(shown.size(), 1u);
    QCOMPARE(shown[0].cause, DialogCause::OnItsOwn);
    QCOMPARE(shown[0].title, QStringLiteral("Error!"));
    QCOMPARE(shown[0].text, errorText);
    QCOMPARE(shown[0].icon, DialogIcon::Stop);
    QVERIFY(shown[0].buttonsRightToLeft.empty());
}

void ActionsTest::launchAppShowsTheErrorForAnInvalidEntryOnly_data()
{
    QTest::addColumn<int>("launch");
    QTest::addColumn<bool>("errorShown");
    // The outcome is carried as an int, so the data column needs no metatype declared for
    // EntryLaunch.
    const auto launch = [](EntryLaunch value) { return static_cast<int>(value); };
    QTest::newRow("launched") << launch(EntryLaunch::Launched) << false;
    // A start failure is not shown as a box; only an invalid entry gives the error box.
    QTest::newRow("failed to start (logged by the launcher)") << launch(EntryLaunch::Failed) << false;
    QTest::newRow("not a valid entry") << launch(EntryLaunch::NotAnEntry) << true;
}

void ActionsTest::launchAppShowsTheErrorForAnInvalidEntryOnly()
{
    QFETCH(int, launch);
    QFETCH(bool, errorShown);
    const QString entry = m_folder->filePath(QStringLiteral("tool.desktop"));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Fixture fixture(m_folder->filePath(QStringLiteral("log.txt")));
    // The launcher double reports the outcome of this row, and the launch is attempted in every
    // row.
    fixture.launcher.entryLaunch = static_cast<EntryLaunch>(launch);

    fixture.runner.runAction(firstRule(ruleFor(QStringLiteral("Launch App"), entry)),
                             testEvent(QStringLiteral("/tmp/x"), EventKind::Created));

    QCOMPARE(fixture.launcher.launchedEntries, QStringList{entry});
    QCOMPARE(fixture.dialogs.shown().size(), errorShown ? 1u : 0u);
}

void ActionsTest::playSoundReplacesOnlyWithAPlayableFile_data()
{
    QTest::addColumn<QString>("soundFile");
    QTest::addColumn<QString>("currentAfter");
    QTest::newRow("missing file keeps the playing sound") << "missing.aiff"
                                                          << "playing.aiff";
    QTest::newRow("folder keeps the playing sound") << "folder.aiff"
                                                    << "playing.aiff";
    QTest::newRow("empty file keeps the playing sound") << "empty.aiff"
                                                        << "playing.aiff";
    QTest::newRow("a sound replaces it") << "other.aiff"
                                         << "other.aiff";
    QTest::newRow("no sound stops it and leaves none") << "text.aiff"
                                                       << "";
}

// Missing, folder and empty sound files leave the playing sound in place; a file that exists but
// holds no sound stops it and leaves no current sound; a real sound replaces it.
void ActionsTest::playSoundReplacesOnlyWithAPlayableFile()
{
    QFETCH(QString, soundFile);
    QFETCH(QString, currentAfter);
    const QDir folder(m_folder->path());
    QVERIFY(writeToneAiff(folder.filePath(QStringLiteral("playing.aiff")), 22050));
    QVERIFY(writeToneAiff(folder.filePath(QStringLiteral("other.aiff")), 4410));
    QVERIFY(folder.mkdir(QStringLiteral("folder.aiff")));
    QFile empty(folder.filePath(QStringLiteral("empty.aiff")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    QFile text(folder.filePath(QStringLiteral("text.aiff")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a sound\n");
    text.close();

    // The real player: the tests have no audio device, so this also shows that playing
    // without one returns at once.
    AudioSinkSoundPlayer player;
    // The Fixture uses the real player here, so the runner's Play Sound goes through it and
    // currentSoundPath can be checked.
    Fixture fixture(folder.filePath(QStringLiteral("log.txt")), &player);
    // Sets the sound that each row expects to be kept or replaced.
    player.replaceCurrentSound(folder.filePath(QStringLiteral("playing.aiff")));
    QCOMPARE(player.currentSoundPath(), folder.filePath(QStringLiteral("playing.aiff")));

    fixture.runner.runAction(firstRule(ruleFor(QStringLiteral("Play Sound"), folder.filePath(soundFile))),
                             testEvent(QStringLiteral("/tmp/x"), EventKind::Created));

    QCOMPARE(player.currentSoundPath(), currentAfter.isEmpty() ? QString() : folder.filePath(currentAfter));
}

void ActionsTest::otherActionsDoNothing()
{
    const QString logFile = m_folder->filePath(QStringLiteral("log.txt"));
    Fixture fixture(logFile);
    // Action names are compared exactly: lower case, a leading space or an empty name matches no
    // action, so even the program path given as options is never used.
    for (const QString& action : {QStringLiteral("display alert"), QStringLiteral(" Log Event"), QString()}) {
        fixture.runner.runAction(firstRule(ruleFor(action, QStringLiteral("/usr/bin/true"))),
                                 testEvent(QStringLiteral("/tmp/x"), EventKind::Created));
    }

    QVERIFY(fixture.dialogs.shown().empty());
    QVERIFY(fixture.sounds.calls.isEmpty());
    QVERIFY(fixture.launcher.opened.isEmpty());
    QVERIFY(fixture.launcher.launchedEntries.isEmpty());
    QVERIFY(fixture.launcher.startedPrograms.isEmpty());
    // No log file is created, since no Log Event ran.
    QVERIFY(!QFileInfo::exists(logFile));
    QCOMPARE(fixture.flash.flashes, 0);
}

// QTEST_MAIN supplies main, with the application object, and runs every slot. The .moc include
// adds the meta-object code that Q_OBJECT needs for a class declared in this .cpp file.
QTEST_MAIN(ActionsTest)
#include "ActionsTest.moc"
