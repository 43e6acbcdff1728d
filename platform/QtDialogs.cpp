#include "platform/QtDialogs.h"

#include "platform/AlertMessageView.h"
#include "platform/DialogParent.h"
#include "platform/ModalTracker.h"
#include "platform/QuietWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <memory>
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

/// How wide a message may be laid out: a typical path stays on one line, and the box keeps to
/// the middle half of its screen.
int widestMessage(const QWidget& box)
{
    constexpr int TypicalLineInCharacters = 64;
    constexpr int WidestBox = 1000;
    const int typical = box.fontMetrics().averageCharWidth() * TypicalLineInCharacters;
    const int screenWidth = box.screen() ? box.screen()->availableGeometry().width() : 0;
    return std::max(typical, std::min(screenWidth / 2, WidestBox));
}

/// Shows the message in an `AlertMessageView` where the box's own label would show it.
void showMessageExactly(QMessageBox& box, const QString& message)
{
    auto* const label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    auto* const layout = box.layout();
    if (!label || !layout) {
        return;
    }
    auto* const view = new AlertMessageView(message, widestMessage(box), &box);
    view->setObjectName(QStringLiteral("pathwarden_alert_message"));
    if (QLayoutItem* const replaced = layout->replaceWidget(label, view)) {
        delete replaced;
        label->hide();
    } else {
        delete view;
    }
}

} // namespace

QtDialogs::QtDialogs(ModalTracker& tracker, QString language)
    : m_tracker(tracker)
    , m_language(std::move(language))
{
}

AlertButton QtDialogs::showAlert(const QString& title, const QString& message, AlertButton defaultButton,
                                 const QString& button1Title, const QString& button2Title, DialogCause cause)
{
    const std::vector<DialogButton> buttons = alertButtons(button1Title, button2Title);
    const int defaultResult = static_cast<int>(buttons.size() == 1 ? AlertButton::First : defaultButton);
    // Closed without a click (only when the program quits under it): the rightmost button. An
    // alert comes from the program, not from one of its windows, so it opens on its own.
    Box box;
    box.title = title;
    box.message = message;
    box.buttons = buttons;
    box.defaultResult = defaultResult;
    // Escape declines: the rightmost button, "Ok" of About or "No Thanks!" of a new version.
    if (buttons.size() == 2) {
        box.escapeResult = static_cast<int>(AlertButton::Second);
    }
    box.fallback = buttons.front().result;
    box.cause = cause;
    return static_cast<AlertButton>(run(box));
}

MessageBoxResult QtDialogs::messageBox(const QString& title, const QString& message, MessageBoxFlags flags,
                                       DialogCause cause)
{
    // Over the window whose action it answers, not somewhere else on the screen; a box raised by
    // an event answers no window.
    QWidget* const over = cause == DialogCause::UserAction ? dialogParentWindow() : nullptr;
    const QPointer<QWidget> keyWindow = QApplication::activeWindow() ? QApplication::activeWindow() : over;
    const std::vector<DialogButton> buttons = messageBoxButtons(flags, m_language);
    constexpr int ok = static_cast<int>(MessageBoxResult::Ok);
    Box box;
    box.parent = over;
    box.title = title;
    box.message = message;
    box.icon = messageBoxIcon(flags);
    box.cause = cause;
    if (buttons.empty()) {
        box.buttons = {{QMessageBox::tr("OK"), ok}};
        box.defaultResult = ok;
        box.fallback = ok;
    } else {
        box.buttons = buttons;
        box.defaultResult = static_cast<int>(MessageBoxResult::Yes);
        // Escape means Cancel where there is one; Yes/No boxes must be answered with a button.
        if (buttons.size() == 3) {
            box.escapeResult = static_cast<int>(MessageBoxResult::Cancel);
        }
        box.fallback = buttons.back().result;
    }
    const int result = run(box);
    if (cause == DialogCause::UserAction && keyWindow && keyWindow->isVisible()) {
        keyWindow->activateWindow();
    }
    return static_cast<MessageBoxResult>(result);
}

