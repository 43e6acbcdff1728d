#pragma once

#include "core/Action.h"

#include <QtGlobal>

/// Typing limits of the options field, in UTF-16 code units.
namespace OptionsTypingLimit {
inline constexpr qsizetype Message = 128;
inline constexpr qsizetype Path = 1024;
inline constexpr qsizetype None = -1;
} // namespace OptionsTypingLimit

/// What the "Browse..." button of the options row chooses.
enum class OptionsBrowse { Nothing, Sound, Application };

/// How the rule editor's "Action Options" row follows one action: one row per action.
struct ActionFieldStates {
    Action action;
    /// Whether the options field takes input; an action without options also empties it.
    bool optionsEnabled;
    /// What "Browse..." chooses; the button is enabled for anything but `Nothing`.
    OptionsBrowse browse;
    /// The options field's typing limit, set as the editor opens.
    qsizetype typingLimit;
    /// The add form's placeholder of the options field; empty for none.
    const char* addFormPlaceholder;
};

/// The options row's states for `action`.
const ActionFieldStates& actionFieldStates(Action action);
