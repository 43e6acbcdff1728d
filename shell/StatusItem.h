#pragma once

#include "shell/TrayClickFilter.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <array>
#include <functional>
#include <memory>

class ProgramEventQueue;
class QAction;
class QMenu;
class TrayHostWatcher;

/// What the tray icon's menu offers, as the program stands when it opens.
struct TrayMenuState {
    bool windowShown = false;
    bool watching = false;
    /// Alerts of a delivery are being shown: "Skip the Remaining Alerts" is offered.
    bool showingAlerts = false;
};

/// The three tray icons: watching on a light panel, watching on a dark panel, and not watching.
enum class StatusIcon { Watching = 0, WatchingDark = 1, Dimmed = 2 };

/// Which icon the tray shows: the watching icon for the panel's appearance, else the dimmed one.
StatusIcon statusIconFor(bool watching, bool darkAppearance);

/// The tray icon. A primary click becomes the status-item event of the program event queue, or,
/// while a box that appeared on its own waits, brings the keyboard to that box; a second click
/// within the double-click interval is the rest of a double click and is ignored.
/// Its menu (right click, or the StatusNotifierItem's menu) shows or hides the window, starts or
/// stops watching and quits, through the program event queue, and skips the remaining alerts of
/// a delivery at once. It works while any dialog is open.
class StatusItem : public QObject {
    Q_OBJECT
public:
    /// Loads "app_icon.png", "inv_app_icon.png" and "dimmed_app_icon.png" from `resourcesFolder`
    /// and shows the icon `initial` as soon as a tray host is there to show it (see
    /// TrayHostWatcher). Without that icon's image there is no tray icon at all.
    StatusItem(const QString& resourcesFolder, StatusIcon initial, ProgramEventQueue& events,
               QObject* parent = nullptr);
    ~StatusItem() override;

    /// Shows another icon, or the next one made; nothing when there is no tray icon or that
    /// image is missing.
    void setIcon(StatusIcon icon);
    /// The tool tip, now or for the icon made later.
    void setToolTip(const QString& text);
    QString toolTip() const { return m_toolTip; }
    /// Where the menu learns what to offer when it opens, and what skipping alerts does.
    void setMenuHandlers(std::function<TrayMenuState()> state, std::function<void()> skipAlerts);
    /// What a click does first: gives the keyboard to a box that appeared on its own and waits,
    /// answering true when there was one (the click is then spent on it).
    void setWaitingBoxHandler(std::function<bool()> focusWaitingBox) { m_focusWaitingBox = std::move(focusWaitingBox); }
    /// The menu, for the tests; built with the tray icon.
    QMenu* menu() const { return m_menu.get(); }
    /// Handles an activation of the tray icon as the tray reports it.
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    StatusIcon icon() const { return m_icon; }
    /// Shows the icon with an attention mark while an alert waits, or without it again.
    void setAttention(bool attention);
    bool attention() const { return m_attention; }
    /// Where the tray icon is on the screen; empty when unknown.
    QRect geometry() const;
    /// Removes the tray icon.
    void remove();

private:
    void install();
    /// The image of the icon to show: the current one, marked while an alert waits.
    QIcon shownImage() const;
    void buildMenu();
    void refreshMenu();
    void postTrayAction(int action);

    ProgramEventQueue& m_events;
    QString m_toolTip = QStringLiteral("Pathwarden");
    TrayClickFilter m_clicks;
    QElapsedTimer m_clock;
    std::function<TrayMenuState()> m_menuState;
    std::function<void()> m_skipAlerts;
    std::function<bool()> m_focusWaitingBox;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_showHide = nullptr;
    QAction* m_startStop = nullptr;
    QAction* m_skip = nullptr;
    std::array<QIcon, 3> m_images;
    std::unique_ptr<TrayHostWatcher> m_hostWatcher;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    StatusIcon m_icon;
    bool m_attention = false;
};
