#pragma once

#include <QHash>
#include <QMenu>
#include <QWidget>

class BusySpinner;
class DropListView;
class EventListModel;
class ProgramEventQueue;
class QLabel;
class QPushButton;
class QTreeView;

/// Control ids of the main window.
namespace MainControl {
inline constexpr int Start = 3;
inline constexpr int Stop = 4;
inline constexpr int Options = 5;
inline constexpr int ManageRules = 6;
inline constexpr int AddWatchPath = 7;
inline constexpr int RemoveWatchPath = 8;
inline constexpr int DefaultWatchPaths = 9;
inline constexpr int ClearEvents = 10;
inline constexpr int StatusLabel = 15;
inline constexpr int WatchPaths = 16;
inline constexpr int Events = 17;
inline constexpr int Spinner = 19;
inline constexpr int RemainingLabel = 21;
} // namespace MainControl

/// Menu event ids: the options menu's items and the three keyboard shortcuts.
namespace MenuId {
inline constexpr int ToggleWatching = 0; // Tab
inline constexpr int OpenRules = 1;      // Shift+M
inline constexpr int HideWindow = 2;     // Ctrl+W
inline constexpr int WatchAtStart = 3;
inline constexpr int ReadGuide = 5;
inline constexpr int About = 7;
inline constexpr int CheckForUpdates = 8;
inline constexpr int StartAtLogin = 9;
inline constexpr int Quit = 10;
} // namespace MenuId

/// Window ids.
namespace WindowId {
inline constexpr int StatusHost = 0;
inline constexpr int Main = 1;
inline constexpr int Rules = 2;
inline constexpr int RuleEditor = 3;
} // namespace WindowId

/// The main window (window 1): its controls at their fixed places, the options menu and the
/// shortcuts. Every click, drop, menu choice and shortcut becomes a program event; the window
/// decides nothing itself.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(ProgramEventQueue& events, EventListModel& eventList, QWidget* parent = nullptr);

    /// The control with this id, or null.
    QWidget* control(int id) const { return m_controls.value(id); }
    QPushButton* button(int id) const;

    QMenu& optionsMenu() { return m_optionsMenu; }
    /// The options menu item with this id, or null.
    QAction* menuItem(int id) const { return m_menuItems.value(id); }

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
    void closeEvent(QCloseEvent* event) override;

private:
    void addButton(int id, const QString& caption, const QString& iconName, const QRect& place);
    void addShortcut(const QKeySequence& keys, int menuId);
    void buildOptionsMenu();
    QAction* addMenuItem(QMenu& menu, int id, const QString& title);
    void postControl(int id);

    ProgramEventQueue& m_events;
    QHash<int, QWidget*> m_controls;
    QHash<int, QAction*> m_menuItems;
    QMenu m_optionsMenu;
    DropListView* m_watchPaths = nullptr;
    QTreeView* m_eventList = nullptr;
    BusySpinner* m_spinner = nullptr;
};
