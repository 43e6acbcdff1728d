/*
 * Exercises the rules file. Lines of text are loaded into a RuleList and saved back in a canonical
 * "|"-separated form, and extensions are normalised. Default rules are installed at first start,
 * and the failure paths cover a file that cannot be read or written. The fixture gives each test
 * its own temporary folder. roundTrip writes raw bytes, loads them, saves them and returns what
 * the save wrote, so one case checks both directions. A missing or unreadable file makes loading
 * return false and leaves the list untouched, while a readable file replaces the list.
 */
#include "core/RulesFile.h"

#include "core/LineReader.h"
#include "core/ListFiles.h"
#include "tests/FileBytes.h"
#include "tests/core/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RulesFileTest : public testing::Test {
protected:
    // The same name the redirected Locations use, since the start-up test reads back here what
    // installDefaultRules wrote.
    QString filePath() const { return m_folder.filePath(QStringLiteral("Pathwarden_rules.dat")); }

    void writeFile(const QByteArray& contents) const
    {
        QFile file(filePath());
        // An ASSERT in a void helper returns from the helper only; the calling test carries on and
        // fails on its later checks.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QByteArray readFile() const { return fileBytes(filePath()); }

    /// Loads the file, saves the list back and returns what was written.
    QByteArray roundTrip(const QByteArray& contents)
    {
        writeFile(contents);
        RuleList rules;
        // EXPECT rather than ASSERT, because ASSERT macros can only be used in functions returning
        // void.
        EXPECT_TRUE(loadRules(rules, filePath()));
        EXPECT_TRUE(saveRules(rules, filePath()));
        return readFile();
    }

    Locations locationsInFolder() const
    {
        Locations locations = Locations::macos();
        // Only the data folder moves; the default rules still name macOS places, as the expected
        // file at start-up shows.
        locations.dataFolder = m_folder.path() + u'/';
        return locations;
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST(NormaliseExtensions, ProducesTheNormalForm)
{
    // Tokens are trimmed of spaces, lower-cased and dotted, and empty tokens are dropped, unlike
    // in joinExtensionTokens. Duplicates stay. A tab is not a space, so "\tpng" keeps it after the
    // added dot.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u" PNG, .Pdf ,,jpg", u".png,.pdf,.jpg"},
        {u"", u""},
        {u" , ,, ", u""},
        {u".png,.png", u".png,.png"},
        {u"ÉTÉ", u".été"},
        {u"\tpng", u".\tpng"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(normaliseExtensions(QStringView(input)), QString::fromUtf16(expected))
            << QString::fromUtf16(input).toStdString();
    }
}

TEST_F(RulesFileTest, MissingFileLeavesTheListAndStartUpInstallsTheDefaults)
{
    RuleList rules{Rule{.filePattern = QStringLiteral("/kept")}};
    // A missing file gives false and the list keeps its one rule.
    EXPECT_FALSE(loadRules(rules, filePath()));
    EXPECT_EQ(rules.size(), 1);

    rules.clear();
    const Locations locations = locationsInFolder();
    ListFiles(locations).installDefaultRules(rules);
    EXPECT_EQ(rules.size(), 6);
    // All six defaults are written to the file as soon as they are installed.
    EXPECT_EQ(readFile(),
              "/Users/*/Library/LaunchAgents/*.plist|Created|.plist|||Display Alert|LaunchAgent created!\n"
              "/Library/LaunchDaemons/*.plist|Created|.plist|||Display Alert|LaunchDaemon created!\n"
              "/Users/*/Library/Application Support/*|Created|.sh,.py,.app,.pkg|||Play Sound|"
              "/System/Library/Sounds/Sosumi.aiff\n"
              "/Users/*/Documents/*|Moved to Trash|.png,.pdf,.pages,.docx|||Display Alert|File moved to the Trash!\n"
              "/Users/*/Downloads/*|Created|.pkg,.app,.zip,.sh,.dmg|||Log Event|\n"
              "/Volumes/*|Volume Mounted||||Flash Screen|\n");
}

TEST_F(RulesFileTest, BlankOnlyFileLoadsNoRules)
{
    // A file of blank or space-only lines loads successfully and empties the list.
    writeFile("\n   \r\n  \n\n");
    RuleList rules{Rule{.filePattern = QStringLiteral("/old")}};
    EXPECT_TRUE(loadRules(rules, filePath()));
    EXPECT_TRUE(rules.isEmpty());
}

TEST_F(RulesFileTest, LoadingCleansUpAndSavingWritesTheCanonicalLine)
{
    // The cases cover each rewrite. A lone pattern gains the empty fields, and spaces around
    // fields go. A pattern ending in "/" is saved with "*" added, and extensions are normalised.
    // Fields past the seventh are dropped, and CR, CRLF or a missing last newline all end in LF. A
    // bad byte becomes "?".
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"/tmp/*\n", "/tmp/*|Created|||||\n"},
        {"  /a/ | Deleted |PNG, jpg|||Log Event|  \n", "/a/*|Deleted|.png,.jpg|||Log Event|\n"},
        {"/p|Modified|.x|r1|r2|Log Event|opt|eight|nine\n", "/p|Modified|.x|r1|r2|Log Event|opt\n"},
        {"/a|Created|||||one\r\n/b|Created|||||two\r/c|Created|||||three",
         "/a|Created|||||one\n/b|Created|||||two\n/c|Created|||||three\n"},
        {"/bad\xff|Created|||||\n", "/bad?|Created|||||\n"},
        {"", ""},
    };
    for (const auto& [input, written] : cases) {
        EXPECT_EQ(roundTrip(input), written) << input.toStdString();
    }
}

