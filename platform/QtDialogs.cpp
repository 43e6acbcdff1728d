#include "platform/QtDialogs.h"

#include "platform/DialogParent.h"
#include "platform/ModalTracker.h"
#include "platform/PlainText.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace {

void setIcon(QMessageBox& box, DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Note:
        box.setIcon(QMessageBox::Information);
        return;
    case DialogIcon::Stop:
        box.setIcon(QMessageBox::Critical);
        return;
    case DialogIcon::Caution:
        box.setIcon(QMessageBox::Warning);
        return;
    case DialogIcon::Standard:
        break;
    }
    const QIcon programIcon = QApplication::windowIcon();
    if (programIcon.isNull()) {
        box.setIcon(QMessageBox::Information);
    } else {
        box.setIconPixmap(programIcon.pixmap(64, 64));
    }
}

} // namespace

QtDialogs::QtDialogs(ModalTracker& tracker, QString language)
    : m_tracker(tracker)
    , m_language(std::move(language))
{
}

AlertButton QtDialogs::showAlert(const QString& title, const QString& message, AlertButton defaultButton,
                                 const QString& button1Title, const QString& button2Title)
{
    const std::vector<DialogButton> buttons = alertButtons(button1Title, button2Title);
    const int defaultResult = static_cast<int>(buttons.size() == 1 ? AlertButton::First : defaultButton);
    // Closed without a click (only when the program quits under it): the rightmost button. An
    // alert comes from the program, not from one of its windows, so it opens on its own.
    return static_cast<AlertButton>(run(nullptr, title, message, DialogIcon::Standard, buttons, defaultResult,
                                        std::nullopt, buttons.front().result));
}

MessageBoxResult QtDialogs::messageBox(const QString& title, const QString& message, MessageBoxFlags flags)
{
    // Over the window whose action it answers, not somewhere else on the screen.
    QWidget* const over = dialogParentWindow();
    const QPointer<QWidget> keyWindow = QApplication::activeWindow() ? QApplication::activeWindow() : over;
    const std::vector<DialogButton> buttons = messageBoxButtons(flags, m_language);
    constexpr int ok = static_cast<int>(MessageBoxResult::Ok);
    int result = ok;
    if (buttons.empty()) {
        run(over, title, message, messageBoxIcon(flags), {{QMessageBox::tr("OK"), ok}}, ok, std::nullopt, ok);
    } else {
        const bool hasCancel = buttons.size() == 3;
        // Escape means Cancel where there is one; Yes/No boxes must be answered with a button.
        result = run(over, title, message, messageBoxIcon(flags), buttons, static_cast<int>(MessageBoxResult::Yes),
                     hasCancel ? std::optional(static_cast<int>(MessageBoxResult::Cancel)) : std::nullopt,
                     buttons.back().result);
    }
    if (keyWindow && keyWindow->isVisible()) {
        keyWindow->activateWindow();
    }
    return static_cast<MessageBoxResult>(result);
}

void QtDialogs::showEventAlert(const QString& title, const QString& message)
{
    constexpr int ok = static_cast<int>(MessageBoxResult::Ok);
    // Without a parent: it belongs to no window, and so blocks none, nor the tray icon.
    run(nullptr, title, message, DialogIcon::Standard, {{QMessageBox::tr("OK"), ok}}, ok, std::nullopt, ok, true);
}

void QtDialogs::closeEventAlert()
{
    if (m_eventAlert) {
        m_eventAlert->done(QDialog::Accepted);
    }
}

void QtDialogs::activateSelf()
{
    QWidget* toActivate = QApplication::activeWindow();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Overlays such as the screen flash never take the focus and are left alone.
        if (widget->isVisible() && widget->isWindow() && !(widget->windowFlags() & Qt::WindowDoesNotAcceptFocus)) {
            widget->raise();
            if (!toActivate) {
                toActivate = widget;
            }
        }
    }
    if (toActivate) {
        toActivate->activateWindow();
    }
}

int QtDialogs::run(QWidget* parent, const QString& title, const QString& message, DialogIcon icon,
                   const std::vector<DialogButton>& buttons, int defaultResult, std::optional<int> escapeResult,
                   int fallback, bool eventAlert)
{
    if (m_tracker.isClosingForQuit()) {
        return fallback;
    }
    const ModalTracker::Guard modal(m_tracker);

    // The parent outlives the box: the windows close only from their own loops, which wait below it.
    QMessageBox box(parent);
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(title);
    box.setInformativeText(breakableAnywhere(message));
    // After both texts: Qt 6.4 leaves the informative text to its rich-text guess otherwise, and a
    // path is never markup.
    box.setTextFormat(Qt::PlainText);
    if (auto* titleLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = titleLabel->font();
        bold.setBold(true);
        titleLabel->setFont(bold);
    }
    // Wide enough that a typical path stays on one line; a longer one wraps anywhere.
    if (auto* messageLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        messageLabel->setTextFormat(Qt::PlainText);
        messageLabel->setOpenExternalLinks(false);
        messageLabel->setMinimumWidth(messageLabel->fontMetrics().averageCharWidth() * 64);
    }
    setIcon(box, icon);

    // All buttons share one role, which every button layout keeps in insertion order from left
    // to right; so they are added leftmost first to put the first listed one rightmost.
    std::vector<std::pair<QPushButton*, int>> added;
    for (auto button = buttons.rbegin(); button != buttons.rend(); ++button) {
        QPushButton* pushButton = box.addButton(button->title, QMessageBox::ActionRole);
        added.emplace_back(pushButton, button->result);
        if (button->result == defaultResult) {
            box.setDefaultButton(pushButton);
        }
        if (button->result == escapeResult) {
            box.setEscapeButton(pushButton);
        }
    }
    if (buttons.size() == 1) {
        box.setEscapeButton(added.front().first);
    }

    // done(), not close(): a box that must be answered with a button ignores close.
    QObject::connect(&m_tracker, &ModalTracker::closeRequested, &box, [&box] { box.done(QDialog::Rejected); });
    // Modal to its own window only: the tray icon and its menu go on working while a box is
    // open (a box without a parent blocks no other window). The program's flow still waits here.
    box.setWindowModality(Qt::WindowModal);
    if (eventAlert) {
        m_eventAlert = &box;
    }
    box.exec();
    for (const auto& [pushButton, result] : added) {
        if (box.clickedButton() == pushButton) {
            return result;
        }
    }
    return fallback;
}
