/*
 * Tests toggling start at login inside a temporary home. Each toggle flips the stored Login
 * preference and then writes or removes a desktop entry in the autostart folder beside the
 * settings file. The fixture derives every path from one QTemporaryDir, so each test starts with a
 * fresh .config. toggleStartAtLogin returns the new state. The tests check that the preference
 * changes even when the entry cannot be written, and that a full disk leaves the existing entry
 * and settings bytes untouched.
 */
#include "settings/StartAtLogin.h"

#include "settings/AutostartEntry.h"
#include "settings/Preferences.h"
#include "tests/FileBytes.h"
#include "tests/doubles/SmallTmpfs.h"
#include "tests/doubles/StoredSetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Each test gets its own temporary home, which is removed with the fixture; nothing inside it
// exists until a test or the code under test creates it.
class StartAtLoginTest : public testing::Test {
protected:
    QString configFolder() const { return m_home.filePath(QStringLiteral(".config")); }
    QString settingsFile() const { return configFolder() + QStringLiteral("/com.qelvo.Pathwarden.conf"); }
    // The first test shows that autostartFolderBeside yields a path ending in a slash, which is
    // why entryFile appends the file name without one.
    QString autostartFolder() const { return autostartFolderBeside(settingsFile()); }
    QString entryFile() const { return autostartFolder() + QStringLiteral("com.qelvo.Pathwarden.desktop"); }
    // Reads the Login key straight from the file on disk, so a value held only in memory by
    // Preferences would not pass.
    QVariant storedLogin() const { return storedSetting(settingsFile(), QStringLiteral("Login")); }

    QTemporaryDir m_home;
};

} // namespace

TEST_F(StartAtLoginTest, OnCreatesThePrivateFolderAndTheExactEntry)
{
    Preferences preferences(settingsFile());
    preferences.load();
    ASSERT_FALSE(QFileInfo::exists(autostartFolder()));
    // The return value is the new state: starting from freshly loaded defaults, one toggle gives
    // 1.
    EXPECT_EQ(toggleStartAtLogin(preferences, autostartFolder(), QStringLiteral("/opt/pathwarden/bin/pathwarden")), 1);
    EXPECT_EQ(autostartFolder(), configFolder() + QStringLiteral("/autostart/"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(autostartFolder()).constData(), &status), 0);
    // Only the permission bits are compared; 0700 means the folder is readable and writable by its
    // owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The comparison is byte for byte: the Exec path must be quoted and every line must end in a
    // single newline.
    EXPECT_EQ(fileBytes(entryFile()), QByteArray("[Desktop Entry]\n"
                                                 "Type=Application\n"
                                                 "Name=Pathwarden\n"
                                                 "Exec=\"/opt/pathwarden/bin/pathwarden\"\n"
                                                 "Terminal=false\n"
                                                 "X-GNOME-Autostart-enabled=true\n"));
    EXPECT_EQ(preferences.startAtLogin(), 1);
    EXPECT_EQ(storedLogin(), QVariant(1));
}

TEST_F(StartAtLoginTest, ExecQuotesSpacesAndSpecialCharacters)
{
    // Readers undo the string escapes first (\\ → \), then the quoting (\" \$ \\ → " $ \), then %%.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/home/ann/My Apps/pathwarden"), QStringLiteral("\"/home/ann/My Apps/pathwarden\"")},
        {QStringLiteral("/a\"b`c$d\\e"), QStringLiteral("\"/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e\"")},
        {QStringLiteral("/100% sure/pw"), QStringLiteral("\"/100%% sure/pw\"")},
        {QStringLiteral("/tab\there/new\nline"), QStringLiteral("\"/tab\\there/new\\nline\"")},
        {QStringLiteral("/Größe/#;&|<>*?'()~"), QStringLiteral("\"/Größe/#;&|<>*?'()~\"")},
    };
    // Each case prints its input path on failure, so the failing case is named.
    for (const auto& [path, exec] : cases) {
        EXPECT_EQ(desktopEntryExec(path), exec) << path.toStdString();
    }

    Preferences preferences(settingsFile());
    preferences.load();
    // Through the full toggle, the quoted Exec line must land in the file unchanged between two
    // newlines.
    toggleStartAtLogin(preferences, autostartFolder(), QStringLiteral("/home/ann/My Apps/pathwarden"));
    EXPECT_TRUE(fileBytes(entryFile()).contains("\nExec=\"/home/ann/My Apps/pathwarden\"\n"));
}

