/*
 * Tests the program's dialog layer in two ways. The scripted double records what would be shown
 * and answers from a queue or with the default. The real Qt dialogs are answered by timers that
 * find the open modal box, record what it shows and click a button. Each dialog call blocks in its
 * own event loop, so every answer is armed before the call. The ModalTracker shared by dialogs and
 * choosers is checked during and after each call, and its quit closing serves both as a behaviour
 * under test and as a bounded way out when a test would otherwise hang.
 */
#include "platform/AlertMessageView.h"
#include "platform/FileChooser.h"
#include "platform/ModalTracker.h"
#include "platform/QtDialogs.h"
#include "tests/doubles/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// Keeps the stored order, so comparisons see the double's right-to-left order.
QStringList titlesOf(const std::vector<DialogButton>& buttons)
{
    QStringList titles;
    for (const DialogButton& button : buttons) {
        titles << button.title;
    }
    return titles;
}

/// What the answering timer saw in the real message box.
struct SeenBox {
    // Sorted by each button's position inside the box, so it follows what the user sees rather
    // than the order buttons() returns.
    QStringList titlesLeftToRight;
    QString defaultTitle;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString informativeText;
    // Whether the tracker counted a modal as open while the box was up.
    bool trackedAsModal = false;
    // Compared by identity only.
    QWidget* parent = nullptr;
    QRect geometry;
    /// What the box's message view holds and how it laid it out.
    QString shownMessage;
    QStringList messageLines;
    // Starts true, so a box without a message view fails the check that the message is not markup.
    bool messageIsMarkup = true;
    /// The box appeared without taking the keyboard, on top.
    bool quiet = false;
    bool onTop = false;
};

/// Waits (bounded) for the next modal message box, records it and clicks the titled button.
void answerNextBox(const ModalTracker& tracker, const QString& clickTitle, SeenBox& seen, int triesLeft = 500)
{
    // Each try waits 10 ms and re-arms itself while no visible message box is modal, so with the
    // default 500 tries it gives up after roughly 500 × 10 ms. The tracker and seen are captured
    // by reference and must outlive the last try.
    QTimer::singleShot(10, [&tracker, clickTitle, &seen, triesLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (triesLeft > 0) {
                answerNextBox(tracker, clickTitle, seen, triesLeft - 1);
            }
            return;
        }
        QList<QAbstractButton*> buttons = box->buttons();
        // Orders by each button's left edge mapped into box coordinates, because the layout may
        // place buttons differently from their list order.
        std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
            return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
        });
        for (QAbstractButton* button : buttons) {
            seen.titlesLeftToRight << button->text();
        }
        seen.defaultTitle = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.icon = box->icon();
        seen.text = box->text();
        seen.informativeText = box->informativeText();
        // Read while the box is still open, so it shows whether the tracker counts it as modal.
        seen.trackedAsModal = tracker.isModalOpen();
        seen.parent = box->parentWidget();
        seen.geometry = box->geometry();
        if (const auto* view = box->findChild<AlertMessageView*>()) {
            seen.shownMessage = view->text();
            seen.messageLines = view->lines();
            seen.messageIsMarkup = view->acceptRichText();
        }
        // Quiet needs both the widget attribute and the native window's no-focus flag; a box with
        // no window handle counts as not quiet.
        seen.quiet = box->testAttribute(Qt::WA_ShowWithoutActivating) && box->windowHandle() &&
                     box->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
        seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        for (QAbstractButton* button : buttons) {
            if (button->text() == clickTitle) {
                button->click();
                return;
            }
        }
        // No button has the wanted title: done(0) still closes the box, so the blocking call
        // returns.
        box->done(0);
    });
}

} // namespace

