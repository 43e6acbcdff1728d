#include "core/Action.h"

#include "tests/core/QtPrinters.h"

#include <gtest/gtest.h>

TEST(ActionTest, NamesAsTheRulesFileStoresThem)
{
    const QStringList expected = {QStringLiteral("Display Alert"), QStringLiteral("Play Sound"),
                                  QStringLiteral("Flash Screen"), QStringLiteral("Log Event"),
                                  QStringLiteral("Launch App")};
    QStringList names;
    for (const Action action : AllActions) {
        names.append(actionName(action));
    }
    EXPECT_EQ(names, expected);
}

TEST(ActionTest, EveryNameParsesBackToItsAction)
{
    for (const Action action : AllActions) {
        EXPECT_EQ(parseAction(actionName(action)), action) << actionName(action).toStdString();
    }
}

TEST(ActionTest, OnlyTheExactNameParses)
{
    for (const char* text : {"", "play sound", "Play Sound ", " Play Sound", "PlaySound", "Beep"}) {
        EXPECT_EQ(parseAction(QString::fromLatin1(text)), std::nullopt) << text;
    }
}
