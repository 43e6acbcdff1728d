/*
 * Each chooser records its title and start folder, counts the request and returns nextChoice.
 * Choices come out first in, first out, and an empty queue answers an empty string, as a cancel
 * would.
 */
#include "tests/doubles/ScriptedFileChooser.h"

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
    // Only chooseFile sets the filters, so asking for a folder or an application leaves those of
    // the last file request.
    lastNameFilters = nameFilters;
    ++filesAsked;
    return nextChoice();
}

QString ScriptedFileChooser::chooseApplication(const QString& title, const QString& startFolder)
{
    lastTitle = title;
    lastStartFolder = startFolder;
    ++applicationsAsked;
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