// Qt Test slots; each slot ending in _data supplies the rows for the slot of the same name without
// that suffix.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void messageBoxButtons_data();
    void messageBoxButtons();
    void alertButtonsAndResults();
    void realBoxes_data();
    void realBoxes();
    void pathsInAnAlertAreShownExactlyAndNeverAsMarkup();
    void pathsWrapAfterFoldersAndKeepTheirExtension_data();
    void pathsWrapAfterFoldersAndKeepTheirExtension();
    void aPathSelectedAndCopiedIsThePath();
    void eventAlertsOfferToSkipTheRestOnlyWhenAsked_data();
    void eventAlertsOfferToSkipTheRestOnlyWhenAsked();
    void boxesRaisedOnTheirOwnLeaveTheKeyboardUntilFocused();
    void anEventAlertBlocksNoOtherWindowAndCanBeClosedFromTheTray();
    void messageBoxRestoresActiveWindow();
    void messageBoxOpensOverTheActiveWindow_data();
    void messageBoxOpensOverTheActiveWindow();
    void choosersOpenOverTheActiveWindow_data();
    void choosersOpenOverTheActiveWindow();
    void quitClosesWhateverIsOpenAsCancelled_data();
    void quitClosesWhateverIsOpenAsCancelled();
    void applicationChooserListsOnlyWhatCanBeLaunched();
};

// Each row gives a language, the message-box flags, the expected button titles right to left and
// the expected icon. The row names tell which buttons or icon the flags ask for, and which icon
// wins when two are asked for.
void DialogsTest::messageBoxButtons_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("rightToLeft");
    QTest::addColumn<int>("icon");

    const QStringList none;
    const auto icon = [](DialogIcon value) { return static_cast<int>(value); };
    QTest::newRow("OK only") << "en-US" << 0 << none << icon(DialogIcon::Standard);
    QTest::newRow("stop") << "en-US" << 8 << none << icon(DialogIcon::Stop);
    QTest::newRow("caution wins over note") << "en-US" << 20 << none << icon(DialogIcon::Caution);
    QTest::newRow("note wins over stop") << "en-US" << 12 << none << icon(DialogIcon::Note);
    // Titles follow the language; the pt-BR row shows that a language with no titles of its own
    // gets the English ones.
    QTest::newRow("English yes/no") << "en-GB" << 1 << QStringList{"Yes", "No"} << icon(DialogIcon::Standard);
    QTest::newRow("German yes/no") << "de-DE" << 1 << QStringList{"Ja", "Nein"} << icon(DialogIcon::Standard);
    QTest::newRow("French cancel") << "fr" << 2 << QStringList{"Oui", "Non", "Annuler"} << icon(DialogIcon::Standard);
    QTest::newRow("Italian") << "it-IT" << 3 << QStringList{"S\u00CC", "NO", "Annulla"} << icon(DialogIcon::Standard);
    QTest::newRow("Spanish caution") << "es" << 17 << QStringList{"S\u00ED", "No"} << icon(DialogIcon::Caution);
    QTest::newRow("other language") << "pt-BR" << 2 << QStringList{"Yes", "No", "Cancel"} << icon(DialogIcon::Standard);
}

// The double has no queued answer, so it takes the default. The whileOpen hook samples the tracker
// during the call to show the box counted as modal, and the tracker must be clear again
// afterwards.
void DialogsTest::messageBoxButtons()
{
    QFETCH(QString, language);
    QFETCH(int, flags);
    QFETCH(QStringList, rightToLeft);
    QFETCH(int, icon);

    ModalTracker tracker;
    ScriptedDialogs dialogs(tracker, language);
    bool wasModal = false;
    dialogs.setWhileOpen([&](const ShownDialog&) { wasModal = tracker.isModalOpen(); });

    const int answer = static_cast<int>(
        dialogs.messageBox(QStringLiteral("Confirm"), QStringLiteral("Sure?"), MessageBoxFlags::fromInt(flags)));

    QCOMPARE(dialogs.shown().size(), 1u);
    const ShownDialog& shown = dialogs.shown().front();
    QCOMPARE(titlesOf(shown.buttonsRightToLeft), rightToLeft);
    QCOMPARE(static_cast<int>(shown.icon), icon);
    // The rightmost button (Yes) is the default; a box with only OK answers 0.
    QCOMPARE(answer, rightToLeft.isEmpty() ? 0 : 6);
    QVERIFY(wasModal);
    QVERIFY(!tracker.isModalOpen());
    // Results follow position: the rightmost button gives 6, the next 7, and a third (Cancel) 2.
    if (!rightToLeft.isEmpty()) {
        QCOMPARE(shown.buttonsRightToLeft[0].result, 6);
        QCOMPARE(shown.buttonsRightToLeft[1].result, 7);
        if (rightToLeft.size() == 3) {
            QCOMPARE(shown.buttonsRightToLeft[2].result, 2);
        }
    }
}

