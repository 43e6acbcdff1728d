#include "platform/Locations.h"

#include "tests/core/QtPrinters.h"

#include <QFile>

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

TEST(Locations, LinuxFollowsTheXdgBaseDirectories)
{
    qputenv("XDG_DATA_HOME", "/tmp/pw-data");
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    const Locations locations = Locations::linux();
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(locations.rulesFile(), QStringLiteral("/tmp/pw-data/Pathwarden_rules.dat"));
    EXPECT_EQ(locations.watchPathsFile(), QStringLiteral("/tmp/pw-data/Pathwarden_paths.txt"));
    EXPECT_EQ(locations.settingsFile, locations.homeFolder + QStringLiteral(".config/com.qelvo.Pathwarden.conf"));
    EXPECT_EQ(locations.logFile(), locations.homeFolder + QStringLiteral("pathwarden_log.txt"));
    EXPECT_TRUE(locations.trashMarkers.contains(QStringLiteral("/tmp/pw-data/Trash/files/")));
    EXPECT_TRUE(locations.homeFolder.endsWith(u'/'));
}

TEST(Locations, TrashMarkersNameOnlyTheFilesFolders)
{
    EXPECT_EQ(freedesktopTrashMarkers(QStringLiteral("/home/ann/.local/share/"), 1000),
              (QStringList{"/home/ann/.local/share/Trash/files/", "/.Trash-1000/files/", "/.Trash/1000/files/"}));
    EXPECT_EQ(Locations::macos().trashMarkers, QStringList{"/.Trash/"});
}

TEST(Locations, WithoutHomeTheHomeFolderComesFromThePasswordDatabase)
{
    const QByteArray savedHome = qgetenv("HOME");
    const passwd* const entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const QString expected = QFile::decodeName(entry->pw_dir);
    for (const bool empty : {false, true}) {
        empty ? qputenv("HOME", "") : qunsetenv("HOME");
        const QString home = Locations::linux().homeFolder;
        fillInHomeVariable();
        const QByteArray filledIn = qgetenv("HOME");
        qputenv("HOME", savedHome);
        EXPECT_EQ(home, expected.endsWith(u'/') ? expected : expected + u'/') << empty;
        EXPECT_EQ(QFile::decodeName(filledIn), expected) << empty;
    }
}
