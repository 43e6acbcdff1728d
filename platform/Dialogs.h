#pragma once

#include <QString>
#include <QStringList>

#include <vector>

/// Bits of the `messageBox` flags, combined by addition.
namespace MessageBoxFlag {
inline constexpr int YesNo = 1;
inline constexpr int YesNoCancel = 2;
inline constexpr int NoteIcon = 4;
inline constexpr int StopIcon = 8;
inline constexpr int CautionIcon = 16;
} // namespace MessageBoxFlag

/// What `messageBox` answers.
namespace MessageBoxResult {
inline constexpr int Ok = 0;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace MessageBoxResult

/// The icon a dialog shows; `Standard` is the program's own icon.
enum class DialogIcon { Standard, Note, Stop, Caution };

/// One button of a dialog: its title and the number the dialog answers when it is clicked.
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
DialogIcon messageBoxIcon(int flags);

/// The buttons of a `messageBox` from right to left (the rightmost is the default), or an empty
/// list for a box with only its OK button.
std::vector<DialogButton> messageBoxButtons(int flags, const QString& language);

/// The buttons of a `showAlert` from right to left: with a button 2 title, button 2 rightmost
/// (answering 2) and button 1 to its left (answering 1); otherwise button 1 alone.
std::vector<DialogButton> alertButtons(const QString& button1Title, const QString& button2Title);

/// The program's two modal dialogs and bringing the program to the front. Every implementation
/// holds a `ModalTracker::Guard` while its dialog is open, so file batches wait.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    /// Shows an alert with one or two buttons and waits; answers 1 or 2, the clicked button.
    /// `defaultButton` (1 or 2) names the button that Return presses; `iconKind` is accepted
    /// for the callers' sake, every alert shows the program's icon.
    virtual int showAlert(const QString& title, const QString& message, const QString& iconKind, int defaultButton,
                          const QString& button1Title, const QString& button2Title) = 0;

    /// Shows a message box and waits; answers 6 (Yes), 7 (No), 2 (Cancel) or 0 (OK only). The
    /// window that was active before is active again afterwards.
    virtual int messageBox(const QString& title, const QString& message, int flags = 0) = 0;

    /// Brings the program's windows to the front.
    virtual void activateSelf() = 0;
};
