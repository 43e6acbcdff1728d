#pragma once

#include <QString>
#include <QStringList>

class ModalTracker;
class QFileDialog;

/// The modal file and folder choosers.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    /// Lets the user choose one folder, starting in `startFolder`; its path with a final "/",
    /// or empty when the user cancels.
    virtual QString chooseFolder(const QString& title, const QString& startFolder) = 0;
    /// Lets the user choose one file, starting in `startFolder` (the chooser's own choice when
    /// empty) and offering `nameFilters` ("Label (*.ext)") beside all files; its path, or empty
    /// when the user cancels.
    virtual QString chooseFile(const QString& title, const QString& startFolder, const QStringList& nameFilters) = 0;
    /// Lets the user choose one application file, starting in `startFolder`, with only folders,
    /// desktop entries and executable files listed; its path, or empty when the user cancels.
    virtual QString chooseApplication(const QString& title, const QString& startFolder) = 0;
};

/// The choosers as `QFileDialog`s; each marks a modal dialog open while it runs and closes as
/// cancelled when the program quits.
class QtFileChooser final : public FileChooser {
public:
    explicit QtFileChooser(ModalTracker& tracker);
    QString chooseFolder(const QString& title, const QString& startFolder) override;
    QString chooseFile(const QString& title, const QString& startFolder, const QStringList& nameFilters) override;
    QString chooseApplication(const QString& title, const QString& startFolder) override;

private:
    /// Runs the chooser modally: the chosen path, or empty when cancelled or closed for quit.
    QString run(QFileDialog& dialog);

    ModalTracker& m_tracker;
};
