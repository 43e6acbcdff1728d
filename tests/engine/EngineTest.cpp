// The engine on a private home with real inotify: what the service relies on (lists read, never
// written; read again on request) and the journal entries of matches and warnings.
#include "engine/Engine.h"

#include "core/Clock.h"
#include "engine/JournalEntries.h"
#include "engine/WarningKeyword.h"
#include "engine/WatchWarningText.h"
#include "platform/ModalTracker.h"
#include "tests/doubles/PrivateLocations.h"
#include "tests/doubles/RecordingJournal.h"
#include "tests/doubles/TestEvents.h"
#include "tests/doubles/TestOrigins.h"
#include "watch/InotifyEventSource.h"
#include "watch/Watcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 10000;

/// Records each action with its rule's number and the event's bytes.
class RecordingActions final : public ActionRunner {
public:
    void runAction(const RuleMatch& match, const FileEvent& event) override { runs.push_back({match.number, event}); }
    void recordMatchedEvent(const FileEvent&) override {}
    struct Run {
        int rule;
        FileEvent event;
    };
    std::vector<Run> runs;
};

bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ruleLine(const QString& pattern)
{
    return (pattern + QStringLiteral("|Created||||Log Event|\n")).toUtf8();
}

class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(createDataFolder(m_locations));
        ASSERT_TRUE(QDir().mkpath(m_watched));
    }

    void makeEngine(ListFiles::Writes writes)
    {
        using namespace std::chrono_literals;
        m_engine = std::make_unique<Engine>(
            m_locations, EngineServices{m_clock, m_tracker, inotifyEventSourceFactory(50ms), m_journal}, m_actions,
            writes);
    }

    /// Starts watching, or watching again after `restart`; true once every folder is watched.
    bool watchAfter(const std::function<void()>& start)
    {
        bool established = false;
        const QMetaObject::Connection connection = QObject::connect(&m_engine->watcher(), &Watcher::watchesEstablished,
                                                                    [&established] { established = true; });
        start();
        const bool watched = QTest::qWaitFor([&established] { return established; }, WaitMs);
        QObject::disconnect(connection);
        return watched && m_engine->watcher().isWatching();
    }

    /// The entries that record a match (those with a PATHWARDEN_KIND).
    std::vector<RecordingJournal::Entry> matchEntries() const
    {
        std::vector<RecordingJournal::Entry> matches;
        std::copy_if(m_journal.entries.begin(), m_journal.entries.end(), std::back_inserter(matches),
                     [](const RecordingJournal::Entry& entry) { return !entry.field("PATHWARDEN_KIND").isEmpty(); });
        return matches;
    }

    QTemporaryDir m_home;
    const Locations m_locations = privateLocations(m_home.path() + u'/');
    const QString m_watched = m_home.path() + QStringLiteral("/watched");
    SystemClock m_clock;
    ModalTracker m_tracker;
    RecordingJournal m_journal;
    RecordingActions m_actions;
    std::unique_ptr<Engine> m_engine;
};

} // namespace

TEST_F(EngineTest, AServiceReadsTheListFilesAndNeverWritesThem)
{
    // Missing files: the defaults serve in memory, and no file appears.
    makeEngine(ListFiles::Writes::Never);
    m_engine->loadLists();
    m_engine->saveLists();
    EXPECT_FALSE(m_engine->rules().isEmpty());
    EXPECT_FALSE(m_engine->watchPaths().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_locations.rulesFile()));
    EXPECT_FALSE(QFileInfo::exists(m_locations.watchPathsFile()));

    // Files as a deployment left them: read as they are, left as they are, whatever is saved.
    const QByteArray rules = ruleLine(m_watched + QStringLiteral("/*"));
    const QByteArray paths = m_watched.toUtf8() + "/\n";
    ASSERT_TRUE(writeFile(m_locations.rulesFile(), rules));
    ASSERT_TRUE(writeFile(m_locations.watchPathsFile(), paths));
    const QDateTime written = QFileInfo(m_locations.rulesFile()).lastModified();
    m_engine->reloadLists();
    m_engine->rules().append(Rule{QStringLiteral("/other/*")});
    m_engine->saveLists();
    EXPECT_EQ(m_engine->rules().size(), 2);
    EXPECT_EQ(readFile(m_locations.rulesFile()), rules);
    EXPECT_EQ(readFile(m_locations.watchPathsFile()), paths);
    EXPECT_EQ(QFileInfo(m_locations.rulesFile()).lastModified(), written);
}

