/*
 * Drives the action options row of one open rule editor: the field, its "Browse..." button and
 * Play follow the action popup through the table of `ActionFieldStates`. `setUp` runs once as the
 * sheet opens and picks the add or edit form, and the editor then calls `onActionChanged`,
 * `onBrowse` and `onPlay` as those controls report. A chosen sound must play for less than
 * `MaxSoundSeconds` and pass the path check. The edit form keeps its last chosen sound for the
 * caller even on Cancel, while the add form records it in the shared sound choice.
 */
#include "rules_ui/ActionOptionsRow.h"

#include "actions/AudioDuration.h"
#include "actions/SoundPlayer.h"
#include "core/SoundSuffixes.h"
#include "platform/Dialogs.h"
#include "platform/FileChooser.h"
#include "rules_ui/ActionFieldStates.h"
#include "rules_ui/ChosenPath.h"
#include "rules_ui/RuleTextField.h"
#include "rules_ui/RulesContext.h"
#include "rules_ui/SoundChoice.h"

#include <QComboBox>
#include <QPushButton>

#include <utility>

namespace {

// A duration counted as 4 whole seconds passes and 5 is refused, which matches the error text's
// "up to 4 seconds".
constexpr qint64 MaxSoundSeconds = 5; // whole seconds; a sound must play for less

/// Where the application chooser opens: the desktop entries of the installed programs.
const QString ApplicationsFolder = QStringLiteral("/usr/share/applications");

/// The options row's states for the action named exactly `name`; none for any other text.
const ActionFieldStates* fieldStatesOf(QStringView name)
{
    // Text that names no action gives null, and each caller then leaves the row as it was.
    const std::optional<Action> action = parseAction(name);
    return action ? &actionFieldStates(*action) : nullptr;
}

} // namespace

// The form follows from whether a rule was given, so it and `m_editedRule` always agree.
ActionOptionsRow::ActionOptionsRow(RulesContext& context, RuleEditorSheet& sheet, std::optional<Rule> editedRule)
    : m_context(context)
    , m_sheet(sheet)
    , m_form(editedRule ? EditorForm::Edit : EditorForm::Add)
    , m_editedRule(std::move(editedRule))
{
}

void ActionOptionsRow::setUp()
{
    if (m_editedRule) {
        setUpEditForm(*m_editedRule);
    } else {
        setUpAddForm();
    }
}

void ActionOptionsRow::setUpAddForm()
{
    // The add form opens on the popup's first action.
    const ActionFieldStates& states = actionFieldStates(AllActions.front());
    // The field starts empty, whatever an earlier use of the sheet left in it.
    m_sheet.optionsField->clear();
    m_sheet.optionsField->setEnabled(states.optionsEnabled);
    m_sheet.optionsField->setTypingLimit(states.typingLimit);
    m_sheet.optionsField->setPlaceholderText(QString::fromUtf8(states.addFormPlaceholder));
    m_sheet.optionsBrowse->setEnabled(states.browse != OptionsBrowse::Nothing);
    // Play stays off until a sound has been chosen.
    m_sheet.play->setEnabled(false);
}

void ActionOptionsRow::setUpEditForm(const Rule& rule)
{
    m_sheet.optionsField->setText(rule.actionOptions);
    // A popup with nothing selected (a stored action that names no action) reads as empty text,
    // which has no states, so the field gets the `None` limit.
    const QString selected = m_sheet.actions->currentIndex() >= 0 ? m_sheet.actions->currentText() : QString();
    const ActionFieldStates* const selectedStates = fieldStatesOf(selected);
    m_sheet.optionsField->setTypingLimit(selectedStates ? selectedStates->typingLimit : OptionsTypingLimit::None);
    // The enabling follows the stored action as written, not the popup's case-blind match.
    if (const ActionFieldStates* const states = fieldStatesOf(rule.action)) {
        m_sheet.optionsField->setEnabled(states->optionsEnabled);
        m_sheet.optionsBrowse->setEnabled(states->browse != OptionsBrowse::Nothing);
        m_sheet.optionsField->setPlaceholderText(QString());
    }
    // Play follows the stored options, not the action, so a stored sound path enables it even
    // under another action.
    m_sheet.play->setEnabled(mentionsPlayableSound(rule.actionOptions));
}

