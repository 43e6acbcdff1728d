#include "core/ListFiles.h"

#include "core/RulesFile.h"
#include "tests/FileBytes.h"
#include "tests/core/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// The user file modes bind when the tests run as root; no account is needed.
constexpr uid_t OtherUid = 4242;

/// Runs `check` in a child process, as `OtherUid` when the tests run as root, so that file modes
/// apply to it; true when it returned true. `maxResidentKb` receives the child's peak memory.
bool inChildProcess(const std::function<bool()>& check, bool asOtherUser, long* maxResidentKb = nullptr)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (asOtherUser && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(OtherUid) != 0 || ::setuid(OtherUid) != 0)) {
            ::_exit(2);
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
        return false;
    }
    if (maxResidentKb) {
        *maxResidentKb = usage.ru_maxrss;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool writeBytes(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

class ListFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(m_home.path()).constData(), 0755), 0);
        m_locations = Locations::linux();
        m_locations.homeFolder = m_home.path() + u'/';
        m_locations.dataFolder = m_home.path() + QStringLiteral("/data/");
        ASSERT_TRUE(createDataFolder(m_locations));
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(m_locations.dataFolder).constData(), OtherUid, OtherUid), 0);
        }
    }

    /// Makes the file at `path` hold `contents`, owned by the user the checks run as, with `mode`.
    void giveFile(const QString& path, const QByteArray& contents, mode_t mode)
    {
        ASSERT_TRUE(writeBytes(path, contents));
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), OtherUid, OtherUid), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    QTemporaryDir m_home;
    Locations m_locations;
};

} // namespace

TEST_F(ListFilesTest, AFileThereButUnreadableIsNeverOverwrittenDuringTheRun)
{
    const QByteArray usersRules = "/home/*/Secret/*|Created||||Log Event|\n";
    const QByteArray usersPaths = "/home/ann/Secret/\n";
    giveFile(m_locations.rulesFile(), usersRules, 0200);
    giveFile(m_locations.watchPathsFile(), usersPaths, 0200);

    const bool checked = inChildProcess(
        [this] {
            ListFiles files(m_locations);
            RuleList rules;
            WatchPathList paths;
            files.loadRules(rules);
            files.loadWatchPaths(paths);
            const QStringList notices{files.rulesNotice(), files.watchPathsNotice()};
            // The run goes on with the defaults in memory; nothing it changes is saved.
            rules.removeLast();
            paths.removeLast();
            const bool saved = files.saveRules(rules) || files.saveWatchPaths(paths);
            return rules.size() == defaultRules(m_locations).size() - 1 && paths.size() == 3 &&
                   files.keepsRulesFile() && files.keepsWatchPathsFile() && !saved && notices.size() == 2 &&
                   notices[0].contains(QStringLiteral("rules file")) &&
                   notices[0].contains(QStringLiteral("cannot be read")) &&
                   notices[1].contains(QStringLiteral("watch paths file"));
        },
        true);
    EXPECT_TRUE(checked);
    EXPECT_EQ(fileBytes(m_locations.rulesFile()), usersRules);
    EXPECT_EQ(fileBytes(m_locations.watchPathsFile()), usersPaths);
}

TEST_F(ListFilesTest, ALineOverTheLimitIsSkippedAndTheFileKeptWithTheOtherRules)
{
    const QByteArray contents = "/a/*|Created||||Log Event|\n" + QByteArray(MaxListLineBytes + 1, 'x') +
                                "\n/b/*|Deleted||||Flash Screen|\n";
    giveFile(m_locations.rulesFile(), contents, 0600);
    ListFiles files(m_locations);
    RuleList rules;
    files.loadRules(rules);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[1].filePattern, QStringLiteral("/b/*"));
    EXPECT_TRUE(files.keepsRulesFile());
    EXPECT_FALSE(files.saveRules({}));
    EXPECT_TRUE(files.rulesNotice().contains(QStringLiteral("longer than 64 KiB"))) << files.rulesNotice().toStdString();
    EXPECT_TRUE(files.watchPathsNotice().isEmpty());
    EXPECT_EQ(fileBytes(m_locations.rulesFile()), contents);
}

TEST_F(ListFilesTest, MissingOrRuleLessFilesGetTheDefaultsWritten)
{
    // Missing, and a file of nothing but NUL bytes (line ends): the defaults, saved.
    for (const bool missing : {true, false}) {
        QFile::remove(m_locations.rulesFile());
        if (!missing) {
            giveFile(m_locations.rulesFile(), QByteArray(4096, '\0'), 0600);
        }
        ListFiles files(m_locations);
        RuleList rules;
        files.loadRules(rules);
        EXPECT_EQ(rules, defaultRules(m_locations)) << missing;
        EXPECT_FALSE(files.keepsRulesFile());
        EXPECT_EQ(fileBytes(m_locations.rulesFile()), rulesFileContents(rules));
        EXPECT_TRUE(files.rulesNotice().isEmpty());
    }
}

TEST_F(ListFilesTest, HugeFilesLoadWithoutHoldingWhatIsNotKept)
{
    // Hundreds of megabytes of NUL bytes (a sparse file reads as such), and one endless line.
    const QString nulBytes = m_locations.rulesFile();
    QFile sparse(nulBytes);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(400LL * 1024 * 1024));
    sparse.close();
    const QString oneLine = m_locations.watchPathsFile();
    QFile endless(oneLine);
    ASSERT_TRUE(endless.open(QIODevice::WriteOnly));
    const QByteArray block(1024 * 1024, 'd');
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(endless.write(block), block.size());
    }
    endless.close();

    long peakKb = 0;
    const bool checked = inChildProcess(
        [this] {
            RuleList rules;
            WatchPathList paths;
            return readRulesFile(rules, m_locations.rulesFile()) == LinesRead::Read && rules.isEmpty() &&
                   readWatchPathsFile(paths, m_locations.watchPathsFile()) == LinesRead::SkippedLongLines &&
                   paths.isEmpty();
        },
        false, &peakKb);
    EXPECT_TRUE(checked);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the peak memory is not measured under a sanitizer";
#else
    // The test process itself takes some tens of megabytes; a file held whole would take hundreds.
    EXPECT_LT(peakKb, 80 * 1024);
#endif
}
