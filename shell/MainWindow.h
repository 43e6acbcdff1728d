#pragma once

#include "platform/ProgramEvent.h"

#include <QHash>
#include <QMenu>
#include <QWidget>

class BusySpinner;
class DropListView;
class EventListModel;
class ProgramEventQueue;
class QAbstractItemView;
class QLabel;
class QPushButton;
class QTreeView;

/// Control ids of the main window.
enum class MainControl {
    Start = 3,
    Stop = 4,
    Options = 5,
    ManageRules = 6,
    AddWatchPath = 7,
    RemoveWatchPath = 8,
    DefaultWatchPaths = 9,
    ClearEvents = 10,
    StatusLabel = 15,
    WatchPaths = 16,
    Events = 17,
    Spinner = 19,
    RemainingLabel = 21,
};

/// Menu event ids: the options menu's items and the three keyboard shortcuts.
enum class MenuId {
    ToggleWatching = 0, // Tab
    OpenRules = 1,      // Shift+M
    HideWindow = 2,     // Ctrl+W
    WatchAtStart = 3,
    ReadGuide = 5,
    About = 7,
    CheckForUpdates = 8,
    StartAtLogin = 9,
    Quit = 10,
};

/// The main window (window 1): its controls at their fixed places, the options menu and the
/// shortcuts. Every click, drop, menu choice and shortcut becomes a program event; the window
/// decides nothing itself.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(ProgramEventQueue& events, EventListModel& eventList, QWidget* parent = nullptr);

    /// The control with this id, or null.
    QWidget* control(MainControl id) const { return m_controls.value(idNumber(id)); }
    QPushButton* button(MainControl id) const;

    QMenu& optionsMenu() { return m_optionsMenu; }
    /// The options menu item with this id, or null.
    QAction* menuItem(MenuId id) const { return m_menuItems.value(idNumber(id)); }

    /// Shows the list of watch paths, one row per path, each with the folder icon.
    void refillWatchPathView(const QStringList& paths);
    /// Scrolls the watch path list until row `row` is in view.
    void scrollToWatchPath(int row);
    /// The text of the selected watch path row; empty when none is selected.
    QString selectedWatchPath() const;
    bool hasSelectedWatchPath() const;
    /// The selected row of the events list, or -1.
    int selectedEventRow() const;

    void setStatusText(const QString& text);
    void setRemainingText(const QString& text);
    /// Switches the buttons, the spinner and the events list between watching and stopped.
    void showWatchingDisplay(bool watching);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void addButton(MainControl id, const QString& caption, const QString& iconName, const QRect& place,
                   const QString& toolTip);
    void addListLabel(const QString& caption, QAbstractItemView& list);
    void followNewestEvent(EventListModel& eventList);
    void addShortcut(const QKeySequence& keys, MenuId menuId);
    void buildOptionsMenu();
    QAction* addMenuItem(QMenu& menu, MenuId id, const QString& title);
    void postControl(MainControl id);
    void postMenu(MenuId id);

    ProgramEventQueue& m_events;
    /// By id number: Qt has no hash of an enum class.
    QHash<int, QWidget*> m_controls;
    QHash<int, QAction*> m_menuItems;
    QMenu m_optionsMenu;
    DropListView* m_watchPaths = nullptr;
    QTreeView* m_eventList = nullptr;
    BusySpinner* m_spinner = nullptr;
    bool m_followNewestEvent = true;
};