void ActionOptionsRow::onActionChanged()
{
    const ActionFieldStates* const states = fieldStatesOf(m_sheet.actions->currentText());
    // Text that names no action leaves the whole row untouched.
    if (!states) {
        return;
    }
    RuleTextField& field = *m_sheet.optionsField;
    // Only an action without options clears the field, so switching between two actions with
    // options keeps what was typed.
    if (!states->optionsEnabled) {
        field.clear();
    }
    field.setEnabled(states->optionsEnabled);
    m_sheet.optionsBrowse->setEnabled(states->browse != OptionsBrowse::Nothing);
    // The edit form keeps the empty placeholder that it was given as it opened.
    if (m_form == EditorForm::Add) {
        field.setPlaceholderText(QString::fromUtf8(states->addFormPlaceholder));
    }
}

void ActionOptionsRow::onBrowse()
{
    const ActionFieldStates* const states = fieldStatesOf(m_sheet.actions->currentText());
    if (!states) {
        return;
    }
    switch (states->browse) {
    case OptionsBrowse::Sound:
        browseForSound();
        return;
    case OptionsBrowse::Application:
        browseForApplication();
        return;
    case OptionsBrowse::Nothing:
        return;
    }
}

void ActionOptionsRow::browseForSound()
{
    const QString sound = chooseShortSound();
    if (!mayUseChosenPath(m_context.dialogs, sound)) {
        return;
    }
    // In the edit form a cancel changes nothing; only a real choice replaces the field and enables
    // Play.
    if (m_form == EditorForm::Edit) {
        if (!sound.isEmpty()) {
            m_sheet.optionsField->setText(sound);
            m_sheet.play->setEnabled(true);
            // The rule keeps it at once, so the choice survives a Cancel of the sheet.
            m_keptSound = sound;
        }
    } else {
        // The add form enables Play and records the result even after a cancel; `onPlay` then does
        // nothing for the empty result.
        m_sheet.play->setEnabled(true);
        m_lastSoundResult = sound;
        if (!sound.isEmpty()) {
            m_context.soundChoice.chosenSoundPath = sound;
            m_sheet.optionsField->setText(sound);
        }
    }
}

void ActionOptionsRow::browseForApplication()
{
    const QString application =
        m_context.fileChooser.chooseApplication(QStringLiteral("Select an application"), ApplicationsFolder);
    // An empty result is a cancel and changes nothing.
    if (!application.isEmpty() && mayUseChosenPath(m_context.dialogs, application)) {
        m_sheet.optionsField->setText(application);
    }
}

void ActionOptionsRow::onPlay()
{
    // The edit form plays a sound only when its text mentions a playable one; otherwise Play does
    // nothing.
    if (m_editedRule) {
        // The rule's own sound, not the field's text: the one stored, or the one chosen since.
        const QString sound = m_keptSound.value_or(m_editedRule->actionOptions);
        if (mentionsPlayableSound(sound)) {
            m_context.sounds.replaceCurrentSound(sound);
        }
        return;
    }
    // The add form has nothing to play until the chooser has given a sound.
    if (m_lastSoundResult.isEmpty()) {
        return;
    }
    // Playing also makes the sound the shared chosen one again, in case something else changed it
    // since.
    m_context.soundChoice.chosenSoundPath = m_lastSoundResult;
    m_context.sounds.replaceCurrentSound(m_lastSoundResult);
}

QString ActionOptionsRow::chooseShortSound()
{
    const QString title = m_form == EditorForm::Edit ? QStringLiteral("Select an AIFF Audio File")
                                                     : QStringLiteral("Select an AIFF audio file");
    // The loop asks again after each refused file, so it returns only a short enough sound or the
    // empty text of a cancel.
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