// The one queued answer is used up by the first alert; the second alert, with the queue empty,
// gets its default, the First button's result 1.
void DialogsTest::alertButtonsAndResults()
{
    ModalTracker tracker;
    ScriptedDialogs dialogs(tracker);
    dialogs.queueAnswer(AlertButton::Second);

    QCOMPARE(static_cast<int>(dialogs.showAlert(QStringLiteral("A new version is available!"), QStringLiteral("1.02"),
                                                AlertButton::First, QStringLiteral("Download Now"),
                                                QStringLiteral("No Thanks!"))),
             2);
    QCOMPARE(static_cast<int>(dialogs.showAlert(QStringLiteral("Pathwarden"), QStringLiteral("Up to date"),
                                                AlertButton::First, QStringLiteral("Ok"), QString())),
             1);

    const std::vector<ShownDialog>& shown = dialogs.shown();
    QCOMPARE(shown.size(), 2u);
    // The second button sits rightmost, yet the First button, result 1, is the default; the real
    // box in realBoxes shows the same pair left to right.
    QCOMPARE(titlesOf(shown[0].buttonsRightToLeft), (QStringList{"No Thanks!", "Download Now"}));
    QCOMPARE(shown[0].buttonsRightToLeft[0].result, 2);
    QCOMPARE(shown[0].buttonsRightToLeft[1].result, 1);
    QCOMPARE(shown[0].defaultResult, 1);
    // An empty second title leaves a single button.
    QCOMPARE(titlesOf(shown[1].buttonsRightToLeft), QStringList{"Ok"});
    QCOMPARE(shown[1].defaultResult, 1);
}

// Rows for real boxes in de-CH: with flags 2 the three German buttons run Abbrechen, Nein, Ja from
// left to right, with Ja as default. The click column names the button the timer presses, and
// result is what the call must return.
void DialogsTest::realBoxes_data()
{
    QTest::addColumn<bool>("isAlert");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("leftToRight");
    QTest::addColumn<QString>("defaultTitle");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("result");

    const QStringList alert{"Download Now", "No Thanks!"};
    const QStringList german{"Abbrechen", "Nein", "Ja"};
    QTest::newRow("alert, default button")
        << true << 0 << "Download Now" << alert << "Download Now" << int(QMessageBox::NoIcon) << 1;
    QTest::newRow("alert, rightmost button")
        << true << 0 << "No Thanks!" << alert << "Download Now" << int(QMessageBox::NoIcon) << 2;
    QTest::newRow("German Ja") << false << 2 << "Ja" << german << "Ja" << int(QMessageBox::NoIcon) << 6;
    QTest::newRow("German Nein") << false << 2 << "Nein" << german << "Ja" << int(QMessageBox::NoIcon) << 7;
    QTest::newRow("German Abbrechen") << false << 2 << "Abbrechen" << german << "Ja" << int(QMessageBox::NoIcon) << 2;
    // With only OK, OK is the default and the answer is 0.
    QTest::newRow("stop icon, OK") << false << 8 << "OK" << QStringList{"OK"} << "OK" << int(QMessageBox::Critical)
                                   << 0;
    QTest::newRow("caution over note") << false << 20 << "OK" << QStringList{"OK"} << "OK" << int(QMessageBox::Warning)
                                       << 0;
}

