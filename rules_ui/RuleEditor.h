#pragma once

#include "core/Rule.h"
#include "platform/Dialogs.h"
#include "rules_ui/ActionOptionsRow.h"
#include "rules_ui/RuleEditorSheet.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class ExtensionTokenField;
class RulesWindow;
struct RulesContext;

/// What the rule editor hands back as it closes.
struct RuleEditorResult {
    /// The rule as saved; none when the editor was cancelled, or closed because the program quits.
    std::optional<Rule> savedRule;
    /// In the edit form a sound chosen with "Browse..." belongs to the rule at once, so that the
    /// choice outlives a Cancel: the last such sound, to become the rule's options when nothing
    /// was saved. None when no sound was chosen, and always in the add form.
    std::optional<QString> keptSound;
};

/// The rule editor: opens its window over the rules window, runs its own loop over the program
/// event queue until Cancel or a successful save, closes and hands back what was edited. It
/// never changes the rule list: its caller does.
class RuleEditor {
public:
    /// Edits `rule`, or a new rule when none (the add form). A rule is refused at save when one
    /// of `otherRules` has its pattern, trigger and extensions.
    RuleEditor(RulesContext& context, RulesWindow& rulesWindow, std::optional<Rule> rule, RuleList otherRules);
    ~RuleEditor();
    RuleEditor(const RuleEditor&) = delete;
    RuleEditor& operator=(const RuleEditor&) = delete;

    /// Builds the window, runs its loop and closes it; the saved rule, if any, and the kept sound.
    RuleEditorResult run();

private:
    void open();
    void createExtensionField(const QStringList& tokens);
    void onExtensionTokensChanged();
    /// Dispatches one control event; true when the editor is done (saved or cancelled).
    bool dispatchControl(EditorControl id);
    void fillTriggerChoices(const QString& pattern, const QString& preferredTrigger);
    void applyTriggerSelection();
    QString currentTrigger() const;
    void onPatternEvent();
    void onPresetChosen();
    void chooseFolder();
    /// The rule the form holds, or none (after saying why) when it cannot be saved.
    std::optional<Rule> ruleToSave();
    void refuse(const QString& message, MessageBoxFlags flags);
    void closeRuleSheet();

    RulesContext& m_context;
    RulesWindow& m_rulesWindow;
    const EditorForm m_form;
    /// The rule as it was when the edit form opened; none in the add form.
    const std::optional<Rule> m_rule;
    const RuleList m_otherRules;
    std::optional<Rule> m_savedRule;
    std::unique_ptr<RuleEditorSheet> m_sheet;
    QPointer<ExtensionTokenField> m_tokenField;
    std::unique_ptr<ActionOptionsRow> m_options;
};
