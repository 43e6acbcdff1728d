/*
 * Runs one rule editor sheet for adding or editing a rule. `run` opens the sheet and then waits
 * for program events itself: it hands tray events over and dispatches only this window's control
 * events, until Save yields a valid rule or Cancel or a quit ends it. `open` creates the sheet,
 * the extension token field and the action options row, and `closeRuleSheet` tears them down in an
 * order that stops the token field from reporting into a closed editor. Every pattern, preset or
 * folder change refills the trigger popup and then reapplies the enabling that the chosen trigger
 * calls for. `ruleToSave` checks the extension count, the empty fields and duplicates among the
 * other rules before it builds the rule.
 */
#include "rules_ui/RuleEditor.h"

#include "core/Action.h"
#include "core/PatternPresets.h"
#include "core/RuleValidation.h"
#include "core/RulesFile.h"
#include "core/TextRules.h"
#include "platform/Dialogs.h"
#include "platform/FileChooser.h"
#include "platform/ProgramEventQueue.h"
#include "rules_ui/ChosenPath.h"
#include "rules_ui/ExtensionTokenField.h"
#include "rules_ui/RuleTextField.h"
#include "rules_ui/RulesContext.h"
#include "rules_ui/RulesIds.h"
#include "rules_ui/RulesWindow.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

#include <utility>

namespace {

// The names come in the order of `AllActions`, so popup index 0 is `AllActions.front()`, the
// action that the options row sets the add form up for.
QStringList actionNames()
{
    QStringList names;
    for (const Action action : AllActions) {
        names.append(actionName(action));
    }
    return names;
}

// An index of -1 reads as empty text, so the checks in `ruleToSave` treat an unselected popup as a
// missing choice.
QString selectedText(const QComboBox& popup)
{
    return popup.currentIndex() >= 0 ? popup.currentText() : QString();
}

} // namespace

RuleEditor::RuleEditor(RulesContext& context, RulesWindow& rulesWindow, std::optional<Rule> rule, RuleList otherRules)
    : m_context(context)
    , m_rulesWindow(rulesWindow)
    , m_form(rule ? EditorForm::Edit : EditorForm::Add)
    , m_rule(std::move(rule))
    , m_otherRules(std::move(otherRules))
{
}

RuleEditor::~RuleEditor() = default;

RuleEditorResult RuleEditor::run()
{
    m_context.dialogs.activateSelf();
    open();
    // When the program quits, the loop ends with nothing saved: the editor closes as if cancelled.
    while (!m_context.quitRequested) {
        const ProgramEvent event = m_context.events.waitForEvent();
        if (handOverTrayEvent(m_context, event, {&m_rulesWindow, m_sheet.get()})) {
            continue;
        }
        // Everything else but this window's control events is consumed and dropped.
        if (event.kind != ProgramEventKind::Control || event.windowId != WindowId::RuleEditor) {
            continue;
        }
        // Only Save with a valid rule, or Cancel, returns true and ends the loop.
        if (dispatchControl(event.idAs<EditorControl>())) {
            break;
        }
    }
    // The result is read before `closeRuleSheet`, which destroys the options row that holds the
    // kept sound.
    RuleEditorResult result{m_savedRule, m_options->keptSound()};
    closeRuleSheet();
    return result;
}

void RuleEditor::open()
{
    // A new sheet is made on each open, and `closeRuleSheet` destroys it again.
    m_sheet = std::make_unique<RuleEditorSheet>(m_form, m_context.events, m_rulesWindow);
    RuleEditorSheet& sheet = *m_sheet;
    sheet.patternField->setTypingLimit(1024);
    sheet.presets->addItems(patternPresets(m_context.locations));
    sheet.presets->setCurrentIndex(0);
    const QStringList actions = actionNames();
    sheet.actions->addItems(actions);
    if (m_form == EditorForm::Add) {
        sheet.patternField->setPlaceholderText(QStringLiteral("Enter or choose a directory path"));
        sheet.triggers->addItems(ordinaryTriggers());
        sheet.triggers->setCurrentIndex(0);
        createExtensionField(
            {QStringLiteral(".mp4"), QStringLiteral(".zip"), QStringLiteral(".html"), QStringLiteral(".png")});
        // Index 0 matches the first action, whose states `ActionOptionsRow::setUpAddForm` applies.
        sheet.actions->setCurrentIndex(0);
    } else {
        sheet.patternField->setText(m_rule->filePattern);
        createExtensionField(splitExtensionTokens(m_rule->extensions));
        // A stored action that names none of the popup's selects nothing: Save then asks for one.
        sheet.actions->setCurrentIndex(static_cast<int>(findChoice(actions, m_rule->action).value_or(-1)));
    }
    // The options row is made only after the popup is filled and selected, because the edit form's
    // setup reads the popup's current text.
    m_options = std::make_unique<ActionOptionsRow>(m_context, sheet, m_rule);
    m_options->setUp();
    if (m_form == EditorForm::Add) {
        // The add form starts from the empty pattern and has no trigger to prefer.
        fillTriggerChoices(sheet.patternField->text(), QString());
    } else {
        fillTriggerChoices(m_rule->filePattern, m_rule->trigger);
        applyTriggerSelection();
    }
    sheet.show();
}