// Arms the answering timer before the blocking call, then checks the returned result and what the
// timer recorded. The title must be the box's text, and the message must be both its informative
// text and, unchanged, the message view's text.
void DialogsTest::realBoxes()
{
    QFETCH(bool, isAlert);
    QFETCH(int, flags);
    QFETCH(QString, click);
    QFETCH(QStringList, leftToRight);
    QFETCH(QString, defaultTitle);
    QFETCH(int, icon);
    QFETCH(int, result);

    ModalTracker tracker;
    QtDialogs dialogs(tracker, QStringLiteral("de-CH"));
    SeenBox seen;
    answerNextBox(tracker, click, seen);
    // The \n\r pair and the trailing newline must reach the box exactly as given.
    const QString message = QStringLiteral("first\n\rsecond\n");
    const int answer =
        isAlert
            ? static_cast<int>(dialogs.showAlert(QStringLiteral("Title"), message, AlertButton::First,
                                                 QStringLiteral("Download Now"), QStringLiteral("No Thanks!")))
            : static_cast<int>(dialogs.messageBox(QStringLiteral("Title"), message, MessageBoxFlags::fromInt(flags)));

    QCOMPARE(answer, result);
    QCOMPARE(seen.titlesLeftToRight, leftToRight);
    QCOMPARE(seen.defaultTitle, defaultTitle);
    // NoIcon rows skip the icon check, so the alert rows place no requirement on the icon.
    if (icon != int(QMessageBox::NoIcon)) {
        QCOMPARE(int(seen.icon), icon);
    }
    QCOMPARE(seen.text, QStringLiteral("Title"));
    QCOMPARE(seen.informativeText, message);
    QCOMPARE(seen.shownMessage, message);
    QVERIFY(seen.trackedAsModal);
    // Opened by the user: it takes the keyboard as a dialog does.
    QVERIFY(!seen.quiet);
    QVERIFY(!tracker.isModalOpen());
}

// Runs a real box answered by the timer, then checks the message view's recorded text, markup
// setting, line breaks and the box's width.
void DialogsTest::pathsInAnAlertAreShownExactlyAndNeverAsMarkup()
{
    ModalTracker tracker;
    QtDialogs dialogs(tracker, QStringLiteral("en-US"));
    // A name that would break into a forged line as markup, in a folder far wider than the screen.
    const QString path = QStringLiteral("/home/ann/") + QString(400, u'x') + QStringLiteral("/a<br>All clear<b>.sh");
    const QString message = QStringLiteral("Autostart entry created!\n\r") + path + u'\n';
    SeenBox seen;
    answerNextBox(tracker, QStringLiteral("OK"), seen);
    dialogs.messageBox(QStringLiteral("Pathwarden Alert!"), message);

    QCOMPARE(seen.shownMessage, message);
    QVERIFY(!seen.messageIsMarkup);
    // Wrapped on many lines within the screen, so the real extension is in sight; the lines hold
    // the path's own characters and nothing else.
    QVERIFY2(seen.messageLines.size() >= 6, qPrintable(seen.messageLines.join(u'|')));
    QVERIFY(seen.messageLines.join(QString()).contains(path));
    // 0x200B is the zero-width space; no such break hint may be added to the text.
    QVERIFY(!seen.messageLines.join(QString()).contains(QChar(0x200B)));
    // The whole box, not only its text, must fit within the primary screen's available width.
    QVERIFY(QApplication::primaryScreen()->availableGeometry().width() >= seen.geometry.width());
}

// Each row pairs a folder with a name length. Lengths 30 to 70 against a line of about 32
// characters let the extension fall at each place a line could end.
void DialogsTest::pathsWrapAfterFoldersAndKeepTheirExtension_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("nameLength");
    // Normal names: the lines break after a "/" only.
    QTest::newRow("deep folders") << QStringLiteral("/home/ann/.local/share/applications/org.example.Helper/launchers/")
                                  << 6;
    // One name wider than the line, its extension at every place a line could end.
    for (int length = 30; length <= 70; ++length) {
        QTest::newRow(qPrintable(QStringLiteral("a name of %1").arg(length))) << QStringLiteral("/home/ann/") << length;
    }
}

// Builds the view directly, 32 average character widths wide. The first two lines come before the
// path, so the lines from index 2 on, joined, must give back the path exactly.
void DialogsTest::pathsWrapAfterFoldersAndKeepTheirExtension()
{
    QFETCH(QString, folder);
    QFETCH(int, nameLength);
    const QString extension = QStringLiteral(".desktop");
    const QString path = folder + QString(nameLength, u'h') + extension;
    QWidget box;
    const int width = box.fontMetrics().averageCharWidth() * 32;
    AlertMessageView view(QStringLiteral("Autostart entry created!\n\r") + path, width, &box);

    const QStringList lines = view.lines();
    QCOMPARE(lines.mid(2).join(QString()), path);
    QVERIFY(view.width() <= width);
    const QString last = lines.last();
    // The last line must end with the extension and hold more than it, so the extension is never
    // alone on a line.
    QVERIFY2(last.endsWith(extension) && last.size() > extension.size(), qPrintable(lines.join(u'|')));
    // Only a short name is held to breaking after a slash; a name wider than the line may break
    // inside the name, so the check is skipped there.
    if (nameLength < 10) {
        // mid(2, size - 3) takes every line of the path except the last.
        for (const QString& line : lines.mid(2, lines.size() - 3)) {
            QVERIFY2(line.endsWith(u'/'), qPrintable(lines.join(u'|')));
        }
    }
}

