/*
 * Tests the loading and saving of two small settings that Preferences keeps in an INI file under
 * the keys MonitorAtStart and Login. On a first run load creates the file with both values zero,
 * and on later runs it reads the low eight bits of each. Toggling or setting a value writes it
 * back at once. Other cases put a pipe, a folder or a link to a pipe at the settings path, where
 * loading must give zeros without waiting, and fill the disk, where a save must leave the old file
 * whole.
 */
#include "settings/Preferences.h"

#include "tests/doubles/PipeRescue.h"
#include "tests/doubles/SmallTmpfs.h"
#include "tests/doubles/StoredSetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Each test gets its own temporary folder; the settings path lies in a config subfolder that does
// not exist yet.
class PreferencesTest : public testing::Test {
protected:
    QString settingsFile() const { return m_folder.filePath(QStringLiteral("config/com.qelvo.Pathwarden.conf")); }

    // Reads one key back from the file apart from the Preferences object under test.
    QVariant stored(const char* key) const { return storedSetting(settingsFile(), QString::fromLatin1(key)); }

    void store(const char* key, const QVariant& value) const
    {
        // The QSettings object is destroyed on return, which writes the value to the file before
        // any Preferences reads it.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QString::fromLatin1(key), value);
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(PreferencesTest, FirstRunWritesBothSettingsAsZero)
{
    Preferences preferences(settingsFile());
    preferences.load();
    EXPECT_EQ(preferences.watchAtStart(), 0);
    EXPECT_EQ(preferences.startAtLogin(), 0);
    ASSERT_TRUE(QFile::exists(settingsFile()));
    EXPECT_EQ(stored("MonitorAtStart"), QVariant(0));
    EXPECT_EQ(stored("Login"), QVariant(0));
    // The bytes QSettings itself writes for these two keys.
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[General]\nLogin=0\nMonitorAtStart=0\n");
}

TEST_F(PreferencesTest, LaterRunsReadTheLowEightBits)
{
    // Each case is the two stored values and the two values expected back; 257 and 256 give 1 and
    // 0, and a string or a missing value gives 0.
    const std::tuple<QVariant, QVariant, quint8, quint8> cases[] = {
        {1, 0, 1, 0},
        {0, 1, 0, 1},
        {257, 256, 1, 0},                          // only the low 8 bits count
        {QStringLiteral("yes"), QVariant(), 0, 0}, // unreadable values read as 0
    };
    // One file serves every case; both keys are overwritten before a fresh Preferences loads it.
    for (const auto& [monitor, login, watchAtStart, startAtLogin] : cases) {
        store("MonitorAtStart", monitor);
        store("Login", login);
        Preferences preferences(settingsFile());
        preferences.load();
        EXPECT_EQ(preferences.watchAtStart(), watchAtStart) << monitor.toString().toStdString();
        EXPECT_EQ(preferences.startAtLogin(), startAtLogin);
    }
}

TEST_F(PreferencesTest, WatchAtStartTwiceRestoresTheStoredValue)
{
    store("MonitorAtStart", 1);
    Preferences preferences(settingsFile());
    preferences.load();
    // Each toggle flips the value and saves it, so the stored value follows at once.
    EXPECT_EQ(preferences.toggleWatchAtStart(), 0);
    EXPECT_EQ(stored("MonitorAtStart"), QVariant(0));
    EXPECT_EQ(preferences.toggleWatchAtStart(), 1);
    EXPECT_EQ(stored("MonitorAtStart"), QVariant(1));
}

TEST_F(PreferencesTest, AnythingButARegularFileReadsAsZeroWithoutWaiting)
{
    const QString file = settingsFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    const struct {
        const char* name;
        std::function<bool()> make;
        bool replacedBySave; // a folder stays; a pipe, or a link to one, is replaced by the file
    } cases[] = {
        {"pipe", [&] { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; }, true},
        {"folder", [&] { return QDir().mkdir(file); }, false},
        {"link to a pipe",
         [&] {
             const QString pipe = m_folder.filePath(QStringLiteral("pipe"));
             return (QFileInfo::exists(pipe) || ::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0) &&
                    QFile::link(pipe, file);
         },
         true},
    };
    for (const auto& [name, make, replacedBySave] : cases) {
        SCOPED_TRACE(name);
        // For each kind, loading gives zeros and a toggle gives 1. Afterwards a pipe or link has
        // been replaced by a regular file holding the new value, while a folder is left where it
        // was.
        ASSERT_TRUE(make());
        Preferences preferences(file);
        PipeRescue rescue({file, m_folder.filePath(QStringLiteral("pipe"))});
        preferences.load();
        EXPECT_EQ(preferences.watchAtStart(), 0);
        EXPECT_EQ(preferences.startAtLogin(), 0);
        EXPECT_EQ(preferences.toggleWatchAtStart(), 1);
        EXPECT_TRUE(rescue.finish());
        EXPECT_EQ(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink(), replacedBySave);
        if (replacedBySave) {
            EXPECT_EQ(stored("MonitorAtStart"), QVariant(1));
        }
        // One of the two calls clears whatever is left, so the next case starts with nothing at
        // the path.
        QFile::remove(file);
        QDir().rmdir(file);
    }
}

TEST(PreferencesFullDisk, KeepsTheOldSettings)
{
    const SmallTmpfs disk;
    if (!disk.isMounted()) {
        // The test is skipped, with the reason, wherever the small tmpfs cannot be mounted.
        GTEST_SKIP() << disk.refusal().toStdString();
    }
    const QString file = disk.filePath(QStringLiteral("com.qelvo.Pathwarden.conf"));
    Preferences preferences(file);
    preferences.load();
    EXPECT_EQ(preferences.toggleWatchAtStart(), 1);
    const QByteArray old = "[General]\nLogin=0\nMonitorAtStart=1\n";
    QFile check(file);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    ASSERT_EQ(check.readAll(), old);
    check.close();

    // Once the disk is full, the toggle still returns the new value, but the file keeps its old
    // bytes and nothing is left beside it except the filler.
    ASSERT_TRUE(disk.fill());
    EXPECT_EQ(preferences.toggleWatchAtStart(), 0);
    preferences.setStartAtLogin(1);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), old);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"com.qelvo.Pathwarden.conf", "filler"}));
}
