/*
 * Tests the pattern presets each platform offers, the trimming of a volume pattern down to its
 * folder, the choice of trigger list from whether a pattern names a volume, and the lookup of a
 * typed choice in a popup list. Lookup ignores case and surrounding spaces, while isVolumeTrigger
 * compares the exact text.
 */
#include "core/PatternPresets.h"

#include "tests/core/QtPrinters.h"

#include <gtest/gtest.h>
#include <optional>

TEST(PatternPresetsTest, LinuxPresetsInPopupOrder)
{
    // "Custom..." comes first, then the patterns in the order the popup shows them.
    const QStringList expected = {
        QStringLiteral("Custom..."),
        QStringLiteral("/home/*/.config/autostart/*.desktop"),
        QStringLiteral("/etc/systemd/system/*.service"),
        QStringLiteral("/home/*/.local/share/*/*.sh"),
        QStringLiteral("/home/*/Downloads/*"),
        QStringLiteral("/home/*/Documents/*"),
        QStringLiteral("/tmp/*.sh"),
        QStringLiteral("/usr/local/bin/*"),
        QStringLiteral("/home/*/.mozilla/firefox/*/extensions/*"),
        QStringLiteral("/media/*"),
    };
    EXPECT_EQ(patternPresets(Locations::linux()), expected);
}

TEST(PatternPresetsTest, MacosLocationsGiveLibraryAndVolumesPresets)
{
    const QStringList presets = patternPresets(Locations::macos());
    // Ten entries, as on Linux, with the macOS places in the matching slots.
    ASSERT_EQ(presets.size(), 10);
    EXPECT_EQ(presets[1], QStringLiteral("/Users/*/Library/LaunchAgents/*.plist"));
    EXPECT_EQ(presets[3], QStringLiteral("/Users/*/Library/Application Support/*/*.sh"));
    EXPECT_EQ(presets[8], QStringLiteral("/Users/*/Library/Safari/Extensions/*"));
    EXPECT_EQ(presets[9], QStringLiteral("/Volumes/*"));
}

TEST(PatternPresetsTest, TrimVolumePattern)
{
    const Locations linux = Locations::linux();
    const std::pair<const char*, const char*> cases[] = {
        {"/media/*", "/media"},
        {"/media/", "/media"},
        {"/media/Backup/", "/media/Backup"},
        {"/media/Backup/*", "/media/Backup"},
        {"/media/Backup/*.iso", "/media/Backup/*.iso"},
        {"/media/Backup/*/", "/media/Backup"},  // one "/" first, then "/*"
        {" /media/Backup/", " /media/Backup/"}, // not under the root as written
        {"/home/*/", "/home/*/"},
    };
    for (const auto& [input, result] : cases) {
        EXPECT_EQ(trimVolumePattern(QString::fromUtf8(input), linux), QString::fromUtf8(result)) << input;
    }
    EXPECT_EQ(trimVolumePattern(QStringLiteral("/Volumes/*"), Locations::macos()), QStringLiteral("/Volumes"));
}

TEST(PatternPresetsTest, TriggerChoicesFollowTheTrimmedPattern)
{
    const Locations linux = Locations::linux();
    // Spaces are trimmed first, so "  /media/Backup/" counts as a volume; "/media" alone and the
    // empty text get the ordinary triggers.
    EXPECT_EQ(triggerChoicesFor(u"  /media/Backup/", linux), volumeTriggers());
    EXPECT_EQ(triggerChoicesFor(u"/media", linux), ordinaryTriggers());
    EXPECT_EQ(triggerChoicesFor(u"", linux), ordinaryTriggers());
    EXPECT_EQ(ordinaryTriggers().size(), 6);
    EXPECT_TRUE(isVolumeTrigger(u"Volume Unmounted"));
    // Case matters here, unlike in findChoice.
    EXPECT_FALSE(isVolumeTrigger(u"volume mounted"));
}

TEST(PatternPresetsTest, TriggerPopupsInTheirOrderWordForWord)
{
    // Exact words and order, as the popups show them.
    EXPECT_EQ(ordinaryTriggers(),
              (QStringList{"Created", "Modified", "Deleted", "Renamed", "Changed Owner", "Moved to Trash"}));
    EXPECT_EQ(volumeTriggers(), (QStringList{"Volume Mounted", "Volume Unmounted"}));
    EXPECT_TRUE(isVolumeTrigger(u"Volume Mounted"));
    EXPECT_FALSE(isVolumeTrigger(u"Created"));
}

TEST(PatternPresetsTest, FindChoiceGivesNoneWherePreferredChoiceFallsBackToTheFirst)
{
    struct Case {
        QStringList choices;
        const char16_t* wanted;
        std::optional<qsizetype> found;
        qsizetype preferred;
    };
    // " deleted " is found at 2 after trimming and ignoring case; with two equal items the first
    // wins; a missing, empty or partial text gives no index from findChoice, and preferredChoice
    // falls back to 0.
    const Case cases[] = {
        {ordinaryTriggers(), u" deleted ", 2, 2},
        {volumeTriggers(), u"VOLUME UNMOUNTED", 1, 1},
        {{QStringLiteral("Log Event"), QStringLiteral(" log event")}, u"Log Event", 0, 0}, // the first of two
        {ordinaryTriggers(), u"Volume Mounted", std::nullopt, 0},
        {ordinaryTriggers(), u"", std::nullopt, 0},
        {ordinaryTriggers(), u"Create", std::nullopt, 0}, // whole items only
    };
    for (const Case& c : cases) {
        const QStringView wanted(c.wanted);
        EXPECT_EQ(findChoice(c.choices, wanted), c.found) << wanted.toString().toStdString();
        EXPECT_EQ(preferredChoice(c.choices, wanted), c.preferred) << wanted.toString().toStdString();
    }
}