TEST_F(EngineTest, ReadingAgainTakesTheNewRulesAndWatchesTheNewPaths)
{
    const QString second = m_home.path() + QStringLiteral("/second");
    ASSERT_TRUE(QDir().mkpath(second));
    ASSERT_TRUE(writeFile(m_locations.rulesFile(), ruleLine(m_watched + QStringLiteral("/*"))));
    ASSERT_TRUE(writeFile(m_locations.watchPathsFile(), m_watched.toUtf8() + "/\n"));
    makeEngine(ListFiles::Writes::Never);
    m_engine->loadLists();
    ASSERT_TRUE(watchAfter([this] { m_engine->watcher().startWatching(); }));

    ASSERT_TRUE(writeFile(m_locations.rulesFile(),
                          ruleLine(m_watched + QStringLiteral("/*")) + ruleLine(second + QStringLiteral("/*"))));
    ASSERT_TRUE(writeFile(m_locations.watchPathsFile(), m_watched.toUtf8() + "/\n" + second.toUtf8() + "/\n"));
    ASSERT_TRUE(watchAfter([this] { m_engine->reloadLists(); }));
    ASSERT_TRUE(writeFile(second + QStringLiteral("/new.txt"), "x"));

    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_actions.runs.empty(); }, WaitMs));
    EXPECT_EQ(m_actions.runs.front().rule, 2);
    EXPECT_EQ(m_actions.runs.front().event.path, second + QStringLiteral("/new.txt"));
}

TEST_F(EngineTest, ARulesFileThatCannotBeReadWholeOnReloadLeavesTheRulesInUse)
{
    const QByteArray rules = ruleLine(m_watched + QStringLiteral("/*"));
    ASSERT_TRUE(writeFile(m_locations.rulesFile(), rules));
    makeEngine(ListFiles::Writes::Never);
    m_engine->loadLists();
    const RuleList inUse = m_engine->rules();

    // A deployment half done: a line too long to be a rule beside one that reads well.
    ASSERT_TRUE(
        writeFile(m_locations.rulesFile(), QByteArray(70 * 1024, 'x') + '\n' + ruleLine(QStringLiteral("/x/*"))));
    const QStringList notices = m_engine->reloadLists();
    EXPECT_EQ(m_engine->rules(), inUse);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("the rules read before stay in use"))) << qPrintable(notices[0]);
    ASSERT_FALSE(m_journal.entries.empty());
    EXPECT_EQ(m_journal.entries.back().field("PATHWARDEN_WARNING"), WarningKeyword::RulesFileKept);

    // Once it reads well again, the new rules are taken.
    ASSERT_TRUE(writeFile(m_locations.rulesFile(), ruleLine(QStringLiteral("/x/*"))));
    EXPECT_TRUE(m_engine->reloadLists().isEmpty());
    ASSERT_EQ(m_engine->rules().size(), 1);
    EXPECT_EQ(m_engine->rules()[0].filePattern, QStringLiteral("/x/*"));
}

