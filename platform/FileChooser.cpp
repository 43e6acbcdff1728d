#include "platform/FileChooser.h"

#include "platform/ModalTracker.h"

#include <QFileDialog>

QtFileChooser::QtFileChooser(ModalTracker& tracker)
    : m_tracker(tracker)
{
}

QString QtFileChooser::chooseFolder(const QString& title, const QString& startFolder)
{
    const ModalTracker::Guard open(m_tracker);
    QString folder = QFileDialog::getExistingDirectory(nullptr, title, startFolder, QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty() && !folder.endsWith(u'/')) {
        folder += u'/';
    }
    return folder;
}

QString QtFileChooser::chooseFile(const QString& title, const QString& startFolder, const QStringList& nameFilters)
{
    const ModalTracker::Guard open(m_tracker);
    QStringList filters = nameFilters;
    // Every file can be chosen: what counts is whether it plays, not its name.
    filters.append(QFileDialog::tr("All Files (*)"));
    return QFileDialog::getOpenFileName(nullptr, title, startFolder, filters.join(QStringLiteral(";;")));
}

QString ScriptedFileChooser::chooseFolder(const QString& title, const QString& startFolder)
{
    lastTitle = title;
    lastStartFolder = startFolder;
    ++foldersAsked;
    return nextChoice();
}

QString ScriptedFileChooser::chooseFile(const QString& title, const QString& startFolder,
                                        const QStringList& nameFilters)
{
    lastTitle = title;
    lastStartFolder = startFolder;
    lastNameFilters = nameFilters;
    ++filesAsked;
    return nextChoice();
}

QString ScriptedFileChooser::nextChoice()
{
    if (m_choices.empty()) {
        return {};
    }
    QString choice = m_choices.front();
    m_choices.pop_front();
    return choice;
}