void RuleEditor::createExtensionField(const QStringList& tokens)
{
    // As a child of the sheet's slot, the field belongs to the sheet's widget tree; its geometry
    // fills the slot.
    auto* field = new ExtensionTokenField(m_sheet->tokenSlot);
    field->setObjectName(QStringLiteral("ExtensionTokenField"));
    field->setGeometry(m_sheet->tokenSlot->rect());
    // Made after the sheet's other controls, the field would otherwise come last on Tab; its
    // chips' × buttons follow its entry.
    QWidget::setTabOrder(m_sheet->triggers, field->entry());
    // The tokens are set before the connection below exists, and `setTokens` does not report them
    // anyway.
    field->setTokens(tokens);
    m_tokenField = field;
    // The connection ends with the field or the editor's sheet, whichever goes first.
    QObject::connect(field, &ExtensionTokenField::tokensEdited, m_sheet.get(), [this] { onExtensionTokensChanged(); });
}

void RuleEditor::onExtensionTokensChanged()
{
    if (!m_tokenField) {
        return;
    }
    const QStringList tokens = m_tokenField->tokens();
    // Up to `MaxExtensions` tokens, counting the text being typed, are accepted silently.
    if (tokens.size() <= MaxExtensions) {
        return;
    }
    // With `MaxExtensions` + 1 tokens, the last one is dropped; when that was the typed text,
    // `setTokens` also empties the entry.
    m_tokenField->setTokens(tokens.first(MaxExtensions));
    m_context.dialogs.messageBox(QStringLiteral("Limit"),
                                 QStringLiteral("Maximum of %1 extensions allowed.").arg(MaxExtensions));
}

bool RuleEditor::dispatchControl(EditorControl id)
{
    switch (id) {
    case EditorControl::PatternField:
        onPatternEvent();
        break;
    case EditorControl::PatternBrowse:
        chooseFolder();
        break;
    case EditorControl::Presets:
        onPresetChosen();
        break;
    case EditorControl::Trigger:
        applyTriggerSelection();
        break;
    case EditorControl::Action:
        m_options->onActionChanged();
        break;
    case EditorControl::OptionsBrowse:
        m_options->onBrowse();
        break;
    case EditorControl::Play:
        m_options->onPlay();
        break;
    case EditorControl::Save:
        m_savedRule = ruleToSave();
        // A refused rule returns false, so the sheet stays open for a correction.
        return m_savedRule.has_value();
    case EditorControl::Cancel:
        return true;
    default:
        break;
    }
    return false;
}

void RuleEditor::fillTriggerChoices(const QString& pattern, const QString& preferredTrigger)
{
    QComboBox& triggers = *m_sheet->triggers;
    // The popup is cleared first, so its choices are exactly those that fit the pattern;
    // `preferredChoice` then picks the index to select.
    triggers.clear();
    const QStringList choices = triggerChoicesFor(pattern, m_context.locations);
    triggers.addItems(choices);
    triggers.setCurrentIndex(static_cast<int>(preferredChoice(choices, preferredTrigger)));
}

void RuleEditor::applyTriggerSelection()
{
    // A volume trigger disables both the token field and the presets.
    const bool ordinary = !isVolumeTrigger(selectedText(*m_sheet->triggers));
    // A disabled token field keeps its tokens.
    if (m_tokenField) {
        m_tokenField->setEnabled(ordinary);
    }
    m_sheet->presets->setEnabled(ordinary);
}

QString RuleEditor::currentTrigger() const
{
    return selectedText(*m_sheet->triggers);
}

void RuleEditor::onPatternEvent()
{
    // The edit form keeps preferring the stored trigger; the add form prefers none.
    const QString preferred = m_rule ? m_rule->trigger : QString();
    fillTriggerChoices(m_sheet->patternField->text(), preferred);
    applyTriggerSelection();
}

void RuleEditor::onPresetChosen()
{
    QString preset = m_sheet->presets->currentText();
    // The custom preset leaves the pattern as it is.
    if (preset == QLatin1String(CustomPreset)) {
        return;
    }
    QString preferred;
    // Only the edit form trims a volume pattern and keeps the current trigger; the add form takes
    // the preset as it is.
    if (m_form == EditorForm::Edit) {
        preset = trimVolumePattern(preset, m_context.locations);
        preferred = currentTrigger();
    }
    m_sheet->patternField->setText(preset);
    fillTriggerChoices(preset, preferred);
    applyTriggerSelection();
}

