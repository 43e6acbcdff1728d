/*
 * Checks that each action converts to its stored words and back, and that parsing accepts nothing
 * but those exact words.
 */
#include "core/Action.h"

#include "tests/core/QtPrinters.h"

#include <gtest/gtest.h>
#include <utility>

TEST(ActionTest, EachActionIsStoredUnderItsOwnWords)
{
    // Rules files written by earlier versions hold these words: they must keep reading back.
    const std::pair<Action, const char*> stored[] = {
        {Action::DisplayAlert, "Display Alert"}, {Action::PlaySound, "Play Sound"},
        {Action::FlashScreen, "Flash Screen"},   {Action::LogEvent, "Log Event"},
        {Action::LaunchApp, "Launch App"},
    };
    // Fails when an action is added to AllActions without a row here, so every action's words stay
    // covered.
    ASSERT_EQ(std::size(stored), AllActions.size()) << "a new action needs its stored words here";
    for (const auto& [action, words] : stored) {
        EXPECT_EQ(actionName(action), QString::fromLatin1(words));
        EXPECT_EQ(parseAction(QString::fromLatin1(words)), action) << words;
    }
}

TEST(ActionTest, OnlyTheExactNameParses)
{
    // Empty, lower-case, padded, unspaced and unknown text each parse to no action.
    for (const char* text : {"", "play sound", "Play Sound ", " Play Sound", "PlaySound", "Beep"}) {
        EXPECT_EQ(parseAction(QString::fromLatin1(text)), std::nullopt) << text;
    }
}