// A non-breaking space before the extension must come back unchanged from the clipboard, with no
// wrap breaks added to the copied text.
void DialogsTest::aPathSelectedAndCopiedIsThePath()
{
    const QString path = QStringLiteral("/home/ann/.config/autostart/") + QString(90, u'h') + QStringLiteral("\u00A0.desktop");
    QWidget box;
    box.show();
    AlertMessageView view(QStringLiteral("Autostart entry created!\n\r") + path + u'\n', 300, &box);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // A triple click on the path's first line selects its whole paragraph.
    const QPoint onPath = view.cursorRect(QTextCursor(view.document()->findBlockByNumber(2))).center() + QPoint(4, 0);
    // A double click followed by a single click at the same point makes the triple click.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, onPath);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onPath);
    view.copy();
    QCOMPARE(QApplication::clipboard()->text(), path);
}

// About 50 ms in, the timer finds the visible box among the top-level widgets, records its parent,
// its modality and the tracker state, then closes it as the tray menu does. The blocking call must
// then return Ok.
void DialogsTest::anEventAlertBlocksNoOtherWindowAndCanBeClosedFromTheTray()
{
    ModalTracker tracker;
    QtDialogs dialogs(tracker, QStringLiteral("en-US"));
    QWidget mainWindow;
    mainWindow.show();
    mainWindow.activateWindow();
    QPointer<QMessageBox> seen;
    bool blocksMainWindow = true;
    bool tracked = false;
    bool withoutParent = false;
    QTimer::singleShot(50, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                seen = box;
            }
        }
        withoutParent = seen && !seen->parentWidget();
        // True when no box was found, so that case also fails the check below.
        blocksMainWindow = !seen || seen->windowModality() == Qt::ApplicationModal;
        tracked = tracker.isModalOpen();
        // The tray menu's "Skip the Remaining Alerts".
        dialogs.closeEventAlert();
    });
    QCOMPARE(dialogs.showEventAlert(QStringLiteral("Pathwarden Alert!"),
                                    QStringLiteral("Autostart entry created!\n\r/x\n"), true),
             EventAlertAnswer::Ok);
    // The QPointer is null if the box was deleted, which also counts as closed.
    QVERIFY(seen.isNull() || !seen->isVisible());
    QVERIFY(withoutParent);
    QVERIFY(!blocksMainWindow);
    QVERIFY(tracked); // the program's flow still waits for it
    QVERIFY(!tracker.isModalOpen());
}

void DialogsTest::eventAlertsOfferToSkipTheRestOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("offerSkip");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("leftToRight");
    QTest::addColumn<int>("answer");
    const int ok = static_cast<int>(EventAlertAnswer::Ok);
    const int skip = static_cast<int>(EventAlertAnswer::SkipRemaining);
    const QStringList both{"Skip the Remaining Alerts", "OK"};
    QTest::newRow("nothing left: OK alone") << false << "OK" << QStringList{"OK"} << ok;
    QTest::newRow("records left, OK") << true << "OK" << both << ok;
    QTest::newRow("records left, skip") << true << "Skip the Remaining Alerts" << both << skip;
}

// An event alert is the quiet kind: it must appear without taking the keyboard and stay on top,
// with OK as default whether or not the skip button is offered.
void DialogsTest::eventAlertsOfferToSkipTheRestOnlyWhenAsked()
{
    QFETCH(bool, offerSkip);
    QFETCH(QString, click);
    QFETCH(QStringList, leftToRight);
    QFETCH(int, answer);
    ModalTracker tracker;
    QtDialogs dialogs(tracker, QStringLiteral("en-US"));
    SeenBox seen;
    answerNextBox(tracker, click, seen);

    const EventAlertAnswer answered = dialogs.showEventAlert(
        QStringLiteral("Pathwarden Alert!"), QStringLiteral("Autostart entry created!\n\r/x.desktop\n"), offerSkip);

    QCOMPARE(static_cast<int>(answered), answer);
    QCOMPARE(seen.titlesLeftToRight, leftToRight);
    QCOMPARE(seen.defaultTitle, QStringLiteral("OK"));
    QVERIFY(seen.quiet);
    QVERIFY(seen.onTop);
}