void RuleEditor::chooseFolder()
{
    const Locations& locations = m_context.locations;
    // The chooser opens at the volumes root when it exists as a folder, and at the home folder
    // otherwise.
    const QString start = QFileInfo(locations.volumesRoot).isDir() ? locations.volumesRoot : locations.homeFolder;
    QString chosen = m_context.fileChooser.chooseFolder(QStringLiteral("Select file or folder"), start);
    // An empty result is a cancel; a refused path leaves everything as it was.
    if (chosen.isEmpty() || !mayUseChosenPath(m_context.dialogs, chosen)) {
        return;
    }
    if (m_form == EditorForm::Edit) {
        chosen = trimVolumePattern(chosen, locations);
    }
    // The trigger is read before `fillTriggerChoices` clears the popup, so the refilled popup can
    // select it again.
    const QString trigger = currentTrigger();
    m_sheet->patternField->setText(chosen);
    fillTriggerChoices(chosen, trigger);
    applyTriggerSelection();
}

std::optional<Rule> RuleEditor::ruleToSave()
{
    const Locations& locations = m_context.locations;
    QString pattern = m_sheet->patternField->text();
    const QString trigger = selectedText(*m_sheet->triggers);
    const QString action = selectedText(*m_sheet->actions);
    const QString options = m_sheet->optionsField->text();
    // The editor always saves an empty `reserved1`, and the duplicate test compares that same
    // empty value.
    const QString reserved1;

    const QStringList tokens = m_tokenField ? m_tokenField->tokens() : QStringList();
    // The extension count is checked first, so too many tokens are reported even when other fields
    // are empty too.
    if (tokens.size() > MaxExtensions) {
        refuse(
            QStringLiteral("You have added too many file extensions. A maximum of %1 is allowed.\n").arg(MaxExtensions),
            MessageBoxFlag::NoteIcon);
        return std::nullopt;
    }
    const bool volume = isVolumeTrigger(trigger);
    // Only the add form drops extensions for a volume trigger; an edited rule keeps them even
    // though the field is disabled.
    const QString extensions =
        m_form == EditorForm::Add && volume ? QString() : withoutFieldBreakers(joinExtensionTokens(tokens));
    pattern = trimVolumePattern(pattern, locations);
    // A pattern that is only the bare volumes root, after trimming, becomes the root followed by
    // "*", so it matches everything under it.
    if (volume && trimSpaces(pattern) == bareVolumesRoot(locations)) {
        pattern = locations.volumesRoot + u'*';
    }

    // The checks run in the order pattern, condition, action, and only the first failure is shown.
    if (trimSpaces(pattern).isEmpty()) {
        refuse(m_form == EditorForm::Edit ? QStringLiteral("Path Pattern cannot be empty.\n")
                                          : QStringLiteral("The File Path Pattern cannot be empty.\n"),
               MessageBoxFlag::StopIcon);
        return std::nullopt;
    }
    if (trimSpaces(trigger).isEmpty()) {
        refuse(QStringLiteral("You must select a Condition.\n"), MessageBoxFlag::StopIcon);
        return std::nullopt;
    }
    if (trimSpaces(action).isEmpty()) {
        refuse(QStringLiteral("You must select an Action.\n"), MessageBoxFlag::StopIcon);
        return std::nullopt;
    }
    // Only the other rules are compared, so an edited rule may keep its own path, condition and
    // extensions.
    if (isDuplicateRule(m_otherRules, pattern, trigger, extensions, reserved1)) {
        refuse(QStringLiteral(
                   "A rule cannot be created with the same path, condition, and file extension(s) as another.\n"),
               MessageBoxFlag::StopIcon);
        return std::nullopt;
    }

    // An edited rule keeps the field the editor does not show (reserved2).
    Rule rule = m_rule.value_or(Rule{});
    rule.filePattern = pattern;
    rule.trigger = trigger;
    rule.extensions = normaliseExtensions(extensions);
    rule.reserved1 = reserved1;
    rule.action = action;
    rule.actionOptions = options;
    return rule;
}

void RuleEditor::refuse(const QString& message, MessageBoxFlags flags)
{
    m_context.dialogs.messageBox(QStringLiteral("Error!"), message, flags);
}

void RuleEditor::closeRuleSheet()
{
    m_sheet->hide();
    // The token field stops reporting before it goes, and goes before its window.
    if (m_tokenField) {
        // Disconnecting first means deleting the field cannot report `tokensEdited` to this
        // editor.
        QObject::disconnect(m_tokenField, nullptr, m_sheet.get(), nullptr);
        // The field is deleted explicitly before the sheet, which still contains it as a child.
        delete m_tokenField.data();
    }
    // The options row goes before the sheet because it holds a reference to it.
    m_options.reset();
    m_sheet.reset();
    if (m_rulesWindow.isVisible()) {
        m_rulesWindow.raise();
        m_rulesWindow.activateWindow();
    }
    // The list takes the focus even when the rules window is not visible.
    m_rulesWindow.list().setFocus();
}
