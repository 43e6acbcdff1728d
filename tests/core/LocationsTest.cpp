/*
 * Checks the Linux and macOS locations: the default rules Linux writes out, the data, settings and
 * log paths taken from the XDG variables and the home folder, and the trash markers.
 */
#include "platform/Locations.h"

#include "core/RulesFile.h"
#include "tests/core/QtPrinters.h"

#include <gtest/gtest.h>

TEST(Locations, LinuxDefaultRulesUseLinuxPlaces)
{
    Locations locations = Locations::linux();
    // Fixing the resources folder and the sound path built from it makes the Play Sound rule's
    // file known text to compare.
    locations.resourcesFolder = QStringLiteral("/usr/share/pathwarden/");
    locations.defaultRules.userDataSound = locations.resourcesFolder + QStringLiteral("alert.aiff");
    // Each rule is one line of seven fields split by "|", ending in a line feed; the fourth and
    // fifth fields are empty in every default.
    EXPECT_EQ(rulesFileContents(defaultRules(locations)),
              "/home/*/.config/autostart/*.desktop|Created|.desktop|||Display Alert|Autostart entry created!\n"
              "/etc/systemd/system/*.service|Created|.service|||Display Alert|System service created!\n"
              "/home/*/.local/share/*|Created|.sh,.py,.desktop,.deb|||Play Sound|"
              "/usr/share/pathwarden/alert.aiff\n"
              "/home/*/Documents/*|Moved to Trash|.png,.pdf,.odt,.docx|||Display Alert|File moved to the Trash!\n"
              "/home/*/Downloads/*|Created|.deb,.appimage,.zip,.sh,.rpm|||Log Event|\n"
              "/media/*|Volume Mounted||||Flash Screen|\n");
}

TEST(Locations, LinuxFollowsTheXdgBaseDirectories)
{
    // An absolute XDG_DATA_HOME is used, while a relative XDG_CONFIG_HOME is ignored, leaving
    // settings under the home folder's ".config".
    qputenv("XDG_DATA_HOME", "/tmp/pw-data");
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    const Locations locations = Locations::linux();
    // Unset before the checks, so the locations must have read the variables when built, and later
    // tests do not see them.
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
    // The home trash sits under the data folder; the other two markers match per-volume trash
    // folders by uid, and every marker ends in "files/".
    EXPECT_EQ(freedesktopTrashMarkers(QStringLiteral("/home/ann/.local/share/"), 1000),
              (QStringList{"/home/ann/.local/share/Trash/files/", "/.Trash-1000/files/", "/.Trash/1000/files/"}));
    EXPECT_EQ(Locations::macos().trashMarkers, QStringList{"/.Trash/"});
}