TEST_F(EngineTest, EveryMatchIsAJournalEntryWithThePathsOwnBytes)
{
    const QString pattern = m_watched + QStringLiteral("/*");
    ASSERT_TRUE(writeFile(m_locations.rulesFile(), ruleLine(QStringLiteral("/nowhere/*")) + ruleLine(pattern)));
    ASSERT_TRUE(writeFile(m_locations.watchPathsFile(), m_watched.toUtf8() + "/\n"));
    makeEngine(ListFiles::Writes::Allowed);
    m_engine->loadLists();
    ASSERT_TRUE(watchAfter([this] { m_engine->watcher().startWatching(); }));

    // A line feed, a byte that is no UTF-8, an escape sequence.
    const QByteArray folder = QFile::encodeName(m_watched) + '/';
    const QList<QByteArray> names = {"plain.txt", "line\nfeed", "bad\xff.txt", "\x1b]0;title\x07"};
    for (const QByteArray& name : names) {
        // Made by its bytes: a name that is no UTF-8 would not survive a QString.
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << name.toHex().constData();
        ::close(fd);
    }
    ASSERT_TRUE(QTest::qWaitFor([this, &names] { return matchEntries().size() >= std::size_t(names.size()); }, WaitMs));

    const std::vector<RecordingJournal::Entry> entries = matchEntries();
    QList<QByteArray> paths;
    for (const RecordingJournal::Entry& entry : entries) {
        paths.append(entry.field("PATHWARDEN_PATH"));
        EXPECT_EQ(entry.priority, JournalPriority::Notice);
        EXPECT_EQ(entry.field("PATHWARDEN_KIND"), "Created");
        EXPECT_EQ(entry.field("PATHWARDEN_RULE"), "2");
        EXPECT_EQ(entry.field("PATHWARDEN_PATTERN"), pattern.toUtf8());
        EXPECT_EQ(entry.field("PATHWARDEN_ACTION"), "Log Event");
        // The message is the event line: one line, nothing a terminal would run.
        const QByteArray message = entry.field("MESSAGE");
        EXPECT_TRUE(message.contains(" | Created | " + folder)) << message.constData();
        EXPECT_FALSE(message.contains('\n') || message.contains('\x1b') || message.contains('\x07'));
    }
    for (const QByteArray& name : names) {
        EXPECT_TRUE(paths.contains(folder + name)) << name.toHex().constData();
        // QTemporaryDir cannot remove a name that is no UTF-8.
        ::unlink((folder + name).constData());
    }
}

TEST_F(EngineTest, KeptListFilesAreJournaledAsWarnings)
{
    // A line too long to be a rule: the file is kept as it is, and the journal says so.
    ASSERT_TRUE(writeFile(m_locations.rulesFile(), QByteArray(70 * 1024, 'x') + '\n'));
    makeEngine(ListFiles::Writes::Allowed);
    m_engine->loadLists();
    ASSERT_EQ(m_journal.entries.size(), 1u);
    EXPECT_EQ(m_journal.entries[0].priority, JournalPriority::Warning);
    EXPECT_EQ(m_journal.entries[0].field("PATHWARDEN_WARNING"), WarningKeyword::RulesFileKept);
    EXPECT_EQ(m_journal.entries[0].field("MESSAGE"), m_engine->listFiles().rulesNotice().toUtf8());
}

/// Every value of the field `name`, in the order of the entry.
QByteArrayList fieldValues(const JournalFields& fields, const QByteArray& name)
{
    QByteArrayList values;
    for (const QByteArray& each : fields) {
        if (each.startsWith(name + '=')) {
            values.append(each.mid(name.size() + 1));
        }
    }
    return values;
}

