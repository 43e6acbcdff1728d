#include "core/Action.h"

QString actionName(Action action)
{
    switch (action) {
    case Action::DisplayAlert:
        return QStringLiteral("Display Alert");
    case Action::PlaySound:
        return QStringLiteral("Play Sound");
    case Action::FlashScreen:
        return QStringLiteral("Flash Screen");
    case Action::LogEvent:
        return QStringLiteral("Log Event");
    case Action::LaunchApp:
        return QStringLiteral("Launch App");
    }
    return {};
}

std::optional<Action> parseAction(QStringView name)
{
    for (const Action action : AllActions) {
        // The comparison is exact and case-sensitive, so "play sound" or "Play Sound " parses to
        // no action.
        if (name == actionName(action)) {
            return action;
        }
    }
    return std::nullopt;
}