TEST_F(StartAtLoginTest, OffWithoutAnEntryOnlyStoresLoginZero)
{
    QDir().mkpath(configFolder());
    // Login is written directly to the file before load, so the toggle starts from 1 and turns it
    // off.
    QSettings(settingsFile(), QSettings::IniFormat).setValue("Login", 1);
    Preferences preferences(settingsFile());
    preferences.load();
    EXPECT_EQ(toggleStartAtLogin(preferences, autostartFolder(), QStringLiteral("/usr/bin/pathwarden")), 0);
    EXPECT_EQ(storedLogin(), QVariant(0));
    // Turning off when there is no entry must not create the autostart folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(autostartFolder()));
}

TEST_F(StartAtLoginTest, OnThenOffLeavesNoEntry)
{
    Preferences preferences(settingsFile());
    preferences.load();
    toggleStartAtLogin(preferences, autostartFolder(), QStringLiteral("/usr/bin/pathwarden"));
    ASSERT_TRUE(QFileInfo::exists(entryFile()));
    toggleStartAtLogin(preferences, autostartFolder(), QStringLiteral("/usr/bin/pathwarden"));
    EXPECT_FALSE(QFileInfo::exists(entryFile()));
    EXPECT_EQ(storedLogin(), QVariant(0));
}

TEST_F(StartAtLoginTest, FailuresStillChangeTheSetting)
{
    Preferences preferences(settingsFile());
    preferences.load();
    // A file where the autostart folder should be: the entry cannot be written.
    QFile blocker(configFolder() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The toggle still returns 1 and stores it, even though no entry could be written.
    EXPECT_EQ(toggleStartAtLogin(preferences, autostartFolder(), QStringLiteral("/usr/bin/pathwarden")), 1);
    EXPECT_EQ(storedLogin(), QVariant(1));
    // A path that was not valid UTF-8 writes nothing either.
    QFile::remove(blocker.fileName());
    // Turns the setting back to 0, so the next toggle turns it on again.
    toggleStartAtLogin(preferences, autostartFolder(), QStringLiteral("/usr/bin/pathwarden"));
    // The replacement character stands for a path that failed to decode; the toggle still switches
    // to 1 but writes no entry.
    EXPECT_EQ(toggleStartAtLogin(preferences, autostartFolder(), QStringLiteral("/opt/p\uFFFD/pathwarden")), 1);
    EXPECT_FALSE(QFileInfo::exists(entryFile()));
    EXPECT_EQ(storedLogin(), QVariant(1));
}

TEST(StartAtLoginFullDisk, KeepsTheOldEntryAndSettings)
{
    // Uses a small mounted filesystem that can be filled; when it cannot be mounted, the test is
    // skipped and the reason is reported.
    const SmallTmpfs disk;
    if (!disk.isMounted()) {
        GTEST_SKIP() << disk.refusal().toStdString();
    }
    const QString settingsFile = disk.filePath(QStringLiteral("com.qelvo.Pathwarden.conf"));
    const QString folder = autostartFolderBeside(settingsFile);
    const QString entry = folder + autostartFileName();
    Preferences preferences(settingsFile);
    preferences.load();
    ASSERT_EQ(toggleStartAtLogin(preferences, folder, QStringLiteral("/opt/old/pathwarden")), 1);
    const QByteArray oldEntry = fileBytes(entry);
    const QByteArray oldSettings = fileBytes(settingsFile);
    ASSERT_TRUE(oldEntry.contains("Exec=\"/opt/old/pathwarden\""));

    // From here on, every write to the small disk is expected to fail.
    ASSERT_TRUE(disk.fill());
    // Moved program: the entry is written again, which the full disk refuses.
    EXPECT_FALSE(writeAutostartEntry(folder, QStringLiteral("/opt/new/pathwarden")));
    // Forces the preferences to be saved again while the disk is full.
    preferences.toggleWatchAtStart();
    EXPECT_EQ(fileBytes(entry), oldEntry);
    EXPECT_EQ(fileBytes(settingsFile), oldSettings);
    // Hidden files are listed too, so any leftover temporary or partial file from the failed
    // writes would show up; only the entry may remain.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{autostartFileName()});
}
