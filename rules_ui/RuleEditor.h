#pragma once

#include "platform/Dialogs.h"
#include "rules_ui/ActionOptionsRow.h"
#include "rules_ui/RuleEditorSheet.h"

#include <QPointer>

#include <memory>
#include <optional>

class ExtensionTokenField;
class RulesWindow;
struct RulesContext;

/// The rule editor: opens its window over the rules window, runs its own loop over the program
/// event queue until Cancel or a successful save, and closes.
class RuleEditor {
public:
    /// `editedRule` is the position of the rule to edit; none for the add form.
    RuleEditor(RulesContext& context, RulesWindow& rulesWindow, std::optional<qsizetype> editedRule);
    ~RuleEditor();
    RuleEditor(const RuleEditor&) = delete;
    RuleEditor& operator=(const RuleEditor&) = delete;

    /// Builds the window, runs its loop and closes it.
    void run();

private:
    void open();
    void createExtensionField(const QStringList& tokens);
    void onExtensionTokensChanged();
    /// Dispatches one control event; true when the editor has closed.
    bool dispatchControl(EditorControl id);
    void fillTriggerChoices(const QString& pattern, const QString& preferredTrigger);
    void applyTriggerSelection();
    QString currentTrigger() const;
    void onPatternEvent();
    void onPresetChosen();
    void chooseFolder();
    /// True when the rule was stored and the editor closed.
    bool save();
    void refuse(const QString& message, MessageBoxFlags flags);
    void closeRuleSheet();

    RulesContext& m_context;
    RulesWindow& m_rulesWindow;
    const EditorForm m_form;
    const std::optional<qsizetype> m_editedRule;
    std::unique_ptr<RuleEditorSheet> m_sheet;
    QPointer<ExtensionTokenField> m_tokenField;
    std::unique_ptr<ActionOptionsRow> m_options;
};

/// Opens the add form and runs it; with `MaxRules` rules or more it only says so.
void runAddRuleSheet(RulesContext& context, RulesWindow& rulesWindow);

/// Opens the edit form on the rule at `index` and runs it.
void runEditRuleSheet(RulesContext& context, RulesWindow& rulesWindow, qsizetype index);
