/*
 * Each showing method fills a ShownDialog with its title, text, buttons and default, then passes
 * it to run, which picks the answer, records the dialog and calls the whileOpen hook. Answers
 * queued by queueAnswer are used first in, first out, one per dialog, whatever its kind. Once the
 * queue is empty, each dialog answers its own default. activateSelf only records an entry, so
 * tests can see activations in order among the dialogs.
 */
#include "tests/doubles/ScriptedDialogs.h"

#include "platform/ModalTracker.h"

#include <utility>

ScriptedDialogs::ScriptedDialogs(ModalTracker& tracker, QString language)
    : m_tracker(tracker)
    , m_language(std::move(language))
{
}

void ScriptedDialogs::queueAnswer(int result)
{
    m_answers.push_back(result);
}

void ScriptedDialogs::setWhileOpen(std::function<void(const ShownDialog&)> whileOpen)
{
    m_whileOpen = std::move(whileOpen);
}

AlertButton ScriptedDialogs::showAlert(const QString& title, const QString& message, AlertButton defaultButton,
                                       const QString& button1Title, const QString& button2Title, DialogCause cause)
{
    ShownDialog dialog;
    dialog.cause = cause;
    dialog.kind = ShownDialog::Kind::Alert;
    dialog.title = title;
    dialog.text = message;
    dialog.buttonsRightToLeft = alertButtons(button1Title, button2Title);
    // With a single button, the default is First whatever defaultButton says.
    dialog.defaultResult = static_cast<int>(dialog.buttonsRightToLeft.size() == 1 ? AlertButton::First : defaultButton);
    return static_cast<AlertButton>(run(std::move(dialog)));
}

MessageBoxResult ScriptedDialogs::messageBox(const QString& title, const QString& message, MessageBoxFlags flags,
                                             DialogCause cause)
{
    ShownDialog dialog;
    dialog.cause = cause;
    dialog.kind = ShownDialog::Kind::MessageBox;
    dialog.title = title;
    dialog.text = message;
    dialog.buttonsRightToLeft = messageBoxButtons(flags, m_language);
    // An empty button list means a box with only OK, so its default is Ok; otherwise the default
    // is Yes.
    dialog.defaultResult =
        static_cast<int>(dialog.buttonsRightToLeft.empty() ? MessageBoxResult::Ok : MessageBoxResult::Yes);
    dialog.icon = messageBoxIcon(flags);
    return static_cast<MessageBoxResult>(run(std::move(dialog)));
}

EventAlertAnswer ScriptedDialogs::showEventAlert(const QString& title, const QString& message, bool offerSkip)
{
    ShownDialog dialog;
    dialog.kind = ShownDialog::Kind::MessageBox;
    dialog.cause = DialogCause::OnItsOwn;
    dialog.title = title;
    dialog.text = message;
    // Without offerSkip the list stays empty, which marks a box with only OK.
    if (offerSkip) {
        dialog.buttonsRightToLeft = {{QStringLiteral("OK"), static_cast<int>(EventAlertAnswer::Ok)},
                                     {QStringLiteral("Skip the Remaining Alerts"),
                                      static_cast<int>(EventAlertAnswer::SkipRemaining)}};
    }
    dialog.defaultResult = static_cast<int>(EventAlertAnswer::Ok);
    return static_cast<EventAlertAnswer>(run(std::move(dialog)));
}

void ScriptedDialogs::activateSelf()
{
    // A default ShownDialog has Kind::ActivateSelf. It takes no queued answer and opens no modal
    // guard.
    m_shown.push_back(ShownDialog{});
}

int ScriptedDialogs::run(ShownDialog dialog)
{
    // The guard holds until return, so the tracker sees a modal dialog open while the whileOpen
    // hook runs.
    const ModalTracker::Guard modal(m_tracker);
    if (m_answers.empty()) {
        dialog.answer = dialog.defaultResult;
    } else {
        // A queued answer is returned as it is, even when no button has that result.
        dialog.answer = m_answers.front();
        m_answers.pop_front();
    }
    // Recorded before the hook, so shown() already includes this dialog inside the hook.
    m_shown.push_back(dialog);
    if (m_whileOpen) {
        m_whileOpen(dialog);
    }
    return dialog.answer;
}
