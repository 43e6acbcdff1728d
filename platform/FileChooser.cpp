#include "platform/FileChooser.h"

#include "platform/ApplicationFilterModel.h"
#include "platform/DialogParent.h"
#include "platform/ModalTracker.h"

#include <QFileDialog>

QtFileChooser::QtFileChooser(ModalTracker& tracker)
    : m_tracker(tracker)
{
}

QString QtFileChooser::chooseFolder(const QString& title, const QString& startFolder)
{
    QFileDialog dialog(dialogParentWindow(), title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    QString folder = run(dialog);
    if (!folder.isEmpty() && !folder.endsWith(u'/')) {
        folder += u'/';
    }
    return folder;
}

QString QtFileChooser::chooseFile(const QString& title, const QString& startFolder, const QStringList& nameFilters)
{
    QFileDialog dialog(dialogParentWindow(), title, startFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList filters = nameFilters;
    // Every file can be chosen: what counts is whether it plays, not its name.
    filters.append(QFileDialog::tr("All Files (*)"));
    dialog.setNameFilters(filters);
    return run(dialog);
}

QString QtFileChooser::chooseApplication(const QString& title, const QString& startFolder)
{
    QFileDialog dialog(dialogParentWindow(), title, startFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A proxy model filters only Qt's own dialog; a native one would list every file.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ApplicationFilterModel(&dialog));
    dialog.setNameFilter(QFileDialog::tr("Applications (*)"));
    return run(dialog);
}

QString QtFileChooser::run(QFileDialog& dialog)
{
    if (m_tracker.isClosingForQuit()) {
        return {};
    }
    const ModalTracker::Guard open(m_tracker);
    QObject::connect(&m_tracker, &ModalTracker::closeRequested, &dialog, [&dialog] { dialog.reject(); });
    // Modal to the window that asked only: the tray icon and its menu go on working.
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles().value(0);
}
