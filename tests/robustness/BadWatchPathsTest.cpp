// Watch paths that are not folders one can watch: each is passed over without a crash, and the
// other paths are watched and go on reporting. Real inotify on temporary folders.
#include "core/Clock.h"
#include "core/EventClassifier.h"
#include "platform/ModalTracker.h"
#include "watch/InotifyEventSource.h"
#include "watch/Watcher.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

constexpr int WaitMs = 10000;

class RecordingSink final : public FileEventSink {
public:
    void handleFileEvent(const QString& path, EventKind kind) override { events.append({path, kind}); }
    QList<std::pair<QString, EventKind>> events;
};

class RecordingView final : public WatchStatusView {
public:
    void showWatchState(WatchState state) override { states.append(state); }
    void setStatusToolTip(const QString&) override {}
    QList<WatchState> states;
};

bool writeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x\n") == 2;
}

class BadWatchPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_root = m_folder.path();
        m_good = m_root + QStringLiteral("/good");
        ASSERT_TRUE(QDir().mkpath(m_good));
    }

    QString at(const char* name) const { return m_root + u'/' + QLatin1String(name); }

    /// Starts watching `m_paths`; true once every folder there is watched.
    bool startWatching()
    {
        m_watcher = std::make_unique<Watcher>(m_paths, m_classifier, m_sink, m_modalTracker, m_view,
                                              inotifyEventSourceFactory(50ms));
        bool established = false;
        QObject::connect(m_watcher.get(), &Watcher::watchesEstablished, [&established] { established = true; });
        m_watcher->startWatching();
        return m_watcher->isWatching() && QTest::qWaitFor([&established] { return established; }, WaitMs);
    }

    /// Creates a new file in the good folder and waits for its event.
    bool goodFolderReports()
    {
        const QString file = m_good + QStringLiteral("/file-%1.txt").arg(++m_files);
        const std::pair<QString, EventKind> created{file, EventKind::Created};
        return writeFile(file) && QTest::qWaitFor([&] { return m_sink.events.contains(created); }, WaitMs);
    }

    QTemporaryDir m_folder;
    QString m_root;
    QString m_good;
    WatchPathList m_paths;
    SystemClock m_clock;
    EventClassifier m_classifier{m_clock, {}};
    RecordingSink m_sink;
    RecordingView m_view;
    ModalTracker m_modalTracker;
    std::unique_ptr<Watcher> m_watcher;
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
        const std::pair<QString, EventKind> created{becomesFolder + QStringLiteral("/f%1").arg(++files),
                                                    EventKind::Created};
        return writeFile(created.first) && QTest::qWaitFor([&] { return m_sink.events.contains(created); }, 500);
    };
    EXPECT_TRUE(QTest::qWaitFor(seenOnceMade, WaitMs));
    EXPECT_TRUE(goodFolderReports());
}
