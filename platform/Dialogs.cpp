/*
 * Builds the titles, icon and buttons of message boxes and alerts: messageBoxButtons picks Yes, No
 * and Cancel titles for the language through yesNoCancelTitles, and each button carries its
 * MessageBoxResult or AlertButton value as an int.
 */
#include "platform/Dialogs.h"

#include <QLocale>

QString firstPreferredLanguage()
{
    // An empty system language list gives an empty string, which matches no prefix and so falls
    // through to the English titles.
    return QLocale::system().uiLanguages().value(0);
}

YesNoCancelTitles yesNoCancelTitles(const QString& language)
{
    // Tested in this order, by prefix, as the user's first language tag.
    if (language.startsWith(QLatin1String("fr"))) {
        return {QStringLiteral("Oui"), QStringLiteral("Non"), QStringLiteral("Annuler")};
    }
    if (language.startsWith(QLatin1String("de"))) {
        return {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")};
    }
    if (language.startsWith(QLatin1String("it"))) {
        return {QStringLiteral("S\u00CC"), QStringLiteral("NO"), QStringLiteral("Annulla")};
    }
    if (language.startsWith(QLatin1String("es"))) {
        return {QStringLiteral("S\u00ED"), QStringLiteral("No"), QStringLiteral("Cancelar")};
    }
    return {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};
}

DialogIcon messageBoxIcon(MessageBoxFlags flags)
{
    // Checked in this order, so with several icon flags set Caution wins over Note, and Note over
    // Stop.
    if (flags.testFlag(MessageBoxFlag::CautionIcon)) {
        return DialogIcon::Caution;
    }
    if (flags.testFlag(MessageBoxFlag::NoteIcon)) {
        return DialogIcon::Note;
    }
    if (flags.testFlag(MessageBoxFlag::StopIcon)) {
        return DialogIcon::Stop;
    }
    return DialogIcon::Standard;
}

std::vector<DialogButton> messageBoxButtons(MessageBoxFlags flags, const QString& language)
{
    // Without YesNo or YesNoCancel there are no buttons at all; YesNoCancel alone still gives Yes
    // and No before Cancel.
    if (!flags.testAnyFlags(MessageBoxFlag::YesNo | MessageBoxFlag::YesNoCancel)) {
        return {};
    }
    const YesNoCancelTitles titles = yesNoCancelTitles(language);
    std::vector<DialogButton> buttons{{titles.yes, static_cast<int>(MessageBoxResult::Yes)},
                                      {titles.no, static_cast<int>(MessageBoxResult::No)}};
    if (flags.testFlag(MessageBoxFlag::YesNoCancel)) {
        buttons.push_back({titles.cancel, static_cast<int>(MessageBoxResult::Cancel)});
    }
    return buttons;
}

std::vector<DialogButton> alertButtons(const QString& button1Title, const QString& button2Title)
{
    // An empty second title gives a single button; otherwise the second title comes first in the
    // list and the first title last.
    if (button2Title.isEmpty()) {
        return {{button1Title, static_cast<int>(AlertButton::First)}};
    }
    return {{button2Title, static_cast<int>(AlertButton::Second)},
            {button1Title, static_cast<int>(AlertButton::First)}};
}
