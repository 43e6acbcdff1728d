// Watch paths that are not folders one can watch: each is passed over without a crash, and the
// other paths are watched and go on reporting. Real inotify on temporary folders.
#include "tests/watch/WatchFixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class BadWatchPathsTest : public WatchFixture {
protected:
    void SetUp() override
    {
        WatchFixture::SetUp();
        m_good = m_root + QStringLiteral("/good");
        ASSERT_TRUE(QDir().mkpath(m_good));
    }

    QString at(const char* name) const { return m_root + u'/' + QLatin1String(name); }

    /// Creates a new file in the good folder and waits for its event.
    bool goodFolderReports()
    {
        const QString file = m_good + QStringLiteral("/file-%1.txt").arg(++m_files);
        return writeFile(file) && waitForEvent(file, EventKind::Created);
    }

    QString m_good;
    int m_files = 0;
};

} // namespace

TEST_F(BadWatchPathsTest, PathsThatCannotBeWatchedAreSkipped)
{
    const QString file = at("plain.txt");
    const QString locked = at("locked");
    ASSERT_TRUE(writeFile(file));
    ASSERT_TRUE(QDir().mkpath(locked + QStringLiteral("/inner")));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const auto unlock = qScopeGuard([&locked] { ::chmod(QFile::encodeName(locked).constData(), 0700); });
    ASSERT_TRUE(QFile::link(at("loop-b"), at("loop-a")));
    ASSERT_TRUE(QFile::link(at("loop-a"), at("loop-b")));
    ASSERT_TRUE(QFile::link(at("self"), at("self")));
    ASSERT_TRUE(QFile::link(file, at("link-to-file")));

    m_paths = {
        file,
        file + u'/',
        at("missing/deeper/"),
        at("loop-a/"),
        at("self"),
        at("link-to-file/"),
        locked + u'/',
        file + QStringLiteral("/below-a-file/"),
        QStringLiteral("relative/path/"),
        QString(),
        u'/' + QString(5000, u'n'),
        m_good + u'/',
    };
    ASSERT_TRUE(startWatching());
    EXPECT_EQ(m_view.states, QList{WatchState::Watching});
    EXPECT_TRUE(goodFolderReports());

    // Changes at the bad paths themselves go unreported or are reported, but never stop the others.
    ASSERT_TRUE(writeFile(file));
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(goodFolderReports());
}

TEST_F(BadWatchPathsTest, MissingPathsThatBecomeAFileOrALoopWhileWatching)
{
    const QString becomesFile = at("later-file");
    const QString becomesLoop = at("later-loop");
    const QString becomesFolder = at("later-folder");
    m_paths = {becomesFile + u'/', becomesLoop + u'/', becomesFolder + u'/', m_good + u'/'};
    ASSERT_TRUE(startWatching());

    ASSERT_TRUE(writeFile(becomesFile));
    ASSERT_TRUE(QFile::link(becomesLoop, becomesLoop));
    EXPECT_TRUE(goodFolderReports());

    // A missing path that becomes a folder is still watched after its neighbours went wrong.
    ASSERT_TRUE(QDir().mkpath(becomesFolder));
    int files = 0;
    const auto seenOnceMade = [&] {
        const QString file = becomesFolder + QStringLiteral("/f%1").arg(++files);
        return writeFile(file) && waitForEvent(file, EventKind::Created, 500);
    };
    EXPECT_TRUE(QTest::qWaitFor(seenOnceMade, WaitMs));
    EXPECT_TRUE(goodFolderReports());
}
