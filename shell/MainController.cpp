/*
 * Drives the tray program from one event loop. The constructor builds the tray item and hooks the
 * action runner, appearance observer, warnings and engine to this controller. setUp loads the
 * lists and builds the hidden window and the watch-path editor. runMainLoop then hands each queued
 * ProgramEvent to dispatch until quitRequested is set, and calls shutDown. Menu, control, tray and
 * rules-window events all end in dispatchMenu or dispatchControl, so the buttons, the tray menu
 * and the keyboard share one path. setUp must run before any dispatch, because most handlers
 * dereference the window and the editor.
 */
#include "shell/MainController.h"

#include "Version.h"
#include "actions/SoundPlayer.h"
#include "core/RulesFile.h"
#include "engine/WatchWarningText.h"
#include "platform/AppearanceObserver.h"
#include "platform/Dialogs.h"
#include "platform/PlainText.h"
#include "platform/RestoreWindow.h"
#include "rules_ui/RulesContext.h"
#include "rules_ui/RulesManager.h"
#include "settings/AutostartEntry.h"
#include "settings/StartAtLogin.h"
#include "shell/AppState.h"
#include "shell/MainWindow.h"
#include "shell/StatusItem.h"
#include "shell/TrayTexts.h"
#include "shell/UpdateController.h"
#include "shell/WatchPathEditor.h"
#include "shell/WindowPlacement.h"
#include "watch/Watcher.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>

namespace {

/// How long the first placement waits for the window manager's frame: tries and their interval.
constexpr int FramePlacementTries = 20;
// Together, up to 20 tries 50 ms apart give the frame about one second to appear before the window
// is placed with whatever frame it has.
constexpr int FramePlacementStepMs = 50;

/// Opens the rules window over the main window; returns when it is closed. Tray clicks and tray
/// menu choices its loops take go to `passToProgram`.
void manageRules(AppState& state, QWidget& mainWindow, const std::function<void(const ProgramEvent&)>& passToProgram)
{
    // Hands the rules window the engine's rules and list files, the services, the sound choice,
    // the shared quit flag, and the callback that sends tray events back to this controller.
    RulesContext context{state.engine.rules(),  state.locations,        state.engine.listFiles(),
                         state.events,          state.services.dialogs, state.services.fileChooser,
                         state.services.sounds, state.soundChoice,      state.quitRequested,
                         passToProgram};
    openRulesWindow(context, mainWindow);
}

/// The status label's words for a watch state.
QString statusText(WatchState state)
{
    // Any state other than Watching reads as stopped.
    return state == WatchState::Watching ? QStringLiteral("Status: Watching...") : QStringLiteral("Status: Stopped");
}

} // namespace

QString aboutTitle()
{
    // The architecture the program was built for picks the suffix, not the machine it runs on;
    // every architecture whose name does not start with "arm" gets the other label.
    const bool arm = QSysInfo::buildCpuArchitecture().startsWith(QStringLiteral("arm"));
    return QStringLiteral("Pathwarden ") + QString::fromLatin1(ProgramVersion) +
           (arm ? QStringLiteral("\n(ARM)") : QStringLiteral("\n(Intel)"));
}

