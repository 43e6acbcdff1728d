/*
 * Tests for the rules window and its editor, run through RulesHarness. Each test seeds the rules
 * file, queues steps that inspect or drive the window, and calls run(). After run() it checks the
 * rules in memory, the file bytes or the dialogs recorded. A step starts only when the event queue
 * is empty and no popup is open, so each step sees the clicks and posts of the step before it
 * already handled. A step that closes the window ends the loop, and run() then returns true only
 * if no steps are left and the time limit was not reached.
 */
#include "tests/rules_ui/RulesHarness.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QWindow>

namespace {

RuleList numberedRules(int count)
{
    RuleList rules;
    for (int i = 0; i < count; ++i) {
        rules << makeRule(QStringLiteral("/tmp/r%1/*").arg(i), QStringLiteral("Created"), QString(),
                          QStringLiteral("Log Event"));
    }
    return rules;
}

} // namespace

class RulesWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The default rules fill 6 rows, so the label reads 24 - 6 = 18. Edit stays disabled with no
    // row selected, and the main window is disabled only while the rules window is open.
    void opensWithRowsLabelAndButtonStates()
    {
        RulesHarness harness;
        harness.useDefaultRules();
        harness.then([&] {
            RulesWindow& window = harness.window();
            QCOMPARE(window.windowTitle(), QStringLiteral("Manage Pathwarden Rules"));
            QCOMPARE(harness.label(), QStringLiteral("You can add up to 18 more Rules"));
            QCOMPARE(window.list().topLevelItemCount(), 6);
            QCOMPARE(window.list().topLevelItem(5)->text(0), QStringLiteral("/media/*"));
            QCOMPARE(window.list().topLevelItem(5)->text(1), QStringLiteral("Volume Mounted"));
            QCOMPARE(window.list().topLevelItem(4)->text(2), QStringLiteral(".deb,.appimage,.zip,.sh,.rpm"));
            QCOMPARE(window.list().topLevelItem(4)->text(3), QStringLiteral("Log Event"));
            QVERIFY(window.list().alternatingRowColors());
            QVERIFY(harness.button(RulesControl::Add)->isEnabled());
            QVERIFY(harness.button(RulesControl::Remove)->isEnabled());
            QVERIFY(!harness.button(RulesControl::Edit)->isEnabled());
            QVERIFY(!harness.mainWindow.isEnabled());
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        // Once run() returns, the rules window has given the main window back its input.
        QVERIFY(harness.mainWindow.isEnabled());
        // The first dialog the doubles recorded is the ActivateSelf request, made before any
        // message box.
        QVERIFY(harness.dialogs.shown().front().kind == ShownDialog::Kind::ActivateSelf);
    }

    /// Each window asks only for the buttons it has: the rules window a close button, the editor
    /// none; Escape closes the rules window as its close button does; and while its loops run, a
    /// tray click or a tray menu choice reaches the program instead of being dropped.
    void windowButtonsEscapeAndTheTrayWhileTheLoopsRun()
    {
        RulesHarness harness;
        harness.useDefaultRules();
        QList<ProgramEvent> passed;
        // Collects whatever the rules window and editor loops hand on to the program, instead of
        // dropping it.
        harness.context.passToProgram = [&passed](const ProgramEvent& event) { passed.append(event); };
        const Qt::WindowFlags buttons =
            Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
        harness.then([&] {
            // Masks the flags with the three button hints, so only those hints are compared and
            // other flags are ignored.
            QCOMPARE(harness.window().windowFlags() & buttons, Qt::WindowFlags(Qt::WindowCloseButtonHint));
            harness.events.post({.kind = ProgramEventKind::StatusItemClick});
            harness.events.post({.kind = ProgramEventKind::TrayMenu, .id = idNumber(TrayAction::StopWatching)});
        });
        // This step waits until both posted events have been handled, so both must already be in
        // `passed`.
        harness.then([&] {
            QCOMPARE(passed.size(), 2);
            harness.click(RulesControl::Add);
        });
        harness.then([&] {
            QVERIFY(harness.editor());
            QCOMPARE(harness.editor()->windowFlags() & buttons, Qt::WindowFlags());
            harness.events.post({.kind = ProgramEventKind::StatusItemClick});
        });
        harness.then([&] {
            // The third event arrived while the editor's loop was running.
            QCOMPARE(passed.size(), 3);
            QVERIFY(harness.editor()); // the editor stays open
            // The Cancel event is posted rather than clicked, so the editor loop itself must close
            // the editor before the Escape step runs.
            harness.post(WindowId::RuleEditor, EditorControl::Cancel);
        });
        // Escape must end the rules window's loop, or run() would time out and return false.
        harness.then([&] { QTest::keyClick(&harness.window(), Qt::Key_Escape); });
        QVERIFY(harness.run());
        QCOMPARE(passed.at(0).kind, ProgramEventKind::StatusItemClick);
        QCOMPARE(passed.at(1).idAs<TrayAction>(), TrayAction::StopWatching);
    }

    /// Transient for the main window (WM_TRANSIENT_FOR under X11), so the window manager keeps
    /// it above: a click on the disabled main window must not bury the window that takes input.
    void theWindowIsAChildWindowOfTheMainWindowAndStaysUsable()
    {
        RulesHarness harness;
        harness.useDefaultRules();
        harness.then([&] {
            RulesWindow& window = harness.window();
            QVERIFY(window.isWindow());
            QCOMPARE(window.parentWidget(), &harness.mainWindow);
            QVERIFY(window.windowHandle());
            QCOMPARE(window.windowHandle()->transientParent(), harness.mainWindow.windowHandle());
            QVERIFY(!harness.mainWindow.isEnabled());
            QVERIFY(window.isEnabled());
            QVERIFY(window.list().isEnabled());
            harness.click(RulesControl::Add);
        });
        harness.then([&] {
            QVERIFY(harness.editor()); // the buttons still answer
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QVERIFY(harness.mainWindow.isEnabled());
    }

    // Row 0 holds a long pattern and a long extension list, while row 1 holds short ones. The
    // trigger column text of row 0 is short, so only the two long cells expect a tip.
    void aCellCutShortShowsItsWholeTextAsToolTip_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("tip");
        QTest::newRow("long extension list") << 0 << 2 << true;
        QTest::newRow("long pattern") << 0 << 0 << true;
        QTest::newRow("extensions that fit") << 1 << 2 << false;
        QTest::newRow("pattern that fits") << 1 << 0 << false;
        QTest::newRow("trigger") << 0 << 1 << false;
    }

    void aCellCutShortShowsItsWholeTextAsToolTip()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, tip);
        RulesHarness harness;
        harness.useRules({makeRule(QStringLiteral("/home/*/Documents/projects/2025/reports/quarterly/drafts/final/*"),
                                   QStringLiteral("Modified"), QStringLiteral(".deb,.appimage,.zip,.sh,.rpm,.tar,.xz"),
                                   QStringLiteral("Log Event")),
                          makeRule(QStringLiteral("/tmp/short/*"), QStringLiteral("Deleted"), QStringLiteral(".pdf"),
                                   QStringLiteral("Flash Screen"))});
        harness.then([&] {
            QTreeWidget& list = harness.window().list();
            QTreeWidgetItem* item = list.topLevelItem(row);
            const QString text = item->text(column);
            // Aims 20 pixels into the column's section and 3 pixels below the row's top, which is
            // inside that cell.
            const QPoint place =
                list.visualItemRect(item).topLeft() + QPoint(list.header()->sectionPosition(column) + 20, 3);
            QHelpEvent help(QEvent::ToolTip, place, list.viewport()->mapToGlobal(place));
            QApplication::sendEvent(list.viewport(), &help);
            // Every cell's text is unique, so the tip shows this text only when this cell put it there.
            QTextDocument shown; // the tip is markup that shows the text as it is
            shown.setHtml(QToolTip::text());
            // A tip is expected only when it is visible and its plain text equals this cell's
            // text.
            QCOMPARE(QToolTip::isVisible() && shown.toPlainText() == text, tip);
            QToolTip::hideText();
            // Closes the window in the same step, so each data row ends its loop right after its
            // check.
            harness.closeWindow();
        });
        QVERIFY(harness.run());
    }

    // With 20 rows, saving a new rule makes 21 rows, more than the list shows at once. The window
    // must then scroll to the new last row.
    void aNewRuleIsScrolledIntoView()
    {
        RulesHarness harness;
        harness.useRules(numberedRules(20));
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            QTest::keyClicks(harness.editor()->patternField, QStringLiteral("/tmp/new/*"));
            harness.editorClick(harness.editor()->save);
        });
        harness.then([&] {
            QTreeWidget& list = harness.window().list();
            QCOMPARE(list.topLevelItemCount(), 21);
            // Rows, not columns: the four columns are wider together than the list.
            const auto rowShown = [&](int row) {
                const QRect rect = list.visualItemRect(list.topLevelItem(row));
                // A row counts as shown only when it lies wholly inside the viewport vertically.
                return rect.top() >= 0 && rect.bottom() <= list.viewport()->rect().bottom();
            };
            QVERIFY(rowShown(20));
            QVERIFY(!rowShown(0)); // it did scroll
            harness.closeWindow();
        });
        QVERIFY(harness.run());
        // The saved rule was appended after the 20 existing rules.
        QCOMPARE(harness.rules.last().filePattern, QStringLiteral("/tmp/new/*"));
    }

    // Selecting row 2 enables Edit and Remove. A double-click on that row still leaves the editor
    // closed.
    void selectionAndDoubleClickEnableRemoveAndEditOnly()
    {
        RulesHarness harness;
        harness.useDefaultRules();
        harness.then([&] {
            QTreeWidget& list = harness.window().list();
            list.setCurrentItem(list.topLevelItem(2));
            emit list.itemDoubleClicked(list.topLevelItem(2), 0);
        });
        harness.then([&] {
            QVERIFY(harness.button(RulesControl::Edit)->isEnabled());
            QVERIFY(harness.button(RulesControl::Remove)->isEnabled());
            QVERIFY(!harness.editor());
            harness.closeWindow();
        });
        QVERIFY(harness.run());
    }

    // At 24 rules the label reads 0 and Add is disabled. Removing one rule brings the label to 1
    // and enables Add again.
    void twentyFourRulesRefuseAddingUntilOneIsRemoved()
    {
        RulesHarness harness;
        harness.useRules(numberedRules(24));
        harness.then([&] {
            QCOMPARE(harness.label(), QStringLiteral("You can add up to 0 more Rules"));
            QVERIFY(!harness.button(RulesControl::Add)->isEnabled());
            // A posted control event reaches the loop even though the button is disabled. The
            // window must refuse it with the Stop message and must not open the editor.
            harness.post(WindowId::Rules, RulesControl::Add); // as if the button were pressed
        });
        harness.then([&] {
            QVERIFY(!harness.editor());
            QCOMPARE(harness.messages(),
                     QStringList{QStringLiteral("Error!:A maximum of 24 Rules is currently allowed.\n")});
            QCOMPARE(harness.dialogs.shown().back().icon, DialogIcon::Stop);
            harness.selectRow(0);
        });
        // Row 0 was selected in the step before, so this removal leaves 23 rules.
        harness.then([&] { harness.click(RulesControl::Remove); });
        harness.then([&] {
            QCOMPARE(harness.label(), QStringLiteral("You can add up to 1 more Rules"));
            QVERIFY(harness.button(RulesControl::Add)->isEnabled());
            harness.closeWindow();
        });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules.size(), 23);
    }

    // Removing the middle row of five must keep the other four in order, both in the list and in
    // the file.
    void removingRowTwoOfFiveKeepsTheOrderInRowsAndFile()
    {
        RulesHarness harness;
        harness.useRules(numberedRules(5));
        harness.then([&] { harness.selectRow(2); });
        harness.then([&] { harness.click(RulesControl::Remove); });
        harness.then([&] {
            const QStringList expected = {QStringLiteral("/tmp/r0/*"), QStringLiteral("/tmp/r1/*"),
                                          QStringLiteral("/tmp/r3/*"), QStringLiteral("/tmp/r4/*")};
            QCOMPARE(harness.rowPatterns(), expected);
            harness.closeWindow();
        });
        QVERIFY(harness.run());
        RuleList expected = numberedRules(5);
        expected.removeAt(2);
        QCOMPARE(harness.rules, expected);
        // The file must hold exactly the bytes that saving the remaining four rules would produce.
        QCOMPARE(fileBytes(harness.locations.rulesFile()), rulesFileContents(expected));
    }

    // The loop queues four steps: select row 0 and remove it, twice. After the first removal, the
    // former row 1 has moved up to row 0.
    void removingEveryRuleLeavesAnEmptyFile()
    {
        RulesHarness harness;
        harness.useRules(numberedRules(2));
        for (int i = 0; i < 2; ++i) {
            harness.then([&] { harness.selectRow(0); });
            harness.then([&] { harness.click(RulesControl::Remove); });
        }
        harness.then([&] {
            // With no rows left, nothing can be selected, so Remove and Edit are disabled and the
            // label shows the full 24.
            QVERIFY(!harness.button(RulesControl::Remove)->isEnabled());
            QVERIFY(!harness.button(RulesControl::Edit)->isEnabled());
            QCOMPARE(harness.label(), QStringLiteral("You can add up to 24 more Rules"));
            harness.click(RulesControl::Edit); // disabled: nothing happens
            harness.closeWindow();
        });
        QVERIFY(harness.run());
        // Removing every rule rewrites the file as zero bytes; the file is not deleted.
        QCOMPARE(fileBytes(harness.locations.rulesFile()), QByteArray());
    }

    void rowsShowWhatTheFileHoldsAfterARemoval()
    {
        RulesHarness harness;
        harness.useRules(
            {makeRule(QStringLiteral("/a/"), QStringLiteral("Deleted"), QString(), QStringLiteral("Log Event")),
             makeRule(QStringLiteral("/b/*"), QStringLiteral("Created"), QString(), QStringLiteral("Log Event"))});
        // After the removal, the row check below shows that the list is rebuilt from what was
        // written, not from harness.rules.
        harness.rules[0].filePattern = QStringLiteral("/a/"); // in memory as typed, in the file as "/a/*"
        harness.then([&] { harness.selectRow(1); });
        harness.then([&] { harness.click(RulesControl::Remove); });
        harness.then([&] {
            QCOMPARE(harness.rowPatterns(), QStringList{QStringLiteral("/a/*")});
            harness.closeWindow();
        });
        QVERIFY(harness.run());
    }

    // The answers are used in order. The first Defaults click gets No and changes nothing, and the
    // second gets Yes and installs the 6 default rules.
    void defaultRulesAskFirst()
    {
        RulesHarness harness;
        harness.useRules(numberedRules(3));
        harness.dialogs.queueAnswer(MessageBoxResult::No);
        harness.dialogs.queueAnswer(MessageBoxResult::Yes);
        harness.then([&] { harness.click(RulesControl::Defaults); });
        harness.then([&] {
            // After the declined confirmation, memory and the rows still hold the three rules set
            // up at the start.
            QCOMPARE(harness.rules, numberedRules(3));
            QCOMPARE(harness.rowPatterns().size(), 3);
            harness.click(RulesControl::Defaults);
        });
        harness.then([&] {
            QCOMPARE(harness.rowPatterns().size(), 6);
            QCOMPARE(harness.label(), QStringLiteral("You can add up to 18 more Rules"));
            harness.closeWindow();
        });
        QVERIFY(harness.run());
        // The first message recorded is the confirmation question.
        QCOMPARE(harness.messages().first(),
                 QStringLiteral("Confirm:Are you sure you want to replace your Rules with the defaults?\n"));
        // The accepted replacement is saved to disk as well as held in memory.
        QCOMPARE(harness.rules, defaultRules(harness.locations));
        QCOMPARE(fileBytes(harness.locations.rulesFile()), rulesFileContents(defaultRules(harness.locations)));
    }

    // Menu, tray, custom and foreign-window control events posted while the window is open are
    // drained by its loop. Edit staying disabled shows that none of them acted on this window.
    void otherEventsAreConsumedWhileOpen()
    {
        RulesHarness harness;
        harness.useDefaultRules();
        harness.then([&] {
            harness.events.post({.kind = ProgramEventKind::Menu, .windowId = WindowId::Main, .id = 10});
            harness.events.post({.kind = ProgramEventKind::StatusItemClick});
            harness.events.post({.kind = ProgramEventKind::Custom, .id = 68136});
            harness.post(WindowId::Main, 18); // a control of another window
        });
        harness.then([&] {
            // The queue is empty here only because the window's loop read all four events.
            QVERIFY(harness.events.isEmpty());
            QVERIFY(!harness.button(RulesControl::Edit)->isEnabled());
            harness.closeWindow();
        });
        QVERIFY(harness.run());
        // Closing the window leaves nothing queued for the program afterwards.
        QVERIFY(harness.events.isEmpty());
    }

    // Sets quitRequested and posts a Custom event with id 0, the same pair runSteps uses on
    // timeout. This must close the open editor and then the rules window without a close step.
    void aQuitRequestClosesTheWindowAndAnOpenEditor()
    {
        RulesHarness harness;
        harness.useDefaultRules();
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            QVERIFY(harness.editor());
            harness.quitRequested = true;
            harness.events.post({.kind = ProgramEventKind::Custom, .id = 0});
        });
        // run() returns true because no steps remain and the time limit was not reached.
        QVERIFY(harness.run());
        QVERIFY(harness.mainWindow.isEnabled());
        // The add form was closed unsaved, so the 6 default rules are unchanged.
        QCOMPARE(harness.rules.size(), 6);
    }
};

// Creates the application and runs each private slot as a test, with the data slot feeding its
// rows.
QTEST_MAIN(RulesWindowTest)
#include "RulesWindowTest.moc"