TEST_F(RulesFileTest, LoadedFieldsKeepTheirValuesUntilSaved)
{
    writeFile("  /a/ | Deleted |PNG, jpg|||Log Event|  \n");
    RuleList rules;
    ASSERT_TRUE(loadRules(rules, filePath()));
    ASSERT_EQ(rules.size(), 1);
    const Rule expected{QStringLiteral("/a/"),
                        QStringLiteral("Deleted"),
                        QStringLiteral(".png,.jpg"),
                        {},
                        {},
                        QStringLiteral("Log Event"),
                        {}};
    EXPECT_EQ(rules.first(), expected);
}

TEST_F(RulesFileTest, KeepsEveryRuleInFileOrder)
{
    QByteArray contents;
    // Thirty rules, more than the 24 the add-rule message counts against, are all loaded and saved
    // in order.
    for (int i = 0; i < 30; ++i) {
        contents += "/rule/" + QByteArray::number(i) + "|Created|||||\n";
    }
    writeFile(contents);
    RuleList rules;
    ASSERT_TRUE(loadRules(rules, filePath()));
    ASSERT_EQ(rules.size(), 30);
    EXPECT_EQ(rules[29].filePattern, QStringLiteral("/rule/29"));
    EXPECT_TRUE(saveRules(rules, filePath()));
    EXPECT_EQ(readFile(), contents);
}

TEST_F(RulesFileTest, FileThatCannotBeWrittenChangesNothing)
{
    const RuleList rules{Rule{.filePattern = QStringLiteral("/new")}};
    const QString missingFolder = m_folder.filePath(QStringLiteral("missing/Pathwarden_rules.dat"));
    // The parent folder is missing, so the save fails without creating anything.
    EXPECT_FALSE(saveRules(rules, missingFolder));
    EXPECT_FALSE(QFile::exists(missingFolder));

    // A folder where the file should be stays a folder.
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("Pathwarden_rules.dat")));
    EXPECT_FALSE(saveRules(rules, filePath()));
    RuleList loaded{Rule{.filePattern = QStringLiteral("/kept")}};
    // A folder at the file's place cannot be read either, so the list keeps its rule.
    EXPECT_FALSE(loadRules(loaded, filePath()));
    EXPECT_EQ(loaded.size(), 1);
}

TEST_F(RulesFileTest, SavingReplacesTheFileWholeWithoutLeftovers)
{
    writeFile("/old|Created|||||\n/older|Created|||||\n");
    ASSERT_TRUE(saveRules(RuleList{Rule{.filePattern = QStringLiteral("/new"), .trigger = QStringLiteral("Deleted")}},
                          filePath()));
    EXPECT_EQ(readFile(), "/new|Deleted|||||\n");
    // QDir::Files leaves out folders and Hidden takes in dotfiles. One entry means the save left
    // no temporary file beside the rules file.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The default rules, built here from the platform's Linux locations.
TEST(Locations, LinuxDefaultRulesUseLinuxPlaces)
{
    Locations locations = Locations::linux();
    // A fixed resources folder makes the sound path in the expected text fixed too.
    locations.resourcesFolder = QStringLiteral("/usr/share/pathwarden/");
    locations.defaultRules.userDataSound = locations.resourcesFolder + QStringLiteral("alert.aiff");
    EXPECT_EQ(rulesFileContents(defaultRules(locations)),
              "/home/*/.config/autostart/*.desktop|Created|.desktop|||Display Alert|Autostart entry created!\n"
              "/etc/systemd/system/*.service|Created|.service|||Display Alert|System service created!\n"
              "/home/*/.local/share/*|Created|.sh,.py,.desktop,.deb|||Play Sound|"
              "/usr/share/pathwarden/alert.aiff\n"
              "/home/*/Documents/*|Moved to Trash|.png,.pdf,.odt,.docx|||Display Alert|File moved to the Trash!\n"
              "/home/*/Downloads/*|Created|.deb,.appimage,.zip,.sh,.rpm|||Log Event|\n"
              "/media/*|Volume Mounted||||Flash Screen|\n");
}
