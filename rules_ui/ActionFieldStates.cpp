/*
 * Keeps one constant row of options-row states for each action and finds it by the action's
 * numeric value. A compile-time check proves that the rows follow `AllActions` and that each
 * action's value equals its position, so the lookup in `actionFieldStates` reaches the action's
 * own row.
 */
#include "rules_ui/ActionFieldStates.h"

#include <array>
#include <cstddef>

namespace {

// In the order of `AllActions`, so that an action's row is found by its position.
constexpr std::array<ActionFieldStates, AllActions.size()> Table = {{
    {Action::DisplayAlert, true, OptionsBrowse::Nothing, OptionsTypingLimit::Message,
     "Enter a custom message up to 128 characters"},
    {Action::PlaySound, true, OptionsBrowse::Sound, OptionsTypingLimit::Path, "Select a custom .AIFF audio file"},
    {Action::FlashScreen, false, OptionsBrowse::Nothing, OptionsTypingLimit::None, ""},
    {Action::LogEvent, false, OptionsBrowse::Nothing, OptionsTypingLimit::None, ""},
    {Action::LaunchApp, true, OptionsBrowse::Application, OptionsTypingLimit::Path, "Select an .app bundle"},
}};

constexpr bool tableFollowsAllActions()
{
    for (std::size_t i = 0; i < AllActions.size(); ++i) {
        // Both tests are needed: the first catches a reordered table, the second an enum whose
        // values do not run 0, 1, 2 in the order of `AllActions`.
        if (Table[i].action != AllActions[i] || static_cast<std::size_t>(AllActions[i]) != i) {
            return false;
        }
    }
    return true;
}
static_assert(tableFollowsAllActions(), "one row per action, in the order of AllActions");

} // namespace

const ActionFieldStates& actionFieldStates(Action action)
{
    return Table[static_cast<std::size_t>(action)];
}
