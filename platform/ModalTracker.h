#pragma once

#include <QObject>

/// Knows whether a modal dialog (message box, alert, file chooser) is open. File batches are
/// held back while one is, and delivered once the last one closes. When the program is told to
/// quit it closes them all, and no dialog opens after that.
class ModalTracker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isModalOpen() const { return m_openCount > 0; }

    /// Closes every open dialog as cancelled and keeps new ones from opening: the session ends
    /// the process a few seconds after asking it to quit, and nothing may wait for a click.
    void closeAllForQuit();
    /// True once `closeAllForQuit` was called: a dialog answers as cancelled without opening.
    bool isClosingForQuit() const { return m_closingForQuit; }

    /// Marks a modal dialog as open for the guard's lifetime.
    class Guard {
    public:
        explicit Guard(ModalTracker& tracker);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        ModalTracker& m_tracker;
    };

signals:
    /// The last open modal dialog has closed.
    void modalDialogsClosed();
    /// Every open dialog is to close as cancelled.
    void closeRequested();

private:
    int m_openCount = 0;
    bool m_closingForQuit = false;
};