MainController::MainController(AppState& state, AppearanceObserver& appearance)
    : m_state(state)
    , m_appearance(appearance)
{
    // The first icon assumes watching, dark or light as the appearance is now; setUp's
    // refreshWatchingDisplay then sets it to the real state.
    m_statusItem = std::make_unique<StatusItem>(
        m_state.locations.resourcesFolder,
        appearance.isDarkAppearance() ? StatusIcon::WatchingDark : StatusIcon::Watching, m_state.events);
    // An appearance change is posted as a custom event rather than handled here, so the icon
    // changes from inside the main loop, like every other event.
    QObject::connect(&m_appearance, &AppearanceObserver::appearanceChanged, &m_appearance, [this] {
        m_state.events.post({.kind = ProgramEventKind::Custom, .id = idNumber(CustomEvent::AppearanceChanged)});
    });
    // The connection is kept so the destructor can cut it, because the lambda captures this.
    m_statusWarningsChanged =
        QObject::connect(&m_state.statusWarnings, &StatusWarnings::changed, &m_state.statusWarnings, [this] {
            setStatusToolTip(m_state.statusWarnings.latest());
            updateTrayToolTip();
        });
    m_statusItem->setMenuHandlers([this] { return trayMenuState(); },
                                  [this] { m_state.actions.skipRemainingAlerts(); });
    m_statusItem->setWaitingBoxHandler([this] { return m_state.services.dialogs.focusWaitingBox(); });
    // The action runner asks the watcher whether the current delivery has records left, and sets
    // the tray's attention mark while an alert waits.
    m_state.actions.setRecordsLeftQuery([this] { return watcher().deliveryHasRecordsLeft(); });
    m_state.actions.setAlertWaitingHandler([this](bool waiting) { m_statusItem->setAttention(waiting); });
    // From now on the engine reports the watch state and warnings through showWatchState,
    // showWarning and clearWarning.
    m_state.engine.setStatusView(this);
    // Skipping alerts lasts for one delivery of events.
    QObject::connect(&watcher(), &Watcher::deliveryEnded, &watcher(), [this] { m_state.actions.deliveryEnded(); });
    updateTrayToolTip();
    // Gets the event queue; the UpdateAvailable and UpToDate custom events that dispatch sees are
    // handed back to it.
    m_updates = std::make_unique<UpdateController>(m_state.events, m_state.services.dialogs, m_state.services.sounds,
                                                   m_state.services.launcher);
}

Watcher& MainController::watcher() const
{
    return m_state.engine.watcher();
}

MainController::~MainController()
{
    // Undoes every hook the constructor set on the shared state, so none of them calls into a
    // destroyed controller.
    QObject::disconnect(m_statusWarningsChanged);
    m_state.actions.setRecordsLeftQuery({});
    m_state.actions.setAlertWaitingHandler({});
    m_state.engine.setStatusView(nullptr);
}

void MainController::setUp()
{
    // Loading comes first, so the notices below reflect the files as they were read.
    m_state.engine.loadLists();
    // A list file kept as it is for this run is said once.
    const ListFiles& listFiles = m_state.engine.listFiles();
    if (listFiles.keepsRulesFile()) {
        m_state.statusWarnings.raise(StatusWarnings::Source::RulesFile, listFiles.rulesNotice());
    }
    if (listFiles.keepsWatchPathsFile()) {
        m_state.statusWarnings.raise(StatusWarnings::Source::WatchPathsFile, listFiles.watchPathsNotice());
    }
    m_state.services.dialogs.activateSelf();

    m_window = std::make_unique<MainWindow>(m_state.events, m_state.eventList);
    setStatusToolTip(m_state.statusWarnings.latest());
    // This first placement has no frame size; showMainWindow places the window again once it is
    // shown.
    const QPoint pointer = QCursor::pos();
    m_window->move(dropDownPosition(pointer, m_statusItem->geometry()));
    // The click itself comes through the program event queue, like every other control's.
    keepClearEventsEnabled(m_state.eventList, *m_window->button(MainControl::ClearEvents));

    m_watchPathEditor =
        std::make_unique<WatchPathEditor>(m_state.engine.watchPaths(), m_state.locations, m_state.engine.listFiles(),
                                          m_state.services.dialogs, m_state.services.fileChooser, *m_window, watcher());
    m_watchPathEditor->refresh();
    refreshWatchingDisplay();
    // The isWatching check keeps a second start from being issued.
    if (m_state.preferences.watchAtStart() && !watcher().isWatching()) {
        // The label, like the rest of the display, says what starting achieved.
        startSequence();
    }
    // The menu checks need the window, so they come after it is built; the window then starts
    // hidden, and only a tray click or a request shows it.
    refreshMenuChecks();
    hideMainWindow();
}

