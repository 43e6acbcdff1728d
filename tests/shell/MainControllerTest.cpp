/*
 * Tests of the main controller, driven through the shared Program harness. Each test builds a
 * MainProgram, may seed the settings, rules or watch paths files, and calls start. It then works
 * the program through control clicks, menu ids, tray actions or events handed straight to
 * dispatch. Finally it checks the window's controls, the engine's lists, the status item and the
 * bytes on disk. Events the window posts land in program.state.events; a test takes them with
 * waitForEvent and dispatches them itself, or runs runMainLoop until a quit. The dialog and
 * chooser doubles answer from queues, so an answer or choice must be queued before the click that
 * asks for it.
 */
#include "shell/MainController.h"

#include "shell/ApplicationIcon.h"
#include "shell/MainWindow.h"
#include "shell/StatusItem.h"
#include "tests/FileBytes.h"
#include "tests/doubles/PipeRescue.h"
#include "tests/doubles/ProgramHarness.h"
#include "tests/doubles/StoredSetting.h"
#include "watch/Watcher.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

#include <memory>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // The folder is made first, so a settings file may be written before the program has created
    // its own folders.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // QVERIFY returns only from this helper, so on failure the calling test goes on and fails at a
    // later check.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// A watch paths file of `count` folders that exist under `home`.
void writeExistingWatchPaths(const QString& home, const QString& pathsFile, int count)
{
    // One line per folder, each ending in "/" and "\n". A count of 2 gives
    // "<home>/folder-0/\n<home>/folder-1/\n", and a count of 0 gives an empty file.
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        const QString folder = home + QStringLiteral("/folder-%1/").arg(i);
        // The folders really exist, for tests where the program may look at the disk when a path
        // is added or loaded.
        QVERIFY(QDir().mkpath(folder));
        lines += folder.toUtf8() + '\n';
    }
    writeBytes(pathsFile, lines);
}

/// The shared harness, with the status icons of the build tree and the main window's helpers.
class MainProgram : public Program {
public:
    // The trailing "/" matters: the resources directory is joined to file names as a prefix, as in
    // theApplicationIconIsFoundBesideTheResources.
    MainProgram()
        : Program(QStringLiteral(PATHWARDEN_TEST_RESOURCES_DIR "/"))
    {
    }

    void drop(const QStringList& paths)
    {
        // A drop is only taken as a drop on the watch path list when it carries the WatchPaths
        // control id. unknownEventsDoNothing shows that the same drop with the Events id changes
        // nothing.
        controller->dispatch({.kind = ProgramEventKind::FilesDropped,
                              .windowId = WindowId::Main,
                              .id = idNumber(MainControl::WatchPaths),
                              .paths = paths});
    }

    // Read through the "text" property, so the helper needs no cast to a label type.
    QString statusText() { return window().control(MainControl::StatusLabel)->property("text").toString(); }
    QString remainingText() { return window().control(MainControl::RemainingLabel)->property("text").toString(); }
    bool enabled(MainControl id) { return window().control(id)->isEnabled(); }
    bool watching() { return controller->watcher().isWatching(); }
    // This only moves the current item and sends no click. Tests that check the Remove button
    // after it also click WatchPaths.
    void selectWatchPath(int row)
    {
        auto* list = static_cast<QTreeWidget*>(window().control(MainControl::WatchPaths));
        list->setCurrentItem(list->topLevelItem(row));
    }
};

} // namespace

class MainControllerTest : public QObject {
    Q_OBJECT

private slots:
    // With no files at all, the first start writes the defaults: 4 watch paths and 6 rule lines.
    // The window stays hidden, and nothing is watched.
    void firstStartWritesDefaultsAndStartsStopped()
    {
        MainProgram program;
        program.start();
        QCOMPARE(storedSetting(program.locations.settingsFile, QStringLiteral("MonitorAtStart")).toInt(), 0);
        QCOMPARE(storedSetting(program.locations.settingsFile, QStringLiteral("Login")).toInt(), 0);
        QCOMPARE(fileBytes(program.locations.watchPathsFile()).count('\n'), 4);
        QCOMPARE(fileBytes(program.locations.rulesFile()).count('\n'), 6);
        QVERIFY(program.state.mainWindowHidden);
        QVERIFY(!program.watching());
        QCOMPARE(program.statusText(), QStringLiteral("Status: Ready"));
        // The limit is 16 watch paths, so the 4 defaults leave 16 − 4 = 12.
        QCOMPARE(program.remainingText(), QStringLiteral("You can add up to 12 more Watch Paths"));
        QVERIFY(!program.window().menuItem(MenuId::WatchAtStart)->isChecked());
        QVERIFY(!program.window().menuItem(MenuId::StartAtLogin)->isChecked());
        // Stop, Remove, Clear and Events are all off: nothing is watching, selected or listed.
        QVERIFY(!program.enabled(MainControl::Stop));
        QVERIFY(!program.enabled(MainControl::RemoveWatchPath));
        QVERIFY(!program.enabled(MainControl::ClearEvents));
        QVERIFY(!program.enabled(MainControl::Events));
    }

