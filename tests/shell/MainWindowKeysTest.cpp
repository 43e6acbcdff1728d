// The main window by keyboard and with long names, offscreen: mnemonics on every button and on
// both lists, Delete on a watch path, tool tips that tell the keys, long entries cut in the
// middle, the newest event in view, the spinner clear of the status text, and no row that looks
// chosen at the first start.
#include "shell/MainController.h"
#include "shell/MainWindow.h"
#include "tests/doubles/ProgramHarness.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

const MainControl Buttons[] = {MainControl::Start,        MainControl::Stop,
                               MainControl::ManageRules,  MainControl::Options,
                               MainControl::AddWatchPath, MainControl::RemoveWatchPath,
                               MainControl::DefaultWatchPaths, MainControl::ClearEvents};

/// The program started, its window shown and active, its queue emptied.
class ShownProgram : public Program {
public:
    ShownProgram()
    {
        start();
        controller->dispatch({.kind = ProgramEventKind::StatusItemClick});
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        drain();
    }
    void drain()
    {
        while (state.events.waitForEvent(std::chrono::milliseconds(0))) {
        }
    }
    /// The next event the window posts, within a second.
    std::optional<ProgramEvent> next() { return state.events.waitForEvent(std::chrono::milliseconds(1000)); }
};

QChar mnemonicOf(const QString& caption)
{
    const qsizetype at = caption.indexOf(u'&');
    return at >= 0 && at + 1 < caption.size() ? caption[at + 1].toUpper() : QChar();
}

} // namespace

class MainWindowKeysTest : public QObject {
    Q_OBJECT

private slots:
    void everyButtonHasItsOwnMnemonicAndATipThatSaysIt()
    {
        ShownProgram program;
        QSet<QChar> letters;
        for (const MainControl id : Buttons) {
            QPushButton* button = program.window().button(id);
            const QChar letter = mnemonicOf(button->text());
            QVERIFY2(!letter.isNull(), qPrintable(button->text()));
            // Each letter once, so every Alt + letter reaches exactly one button.
            QVERIFY2(!letters.contains(letter), qPrintable(button->text()));
            letters.insert(letter);
            QVERIFY2(button->toolTip().contains(QStringLiteral("Alt+") + letter), qPrintable(button->toolTip()));
        }
        QVERIFY(program.window().button(MainControl::Start)->toolTip().contains(QStringLiteral("Tab")));
        QVERIFY(program.window().button(MainControl::ManageRules)->toolTip().contains(QStringLiteral("Shift+M")));

        // Alt + the letter clicks the button, which takes no focus.
        QTest::keyClick(&program.window(), Qt::Key_A, Qt::AltModifier);
        const std::optional<ProgramEvent> add = program.next();
        QVERIFY(add.has_value());
        QCOMPARE(add->idAs<MainControl>(), MainControl::AddWatchPath);
    }

    void theListsAreReachedByTheirLabelsAndDeleteRemovesAPath()
    {
        ShownProgram program;
        auto* paths = static_cast<QTreeWidget*>(program.window().control(MainControl::WatchPaths));
        QVERIFY(!paths->currentItem()); // nothing looks chosen at the start
        QTest::keyClick(&program.window(), Qt::Key_W, Qt::AltModifier);
        QVERIFY(paths->hasFocus());
        for (QLabel* label : program.window().findChildren<QLabel*>()) {
            if (label->buddy() == paths) {
                QCOMPARE(label->text(), QStringLiteral("&Watch Paths"));
            }
        }
        paths->setCurrentItem(paths->topLevelItem(1));
        program.controller->dispatch(*program.next()); // the selection enables Remove
        program.drain();
        QTest::keyClick(paths, Qt::Key_Delete);
        const std::optional<ProgramEvent> remove = program.next();
        QVERIFY(remove.has_value());
        QCOMPARE(remove->idAs<MainControl>(), MainControl::RemoveWatchPath);
    }

