#pragma once

#include "platform/Dialogs.h"

#include <QPointer>

#include <optional>

class ModalTracker;
class QMessageBox;
class QWidget;

/// The dialogs as `QMessageBox`es, run modally on the main thread.
class QtDialogs final : public Dialogs {
public:
    /// `language` chooses the Yes/No/Cancel titles; the program passes `firstPreferredLanguage()`.
    QtDialogs(ModalTracker& tracker, QString language);

    AlertButton showAlert(const QString& title, const QString& message, AlertButton defaultButton,
                          const QString& button1Title, const QString& button2Title) override;
    MessageBoxResult messageBox(const QString& title, const QString& message, MessageBoxFlags flags = {}) override;
    void showEventAlert(const QString& title, const QString& message) override;
    void closeEventAlert() override;
    void activateSelf() override;

private:
    /// Shows the box over `parent` (centred on the screen without one) with the buttons (right
    /// to left) and waits; answers the clicked button's result, or `fallback` when the box closed
    /// without a click. Escape clicks the button answering `escapeResult`, a lone button, or nothing.
    /// `eventAlert` marks the box of a Display Alert, which `closeEventAlert` closes.
    int run(QWidget* parent, const QString& title, const QString& message, DialogIcon icon,
            const std::vector<DialogButton>& buttons, int defaultResult, std::optional<int> escapeResult, int fallback,
            bool eventAlert = false);

    ModalTracker& m_tracker;
    const QString m_language;
    /// The open Display Alert box, while one is.
    QPointer<QMessageBox> m_eventAlert;
};
