#include "rules_ui/ActionOptionsRow.h"

#include "actions/AudioDuration.h"
#include "actions/SoundPlayer.h"
#include "core/Action.h"
#include "core/SoundSuffixes.h"
#include "platform/Dialogs.h"
#include "platform/FileChooser.h"
#include "rules_ui/ChosenPath.h"
#include "rules_ui/RuleTextField.h"
#include "rules_ui/RulesContext.h"
#include "rules_ui/SoundChoice.h"

#include <QComboBox>
#include <QPushButton>

namespace {

constexpr qint64 MaxSoundSeconds = 5; // whole seconds; a sound must play for less
const QString DisplayAlert = actionName(Action::DisplayAlert);
const QString PlaySound = actionName(Action::PlaySound);
const QString FlashScreen = actionName(Action::FlashScreen);
const QString LogEvent = actionName(Action::LogEvent);
const QString LaunchApp = actionName(Action::LaunchApp);

/// Where the application chooser opens: the desktop entries of the installed programs.
const QString ApplicationsFolder = QStringLiteral("/usr/share/applications");

bool isKnownAction(const QString& action)
{
    return action == DisplayAlert || action == PlaySound || action == FlashScreen || action == LogEvent ||
           action == LaunchApp;
}

} // namespace

ActionOptionsRow::ActionOptionsRow(RulesContext& context, RuleEditorSheet& sheet, EditorForm form,
                                   std::optional<qsizetype> editedRule)
    : m_context(context)
    , m_sheet(sheet)
    , m_form(form)
    , m_editedRule(editedRule)
{
}

void ActionOptionsRow::setUp()
{
    if (m_form == EditorForm::Add) {
        setUpAddForm();
    } else {
        setUpEditForm(editedRule());
    }
}

void ActionOptionsRow::setUpAddForm()
{
    m_sheet.optionsField->clear();
    m_sheet.optionsField->setEnabled(true);
    m_sheet.optionsField->setTypingLimit(OptionsTypingLimit::Message);
    m_sheet.optionsField->setPlaceholderText(QStringLiteral("Enter a custom message up to 128 characters"));
    m_sheet.optionsBrowse->setEnabled(false);
    m_sheet.play->setEnabled(false);
}

void ActionOptionsRow::setUpEditForm(const Rule& rule)
{
    m_sheet.optionsField->setText(rule.actionOptions);
    const QString selected = m_sheet.actions->currentIndex() >= 0 ? m_sheet.actions->currentText() : QString();
    if (selected == DisplayAlert) {
        m_sheet.optionsField->setTypingLimit(OptionsTypingLimit::Message);
    } else if (selected == PlaySound || selected == LaunchApp) {
        m_sheet.optionsField->setTypingLimit(OptionsTypingLimit::Path);
    } else {
        m_sheet.optionsField->setTypingLimit(OptionsTypingLimit::None);
    }
    // The enabling follows the stored action as written, not the popup's case-blind match.
    const QString& action = rule.action;
    if (action == DisplayAlert) {
        m_sheet.optionsField->setEnabled(true);
        m_sheet.optionsBrowse->setEnabled(false);
    } else if (action == PlaySound || action == LaunchApp) {
        m_sheet.optionsField->setEnabled(true);
        m_sheet.optionsBrowse->setEnabled(true);
    } else if (action == FlashScreen || action == LogEvent) {
        m_sheet.optionsField->setEnabled(false);
        m_sheet.optionsBrowse->setEnabled(false);
    }
    if (isKnownAction(action)) {
        m_sheet.optionsField->setPlaceholderText(QString());
    }
    m_sheet.play->setEnabled(mentionsPlayableSound(rule.actionOptions));
}

void ActionOptionsRow::onActionChanged()
{
    const QString action = m_sheet.actions->currentText();
    const bool add = m_form == EditorForm::Add;
    RuleTextField& field = *m_sheet.optionsField;
    if (action == DisplayAlert) {
        field.setEnabled(true);
        m_sheet.optionsBrowse->setEnabled(false);
        if (add) {
            field.setPlaceholderText(QStringLiteral("Enter a custom message up to 128 characters"));
        }
    } else if (action == PlaySound) {
        field.setEnabled(true);
        m_sheet.optionsBrowse->setEnabled(true);
        if (add) {
            field.setPlaceholderText(QStringLiteral("Select a custom .AIFF audio file"));
        }
    } else if (action == FlashScreen || action == LogEvent) {
        field.clear();
        field.setEnabled(false);
        m_sheet.optionsBrowse->setEnabled(false);
        if (add) {
            field.setPlaceholderText(QString());
        }
    } else if (action == LaunchApp) {
        field.setEnabled(true);
        m_sheet.optionsBrowse->setEnabled(true);
        if (add) {
            field.setPlaceholderText(QStringLiteral("Select an .app bundle"));
        }
    }
}

void ActionOptionsRow::onBrowse()
{
    if (m_sheet.actions->currentText() == PlaySound) {
        const QString sound = chooseShortSound();
        if (!mayUseChosenPath(m_context.dialogs, sound)) {
            return;
        }
        if (m_form == EditorForm::Edit) {
            if (!sound.isEmpty()) {
                m_sheet.optionsField->setText(sound);
                m_sheet.play->setEnabled(true);
                // Kept in the rule at once, so the choice survives a Cancel of the sheet.
                editedRule().actionOptions = sound;
            }
        } else {
            m_sheet.play->setEnabled(true);
            m_lastSoundResult = sound;
            if (!sound.isEmpty()) {
                m_context.soundChoice.chosenSoundPath = sound;
                m_sheet.optionsField->setText(sound);
            }
        }
    }
    if (m_sheet.actions->currentText() == LaunchApp) {
        const QString application =
            m_context.fileChooser.chooseApplication(QStringLiteral("Select an application"), ApplicationsFolder);
        if (!application.isEmpty() && mayUseChosenPath(m_context.dialogs, application)) {
            m_sheet.optionsField->setText(application);
        }
    }
}

void ActionOptionsRow::onPlay()
{
    if (m_form == EditorForm::Edit) {
        const QString& sound = editedRule().actionOptions;
        if (mentionsPlayableSound(sound)) {
            m_context.sounds.replaceCurrentSound(sound);
        }
        return;
    }
    if (m_lastSoundResult.isEmpty()) {
        return;
    }
    m_context.soundChoice.chosenSoundPath = m_lastSoundResult;
    m_context.sounds.replaceCurrentSound(m_lastSoundResult);
}

QString ActionOptionsRow::chooseShortSound()
{
    const QString title = m_form == EditorForm::Edit ? QStringLiteral("Select an AIFF Audio File")
                                                     : QStringLiteral("Select an AIFF audio file");
    for (;;) {
        const QString sound = m_context.fileChooser.chooseFile(title, QString(), {soundFileNameFilter()});
        // A cancel gives the empty text, whose playing time is 0, so it always ends the loop.
        if (audioDurationWholeSeconds(sound) < MaxSoundSeconds) {
            return sound;
        }
        m_context.dialogs.messageBox(
            QStringLiteral("Error!"),
            QStringLiteral(
                "The audio duration is too long.\nThis program only allows audio files up to 4 seconds long.\n"),
            MessageBoxFlag::CautionIcon);
    }
}

Rule& ActionOptionsRow::editedRule()
{
    return m_context.rules[*m_editedRule];
}