void MainController::dispatch(const ProgramEvent& event)
{
    switch (event.kind) {
    case ProgramEventKind::Menu:
        dispatchMenu(event.idAs<MenuId>());
        break;
    case ProgramEventKind::Control:
        dispatchControl(event.idAs<MainControl>());
        break;
    case ProgramEventKind::StatusItemClick:
        // A window a window manager minimised comes back on the first click.
        if (m_window && m_window->isVisible() && m_window->isMinimized()) {
            showOnRequest();
        } else {
            toggleMainWindow();
        }
        break;
    case ProgramEventKind::TrayMenu:
        dispatchTray(event.idAs<TrayAction>());
        break;
    case ProgramEventKind::FilesDropped:
        if (event.idAs<MainControl>() == MainControl::WatchPaths) {
            m_watchPathEditor->addDroppedPaths(event.paths);
        }
        break;
    case ProgramEventKind::Custom:
        // An AppearanceChanged event that arrives while stopped falls through to the later tests
        // and does nothing.
        if (const CustomEvent custom = event.idAs<CustomEvent>();
            custom == CustomEvent::AppearanceChanged && watcher().isWatching()) {
            updateStatusIcon();
        } else if (custom == CustomEvent::UpdateAvailable) {
            m_updates->onUpdateAvailable();
        } else if (custom == CustomEvent::UpToDate) {
            m_updates->onUpToDate();
        }
        break;
    // A WindowClose needs no action from the main loop.
    case ProgramEventKind::WindowClose:
        break;
    }
}

void MainController::dispatchFromRulesWindow(const ProgramEvent& event)
{
    // While the rules window is open a tray click brings the main window back; it never hides it.
    if (event.kind == ProgramEventKind::StatusItemClick) {
        showOnRequest();
    } else if (event.kind == ProgramEventKind::TrayMenu) {
        // The rules window is open already: it is brought back with the main window.
        if (event.idAs<TrayAction>() == TrayAction::ManageRules) {
            showOnRequest();
        } else {
            dispatchTray(event.idAs<TrayAction>());
        }
    }
}

// Tray choices reuse the menu and control handlers, so Start and Stop from the tray keep the same
// isWatching guards as the buttons.
void MainController::dispatchTray(TrayAction action)
{
    switch (action) {
    case TrayAction::ShowWindow:
        showOnRequest();
        break;
    case TrayAction::HideWindow:
        hideMainWindow();
        break;
    case TrayAction::StartWatching:
        dispatchControl(MainControl::Start);
        break;
    case TrayAction::StopWatching:
        dispatchControl(MainControl::Stop);
        break;
    case TrayAction::ManageRules:
        // The rules window belongs to the main window, which comes first, as when its button is used.
        showOnRequest();
        dispatchMenu(MenuId::OpenRules);
        break;
    case TrayAction::About:
        dispatchMenu(MenuId::About);
        break;
    case TrayAction::ReadGuide:
        dispatchMenu(MenuId::ReadGuide);
        break;
    case TrayAction::Quit:
        // As a quit signal ends the program: whatever is open closes, both lists are saved.
        requestQuit(m_state);
        break;
    }
}

TrayMenuState MainController::trayMenuState() const
{
    // The window counts as shown only if it is visible and this controller has not marked it
    // hidden.
    return {.windowShown = m_window && m_window->isVisible() && !m_state.mainWindowHidden,
            .watching = watcher().isWatching(),
            .showingAlerts = m_state.actions.isShowingAlert()};
}

void MainController::updateTrayToolTip()
{
    // The tray tool tip combines the watch state, the number of watch paths and the latest
    // warning.
    m_statusItem->setToolTip(
        trayToolTip(watcher().isWatching(), m_state.engine.watchPaths().size(), m_state.statusWarnings.latest()));
}

void MainController::dispatchMenu(MenuId id)
{
    switch (id) {
    case MenuId::ToggleWatching:
        toggleWatching();
        break;
    case MenuId::OpenRules:
        // Returns only when the rules window closes; tray events taken by its loops meanwhile come
        // back through dispatchFromRulesWindow, which never hides the window underneath.
        manageRules(m_state, *m_window, [this](const ProgramEvent& event) { dispatchFromRulesWindow(event); });
        break;
    case MenuId::HideWindow:
        hideMainWindow();
        break;
    case MenuId::WatchAtStart:
        toggleWatchAtStart();
        break;
    case MenuId::ReadGuide:
        openWebPage(m_state.services.launcher, WebPage::Guide);
        break;
    case MenuId::About:
        showAbout();
        break;
    case MenuId::CheckForUpdates:
        m_updates->checkForUpdates();
        break;
    case MenuId::StartAtLogin:
        toggleStartAtLogin();
        break;
    case MenuId::Quit:
        // Only sets the flag: the loop ends after this event and shutDown runs then. Unlike
        // requestQuit, no dialog is closed and no wake-up event is posted, because the loop is
        // busy with this very event.
        m_state.quitRequested = true;
        break;
    default:
        break;
    }
    // A checkable item ticks itself when chosen; the marks show the settings, nothing else.
    refreshMenuChecks();
}

