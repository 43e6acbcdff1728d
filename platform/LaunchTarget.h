#pragma once

class QFileInfo;

/// What Launch App can do with an item.
enum class LaunchTarget {
    None,         ///< missing, or neither a folder, a desktop entry nor a program
    Folder,       ///< opened with the desktop's file manager
    DesktopEntry, ///< launched as the application its desktop entry describes
    Program,      ///< started directly
};

/// Which kind of launch target `item` is: an existing folder; an existing regular file named
/// "*.desktop" in any case; or an existing executable regular file. Links are followed.
LaunchTarget launchTargetOf(const QFileInfo& item);
