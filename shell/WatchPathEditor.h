#pragma once

#include "core/WatchPaths.h"

#include <QStringList>

class Dialogs;
class ListFiles;
class FileChooser;
class MainWindow;
class Watcher;
struct Locations;

/// The watch path controls of the main window: Add, Remove, Default, the selection handler and
/// drops on the list.
class WatchPathEditor {
public:
    /// Edits `paths`, saved through `files` to the watch paths file of `locations`; a change
    /// restarts `watcher`.
    WatchPathEditor(WatchPathList& paths, const Locations& locations, const ListFiles& files, Dialogs& dialogs,
                    FileChooser& chooser, MainWindow& window, Watcher& watcher);

    /// "Add Watch Path...": a folder chosen with the chooser is appended and the list saved.
    void addWatchPath();
    /// "Remove Watch Path": the first path equal to the selected row is removed and the list saved.
    void removeWatchPath();
    /// "Default Watch Paths": after a Yes in "Confirm", the defaults replace the list.
    void useDefaultWatchPaths();
    /// Any click in the list: Add and Remove are enabled by the count and the selection.
    void onListClicked();
    /// Items dropped on the list: each becomes a watch path of its own, and the list is saved.
    void addDroppedPaths(const QStringList& paths);

    /// Shows the list, the remaining-paths label, Add and Remove as the list stands.
    void refresh();

private:
    /// A dropped item's path as it would be stored; empty when it adds nothing.
    QString droppedWatchPath(QString path) const;
    /// Refills the list view and scrolls to its last row, where appended paths are.
    void showAppendedPaths();
    /// The label, Add (disabled at the limit) and Remove (enabled by a selection) after any change.
    void updateControls();

    WatchPathList& m_paths;
    const Locations& m_locations;
    const ListFiles& m_files;
    Dialogs& m_dialogs;
    FileChooser& m_chooser;
    MainWindow& m_window;
    Watcher& m_watcher;
};