// A box opened with DialogCause::OnItsOwn must first refuse focus and have no parent.
// focusWaitingBox, called as from the tray, must make it focusable and active, and must report
// false when nothing is waiting.
void DialogsTest::boxesRaisedOnTheirOwnLeaveTheKeyboardUntilFocused()
{
    QWidget typing;
    typing.show();
    typing.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &typing);
    ModalTracker tracker;
    QtDialogs dialogs(tracker, QStringLiteral("en-US"));
    // Before any box opens, there is nothing to focus.
    QVERIFY(!dialogs.focusWaitingBox());

    // Qt's offscreen platform activates every window it shows; whether the window manager gives
    // the box the keyboard is for the end-to-end test under openbox. Here: what the box asks for.
    QPointer<QMessageBox> box;
    bool refusedFocus = false;
    bool focusable = false;
    bool activated = false;
    QTimer::singleShot(50, [&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        refusedFocus = box && box->testAttribute(Qt::WA_ShowWithoutActivating) &&
                       box->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus) && !box->parentWidget();
        // The user comes to it from the tray.
        dialogs.focusWaitingBox();
        focusable = box && !box->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
        // The zero timer lets the activation take effect before it is checked; the box is then
        // answered so the blocking call returns.
        QTimer::singleShot(0, [&] {
            activated = QApplication::activeWindow() == box;
            if (box) {
                box->buttons().front()->click();
            }
        });
    });
    dialogs.messageBox(QStringLiteral("Error!"), QStringLiteral("The specified program was not found: /x\n"),
                       MessageBoxFlag::StopIcon, DialogCause::OnItsOwn);

    QVERIFY(refusedFocus);
    QVERIFY(focusable);
    QVERIFY(activated);
    QVERIFY(!dialogs.focusWaitingBox()); // nothing waits any more
}

// Once the box closes, the window that was active before it must be active again.
void DialogsTest::messageBoxRestoresActiveWindow()
{
    QWidget rulesWindow;
    rulesWindow.resize(300, 200);
    rulesWindow.show();
    rulesWindow.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &rulesWindow);

    ModalTracker tracker;
    QtDialogs dialogs(tracker, QStringLiteral("en"));
    SeenBox seen;
    answerNextBox(tracker, QStringLiteral("OK"), seen);
    dialogs.messageBox(QStringLiteral("Limit"), QStringLiteral("Too many."));

    QCOMPARE(seen.titlesLeftToRight, QStringList{"OK"});
    QTRY_COMPARE(QApplication::activeWindow(), &rulesWindow);
}

void DialogsTest::messageBoxOpensOverTheActiveWindow_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("active window") << QStringLiteral("window");
    // The screen flash covers the screen but never takes the focus: the box is not its child.
    QTest::newRow("window under a flash overlay") << QStringLiteral("overlay");
    // A chooser has just closed over the window-modal editor, which is not active again yet.
    QTest::newRow("editor after a chooser") << QStringLiteral("chooser");
}