EventAlertAnswer QtDialogs::showEventAlert(const QString& title, const QString& message, bool offerSkip)
{
    constexpr int ok = static_cast<int>(EventAlertAnswer::Ok);
    std::vector<DialogButton> buttons{{QMessageBox::tr("OK"), ok}};
    if (offerSkip) {
        buttons.push_back({QStringLiteral("Skip the Remaining Alerts"), static_cast<int>(EventAlertAnswer::SkipRemaining)});
    }
    // Without a parent: it belongs to no window, and so blocks none, nor the tray icon.
    Box box;
    box.title = title;
    box.message = message;
    box.buttons = buttons;
    box.defaultResult = ok;
    box.escapeResult = ok;
    box.fallback = ok;
    box.cause = DialogCause::OnItsOwn;
    box.eventAlert = true;
    return static_cast<EventAlertAnswer>(run(box));
}

void QtDialogs::closeEventAlert()
{
    if (m_eventAlert) {
        m_eventAlert->done(QDialog::Accepted);
    }
}

bool QtDialogs::focusWaitingBox()
{
    if (!m_waitingBox) {
        return false;
    }
    m_waitingBox->takeFocus();
    return true;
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

int QtDialogs::run(const Box& what)
{
    if (m_tracker.isClosingForQuit()) {
        return what.fallback;
    }
    const ModalTracker::Guard modal(m_tracker);

    // The parent outlives the box: the windows close only from their own loops, which wait below it.
    QMessageBox box(what.parent);
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(what.title);
    box.setInformativeText(what.message);
    // After both texts: Qt 6.4 leaves the informative text to its rich-text guess otherwise, and a
    // path is never markup.
    box.setTextFormat(Qt::PlainText);
    if (auto* titleLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = titleLabel->font();
        bold.setBold(true);
        titleLabel->setFont(bold);
    }
    setIcon(box, what.icon);
    // After the icon, which lays the box out anew.
    showMessageExactly(box, what.message);

    // All buttons share one role, which every button layout keeps in insertion order from left
    // to right; so they are added leftmost first to put the first listed one rightmost.
    std::vector<std::pair<QPushButton*, int>> added;
    for (auto button = what.buttons.rbegin(); button != what.buttons.rend(); ++button) {
        QPushButton* pushButton = box.addButton(button->title, QMessageBox::ActionRole);
        added.emplace_back(pushButton, button->result);
        if (button->result == what.defaultResult) {
            box.setDefaultButton(pushButton);
        }
        if (button->result == what.escapeResult) {
            box.setEscapeButton(pushButton);
        }
    }
    if (what.buttons.size() == 1) {
        box.setEscapeButton(added.front().first);
    }

    // done(), not close(): a box that must be answered with a button ignores close.
    QObject::connect(&m_tracker, &ModalTracker::closeRequested, &box, [&box] { box.done(QDialog::Rejected); });
    // Modal to its own window only: the tray icon and its menu go on working while a box is
    // open (a box without a parent blocks no other window). The program's flow still waits here.
    box.setWindowModality(Qt::WindowModal);
    const QPointer<QMessageBox> outerEventAlert = m_eventAlert;
    if (what.eventAlert) {
        m_eventAlert = &box;
    }
    // Last: a change of modality gives the box its parent again, which drops window flags.
    std::unique_ptr<QuietWindow> quiet;
    const QPointer<QuietWindow> outerWaitingBox = m_waitingBox;
    if (what.cause == DialogCause::OnItsOwn) {
        quiet = std::make_unique<QuietWindow>(box);
        m_waitingBox = quiet.get();
    }
    box.exec();
    m_waitingBox = outerWaitingBox;
    m_eventAlert = outerEventAlert;
    for (const auto& [pushButton, result] : added) {
        if (box.clickedButton() == pushButton) {
            return result;
        }
    }
    return what.fallback;
}
