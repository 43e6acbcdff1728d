#include "settings/Preferences.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PreferencesTest : public testing::Test {
protected:
    QString settingsFile() const { return m_folder.filePath(QStringLiteral("config/com.qelvo.Pathwarden.conf")); }

    QVariant stored(const char* key) const
    {
        return QSettings(settingsFile(), QSettings::IniFormat).value(QString::fromLatin1(key));
    }

    void store(const char* key, const QVariant& value) const
    {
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
}

TEST_F(PreferencesTest, LaterRunsReadTheLowEightBits)
{
    const std::tuple<QVariant, QVariant, quint8, quint8> cases[] = {
        {1, 0, 1, 0},
        {0, 1, 0, 1},
        {257, 256, 1, 0},                          // only the low 8 bits count
        {QStringLiteral("yes"), QVariant(), 0, 0}, // unreadable values read as 0
    };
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
    EXPECT_EQ(preferences.toggleWatchAtStart(), 0);
    EXPECT_EQ(stored("MonitorAtStart"), QVariant(0));
    EXPECT_EQ(preferences.toggleWatchAtStart(), 1);
    EXPECT_EQ(stored("MonitorAtStart"), QVariant(1));
}
