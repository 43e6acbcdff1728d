/*
 * Edits the shared watch path list from the main window's controls and from drops. Each change
 * follows the same order: change the list, refill the window's view, save the list through the
 * list files, and restart the watcher if it is watching. Every action ends in updateControls,
 * which sets the remaining-paths label and enables Add and Remove. The list, the window and the
 * watcher are held by reference and outlive the editor.
 */
#include "shell/WatchPathEditor.h"

#include "core/ListFiles.h"
#include "core/TextRules.h"
#include "platform/Dialogs.h"
#include "platform/FileChooser.h"
#include "platform/Locations.h"
#include "shell/MainWindow.h"
#include "watch/Watcher.h"

#include <QFileInfo>
#include <QPushButton>

WatchPathEditor::WatchPathEditor(WatchPathList& paths, const Locations& locations, const ListFiles& files,
                                 Dialogs& dialogs, FileChooser& chooser, MainWindow& window, Watcher& watcher)
    : m_paths(paths)
    , m_locations(locations)
    , m_files(files)
    , m_dialogs(dialogs)
    , m_chooser(chooser)
    , m_window(window)
    , m_watcher(watcher)
{
}

void WatchPathEditor::addWatchPath()
{
    const QString volumesRoot = m_locations.volumesRoot;
    // Starts in the volumes root when it exists as a folder, else in the home folder.
    const QString startFolder = QFileInfo(volumesRoot).isDir() ? volumesRoot : m_locations.homeFolder;
    const QString chosen = m_chooser.chooseFolder(QStringLiteral("Select file or folder to watch"), startFolder);
    // A name with a line break is refused silently, as a duplicate is when dropped.
    if (!chosen.isEmpty() && fitsOnOneLine(chosen)) {
        // The limit is kept by updateControls, which disables Add once MaxWatchPaths is reached.
        m_paths.append(chosen);
        showAppendedPaths();
        m_files.saveWatchPaths(m_paths);
        m_watcher.restartIfWatching();
    }
    updateControls();
}

void WatchPathEditor::removeWatchPath()
{
    if (m_window.hasSelectedWatchPath()) {
        // Only the first entry equal to the selected text is removed.
        m_paths.removeOne(m_window.selectedWatchPath());
        m_window.refillWatchPathView(m_paths);
        m_files.saveWatchPaths(m_paths);
        m_watcher.restartIfWatching();
    }
    updateControls();
}

void WatchPathEditor::useDefaultWatchPaths()
{
    const MessageBoxResult answer =
        m_dialogs.messageBox(QStringLiteral("Confirm"),
                             QStringLiteral("Are you sure you want to replace your Watch Paths with the defaults?\n"),
                             MessageBoxFlag::YesNo);
    if (answer != MessageBoxResult::Yes) {
        return;
    }
    m_paths.clear();
    m_files.installDefaultWatchPaths(m_paths);
    // Refreshing refills the view and updates the controls.
    refresh();
    // Watch what the list now shows, as Add and Remove do.
    m_watcher.restartIfWatching();
}

void WatchPathEditor::onListClicked()
{
    updateControls();
}

void WatchPathEditor::addDroppedPaths(const QStringList& paths)
{
    bool added = false;
    // Each check sees the paths appended before it, so duplicates within one drop and the limit
    // are caught too.
    for (const QString& dropped : paths) {
        const QString path = droppedWatchPath(dropped);
        if (!path.isEmpty()) {
            m_paths.append(path);
            added = true;
        }
    }
    if (added) {
        showAppendedPaths();
        m_files.saveWatchPaths(m_paths);
        m_watcher.restartIfWatching();
    }
    updateControls();
}

void WatchPathEditor::refresh()
{
    m_window.refillWatchPathView(m_paths);
    updateControls();
}

void WatchPathEditor::showAppendedPaths()
{
    m_window.refillWatchPathView(m_paths);
    // New paths go at the end, which a long list may hold below what it shows.
    m_window.scrollToWatchPath(static_cast<int>(m_paths.size()) - 1);
}

QString WatchPathEditor::droppedWatchPath(QString path) const
{
    // Once the list holds MaxWatchPaths entries, every further drop is refused.
    if (path.isEmpty() || !fitsOnOneLine(path) || m_paths.size() >= MaxWatchPaths) {
        return {};
    }
    const QFileInfo item(path);
    if (item.exists() && !item.isDir()) {
        // A file stands for its folder: "/home/a/b.txt" becomes "/home/a/", and the chop below
        // makes it "/home/a".
        path = path.left(path.lastIndexOf(u'/') + 1);
    }
    if (path.endsWith(u'/')) {
        path.chop(1);
    }
    if (path.isEmpty()) {
        return {}; // the root folder would become an empty entry
    }
    // Comparison is through lowerCase, so "/Data" and "/data" count as the same path.
    const QString lowered = lowerCase(path);
    for (const QString& existing : m_paths) {
        if (lowerCase(existing) == lowered) {
            return {};
        }
    }
    return path;
}

void WatchPathEditor::updateControls()
{
    m_window.setRemainingText(remainingWatchPathsText(m_paths.size()));
    // Add is enabled only while the list is below MaxWatchPaths.
    m_window.button(MainControl::AddWatchPath)->setEnabled(m_paths.size() < MaxWatchPaths);
    // Refilling the list clears its selection, so after a change this disables Remove; a selected
    // row implies the list has rows.
    m_window.button(MainControl::RemoveWatchPath)->setEnabled(m_window.hasSelectedWatchPath());
}