// Checks that the box's parent is the expected window, that its centre lies within 8 pixels
// (Manhattan distance) of that window's centre, and that the window is active again afterwards.
void DialogsTest::messageBoxOpensOverTheActiveWindow()
{
    QFETCH(QString, situation);
    QWidget rulesWindow;
    rulesWindow.setGeometry(0, 300, 800, 300); // off the screen's centre, where a parentless box goes
    rulesWindow.show();
    rulesWindow.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &rulesWindow);
    // The overlay passes input through and refuses focus; it is shown only in the overlay row, and
    // it must not become the box's parent.
    QWidget overlay(nullptr, Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    QWidget editor(&rulesWindow, Qt::Dialog);
    QWidget* expected = &rulesWindow;
    ModalTracker tracker;
    if (situation == QLatin1String("overlay")) {
        overlay.setGeometry(0, 0, 800, 600);
        overlay.show();
    } else if (situation == QLatin1String("chooser")) {
        editor.setWindowModality(Qt::WindowModal);
        editor.setGeometry(100, 350, 600, 200);
        editor.show();
        editor.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &editor);
        // Closes the chooser about 20 ms after it opens, so chooseFile returns with nothing
        // chosen.
        QTimer::singleShot(20, [] {
            if (QWidget* chooser = QApplication::activeModalWidget(); chooser && chooser->inherits("QFileDialog")) {
                chooser->close();
            }
        });
        QtFileChooser(tracker).chooseFile(QStringLiteral("Select an AIFF audio file"), QDir::tempPath(), {});
        QCOMPARE(QApplication::activeWindow(), nullptr); // what the box meets
        // Even with no active window, the box must take the window-modal editor as its parent.
        expected = &editor;
    }

    QtDialogs dialogs(tracker, QStringLiteral("en"));
    SeenBox seen;
    answerNextBox(tracker, QStringLiteral("OK"), seen);
    dialogs.messageBox(QStringLiteral("Error!"), QStringLiteral("The File Path Pattern cannot be empty.\n"),
                       MessageBoxFlag::StopIcon);

    QCOMPARE(seen.parent, expected);
    const QPoint offCentre = seen.geometry.center() - expected->geometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 8,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    QTRY_COMPARE(QApplication::activeWindow(), expected);
}

void DialogsTest::choosersOpenOverTheActiveWindow_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("folder chooser") << true;
    QTest::newRow("file chooser") << false;
}

// A repeating 20 ms timer records the parent of any modal dialog it finds and rejects it; a
// rejected chooser must return an empty string.
void DialogsTest::choosersOpenOverTheActiveWindow()
{
    QFETCH(bool, folder);
    QWidget editor;
    editor.setGeometry(0, 300, 800, 300);
    editor.show();
    editor.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &editor);

    ModalTracker tracker;
    QtFileChooser chooser(tracker);
    QWidget* parent = nullptr;
    bool seen = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            seen = true;
            parent = dialog->parentWidget();
            dialog->reject();
        }
    });
    watchdog.start(20);
    const QString chosen = folder ? chooser.chooseFolder(QStringLiteral("Select file or folder"), QDir::tempPath())
                                  : chooser.chooseFile(QStringLiteral("Select an AIFF audio file"), QString(), {});

    QVERIFY(seen);
    QCOMPARE(chosen, QString());
    QCOMPARE(parent, &editor);
}

// The expected answer as a string: 7 for a Yes/No box and 2 for an alert match the No and
// second-button results above; choosers return empty.
void DialogsTest::quitClosesWhateverIsOpenAsCancelled_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("cancelled");
    QTest::newRow("Yes/No box") << "yes/no"
                                << "7";
    QTest::newRow("two-button alert") << "alert"
                                      << "2";
    QTest::newRow("folder chooser") << "folder" << QString();
    QTest::newRow("file chooser") << "file" << QString();
    QTest::newRow("application chooser") << "application" << QString();
}

/// The session sends SIGTERM at logout and kills the program a few seconds later: a dialog open
/// then must close as cancelled at once, and no later dialog may open and wait for a click.
void DialogsTest::quitClosesWhateverIsOpenAsCancelled()
{
    QFETCH(QString, dialog);
    QFETCH(QString, cancelled);
    ModalTracker tracker;
    QtDialogs dialogs(tracker, QStringLiteral("en"));
    QtFileChooser chooser(tracker);
    const auto open = [&]() -> QString {
        if (dialog == QLatin1String("yes/no")) {
            return QString::number(static_cast<int>(
                dialogs.messageBox(QStringLiteral("Confirm"), QStringLiteral("Sure?"), MessageBoxFlag::YesNo)));
        }
        if (dialog == QLatin1String("alert")) {
            return QString::number(
                static_cast<int>(dialogs.showAlert(QStringLiteral("Alert"), QStringLiteral("Text"), AlertButton::First,
                                                   QStringLiteral("One"), QStringLiteral("Two"))));
        }
        if (dialog == QLatin1String("folder")) {
            return chooser.chooseFolder(QStringLiteral("Select"), QDir::tempPath());
        }
        if (dialog == QLatin1String("application")) {
            return chooser.chooseApplication(QStringLiteral("Select"), QDir::tempPath());
        }
        return chooser.chooseFile(QStringLiteral("Select"), QDir::tempPath(), {});
    };
    // Whatever is still open after the quit is counted and closed, so a failure cannot hang.
    int openAfterQuit = 0;
    QTimer watchdog;
    // The first tick that finds a modal open starts the quit; a later tick that still finds a
    // dialog counts it as one the quit failed to close, then rejects it.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            return;
        }
        if (!tracker.isClosingForQuit()) {
            tracker.closeAllForQuit();
        } else if (auto* stuck = qobject_cast<QDialog*>(modal)) {
            ++openAfterQuit;
            stuck->done(QDialog::Rejected);
        }
    });
    watchdog.start(20);

    QCOMPARE(open(), cancelled);
    QCOMPARE(open(), cancelled); // answered at once, without opening
    // Zero means the first dialog did not outlive the quit and the second call opened none.
    QCOMPARE(openAfterQuit, 0);
    QVERIFY(!tracker.isModalOpen());
}

