#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

/// What a rule does when it matches. The rules file stores the action by its name.
enum class Action {
    DisplayAlert,
    PlaySound,
    FlashScreen,
    LogEvent,
    LaunchApp,
};

/// The actions in the order of the rule editor's popup.
inline constexpr std::array AllActions = {
    Action::DisplayAlert, Action::PlaySound, Action::FlashScreen, Action::LogEvent, Action::LaunchApp,
};

/// The action's name as the rules file stores it and the user sees it, e.g. "Play Sound".
QString actionName(Action action);

/// The action whose name is exactly `name` (case and spaces count); none for any other text.
std::optional<Action> parseAction(QStringView name);
