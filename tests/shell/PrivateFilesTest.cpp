// Everything the program creates in a home is private, whatever the umask it was started with,
// and the umask that launched applications inherit stays as it was.
#include "actions/EventLogFile.h"
#include "core/ListFiles.h"
#include "platform/SingleInstance.h"
#include "settings/AutostartEntry.h"
#include "settings/Preferences.h"
#include "tests/doubles/PrivateLocations.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

TEST(PrivateFiles, EverythingTheProgramCreatesIsPrivateWhateverTheUmask)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const Locations locations = privateLocations(home.path() + u'/');
    const QString autostartFolder = autostartFolderBeside(locations.settingsFile);
    const mode_t startedWith = ::umask(022);

    ASSERT_TRUE(createDataFolder(locations));
    SingleInstance instance(locations.dataFolder);
    ASSERT_TRUE(instance.acquire());
    ListFiles files(locations);
    RuleList rules;
    WatchPathList paths;
    files.loadRules(rules);
    files.loadWatchPaths(paths);
    Preferences preferences(locations.settingsFile);
    preferences.load(); // the first run writes the settings
    ASSERT_TRUE(writeAutostartEntry(autostartFolder, QStringLiteral("/usr/bin/pathwarden")));
    ASSERT_TRUE(appendToLogFile(locations.logFile(), QStringLiteral("2025-09-01 14:03:07 | Created | /tmp/x")));

    const std::pair<QString, mode_t> expected[] = {
        {home.path() + QStringLiteral("/.local"), 0700},
        {locations.dataFolder, 0700},
        {instance.lockFile(), 0600},
        {locations.rulesFile(), 0600},
        {locations.watchPathsFile(), 0600},
        {home.path() + QStringLiteral("/.config"), 0700},
        {locations.settingsFile, 0600},
        {autostartFolder, 0700},
        {autostartFolder + autostartFileName(), 0600},
        {locations.logFile(), 0600},
    };
    for (const auto& [path, mode] : expected) {
        EXPECT_EQ(modeOf(path), mode) << qPrintable(path);
    }
    // A file the user opened up keeps its mode when it is written again.
    ASSERT_EQ(::chmod(QFile::encodeName(locations.rulesFile()).constData(), 0644), 0);
    EXPECT_TRUE(files.saveRules(rules));
    EXPECT_EQ(modeOf(locations.rulesFile()), mode_t(0644));

    EXPECT_EQ(::umask(startedWith), mode_t(022));
}
