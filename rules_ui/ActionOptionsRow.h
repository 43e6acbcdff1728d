#pragma once

#include "core/Rule.h"
#include "rules_ui/RuleEditorSheet.h"

#include <QString>

#include <optional>

struct RulesContext;

/// Typing limits of the options field, in UTF-16 code units.
namespace OptionsTypingLimit {
inline constexpr qsizetype Message = 128;
inline constexpr qsizetype Path = 1024;
inline constexpr qsizetype None = -1;
} // namespace OptionsTypingLimit

/// The "Action Options" row of an open rule editor: the options field, its "Browse..." button
/// and Play, following the action popup, with the sound chooser's length test and the preview.
class ActionOptionsRow {
public:
    /// `editedRule` is the position of the rule being edited; none in the add form.
    ActionOptionsRow(RulesContext& context, RuleEditorSheet& sheet, EditorForm form,
                     std::optional<qsizetype> editedRule);

    /// Sets the row up as the sheet opens.
    void setUp();
    void onActionChanged();
    void onBrowse();
    void onPlay();

private:
    void setUpAddForm();
    void setUpEditForm(const Rule& rule);
    /// The sound chooser, again and again until a file short enough or a cancel; its result.
    QString chooseShortSound();
    Rule& editedRule();

    RulesContext& m_context;
    RuleEditorSheet& m_sheet;
    const EditorForm m_form;
    const std::optional<qsizetype> m_editedRule;
    /// The add form's last accepted sound chooser result (empty after a cancel).
    QString m_lastSoundResult;
};
