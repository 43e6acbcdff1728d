#pragma once

#include "platform/Dialogs.h"

#include <optional>

class ModalTracker;
class QWidget;

/// The dialogs as `QMessageBox`es, run modally on the main thread.
class QtDialogs final : public Dialogs {
public:
    /// `language` chooses the Yes/No/Cancel titles; the program passes `firstPreferredLanguage()`.
    QtDialogs(ModalTracker& tracker, QString language);

    AlertButton showAlert(const QString& title, const QString& message, AlertButton defaultButton,
                          const QString& button1Title, const QString& button2Title) override;
    MessageBoxResult messageBox(const QString& title, const QString& message, MessageBoxFlags flags = {}) override;
    void activateSelf() override;

private:
    /// Shows the box over `parent` (centred on the screen without one) with the buttons (right
    /// to left) and waits; answers the clicked button's result, or `fallback` when the box closed
    /// without a click. Escape clicks the button answering `escapeResult`, a lone button, or nothing.
    int run(QWidget* parent, const QString& title, const QString& message, DialogIcon icon,
            const std::vector<DialogButton>& buttons, int defaultResult, std::optional<int> escapeResult, int fallback);

    ModalTracker& m_tracker;
    const QString m_language;
};
