#pragma once

#include <QStringList>

/// What happened, as the program's loops see it.
enum class ProgramEventKind {
    Menu,            ///< a menu item or a keyboard shortcut; `id` is the item id
    Control,         ///< a click or double-click on a control; `id` is the control id
    StatusItemClick, ///< a primary click on the tray icon
    FilesDropped,    ///< items dropped on control `id`; their paths in `paths`
    WindowClose,     ///< the window manager's close button of window `windowId`
    Custom,          ///< a program-posted event; `id` is its number
    TrayMenu,        ///< an item of the tray icon's menu; `id` is a `TrayAction`
};

/// The items of the tray icon's menu that act through the program's loops.
enum class TrayAction {
    ShowWindow,
    HideWindow,
    StartWatching,
    StopWatching,
    ManageRules,
    About,
    ReadGuide,
    Quit,
};

/// The program's windows.
enum class WindowId {
    StatusHost = 0,
    Main = 1,
    Rules = 2,
    RuleEditor = 3,
};

/// The custom events the program posts to itself, by number.
enum class CustomEvent {
    AppearanceChanged = 66036,
    UpdateAvailable = 68136,
    UpToDate = 68137,
};

/// The number of a menu, control or custom event id, as `ProgramEvent::id` holds it.
template <typename Id> constexpr int idNumber(Id id)
{
    return static_cast<int>(id);
}

/// The object name of the control or window part `id`: "control" and its number.
template <typename Id> QString controlObjectName(Id id)
{
    return QStringLiteral("control%1").arg(idNumber(id));
}

/// One event of the program event queue.
struct ProgramEvent {
    ProgramEventKind kind = ProgramEventKind::Custom;
    WindowId windowId = WindowId::StatusHost;
    /// The number of a menu item, a control or a custom event, as `kind` says; any number may
    /// come, so it is kept as it came and read with `idAs`.
    int id = 0;
    QStringList paths{};

    /// `id` as the id type that `kind` calls for, e.g. `idAs<CustomEvent>()`.
    template <typename Id> Id idAs() const { return static_cast<Id>(id); }

    friend bool operator==(const ProgramEvent&, const ProgramEvent&) = default;
};
