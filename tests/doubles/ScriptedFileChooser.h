#pragma once

#include "platform/FileChooser.h"

#include <QString>
#include <QStringList>

#include <deque>

/// A test double that answers queued choices (empty, like a cancel, when none is queued) and
/// remembers where it was asked to start.
class ScriptedFileChooser final : public FileChooser {
public:
    void queueChoice(const QString& path) { m_choices.push_back(path); }
    QString chooseFolder(const QString& title, const QString& startFolder) override;
    QString chooseFile(const QString& title, const QString& startFolder, const QStringList& nameFilters) override;
    QString chooseApplication(const QString& title, const QString& startFolder) override;

    QString lastTitle;
    QString lastStartFolder;
    QStringList lastNameFilters;
    /// How many choosers of each kind were shown.
    int foldersAsked = 0;
    int filesAsked = 0;
    int applicationsAsked = 0;

private:
    QString nextChoice();

    std::deque<QString> m_choices;
};