TEST(MatchEntry, EachOriginHasNumberedFieldsOfItsOwn)
{
    const EventOrigin curl = withArguments(testOrigin(4242, 1000, "/opt/cu\xffrl\n"), {"curl", "-o", "a\nb"});
    const EventOrigin ended = testOrigin(77, std::nullopt, "/usr/bin/touch", EventOrigin::Gap::Ended);
    // Two processes of one uid whose programs are unknown: the same uid twice, which journald
    // would keep once in a repeated field.
    const EventOrigin carol = testOrigin(447, 1002, {}, EventOrigin::Gap::Ended);
    const EventOrigin carolAgain = testOrigin(448, 1002, {}, EventOrigin::Gap::Ended);
    const struct {
        EventOrigins origins;
        QByteArrayList originFields; // every PATHWARDEN_ORIGIN… field, in order
    } cases[] = {
        {{}, {}},
        // The executable's own bytes, as PATHWARDEN_PATH has the path's; the command line as text.
        {{curl},
         {"PATHWARDEN_ORIGINS=1", "PATHWARDEN_ORIGIN1_PID=4242", "PATHWARDEN_ORIGIN1_EXE=/opt/cu\xffrl\n",
          "PATHWARDEN_ORIGIN1_CMDLINE=curl -o a?b", "PATHWARDEN_ORIGIN1_UID=1000"}},
        // What is unknown is left out; what is known stays with its own origin's number.
        {{curl, otherUserOrigin(1001), ended},
         {"PATHWARDEN_ORIGINS=3", "PATHWARDEN_ORIGIN1_PID=4242", "PATHWARDEN_ORIGIN1_EXE=/opt/cu\xffrl\n",
          "PATHWARDEN_ORIGIN1_CMDLINE=curl -o a?b", "PATHWARDEN_ORIGIN1_UID=1000", "PATHWARDEN_ORIGIN2_UID=1001",
          "PATHWARDEN_ORIGIN3_PID=77", "PATHWARDEN_ORIGIN3_EXE=/usr/bin/touch"}},
        {{carol, carolAgain},
         {"PATHWARDEN_ORIGINS=2", "PATHWARDEN_ORIGIN1_PID=447", "PATHWARDEN_ORIGIN1_UID=1002",
          "PATHWARDEN_ORIGIN2_PID=448", "PATHWARDEN_ORIGIN2_UID=1002"}},
    };
    const Rule rule{QStringLiteral("/srv/*"), QStringLiteral("Created"), {}, {}, {}, QStringLiteral("Log Event"), {}};
    for (const auto& each : cases) {
        FileEvent event = testEvent(QStringLiteral("/srv/a"));
        event.origins = each.origins;
        const JournalFields fields = matchEntry({rule, 1}, event);
        QByteArrayList originFields;
        for (const QByteArray& field : fields) {
            if (field.startsWith("PATHWARDEN_ORIGIN")) {
                originFields.append(field);
            }
        }
        EXPECT_EQ(originFields, each.originFields);
        EXPECT_EQ(fieldValues(fields, "MESSAGE"), QByteArrayList{"1970-01-12 13:46:40 | Created | /srv/a"});
        EXPECT_EQ(fields.size(), 6 + each.originFields.size());
    }
}

TEST(WatchWarningKeyword, EachKindHasItsOwnStableKeyword)
{
    using Kind = WatchWarning::Kind;
    const std::pair<WatchWarning, const char*> cases[] = {
        {{Kind::InotifyUnavailable, {}, 0, EMFILE, {}}, "inotify_instance_limit"},
        {{Kind::InotifyUnavailable, {}, 0, ENOSYS, {}}, "inotify_unavailable"},
        {{Kind::CannotStart, {}, 0, ENOMEM, {}}, "watching_not_started"},
        {{Kind::WatchLimitReached, {}, 0, 0, {}}, "inotify_watch_limit"},
        {{Kind::QueueOverflowed, {}, 3, 0, QStringLiteral("10:00:00")}, "queue_overflow_recovered"},
        {{Kind::FoldersUnreadable, "/x", 1, 0, {}}, "folders_unreadable"},
        {{Kind::WatchingEnded, {}, 0, EBADF, {}}, "watching_ended"},
    };
    for (const auto& [warning, keyword] : cases) {
        EXPECT_STREQ(watchWarningKeyword(warning), keyword);
    }
}
