#pragma once

#include "platform/Dialogs.h"

#include <QPointer>

#include <optional>

class ModalTracker;
class QMessageBox;
class QuietWindow;
class QWidget;

/// The dialogs as `QMessageBox`es, run modally on the main thread.
class QtDialogs final : public Dialogs {
public:
    /// `language` chooses the Yes/No/Cancel titles; the program passes `firstPreferredLanguage()`.
    QtDialogs(ModalTracker& tracker, QString language);

    AlertButton showAlert(const QString& title, const QString& message, AlertButton defaultButton,
                          const QString& button1Title, const QString& button2Title,
                          DialogCause cause = DialogCause::UserAction) override;
    MessageBoxResult messageBox(const QString& title, const QString& message, MessageBoxFlags flags = {},
                                DialogCause cause = DialogCause::UserAction) override;
    EventAlertAnswer showEventAlert(const QString& title, const QString& message, bool offerSkip) override;
    void closeEventAlert() override;
    bool focusWaitingBox() override;
    void activateSelf() override;

private:
    /// What one box shows and how it answers.
    struct Box {
        /// The window it opens over; without one it is centred on the screen.
        QWidget* parent = nullptr;
        QString title;
        QString message;
        DialogIcon icon = DialogIcon::Standard;
        /// Right to left.
        std::vector<DialogButton> buttons;
        /// The result of the button that Return presses.
        int defaultResult = 0;
        /// The result of the button that Escape presses; a lone button without it, else none.
        std::optional<int> escapeResult;
        /// The answer when the box closes without a click.
        int fallback = 0;
        DialogCause cause = DialogCause::UserAction;
        /// The box of a Display Alert, which `closeEventAlert` closes.
        bool eventAlert = false;
    };

    /// Shows the box and waits; answers the clicked button's result, or `fallback`.
    int run(const Box& what);

    ModalTracker& m_tracker;
    const QString m_language;
    /// The open Display Alert box, while one is.
    QPointer<QMessageBox> m_eventAlert;
    /// The box that appeared on its own and waits, while one does.
    QPointer<QuietWindow> m_waitingBox;
};
