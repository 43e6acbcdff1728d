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

QString ScriptedFileChooser::chooseFolder(const QString& title, const QString& startFolder)
{
    lastTitle = title;
    lastStartFolder = startFolder;
    if (m_choices.empty()) {
        return {};
    }
    QString choice = m_choices.front();
    m_choices.pop_front();
    return choice;
}
