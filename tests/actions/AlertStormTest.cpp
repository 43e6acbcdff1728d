#include "actions/DesktopActionRunner.h"
#include "core/Clock.h"
#include "core/EventClassifier.h"
#include "core/FileEventHandler.h"
#include "core/RuleMatcher.h"
#include "platform/ModalTracker.h"
#include "tests/FileBytes.h"
#include "tests/doubles/RecordingServices.h"
#include "tests/doubles/ScriptedDialogs.h"
#include "watch/Watcher.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int WaitMs = 60000;

/// A source whose batches the test hands over.
class HandedSource final : public EventSource {
public:
    bool start(const WatchPathList&) override { return true; }
    void handOver(const RawBatch& batch) { emit batchReady(batch); }
};

class QuietView final : public WatchStatusView {
public:
    void showWatchState(WatchState) override {}
    void showWarning(const WatchWarning&) override {}
    void clearWarning() override {}
};

Rule createdRule(const QString& extensions, const QString& action)
{
    return Rule{QStringLiteral("/watched/*"), QStringLiteral("Created"), extensions, {}, {}, action, {}};
}

/// The watcher, the classifier, the rules and the desktop actions as the program joins them, with
/// a source the test hands batches to and dialogs that answer as the test says.
struct Storm {
    explicit Storm(const QString& logFile)
        : runner(logFile, clock, dialogs, sounds, flash, launcher, events, notices)
    {
        runner.setRecordsLeftQuery([this] { return watcher.deliveryHasRecordsLeft(); });
        QObject::connect(&watcher, &Watcher::deliveryEnded, &watcher, [this] { runner.deliveryEnded(); });
        watcher.startWatching();
    }

    /// Hands over one batch of created files, "name-<i>.alert" for `alerts` and ".deb" for the rest
    /// (alerts first), and waits until all are listed.
    bool deliver(const QString& name, int alerts, int others)
    {
        RawBatch batch;
        for (int i = 0; i < alerts + others; ++i) {
            const QString path = QStringLiteral("/watched/%1-%2%3").arg(name).arg(i).arg(i < alerts ? ".alert" : ".deb");
            batch.push_back({path.toUtf8(), RecordFlag::Created, {}});
        }
        const qsizetype before = events.lines.size();
        source->handOver(batch);
        return QTest::qWaitFor([&] { return events.lines.size() == before + alerts + others; }, WaitMs);
    }

    /// Whether each alert shown so far offered "Skip the Remaining Alerts".
    QList<bool> skipOffered() const
    {
        QList<bool> offered;
        for (const ShownDialog& dialog : dialogs.shown()) {
            offered << (dialog.buttonsRightToLeft.size() == 2);
        }
        return offered;
    }

    SystemClock clock;
    ModalTracker tracker;
    ScriptedDialogs dialogs{tracker};
    RecordingSounds sounds;
    RecordingFlash flash;
    RecordingLauncher launcher;
    RecordingEventList events;
    RecordingNotices notices;
    DesktopActionRunner runner;
    const RuleList rules{createdRule(QStringLiteral(".alert"), QStringLiteral("Display Alert")),
                         createdRule({}, QStringLiteral("Log Event"))};
    RuleMatcher matcher;
    FileEventHandler handler{rules, matcher, runner};
    EventClassifier classifier{clock};
    QuietView view;
    WatchPathList paths{QStringLiteral("/watched/")};
    HandedSource* source = nullptr;
    Watcher watcher{paths, classifier, handler, tracker, view, [this] {
                        auto made = std::make_unique<HandedSource>();
                        source = made.get();
                        return made;
                    }};
};

} // namespace

/// A storm of alerts: each box offers to skip the rest of its delivery while records remain, and
/// skipping loses nothing but the boxes.
class AlertStormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_folder.emplace(); }

    void everyAlertButTheLastOfItsDeliveryOffersToSkip_data()
    {
        QTest::addColumn<int>("alerts");
        QTest::addColumn<int>("others");
        QTest::newRow("one alone") << 1 << 0;
        QTest::newRow("one, then files without alerts") << 1 << 3;
        // Past the steps in which a delivery is classified (64 records), so the last step counts too.
        QTest::newRow("a storm across steps") << 150 << 0;
        QTest::newRow("a storm, then one more file") << 70 << 1;
    }

    void everyAlertButTheLastOfItsDeliveryOffersToSkip()
    {
        QFETCH(int, alerts);
        QFETCH(int, others);
        Storm storm(m_folder->filePath(QStringLiteral("log.txt")));

        QVERIFY(storm.deliver(QStringLiteral("f"), alerts, others));

        QList<bool> expected(alerts, true);
        // The last record of the delivery has nothing after it: its box is exactly OK alone.
        expected.last() = others > 0;
        QCOMPARE(storm.skipOffered(), expected);
        for (const ShownDialog& dialog : storm.dialogs.shown()) {
            QCOMPARE(dialog.cause, DialogCause::OnItsOwn);
            QCOMPARE(dialog.defaultResult, static_cast<int>(EventAlertAnswer::Ok));
        }
    }

    void skippingFromTheBoxKeepsEveryOtherActionForOneDelivery()
    {
        const QString logFile = m_folder->filePath(QStringLiteral("log.txt"));
        Storm storm(logFile);
        // The second box of the storm is answered "Skip the Remaining Alerts".
        storm.dialogs.queueAnswer(EventAlertAnswer::Ok);
        storm.dialogs.queueAnswer(EventAlertAnswer::SkipRemaining);

        QVERIFY(storm.deliver(QStringLiteral("storm"), 300, 2));

        QCOMPARE(storm.dialogs.shown().size(), 2u);
        QCOMPARE(storm.sounds.calls, (QStringList{QStringLiteral("alert sound"), QStringLiteral("alert sound")}));
        // Nothing lost from the log or the list: every file of the storm is in both, in order.
        const QList<QByteArray> logLines = fileBytes(logFile).split('\n');
        QCOMPARE(logLines.size(), 303); // and the empty rest after the last line feed
        QCOMPARE(storm.events.lines.size(), 302);
        for (int i = 0; i < 302; ++i) {
            const QString path = QStringLiteral("/watched/storm-%1%2").arg(i).arg(i < 300 ? ".alert" : ".deb");
            QVERIFY(storm.events.lines[i].endsWith(QStringLiteral(" | Created | ") + path));
            QVERIFY(logLines[i].endsWith(" | Created | " + path.toUtf8()));
        }
        QCOMPARE(storm.notices.calls, QStringList{QStringLiteral("skipped 298")});

        // The next delivery shows its alerts again.
        QVERIFY(storm.deliver(QStringLiteral("later"), 2, 0));
        QCOMPARE(storm.dialogs.shown().size(), 4u);
        QCOMPARE(storm.skipOffered().mid(2), (QList<bool>{true, false}));
    }

private:
    std::optional<QTemporaryDir> m_folder;
};

QTEST_MAIN(AlertStormTest)
#include "AlertStormTest.moc"
