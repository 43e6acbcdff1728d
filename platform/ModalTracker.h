#pragma once

#include <QObject>

/// Knows whether a modal dialog (message box, alert, file chooser) is open. File batches are
/// held back while one is, and delivered once the last one closes.
class ModalTracker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isModalOpen() const { return m_openCount > 0; }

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

private:
    int m_openCount = 0;
};
