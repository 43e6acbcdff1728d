#pragma once

#include "platform/ProgramEvent.h"
#include "shell/StatusItem.h"
#include "shell/WebPage.h"
#include "watch/WatchStatusView.h"

#include <QMetaObject>
#include <QPoint>

#include <memory>

class AppState;
class AppearanceObserver;
class MainWindow;
class StatusItem;
class UpdateController;
enum class MainControl;
enum class MenuId;
class Watcher;
class WatchPathEditor;

/// The main window's behaviour: its set-up, the dispatch of every program event, the watching
/// display and the tray icon.
class MainController final : public WatchStatusView {
public:
    MainController(AppState& state, AppearanceObserver& appearance);
    ~MainController() override;

    /// Loads the lists, builds the window hidden and starts watching when "Watch at Start" is on.
    void setUp();
    /// Hands one program event to its handler.
    void dispatch(const ProgramEvent& event);
    /// Stops watching, releases the current sound, saves both lists and removes the tray icon.
    void shutDown();
    /// Saves the rules and the watch paths as they stand.
    void saveLists();
    /// Another start of the program asked for the window: it is shown (never hidden) and raised.
    void showOnRequest();
    /// A tray click or tray menu choice taken by the rules window's loops: a click brings the main
    /// window back (never hides it), a menu choice acts as in the main loop.
    void dispatchFromRulesWindow(const ProgramEvent& event);
    /// What the tray menu offers now.
    TrayMenuState trayMenuState() const;

    MainWindow& window() { return *m_window; }
    StatusItem& statusItem() { return *m_statusItem; }
    Watcher& watcher() const;
    UpdateController& updates() { return *m_updates; }

    void showWatchState(WatchState state) override;
    void showWarning(const WatchWarning& warning) override;
    void clearWarning() override;

private:
    void dispatchMenu(MenuId id);
    void dispatchTray(TrayAction action);
    void updateTrayToolTip();
    void placeAgainOnceFramed(QPoint pointer, int triesLeft);
    void dispatchControl(MainControl id);
    void startSequence();
    void stopSequence();
    /// Buttons, spinner, events list and tray icon as `isWatching` says.
    void refreshWatchingDisplay();
    void toggleWatching();
    void toggleMainWindow();
    void showMainWindow();
    void hideMainWindow();
    void showAbout();
    void toggleWatchAtStart();
    void toggleStartAtLogin();
    void refreshMenuChecks();
    void updateStatusIcon();
    void copySelectedEvent();
    void setStatusToolTip(const QString& text);

    AppState& m_state;
    AppearanceObserver& m_appearance;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<WatchPathEditor> m_watchPathEditor;
    std::unique_ptr<UpdateController> m_updates;
    QMetaObject::Connection m_statusWarningsChanged;
    /// Whether the window was placed once its frame was known.
    bool m_placedWithFrame = false;
};

/// Runs the main loop until Quit, then shuts down.
void runMainLoop(AppState& state, MainController& controller);

/// A quit asked for from outside (SIGTERM, SIGHUP): closes every open dialog as cancelled, so
/// that nothing waits for a click, and ends the main loop, which then shuts down.
void requestQuit(AppState& state);

/// The title of the About box, naming the processor family the program was built for.
QString aboutTitle();