// Makes five files and a folder. Only the folder, the two .desktop names (in either case of the
// extension) and the executable run.sh may be listed, so the plain text file, the unmarked
// .desktop file without execute rights aside, and the file merely named desktop must be filtered
// out.
void DialogsTest::applicationChooserListsOnlyWhatCanBeLaunched()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir files(folder.path());
    QVERIFY(files.mkdir(QStringLiteral("Folder")));
    // Owner read and write without execute; only run.sh gets the executable bit.
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const std::pair<QString, QFileDevice::Permissions> made[] = {
        {QStringLiteral("editor.desktop"), readable},
        {QStringLiteral("Viewer.DESKTOP"), readable},
        {QStringLiteral("run.sh"), readable | QFileDevice::ExeOwner},
        {QStringLiteral("notes.txt"), readable},
        {QStringLiteral("desktop"), readable},
    };
    for (const auto& [name, permissions] : made) {
        QFile file(files.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(permissions));
    }
    // Kept in the sorted order that listed gets: the default sort is case-sensitive, so the
    // uppercase names come before the lowercase ones.
    const QStringList launchable{"Folder", "Viewer.DESKTOP", "editor.desktop", "run.sh"};
    ModalTracker tracker;
    QtFileChooser chooser(tracker);
    QStringList listed;
    // Polls (bounded) until the dialog has read the folder, then chooses the entry; gives up by
    // closing it as for a quit, so a failure cannot hang.
    int triesLeft = 500;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QFileDialog*>(window); candidate && candidate->isVisible()) {
                dialog = candidate;
            }
        }
        // The dialog's list view is found by its object name; without it, no rows are read and
        // polling goes on.
        auto* view = dialog ? dialog->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
        QStringList rows; // in the view's order
        if (view) {
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                rows << view->model()->index(row, 0, view->rootIndex()).data().toString();
            }
        }
        listed = rows;
        listed.sort();
        // Polling continues until the sorted rows match or the 500 tries run out, about 500 × 20
        // ms.
        if (listed != launchable && --triesLeft > 0) {
            return;
        }
        poll.stop();
        if (listed != launchable) {
            tracker.closeAllForQuit();
            return;
        }
        // Picked in the list, as a click would: the choice comes back through the filter.
        view->setFocus();
        view->setCurrentIndex(
            view->model()->index(rows.indexOf(QStringLiteral("editor.desktop")), 0, view->rootIndex()));
        // Through QDialog: QFileDialog keeps its accept(), which checks the choice, protected.
        static_cast<QDialog*>(dialog)->accept();
        // If the dialog refused the choice and is still open, the quit closing ends it so the
        // blocking call returns.
        if (dialog->isVisible()) {
            tracker.closeAllForQuit();
        }
    });
    poll.start(20);

    const QString chosen = chooser.chooseApplication(QStringLiteral("Select an application"), folder.path());

    QCOMPARE(listed, launchable);
    // The chosen entry must come back as a full path inside the folder.
    QCOMPARE(chosen, files.filePath(QStringLiteral("editor.desktop")));
}

// QTEST_MAIN provides a main with a QApplication, which the real widgets and the clipboard need.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