    void longEntriesAreCutInTheMiddleAndTheNewestEventStaysInView()
    {
        ShownProgram program;
        auto* paths = static_cast<QTreeView*>(program.window().control(MainControl::WatchPaths));
        auto* events = static_cast<QTreeView*>(program.window().control(MainControl::Events));
        for (QTreeView* list : {paths, events}) {
            QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
            QVERIFY(list->header()->stretchLastSection());
        }
        program.click(MainControl::Start);
        for (int i = 0; i < 40; ++i) {
            program.state.eventList.appendEventLine(QStringLiteral("2025-09-01 14:03:07 | Created | /tmp/%1").arg(i));
        }
        QScrollBar* bar = events->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        // Scrolled away to read, the list stays where the user put it.
        bar->setValue(0);
        program.state.eventList.appendEventLine(QStringLiteral("2025-09-01 14:03:08 | Created | /tmp/late"));
        QCOMPARE(bar->value(), 0);

        // Ctrl+C in the list copies the selected row, as a click does.
        program.drain();
        QTest::keyClick(&program.window(), Qt::Key_E, Qt::AltModifier);
        QVERIFY(events->hasFocus());
        events->setCurrentIndex(events->model()->index(3, 0));
        QTest::keyClick(events, Qt::Key_C, Qt::ControlModifier);
        const std::optional<ProgramEvent> copy = program.next();
        QVERIFY(copy.has_value());
        QCOMPARE(copy->idAs<MainControl>(), MainControl::Events);
    }

    void movesStartAtTheRealEndsAfterTheListIsFilledAgain_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("toLast");
        QTest::newRow("End") << int(Qt::Key_End) << true;
        QTest::newRow("Up") << int(Qt::Key_Up) << true;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << true;
        QTest::newRow("Home") << int(Qt::Key_Home) << false;
        QTest::newRow("Down") << int(Qt::Key_Down) << false;
    }

    void movesStartAtTheRealEndsAfterTheListIsFilledAgain()
    {
        QFETCH(int, key);
        QFETCH(bool, toLast);
        ShownProgram program;
        auto* paths = static_cast<QTreeWidget*>(program.window().control(MainControl::WatchPaths));
        // Filled again, as after Default Watch Paths: no row is current, none selected.
        program.window().refillWatchPathView(program.state.engine.watchPaths());
        QTest::keyClick(&program.window(), Qt::Key_W, Qt::AltModifier);
        QVERIFY(paths->hasFocus());
        program.drain();
        // Delete acts on nothing while the user has chosen no row: the home folder stays.
        QTest::keyClick(paths, Qt::Key_Delete);
        QVERIFY(!program.next().has_value());

        QTest::keyClick(paths, Qt::Key(key));
        const int expected = toLast ? paths->topLevelItemCount() - 1 : 0;
        QCOMPARE(paths->indexOfTopLevelItem(paths->currentItem()), expected);
        QCOMPARE(program.window().selectedWatchPath(), program.state.engine.watchPaths().at(expected));
    }

    void aViewScrolledUpKeepsItsRowsWhenTheOldestDropOut()
    {
        ShownProgram program;
        program.click(MainControl::Start);
        auto* events = static_cast<QTreeView*>(program.window().control(MainControl::Events));
        for (int i = 0; i < MaxEventRows; ++i) {
            program.state.eventList.appendEventLine(QStringLiteral("2025-09-01 14:03:07 | Created | /tmp/%1").arg(i));
        }
        events->scrollTo(events->model()->index(5000, 0), QAbstractItemView::PositionAtTop);
        QTRY_COMPARE(events->indexAt(QPoint(5, 5)).row(), 5000);
        const QString read = events->indexAt(QPoint(5, 5)).data().toString();

        for (int i = 0; i < 3; ++i) {
            program.state.eventList.appendEventLine(QStringLiteral("2025-09-01 14:03:08 | Created | /tmp/late-%1").arg(i));
        }
        QCOMPARE(program.state.eventList.rowCount(), MaxEventRows);
        QTRY_COMPARE(events->indexAt(QPoint(5, 5)).data().toString(), read);
    }

    void theSpinnerStaysClearOfTheStatusText()
    {
        ShownProgram program;
        program.click(MainControl::Start);
        const auto* status = static_cast<QLabel*>(program.window().control(MainControl::StatusLabel));
        const QWidget* spinner = program.window().control(MainControl::Spinner);
        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->x() > status->x() + status->fontMetrics().horizontalAdvance(status->text()));
    }
};

QTEST_MAIN(MainWindowKeysTest)
#include "MainWindowKeysTest.moc"