    void theApplicationIconIsFoundBesideTheResources()
    {
        // The build tree lays the icon out as the package installs it.
        const QIcon icon = loadApplicationIcon(QStringLiteral(PATHWARDEN_TEST_RESOURCES_DIR "/"));
        // Loaded from the resources directory of the build tree, as a packaged install lays it
        // out; both the 48 and the 256 pixel sizes must be present.
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(48, 48)));
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
    }

    void pipesAtTheFilePlacesReadAsUnreadable()
    {
        MainProgram program;
        const QStringList places{program.locations.rulesFile(), program.locations.watchPathsFile(),
                                 program.locations.settingsFile};
        // mkfifo makes no parent folders. Only the settings file's folder is made here, and the
        // other two places are expected to exist already.
        QVERIFY(QDir().mkpath(QFileInfo(program.locations.settingsFile).path()));
        for (const QString& place : places) {
            // Each of the three places becomes a named pipe before start, so the loader meets a
            // FIFO where a file should be.
            QVERIFY(::mkfifo(QFile::encodeName(place).constData(), 0600) == 0);
        }
        PipeRescue rescue(places);
        program.start();
        // finish() must report success after start has run. The test does not rely on what the
        // rescue double does beyond that.
        QVERIFY(rescue.finish());
        // As unreadable files: the default rules and watch paths, saved in place of their pipes,
        // and both settings off.
        QCOMPARE(fileBytes(program.locations.rulesFile()).count('\n'), 6);
        // 4 and 6 lines are the default watch paths and rules, the same counts as on a first
        // start.
        QCOMPARE(fileBytes(program.locations.watchPathsFile()).count('\n'), 4);
        QVERIFY(!program.watching());
        QVERIFY(!program.window().menuItem(MenuId::WatchAtStart)->isChecked());
        QVERIFY(!program.window().menuItem(MenuId::StartAtLogin)->isChecked());
    }

    void watchAtStartStartsWatchingAtLaunch()
    {
        MainProgram program;
        // MonitorAtStart=1 starts watching during start, while the window stays hidden. Login=0
        // keeps the other menu item off.
        writeBytes(program.locations.settingsFile, "[General]\nMonitorAtStart=1\nLogin=0\n");
        program.start();
        QVERIFY(program.watching());
        QCOMPARE(program.statusText(), QStringLiteral("Status: Watching..."));
        QVERIFY(!program.enabled(MainControl::Start));
        QVERIFY(program.enabled(MainControl::Stop));
        // Events is enabled only while watching; firstStartWritesDefaultsAndStartsStopped shows it
        // disabled before.
        QVERIFY(program.enabled(MainControl::Events));
        QVERIFY(program.state.mainWindowHidden);
        QVERIFY(program.window().menuItem(MenuId::WatchAtStart)->isChecked());
    }

    void watchAtStartTwiceRestoresTheStoredValue()
    {
        MainProgram program;
        program.start();
        // Each WatchAtStart menu event flips the check mark and writes MonitorAtStart at once: 1
        // after the first, 0 after the second.
        program.menu(MenuId::WatchAtStart);
        QVERIFY(program.window().menuItem(MenuId::WatchAtStart)->isChecked());
        QCOMPARE(storedSetting(program.locations.settingsFile, QStringLiteral("MonitorAtStart")).toInt(), 1);
        program.menu(MenuId::WatchAtStart);
        QVERIFY(!program.window().menuItem(MenuId::WatchAtStart)->isChecked());
        QCOMPARE(storedSetting(program.locations.settingsFile, QStringLiteral("MonitorAtStart")).toInt(), 0);
        QVERIFY(!program.watching()); // only the next start is affected
    }

    void tabTogglesWatchingAndStopWhileStoppedChangesNothing()
    {
        MainProgram program;
        program.start();
        // Stop while nothing is watched leaves "Ready". "Stopped" appears only after watching has
        // run and ended, as the last toggle shows.
        program.click(MainControl::Stop);
        QCOMPARE(program.statusText(), QStringLiteral("Status: Ready"));
        program.menu(MenuId::ToggleWatching);
        QVERIFY(program.watching());
        QCOMPARE(program.statusText(), QStringLiteral("Status: Watching..."));
        // Start while already watching is harmless; watching simply continues.
        program.click(MainControl::Start);
        QVERIFY(program.watching());
        program.menu(MenuId::ToggleWatching);
        QVERIFY(!program.watching());
        QCOMPARE(program.statusText(), QStringLiteral("Status: Stopped"));
        QVERIFY(program.enabled(MainControl::Start));
        QVERIFY(!program.enabled(MainControl::Events));
    }

    void startWithNoWatchPathsShowsStopped()
    {
        MainProgram program;
        program.start();
        // The engine's list is emptied in memory only, without saving. Start then has nothing to
        // watch, and the status stays "Ready", not "Stopped".
        program.state.engine.watchPaths().clear();
        program.click(MainControl::Start);
        QVERIFY(!program.watching());
        QVERIFY(program.enabled(MainControl::Start));
        QVERIFY(!program.enabled(MainControl::Stop));
        QCOMPARE(program.statusText(), QStringLiteral("Status: Ready"));
    }

    void statusIconFollowsWatchingAndAppearance()
    {
        // The icon depends on (watching, dark): stopped is always Dimmed, and only a watching
        // program tells light and dark apart.
        QCOMPARE(statusIconFor(false, false), StatusIcon::Dimmed);
        QCOMPARE(statusIconFor(false, true), StatusIcon::Dimmed);
        QCOMPARE(statusIconFor(true, false), StatusIcon::Watching);
        QCOMPARE(statusIconFor(true, true), StatusIcon::WatchingDark);

        MainProgram program;
        program.start();
        StatusItem& item = program.controller->statusItem();
        QCOMPARE(item.icon(), StatusIcon::Dimmed);
        // setDarkAppearance posts an event but changes no icon. The icon only follows once the
        // test dispatches that event.
        program.appearance.setDarkAppearance(true);
        // The optional is dereferenced unchecked, so the appearance event must arrive within one
        // second.
        program.controller->dispatch(*program.state.events.waitForEvent(1s));
        QCOMPARE(item.icon(), StatusIcon::Dimmed);
        program.menu(MenuId::ToggleWatching);
        QCOMPARE(item.icon(), StatusIcon::WatchingDark);
        program.appearance.setDarkAppearance(false);
        const std::optional<ProgramEvent> changed = program.state.events.waitForEvent(1s);
        // The event is checked to be AppearanceChanged before it is dispatched.
        QVERIFY(changed && changed->idAs<CustomEvent>() == CustomEvent::AppearanceChanged);
        program.controller->dispatch(*changed);
        QCOMPARE(item.icon(), StatusIcon::Watching);
    }

    void statusItemClicksAndCtrlWShowAndHide()
    {
        MainProgram program;
        program.start();
        // Each StatusItemClick flips the window between shown and hidden, and mainWindowHidden
        // follows it.
        program.controller->dispatch({.kind = ProgramEventKind::StatusItemClick});
        QVERIFY(!program.state.mainWindowHidden);
        QVERIFY(program.window().isVisible());
        program.controller->dispatch({.kind = ProgramEventKind::StatusItemClick});
        QVERIFY(program.state.mainWindowHidden);
        QVERIFY(!program.window().isVisible());
        // The third click shows the window again, so the HideWindow menu item is tested from a
        // shown window.
        program.controller->dispatch({.kind = ProgramEventKind::StatusItemClick});
        program.menu(MenuId::HideWindow);
        QVERIFY(program.state.mainWindowHidden);
        QVERIFY(!program.window().isVisible());
    }

    void aTrayClickGivesTheKeyboardToAWaitingBoxFirst()
    {
        MainProgram program;
        program.start();
        StatusItem& tray = program.controller->statusItem();
        // A box raised by an event waits: the click goes to it, and the window stays as it is.
        program.dialogs.setBoxWaiting(true);
        tray.onActivated(QSystemTrayIcon::Trigger);
        QCOMPARE(program.dialogs.waitingBoxFocused(), 1);
        QVERIFY(program.state.events.isEmpty());
        // With none waiting, a click is the status-item event (once past the double-click
        // interval of the click before: clicks within it are ignored).
        program.dialogs.setBoxWaiting(false);
        // The comma expression makes every retry a fresh click. Clicks inside the double-click
        // interval of the last one are dropped, so the loop keeps clicking until one is accepted
        // and posts an event.
        QTRY_VERIFY_WITH_TIMEOUT((tray.onActivated(QSystemTrayIcon::Trigger), !program.state.events.isEmpty()), 10000);
        QCOMPARE(program.dialogs.waitingBoxFocused(), 2);
        // A zero timeout is enough because the event is already queued by the accepted click.
        QCOMPARE(program.state.events.waitForEvent(std::chrono::milliseconds(0))->kind, ProgramEventKind::StatusItemClick);
    }

    void theTrayIconIsMarkedWhileAnAlertWaits()
    {
        MainProgram program;
        program.start();
        bool markedWhileOpen = false;
        // The callback runs while the alert is on screen, so it sees the attention state that is
        // only set during the dialog.
        program.dialogs.setWhileOpen(
            [&](const ShownDialog&) { markedWhileOpen = program.controller->statusItem().attention(); });
        const Rule alert{QStringLiteral("/tmp/*"), QStringLiteral("Created"), {}, {}, {},
                         QStringLiteral("Display Alert"), QStringLiteral("Look!")};
        QVERIFY(!program.controller->statusItem().attention());
        // The rule's action is "Display Alert", so running it shows a dialog. After the dialog
        // closes, the mark must be gone again.
        program.state.actions.runAction({alert, 1}, FileEvent::fromText(QStringLiteral("/tmp/a.desktop"),
                                                                        EventKind::Created, QDateTime::currentDateTime()));
        QVERIFY(markedWhileOpen);
        QVERIFY(!program.controller->statusItem().attention());
    }

    void shortcutsBecomeMenuEvents()
    {
        MainProgram program;
        program.start();
        program.controller->dispatch({.kind = ProgramEventKind::StatusItemClick});
        // Key clicks reach the window only once it is active, so the window is shown and the test
        // waits for it first.
        QVERIFY(QTest::qWaitForWindowActive(&program.window()));
        const std::pair<QKeyCombination, MenuId> shortcuts[] = {
            {QKeyCombination(Qt::Key_Tab), MenuId::ToggleWatching},
            {QKeyCombination(Qt::ShiftModifier, Qt::Key_M), MenuId::OpenRules},
            {QKeyCombination(Qt::ControlModifier, Qt::Key_W), MenuId::HideWindow},
        };
        for (const auto& [keys, menuId] : shortcuts) {
            QTest::keyClick(&program.window(), keys.key(), keys.keyboardModifiers());
            // The shortcut posts its menu event during keyClick, so a zero wait finds it; an empty
            // optional fails the test.
            const std::optional<ProgramEvent> event = program.state.events.waitForEvent(0ms);
            QVERIFY(event.has_value());
            QCOMPARE(event->kind, ProgramEventKind::Menu);
            QCOMPARE(event->idAs<MenuId>(), menuId);
        }
        // Ctrl+Q and Ctrl+M are not the program's.
        QTest::keyClick(&program.window(), Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(&program.window(), Qt::Key_M, Qt::ControlModifier);
        // Neither combination posts anything, so the queue is still empty.
        QVERIFY(program.state.events.isEmpty());
    }

    void menuItemsReachTheirHandlers()
    {
        MainProgram program;
        program.start();
        // ReadGuide opens only the guide page, and the launcher double records it.
        program.menu(MenuId::ReadGuide);
        QCOMPARE(program.launcher.opened, QList<QUrl>{QUrl(QString::fromLatin1(WebPage::Guide))});

        // The answer is queued first. The About box takes it, and the First button opens the other
        // apps page, checked as the last opened URL.
        program.dialogs.queueAnswer(AlertButton::First);
        program.menu(MenuId::About);
        const ShownDialog& about = program.dialogs.shown().back();
        QCOMPARE(about.title, aboutTitle());
        QVERIFY(about.text.startsWith(QStringLiteral("A file monitoring app for Linux\nmade with great angst\n\r")));
        QCOMPARE(about.buttonsRightToLeft.front().title, QStringLiteral("Ok"));
        // defaultResult is 2, the value the double records for this box's default.
        QCOMPARE(about.defaultResult, 2);
        QCOMPARE(program.launcher.opened.last(), QUrl(QString::fromLatin1(WebPage::OtherApps)));

        program.menu(MenuId::Quit);
        QVERIFY(program.state.quitRequested);
    }

    void unknownEventsDoNothing()
    {
        MainProgram program;
        program.start();
        const QByteArray pathsBefore = fileBytes(program.locations.watchPathsFile());
        const std::size_t dialogsBefore = program.dialogs.shown().size();
        // Ids 42, 99 and 12345 belong to no menu item, control or custom event. A drop on the
        // Events control and a Main WindowClose are also ignored here.
        program.menu(MenuId{42});
        program.click(MainControl{99});
        program.controller->dispatch({.kind = ProgramEventKind::Custom, .id = 12345});
        program.controller->dispatch({.kind = ProgramEventKind::FilesDropped,
                                      .windowId = WindowId::Main,
                                      .id = idNumber(MainControl::Events),
                                      .paths = {program.home.path()}});
        program.controller->dispatch({.kind = ProgramEventKind::WindowClose, .windowId = WindowId::Main});
        // The four default paths, their file, the dialog count, the hidden window, the quit flag
        // and the stopped watcher all stay as before.
        QCOMPARE(program.state.engine.watchPaths().size(), 4);
        QCOMPARE(fileBytes(program.locations.watchPathsFile()), pathsBefore);
        QCOMPARE(program.dialogs.shown().size(), dialogsBefore);
        QVERIFY(program.state.mainWindowHidden);
        QVERIFY(!program.state.quitRequested);
        QVERIFY(!program.watching());
    }

    void quitSavesBothFilesAfterTheLoopEnds()
    {
        MainProgram program;
        // Stored untidily: spaces around fields, a folder with no "*", and an extension with no
        // dot in upper case.
        writeBytes(program.locations.rulesFile(), "  /a/ | Deleted |PNG|||Log Event|\n");
        // A CRLF line and no final newline; the save writes "\n" endings with one after the last
        // path.
        writeBytes(program.locations.watchPathsFile(), "/one\r\n/two");
        program.start();
        program.click(MainControl::Start);
        // Quit is queued before the loop runs, so runMainLoop handles it and returns. The saving
        // and the stopping of the watcher happen on the way out.
        program.state.events.post(
            {.kind = ProgramEventKind::Menu, .windowId = WindowId::Main, .id = idNumber(MenuId::Quit)});
        runMainLoop(program.state, *program.controller);
        QVERIFY(!program.watching());
        // The saved rule is trimmed, the folder gains "*", and "PNG" becomes ".png".
        QCOMPARE(fileBytes(program.locations.rulesFile()), QByteArray("/a/*|Deleted|.png|||Log Event|\n"));
        QCOMPARE(fileBytes(program.locations.watchPathsFile()), QByteArray("/one\n/two\n"));
    }

    void theTrayMenuActsThroughTheLoopAndTheToolTipFollows()
    {
        MainProgram program;
        program.start();
        // Each tray action arrives as a TrayMenu event whose id is the action's number.
        const auto tray = [&program](TrayAction action) {
            program.controller->dispatch({.kind = ProgramEventKind::TrayMenu, .id = idNumber(action)});
        };
        QCOMPARE(program.controller->statusItem().toolTip(), QStringLiteral("Pathwarden: not watching"));
        QVERIFY(!program.controller->trayMenuState().windowShown);
        tray(TrayAction::ShowWindow);
        QVERIFY(program.window().isVisible());
        QVERIFY(program.controller->trayMenuState().windowShown);
        tray(TrayAction::StartWatching);
        QVERIFY(program.watching());
        QVERIFY(program.controller->trayMenuState().watching);
        // The tool tip counts the watch paths being watched, here the 4 defaults.
        QCOMPARE(program.controller->statusItem().toolTip(), QStringLiteral("Pathwarden: watching 4 watch paths"));
        tray(TrayAction::StopWatching);
        QVERIFY(!program.watching());
        tray(TrayAction::HideWindow);
        QVERIFY(!program.window().isVisible());
        // showingAlerts stays false, since no alert has been shown in this test.
        QVERIFY(!program.controller->trayMenuState().showingAlerts);
        // About and the guide, as the Options menu gives them.
        program.dialogs.queueAnswer(AlertButton::Second);
        tray(TrayAction::About);
        QCOMPARE(program.dialogs.shown().back().title, aboutTitle());
        QCOMPARE(program.dialogs.shown().back().cause, DialogCause::UserAction);
        tray(TrayAction::ReadGuide);
        QCOMPARE(program.launcher.opened, QList<QUrl>{QUrl(QString::fromLatin1(WebPage::Guide))});
        // The rules window comes over the main window, shown first; its loop takes its close
        // (queued here beforehand) and it returns.
        program.state.events.post({.kind = ProgramEventKind::WindowClose, .windowId = WindowId::Rules});
        tray(TrayAction::ManageRules);
        // ManageRules leaves the main window shown, as it shows it first.
        QVERIFY(program.window().isVisible());
        tray(TrayAction::HideWindow);
        tray(TrayAction::Quit);
        QVERIFY(program.state.quitRequested);
    }

    void theWindowManagersCloseButtonHidesTheWindowThroughTheLoop()
    {
        MainProgram program;
        program.start();
        program.controller->dispatch({.kind = ProgramEventKind::StatusItemClick});
        QVERIFY(program.window().isVisible());
        // As openbox's close button asks.
        QVERIFY(!program.window().close());
        QVERIFY(program.window().isVisible()); // not closed: hidden by the loop, as Ctrl+W hides it
        const ProgramEvent event = *program.state.events.waitForEvent(std::chrono::milliseconds(0));
        QCOMPARE(event.kind, ProgramEventKind::Menu);
        QCOMPARE(event.idAs<MenuId>(), MenuId::HideWindow);
        // Dispatching that event is what hides the window, the same path Ctrl+W takes.
        program.controller->dispatch(event);
        QVERIFY(!program.window().isVisible());
        QVERIFY(program.state.mainWindowHidden);
    }

    /// The main window asks for no buttons; minimised all the same, it is hidden, and one tray
    /// click shows it again.
    void aMinimisedMainWindowComesBackOnOneTrayClick()
    {
        MainProgram program;
        program.start();
        const Qt::WindowFlags buttons =
            Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
        // None of minimise, maximise or close is among the window's flags.
        QCOMPARE(program.window().windowFlags() & buttons, Qt::WindowFlags());
        program.controller->dispatch({.kind = ProgramEventKind::StatusItemClick});
        QVERIFY(program.window().isVisible());
        // Minimising posts an event, given up to two seconds to arrive; dispatching it hides the
        // window.
        program.window().setWindowState(Qt::WindowMinimized);
        const std::optional<ProgramEvent> hide = program.state.events.waitForEvent(std::chrono::milliseconds(2000));
        QVERIFY(hide.has_value());
        program.controller->dispatch(*hide);
        QVERIFY(program.state.mainWindowHidden);
        program.controller->dispatch({.kind = ProgramEventKind::StatusItemClick});
        // The next tray click shows the window restored, not minimised.
        QVERIFY(program.window().isVisible());
        QVERIFY(!program.window().isMinimized());
    }

    void aRulesFileThatCannotBeReadWholeIsKeptAndSaidInTheToolTip()
    {
        MainProgram program;
        // The second line is 70 KiB of "x", over the 64 KiB the reader accepts. Only the first
        // rule loads, and the file is kept as it is.
        const QByteArray rules = "/a/*|Deleted||||Log Event|\n" + QByteArray(70 * 1024, 'x') + '\n';
        writeBytes(program.locations.rulesFile(), rules);
        program.start();
        QCOMPARE(program.state.engine.rules().size(), 1);
        const auto toolTip = [&program] {
            // The tool tip is HTML, so it goes through QTextDocument to compare its plain text.
            QTextDocument shown;
            shown.setHtml(program.window().control(MainControl::StatusLabel)->toolTip());
            return shown.toPlainText();
        };
        QVERIFY2(toolTip().contains(QStringLiteral("longer than 64 KiB")), qPrintable(toolTip()));
        // Watching starts and the notice still stands; quitting does not write the file.
        program.click(MainControl::Start);
        QVERIFY(program.watching());
        QVERIFY2(toolTip().contains(QStringLiteral("longer than 64 KiB")), qPrintable(toolTip()));
        program.state.events.post(
            {.kind = ProgramEventKind::Menu, .windowId = WindowId::Main, .id = idNumber(MenuId::Quit)});
        runMainLoop(program.state, *program.controller);
        // The rules file is byte for byte as written: quitting did not save over the unread line.
        QCOMPARE(fileBytes(program.locations.rulesFile()), rules);
    }

    void addingAndRemovingWatchPaths()
    {
        MainProgram program;
        program.start();
        const QByteArray savedPaths = fileBytes(program.locations.watchPathsFile());

        // No volumes root here: the chooser starts at home.
        program.chooser.queueChoice(QStringLiteral("/srv/data/"));
        program.chooser.queueChoice(QStringLiteral("/srv/data/"));
        program.click(MainControl::AddWatchPath);
        program.click(MainControl::AddWatchPath);
        // With no volumes root folder, the chooser starts in the home folder.
        QCOMPARE(program.chooser.lastStartFolder, program.locations.homeFolder);
        QCOMPARE(program.chooser.lastTitle, QStringLiteral("Select file or folder to watch"));
        // The same path may be added twice; adding checks no duplicates.
        QCOMPARE(program.state.engine.watchPaths().count(QStringLiteral("/srv/data/")), 2);
        // 4 defaults + 2 added = 6, leaving 16 − 6 = 10.
        QCOMPARE(program.remainingText(), QStringLiteral("You can add up to 10 more Watch Paths"));
        // Saved at once: a crash or a lost X connection at logout must not take the new paths along.
        QCOMPARE(fileBytes(program.locations.watchPathsFile()), savedPaths + "/srv/data/\n/srv/data/\n");

        program.click(MainControl::AddWatchPath); // cancelled
        QCOMPARE(program.state.engine.watchPaths().size(), 6);

        // Once the volumes root exists, the chooser starts there instead.
        QVERIFY(QDir().mkpath(program.locations.volumesRoot));
        program.click(MainControl::AddWatchPath);
        QCOMPARE(program.chooser.lastStartFolder, program.locations.volumesRoot);

        // Rows 4 and 5 hold the two "/srv/data/" entries. Removing row 5 leaves one at index 4,
        // still the last line of the file.
        program.selectWatchPath(5);
        program.click(MainControl::RemoveWatchPath);
        QCOMPARE(program.state.engine.watchPaths().count(QStringLiteral("/srv/data/")), 1);
        QCOMPARE(program.state.engine.watchPaths().indexOf(QStringLiteral("/srv/data/")), 4);
        QVERIFY(fileBytes(program.locations.watchPathsFile()).endsWith("/srv/data/\n"));
    }

    void removingTheLastPathLeavesAnEmptyFile()
    {
        MainProgram program;
        writeBytes(program.locations.watchPathsFile(), "/only\n");
        program.start();
        program.selectWatchPath(0);
        // The click on the list is what enables Remove for the selected row here.
        program.click(MainControl::WatchPaths);
        QVERIFY(program.enabled(MainControl::RemoveWatchPath));
        program.click(MainControl::RemoveWatchPath);
        QVERIFY(program.state.engine.watchPaths().isEmpty());
        // The file becomes empty, with no lone newline, and all 16 places are free.
        QCOMPARE(fileBytes(program.locations.watchPathsFile()), QByteArray());
        QCOMPARE(program.remainingText(), QStringLiteral("You can add up to 16 more Watch Paths"));
    }

    void addIsDisabledAtSixteenPaths()
    {
        MainProgram program;
        QByteArray fifteen;
        for (int i = 0; i < 15; ++i) {
            // Paths "/path/0" to "/path/14", one per line: 15 in all.
            fifteen += "/path/" + QByteArray::number(i) + '\n';
        }
        writeBytes(program.locations.watchPathsFile(), fifteen);
        program.start();
        program.click(MainControl::WatchPaths);
        QVERIFY(program.enabled(MainControl::AddWatchPath));
        program.chooser.queueChoice(QStringLiteral("/path/15/"));
        program.click(MainControl::AddWatchPath);
        program.click(MainControl::WatchPaths);
        // The 16th path fills the list, so Add is disabled and 0 remain.
        QVERIFY(!program.enabled(MainControl::AddWatchPath));
        QCOMPARE(program.remainingText(), QStringLiteral("You can add up to 0 more Watch Paths"));
    }

    void addRemoveAndLabelFollowEveryChange_data()
    {
        // Each row gives a starting count, one change, and the expected Add, Remove and remaining
        // text.
        QTest::addColumn<int>("pathsBefore");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("addEnabled");
        QTest::addColumn<bool>("removeEnabled");
        QTest::addColumn<QString>("remaining");
        QTest::newRow("loaded at start") << 3 << "none" << true << false << "13";
        // The count is not clamped: 20 hand-written paths give 16 − 20 = −4, and Add is off.
        QTest::newRow("hand-edited file of more than 16") << 20 << "none" << false << false << "-4";
        QTest::newRow("the 16th added") << 15 << "add" << false << false << "0";
        QTest::newRow("the 16th dropped") << 15 << "drop" << false << false << "0";
        // Remove is false in every row, because no row stays selected after any change.
        QTest::newRow("one of 16 removed") << 16 << "remove" << true << false << "1";
        QTest::newRow("the last removed") << 1 << "remove" << true << false << "16";
        // Defaults replace all 16 paths with 4, so 12 remain.
        QTest::newRow("defaults instead of 16") << 16 << "default" << true << false << "12";
    }

    void addRemoveAndLabelFollowEveryChange()
    {
        QFETCH(int, pathsBefore);
        QFETCH(QString, change);
        MainProgram program;
        const QString home = program.home.path();
        // Real folders are made for every path, and "/new" for the path to be added or dropped.
        writeExistingWatchPaths(home, program.locations.watchPathsFile(), pathsBefore);
        QVERIFY(QDir().mkpath(home + QStringLiteral("/new")));
        program.start();
        if (change == QStringLiteral("add")) {
            program.chooser.queueChoice(home + QStringLiteral("/new/"));
            program.click(MainControl::AddWatchPath);
        } else if (change == QStringLiteral("drop")) {
            program.drop({home + QStringLiteral("/new")});
        } else if (change == QStringLiteral("remove")) {
            program.selectWatchPath(0);
            program.click(MainControl::WatchPaths);
            QVERIFY(program.enabled(MainControl::RemoveWatchPath));
            program.click(MainControl::RemoveWatchPath);
        } else if (change == QStringLiteral("default")) {
            // Yes is queued for the confirmation that DefaultWatchPaths asks before replacing the
            // list.
            program.dialogs.queueAnswer(MessageBoxResult::Yes);
            program.click(MainControl::DefaultWatchPaths);
        }
        // No click in the list after the change: the controls follow the list by themselves.
        QTEST(program.enabled(MainControl::AddWatchPath), "addEnabled");
        QTEST(program.enabled(MainControl::RemoveWatchPath), "removeEnabled");
        QFETCH(QString, remaining);
        QCOMPARE(program.remainingText(), QStringLiteral("You can add up to %1 more Watch Paths").arg(remaining));
    }

    void aPathAddedToALongListIsScrolledIntoView_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("added with the chooser") << false;
        QTest::newRow("dropped") << true;
    }

    void aPathAddedToALongListIsScrolledIntoView()
    {
        QFETCH(bool, dropped);
        MainProgram program;
        const QString home = program.home.path();
        // 15 rows are more than the list shows, so row 14 starts out of view.
        writeExistingWatchPaths(home, program.locations.watchPathsFile(), 15);
        QVERIFY(QDir().mkpath(home + QStringLiteral("/new")));
        program.start();
        program.controller->dispatch({.kind = ProgramEventKind::StatusItemClick});
        // Row rectangles mean nothing until the window is exposed, so the test waits for that.
        QVERIFY(QTest::qWaitForWindowExposed(&program.window()));
        auto* list = static_cast<QTreeWidget*>(program.window().control(MainControl::WatchPaths));
        // Rows are wider than the list (long paths are cut at the right): only heights count.
        const auto rowInView = [list](int row) {
            const QRect place = list->visualItemRect(list->topLevelItem(row));
            // Only the vertical place is checked: a row is in view when its top is at or below 0
            // and its bottom within the viewport.
            return place.top() >= 0 && place.bottom() <= list->viewport()->rect().bottom();
        };
        QVERIFY(!rowInView(14));

        if (dropped) {
            program.drop({home + QStringLiteral("/new")});
        } else {
            program.chooser.queueChoice(home + QStringLiteral("/new/"));
            program.click(MainControl::AddWatchPath);
        }
        QCOMPARE(list->topLevelItemCount(), 16);
        // After the add, the list has 16 rows and the new last row has been scrolled into view.
        QVERIFY(rowInView(15));
    }

    void droppedItemsBecomeWatchPaths()
    {
        MainProgram program;
        const QString home = program.home.path();
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Desktop")));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Music")));
        writeBytes(home + QStringLiteral("/Desktop/report.pdf"), "pdf");
        writeBytes(program.locations.watchPathsFile(), (home + QStringLiteral("/Documents/\n")).toUtf8());
        program.start();

        // A dropped file is kept as a path, and dropped paths are stored without a final "/", as
        // expected shows.
        program.drop({home + QStringLiteral("/Desktop/report.pdf")});
        program.drop({home + QStringLiteral("/Music/")});
        // Upper-cased, this is the same path apart from case and is refused as a duplicate.
        program.drop({home.toUpper() + QStringLiteral("/MUSIC")}); // the same path apart from case
        // "/Documents" is not "/Documents/" already in the list, so it is added.
        program.drop({home + QStringLiteral("/Documents")});       // differs by its final "/"
        const QStringList expected = {home + QStringLiteral("/Documents/"), home + QStringLiteral("/Desktop"),
                                      home + QStringLiteral("/Music"), home + QStringLiteral("/Documents")};
        QCOMPARE(program.state.engine.watchPaths(), expected);
        // 4 paths leave 12.
        QCOMPARE(program.remainingText(), QStringLiteral("You can add up to 12 more Watch Paths"));

        // Several items at once: each is a path of its own, never one entry with line breaks.
        program.drop({QStringLiteral("/srv/a"), QStringLiteral("/srv/b")});
        QCOMPARE(program.state.engine.watchPaths().mid(4),
                 (QStringList{QStringLiteral("/srv/a"), QStringLiteral("/srv/b")}));
        // The file is the whole list joined by "\n" with a final "\n".
        QCOMPARE(fileBytes(program.locations.watchPathsFile()),
                 (program.state.engine.watchPaths().join(u'\n') + u'\n').toUtf8());
    }

    void namesWithLineBreaksAreRefusedAsWatchPaths()
    {
        MainProgram program;
        const QString home = program.home.path();
        for (const QString& name : {QStringLiteral("/new\nline"), QStringLiteral("/carriage\rreturn")}) {
            // Folders are really made with a line feed and a carriage return in their names.
            QVERIFY(QDir().mkpath(home + name));
        }
        writeBytes(program.locations.watchPathsFile(), "/mine\n");
        program.start();
        const std::size_t dialogsBefore = program.dialogs.shown().size();

        // Each would come back from the paths file as two other paths.
        program.drop({home + QStringLiteral("/new\nline"), home + QStringLiteral("/carriage\rreturn/")});
        program.chooser.queueChoice(home + QStringLiteral("/new\nline/"));
        program.click(MainControl::AddWatchPath);
        program.chooser.queueChoice(home + QStringLiteral("/carriage\rreturn/"));
        program.click(MainControl::AddWatchPath);

        // Both the drops and the chooser paths are refused; the list and the file keep only
        // "/mine".
        QCOMPARE(program.state.engine.watchPaths(), QStringList{QStringLiteral("/mine")});
        QCOMPARE(fileBytes(program.locations.watchPathsFile()), QByteArray("/mine\n"));
        // No dialog count grows, so the refusal shows nothing.
        QCOMPARE(program.dialogs.shown().size(), dialogsBefore); // refused silently
    }

    void sessionSaveRequestSavesBothListsAndKeepsRunning()
    {
        MainProgram program;
        writeBytes(program.locations.rulesFile(), "  /a/ | Deleted |PNG|||Log Event|\n");
        writeBytes(program.locations.watchPathsFile(), "/one\r\n/two");
        program.start();
        // saveLists writes both files with the same tidying as quitting does (see
        // quitSavesBothFilesAfterTheLoopEnds) but sets no quit.
        program.controller->saveLists();
        QCOMPARE(fileBytes(program.locations.rulesFile()), QByteArray("/a/*|Deleted|.png|||Log Event|\n"));
        QCOMPARE(fileBytes(program.locations.watchPathsFile()), QByteArray("/one\n/two\n"));
        QVERIFY(!program.state.quitRequested); // the session's quit signal ends the program
    }

    void quitFromOutsideClosesTheOpenDialogAndEndsTheLoop()
    {
        MainProgram program;
        program.start();
        // The quit request comes from inside the open confirmation dialog, as an outside quit
        // would during a modal wait.
        program.dialogs.setWhileOpen([&](const ShownDialog&) { requestQuit(program.state); });
        program.click(MainControl::DefaultWatchPaths);
        QVERIFY(program.state.quitRequested);
        // The tracker reports the dialog as closing for the quit.
        QVERIFY(program.tracker.isClosingForQuit());
        // quitRequested is already set, so the loop returns without waiting for events, and the
        // watcher is left stopped.
        runMainLoop(program.state, *program.controller); // returns at once
        QVERIFY(!program.watching());
    }

    void defaultWatchPathsAskFirst()
    {
        MainProgram program;
        writeBytes(program.locations.watchPathsFile(), "/mine\n");
        program.start();
        // No leaves the list and the file untouched; the Confirm box's text is checked word for
        // word.
        program.dialogs.queueAnswer(MessageBoxResult::No);
        program.click(MainControl::DefaultWatchPaths);
        QCOMPARE(program.state.engine.watchPaths(), QStringList{QStringLiteral("/mine")});
        QCOMPARE(fileBytes(program.locations.watchPathsFile()), QByteArray("/mine\n"));
        const ShownDialog& question = program.dialogs.shown().back();
        QCOMPARE(question.title, QStringLiteral("Confirm"));
        QCOMPARE(question.text,
                 QStringLiteral("Are you sure you want to replace your Watch Paths with the defaults?\n"));

        program.dialogs.queueAnswer(MessageBoxResult::Yes);
        program.click(MainControl::DefaultWatchPaths);
        // Yes replaces the list with defaultWatchPaths for these locations: 4 lines, 12 left.
        QCOMPARE(program.state.engine.watchPaths(), defaultWatchPaths(program.locations));
        QCOMPARE(program.remainingText(), QStringLiteral("You can add up to 12 more Watch Paths"));
        QCOMPARE(fileBytes(program.locations.watchPathsFile()).count('\n'), 4);
    }

    void matchingFileEventIsLoggedAndListed()
    {
        MainProgram program;
        const QString downloads = program.locations.downloadsFolder;
        QVERIFY(QDir().mkpath(downloads));
        // One rule logs each ".deb" created anywhere below the downloads folder. That folder is
        // also the only watch path.
        writeBytes(program.locations.rulesFile(),
                   (downloads + QStringLiteral("*|Created|.deb|||Log Event|\n")).toUtf8());
        writeBytes(program.locations.watchPathsFile(), downloads.toUtf8() + '\n');
        program.start();
        // The spy exists before Start, so the watchesEstablished signal cannot be missed. The file
        // is written only after the watches are in place.
        QSignalSpy established(&program.controller->watcher(), &Watcher::watchesEstablished);
        program.click(MainControl::Start);
        QVERIFY(established.wait(10000));
        writeBytes(downloads + QStringLiteral("setup.deb"), "deb");
        // The file event arrives asynchronously, so the list is polled for up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(program.state.eventList.rowCount(), 1, 10000);
        const QString row = program.state.eventList.rowText(0);
        QVERIFY(row.endsWith(QStringLiteral(" | Created | ") + downloads + QStringLiteral("setup.deb")));
        // The log file gets the same text as the list row, plus a newline.
        QCOMPARE(fileBytes(program.locations.logFile()), row.toUtf8() + '\n');
        QVERIFY(program.enabled(MainControl::ClearEvents));

        // ClearEvents empties the list and then disables itself.
        program.click(MainControl::ClearEvents);
        QCOMPARE(program.state.eventList.rowCount(), 0);
        QVERIFY(!program.enabled(MainControl::ClearEvents));
    }
};

// QTEST_MAIN supplies main, with the application object the window tests need.
QTEST_MAIN(MainControllerTest)
#include "MainControllerTest.moc"
