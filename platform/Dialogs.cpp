#include "platform/Dialogs.h"

#include <QLocale>

QString firstPreferredLanguage()
{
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

DialogIcon messageBoxIcon(int flags)
{
    if (flags & MessageBoxFlag::CautionIcon) {
        return DialogIcon::Caution;
    }
    if (flags & MessageBoxFlag::NoteIcon) {
        return DialogIcon::Note;
    }
    if (flags & MessageBoxFlag::StopIcon) {
        return DialogIcon::Stop;
    }
    return DialogIcon::Standard;
}

std::vector<DialogButton> messageBoxButtons(int flags, const QString& language)
{
    if (!(flags & (MessageBoxFlag::YesNo | MessageBoxFlag::YesNoCancel))) {
        return {};
    }
    const YesNoCancelTitles titles = yesNoCancelTitles(language);
    std::vector<DialogButton> buttons{{titles.yes, MessageBoxResult::Yes}, {titles.no, MessageBoxResult::No}};
    if (flags & MessageBoxFlag::YesNoCancel) {
        buttons.push_back({titles.cancel, MessageBoxResult::Cancel});
    }
    return buttons;
}

std::vector<DialogButton> alertButtons(const QString& button1Title, const QString& button2Title)
{
    if (button2Title.isEmpty()) {
        return {{button1Title, 1}};
    }
    return {{button2Title, 2}, {button1Title, 1}};
}