void MainController::dispatchControl(MainControl id)
{
    switch (id) {
    case MainControl::Start:
        // Start and Stop do nothing when watching is already in that state, so repeated clicks or
        // tray choices are harmless.
        if (!watcher().isWatching()) {
            startSequence();
        }
        break;
    case MainControl::Stop:
        if (watcher().isWatching()) {
            stopSequence();
        }
        break;
    case MainControl::ManageRules:
        manageRules(m_state, *m_window, [this](const ProgramEvent& event) { dispatchFromRulesWindow(event); });
        break;
    case MainControl::Options:
        // The Options menu drops down at the pointer, wherever the click or key came from.
        m_window->optionsMenu().popup(QCursor::pos());
        break;
    case MainControl::AddWatchPath:
        m_watchPathEditor->addWatchPath();
        break;
    case MainControl::RemoveWatchPath:
        m_watchPathEditor->removeWatchPath();
        break;
    case MainControl::DefaultWatchPaths:
        m_watchPathEditor->useDefaultWatchPaths();
        break;
    case MainControl::WatchPaths:
        m_watchPathEditor->onListClicked();
        break;
    case MainControl::ClearEvents:
        m_state.eventList.clear();
        break;
    case MainControl::Events:
        copySelectedEvent();
        break;
    default:
        break;
    }
}

void MainController::startSequence()
{
    watcher().startWatching();
    // A start that began nothing stays stopped.
    refreshWatchingDisplay();
}

void MainController::stopSequence()
{
    watcher().stopWatching();
    refreshWatchingDisplay();
}

void MainController::refreshWatchingDisplay()
{
    // The window may not be built yet when the engine reports a state during loading; the tray
    // icon is updated either way.
    if (m_window) {
        m_window->showWatchingDisplay(watcher().isWatching());
    }
    updateStatusIcon();
}

void MainController::toggleWatching()
{
    if (watcher().isWatching()) {
        stopSequence();
    } else {
        startSequence();
    }
}

void MainController::toggleMainWindow()
{
    // The controller's flag decides, not isVisible, so a window the program hid shows again on the
    // next click.
    if (m_state.mainWindowHidden) {
        showMainWindow();
    } else {
        hideMainWindow();
    }
}

void MainController::showMainWindow()
{
    const QPoint pointer = QCursor::pos();
    m_window->show();
    // The frame's size is the window's own until the window manager has framed it once.
    m_window->move(dropDownPosition(pointer, m_statusItem->geometry(), m_window->frameGeometry().size()));
    // Only the first show waits for the frame; once m_placedWithFrame is set, frameGeometry's size
    // is used directly.
    if (!m_placedWithFrame) {
        placeAgainOnceFramed(pointer, FramePlacementTries);
    }
    m_window->raise();
    m_window->activateWindow();
    m_state.services.dialogs.activateSelf();
    // The flag is cleared last, after the window is shown, raised and activated.
    m_state.mainWindowHidden = false;
}

void MainController::showOnRequest()
{
    if (!m_window) {
        return;
    }
    if (m_window->isVisible()) {
        // A visible window, perhaps minimised, is restored and activated rather than shown again,
        // so it keeps its place.
        restoreWindow(*m_window);
        m_state.services.dialogs.activateSelf();
        return;
    }
    showMainWindow();
}

void MainController::placeAgainOnceFramed(QPoint pointer, int triesLeft)
{
    // Before its first show the window manager's frame (and so where the window's top must go)
    // and the tray icon's place are unknown; a moment after, both are known.
    QTimer::singleShot(FramePlacementStepMs, m_window.get(), [this, pointer, triesLeft] {
        if (!m_window->isVisible()) {
            return;
        }
        // Equal tops mean no title-bar frame yet. With 20 tries, the last call (triesLeft 1)
        // places the window anyway, so after about a second it is placed with whatever frame it
        // has.
        if (m_window->frameGeometry().top() == m_window->geometry().top() && triesLeft > 1) {
            placeAgainOnceFramed(pointer, triesLeft - 1);
            return;
        }
        // Set even when no frame ever came, so later shows do not wait again.
        m_placedWithFrame = true;
        m_window->move(dropDownPosition(pointer, m_statusItem->geometry(), m_window->frameGeometry().size()));
    });
}

