#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <functional>

class ModalTracker;

/// What a `ScriptedDialogs` was asked to show, in order.
struct ShownDialog {
    enum class Kind { Alert, MessageBox, ActivateSelf };

    Kind kind = Kind::ActivateSelf;
    QString title;
    QString text;
    /// Button titles and results from right to left; empty for a box with only its OK button.
    std::vector<DialogButton> buttonsRightToLeft;
    /// The result of the default button (0 for a box with only its OK button).
    int defaultResult = 0;
    DialogIcon icon = DialogIcon::Standard;
    /// Whether it answered the user's action or appeared on its own.
    DialogCause cause = DialogCause::UserAction;
    /// What the dialog answered.
    int answer = 0;
};

/// A test double for the dialogs: records what would be shown and answers preset results,
/// without a display. Like the real dialogs it marks a modal dialog open while it "runs".
class ScriptedDialogs final : public Dialogs {
public:
    explicit ScriptedDialogs(ModalTracker& tracker, QString language = QStringLiteral("en"));

    /// The next dialog answers `result`; without a queued answer a dialog answers its default.
    void queueAnswer(int result);
    void queueAnswer(MessageBoxResult result) { queueAnswer(static_cast<int>(result)); }
    void queueAnswer(AlertButton button) { queueAnswer(static_cast<int>(button)); }
    /// Called while each dialog is open (after it is recorded, before it answers).
    void setWhileOpen(std::function<void(const ShownDialog&)> whileOpen);
    /// Dialogs and activations in the order they happened.
    const std::vector<ShownDialog>& shown() const { return m_shown; }

    void queueAnswer(EventAlertAnswer answer) { queueAnswer(static_cast<int>(answer)); }

    AlertButton showAlert(const QString& title, const QString& message, AlertButton defaultButton,
                          const QString& button1Title, const QString& button2Title,
                          DialogCause cause = DialogCause::UserAction) override;
    MessageBoxResult messageBox(const QString& title, const QString& message, MessageBoxFlags flags = {},
                                DialogCause cause = DialogCause::UserAction) override;
    /// Recorded as a message box appearing on its own: with only OK, or with `offerSkip` OK
    /// (answering 0) and "Skip the Remaining Alerts" (answering 1) from right to left.
    EventAlertAnswer showEventAlert(const QString& title, const QString& message, bool offerSkip) override;
    /// Counted in `eventAlertsClosed`.
    void closeEventAlert() override { ++m_eventAlertsClosed; }
    /// Counted in `waitingBoxFocused`; answers whether `setBoxWaiting` said a box waits.
    bool focusWaitingBox() override
    {
        ++m_waitingBoxFocused;
        return m_boxWaiting;
    }
    /// From now on a box that appeared on its own waits (or not) for the keyboard.
    void setBoxWaiting(bool waiting) { m_boxWaiting = waiting; }
    void activateSelf() override;

    /// How many times the open event alert was closed from outside.
    int eventAlertsClosed() const { return m_eventAlertsClosed; }
    /// How many times the keyboard was asked for a waiting box.
    int waitingBoxFocused() const { return m_waitingBoxFocused; }

private:
    int run(ShownDialog dialog);

    ModalTracker& m_tracker;
    const QString m_language;
    std::deque<int> m_answers;
    std::function<void(const ShownDialog&)> m_whileOpen;
    std::vector<ShownDialog> m_shown;
    int m_eventAlertsClosed = 0;
    int m_waitingBoxFocused = 0;
    bool m_boxWaiting = false;
};
