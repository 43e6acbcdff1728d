#pragma once

#include "core/Rule.h"
#include "rules_ui/ActionFieldStates.h"
#include "rules_ui/RuleEditorSheet.h"

#include <QString>

#include <optional>

struct RulesContext;

/// The "Action Options" row of an open rule editor: the options field, its "Browse..." button
/// and Play, following the action popup, with the sound chooser's length test and the preview.
class ActionOptionsRow {
public:
    /// `editedRule` is the rule being edited, as it was when the editor opened; none in the add
    /// form.
    ActionOptionsRow(RulesContext& context, RuleEditorSheet& sheet, std::optional<Rule> editedRule);

    /// Sets the row up as the sheet opens.
    void setUp();
    void onActionChanged();
    void onBrowse();
    void onPlay();

    /// In the edit form, the last sound chosen with "Browse...": the rule keeps it even when the
    /// editor is cancelled. None when no sound was chosen.
    const std::optional<QString>& keptSound() const { return m_keptSound; }

private:
    void setUpAddForm();
    void setUpEditForm(const Rule& rule);
    /// The sound chooser, again and again until a file short enough or a cancel; its result.
    QString chooseShortSound();
    void browseForSound();
    void browseForApplication();

    RulesContext& m_context;
    RuleEditorSheet& m_sheet;
    const EditorForm m_form;
    const std::optional<Rule> m_editedRule;
    std::optional<QString> m_keptSound;
    /// The add form's last accepted sound chooser result (empty after a cancel).
    QString m_lastSoundResult;
};