void MainController::hideMainWindow()
{
    m_window->hide();
    m_state.mainWindowHidden = true;
}

void MainController::showAbout()
{
    m_state.services.dialogs.activateSelf();
    const QString text = QStringLiteral("A file monitoring app for Linux\nmade with great angst\n\r") +
                         QStringLiteral("Pathwarden is free software, made with Qt.") + u'\n';
    // The second button (Ok) is the default; only the first one opens the other-apps page.
    const AlertButton answer = m_state.services.dialogs.showAlert(
        aboutTitle(), text, AlertButton::Second, QStringLiteral("See My Other Apps"), QStringLiteral("Ok"));
    if (answer == AlertButton::First) {
        openWebPage(m_state.services.launcher, WebPage::OtherApps);
    }
}

void MainController::toggleWatchAtStart()
{
    // The menu check follows, because dispatchMenu refreshes the checks after every menu choice.
    m_state.preferences.toggleWatchAtStart();
}

void MainController::toggleStartAtLogin()
{
    ::toggleStartAtLogin(m_state.preferences, autostartFolderBeside(m_state.locations.settingsFile),
                         QCoreApplication::applicationFilePath());
}

void MainController::refreshMenuChecks()
{
    // The checks come from the stored preferences, so a click's own toggling of the item is
    // overwritten.
    m_window->menuItem(MenuId::WatchAtStart)->setChecked(m_state.preferences.watchAtStart() != 0);
    m_window->menuItem(MenuId::StartAtLogin)->setChecked(m_state.preferences.startAtLogin() != 0);
}

void MainController::updateStatusIcon()
{
    // The icon depends on both the watch state and the dark or light appearance.
    m_statusItem->setIcon(statusIconFor(watcher().isWatching(), m_appearance.isDarkAppearance()));
}

void MainController::copySelectedEvent()
{
    const int row = m_window->selectedEventRow();
    // -1 means no selection; copyEventRowToClipboard checks the range again.
    if (row >= 0) {
        copyEventRowToClipboard(m_state.eventList, row);
    }
}

void MainController::shutDown()
{
    m_updates->stop(); // a check that hangs must not hold up the quit
    // Watching stops and the sound is released before the tray icon is removed and the lists are
    // saved; the window is hidden last, if it was built.
    watcher().stopWatching();
    m_state.services.sounds.releaseCurrentSound();
    m_statusItem->remove();
    saveLists();
    if (m_window) {
        m_window->hide();
    }
}

void MainController::saveLists()
{
    m_state.engine.saveLists();
}

void MainController::showWatchState(WatchState state)
{
    if (m_window) {
        // The engine may report a state before setUp has built the window.
        m_window->setStatusText(statusText(state));
    }
    refreshWatchingDisplay();
    updateTrayToolTip();
    // A stop is also one of a restart after a change of the watch paths, which may not start again.
    if (state == WatchState::Stopped && m_window) {
        // The Clear Events button is set again from the row count.
        m_window->button(MainControl::ClearEvents)->setEnabled(m_state.eventList.hasRows());
    }
}

void MainController::showWarning(const WatchWarning& warning)
{
    // Watch warnings have their own source, so clearWarning removes them without touching the
    // list-file notices that setUp raised.
    m_state.statusWarnings.raise(StatusWarnings::Source::Watching, watchWarningText(warning));
}

void MainController::clearWarning()
{
    m_state.statusWarnings.clear(StatusWarnings::Source::Watching);
}

void MainController::setStatusToolTip(const QString& text)
{
    if (m_window) {
        // A plain-text tool tip, so the text is never read as rich text.
        m_window->control(MainControl::StatusLabel)->setToolTip(plainTextToolTip(text));
    }
}

void runMainLoop(AppState& state, MainController& controller)
{
    // Each event is dispatched in full before the flag is checked, so a quit set during dispatch
    // ends the loop after that event.
    while (!state.quitRequested) {
        controller.dispatch(state.events.waitForEvent());
    }
    controller.shutDown();
}

void requestQuit(AppState& state)
{
    state.quitRequested = true;
    // The flag is set first, so any loop that returns from a dialog closed here sees it.
    state.services.modalTracker.closeAllForQuit();
    state.events.post({.kind = ProgramEventKind::Custom, .id = 0}); // wakes the loop
}
