#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

#include <vector>

/// Bits of the `messageBox` flags: which buttons and which icon the box shows. The numbers are
/// fixed, since callers combine and tests compare them.
enum class MessageBoxFlag {
    YesNo = 1,
    YesNoCancel = 2,
    NoteIcon = 4,
    StopIcon = 8,
    CautionIcon = 16,
};
using MessageBoxFlags = QFlags<MessageBoxFlag>;
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageBoxFlags)

/// What `messageBox` answers: the button clicked, by a fixed number that tests compare.
enum class MessageBoxResult {
    Ok = 0,
    Cancel = 2,
    Yes = 6,
    No = 7,
};

/// The button of a `showAlert`, by its number: button 1 or button 2.
enum class AlertButton {
    First = 1,
    Second = 2,
};

/// Why a dialog appears: as the answer to something the user did in the program (it takes the
/// keyboard), or on its own, raised by a file event or a finished check (it appears on top but
/// leaves the keyboard where it is, so that a key typed elsewhere never answers it).
enum class DialogCause { UserAction, OnItsOwn };

/// How the box of a Display Alert was answered.
enum class EventAlertAnswer {
    Ok = 0,
    /// "Skip the Remaining Alerts": the rest of the delivery shows no alert.
    SkipRemaining = 1,
};

/// The icon a dialog shows; `Standard` is the program's own icon.
enum class DialogIcon { Standard, Note, Stop, Caution };

/// One button of a dialog: its title and the number the dialog answers when it is clicked (an
/// `AlertButton` or a `MessageBoxResult`).
struct DialogButton {
    QString title;
    int result = 0;

    friend bool operator==(const DialogButton&, const DialogButton&) = default;
};

/// The titles of Yes, No and Cancel in a language.
struct YesNoCancelTitles {
    QString yes;
    QString no;
    QString cancel;
};

/// The first of the user's preferred interface languages, such as "de-DE"; empty when none.
QString firstPreferredLanguage();

/// The Yes/No/Cancel titles for a language tag, by its prefix (fr, de, it, es), else English.
YesNoCancelTitles yesNoCancelTitles(const QString& language);

/// The icon that `messageBox` flags select: caution wins over note, note over stop.
DialogIcon messageBoxIcon(MessageBoxFlags flags);

/// The buttons of a `messageBox` from right to left (the rightmost is the default), or an empty
/// list for a box with only its OK button.
std::vector<DialogButton> messageBoxButtons(MessageBoxFlags flags, const QString& language);

/// The buttons of a `showAlert` from right to left: with a button 2 title, button 2 rightmost
/// (answering 2) and button 1 to its left (answering 1); otherwise button 1 alone.
std::vector<DialogButton> alertButtons(const QString& button1Title, const QString& button2Title);

/// The program's two modal dialogs and bringing the program to the front. Every implementation
/// holds a `ModalTracker::Guard` while its dialog is open, so file batches wait.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    /// Shows an alert with one or two buttons and waits; answers the clicked button.
    /// `defaultButton` names the button that Return presses. Every alert shows the program's icon.
    virtual AlertButton showAlert(const QString& title, const QString& message, AlertButton defaultButton,
                                  const QString& button1Title, const QString& button2Title,
                                  DialogCause cause = DialogCause::UserAction) = 0;

    /// Shows a message box and waits; answers Yes, No, Cancel or Ok (a box with only OK). The
    /// window that was active before is active again afterwards.
    virtual MessageBoxResult messageBox(const QString& title, const QString& message, MessageBoxFlags flags = {},
                                        DialogCause cause = DialogCause::UserAction) = 0;

    /// Shows the box of a Display Alert action (the program's icon, OK, and with `offerSkip`
    /// "Skip the Remaining Alerts" beside it) on its own, and waits; answers the button clicked.
    /// It has no parent and does not block the program's other windows or its tray icon, whose
    /// menu can close it (`closeEventAlert`).
    virtual EventAlertAnswer showEventAlert(const QString& title, const QString& message, bool offerSkip) = 0;
    /// Closes the open `showEventAlert` box, if any, as if OK was clicked.
    virtual void closeEventAlert() = 0;
    /// Gives the keyboard to the box that appeared on its own and waits now; false when none does.
    virtual bool focusWaitingBox() = 0;

    /// Brings the program's windows to the front.
    virtual void activateSelf() = 0;
};
