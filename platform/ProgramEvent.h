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
};

/// Numbers of the custom events the program posts to itself.
namespace CustomEvent {
inline constexpr int AppearanceChanged = 66036;
inline constexpr int UpdateAvailable = 68136;
inline constexpr int UpToDate = 68137;
} // namespace CustomEvent

/// One event of the program event queue.
struct ProgramEvent {
    ProgramEventKind kind = ProgramEventKind::Custom;
    int windowId = 0;
    int id = 0;
    QStringList paths{};

    friend bool operator==(const ProgramEvent&, const ProgramEvent&) = default;
};
