#include "core/FileEventHandler.h"

#include "tests/core/FakeClock.h"
#include "tests/core/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

/// Records the calls; each action takes a second of the fake clock, as a slow alert would.
class RecordingActions final : public ActionRunner {
public:
    explicit RecordingActions(FakeClock& clock)
        : m_clock(clock)
    {
    }
    void runAction(const Rule& rule, const QString& path, EventKind kind) override
    {
        calls.append(QStringLiteral("run %1 %2 %3").arg(rule.actionOptions, eventKindName(kind), path));
        m_clock.advance(1);
    }
    void recordMatchedEvent(const QString& path, EventKind kind, qint64 time) override
    {
        calls.append(QStringLiteral("list %1 %2 %3").arg(eventKindName(kind), path).arg(time));
    }
    QStringList calls;

private:
    FakeClock& m_clock;
};

Rule rule(const char* pattern, const char* trigger, const char* action, const char* name)
{
    return Rule{QString::fromUtf8(pattern), QString::fromUtf8(trigger), {}, {}, {},
                QString::fromUtf8(action),  QString::fromUtf8(name)};
}

class FileEventHandlerTest : public testing::Test {
protected:
    FakeClock m_clock;
    RecordingActions m_actions{m_clock};
    RuleMatcher m_matcher;
    RuleList m_rules;
    FileEventHandler m_handler{m_rules, m_matcher, m_clock, m_actions};
};

} // namespace

TEST_F(FileEventHandlerTest, EveryMatchingRuleRunsInOrderAndTheEventIsListedOnce)
{
    m_rules = {rule("/tmp/*", "Created", "Log Event", "first"), rule("/tmp/(x", "Created", "Log Event", "broken"),
               rule("/other/*", "Created", "Log Event", "elsewhere"),
               rule("/tmp/a.*", "created", "Display Alert", "second")};
    m_clock.set(500);
    m_handler.handleFileEvent(QStringLiteral("/tmp/a.txt"), EventKind::Created);
    // The listing carries the time read before the first action ran.
    EXPECT_EQ(m_actions.calls, (QStringList{"run first Created /tmp/a.txt", "run second Created /tmp/a.txt",
                                            "list Created /tmp/a.txt 500"}));
}

TEST_F(FileEventHandlerTest, UnknownActionStillListsTheEvent)
{
    m_rules = {rule("/tmp/*", "Deleted", "Sing a Song", "odd")};
    m_handler.handleFileEvent(QStringLiteral("/tmp/a"), EventKind::Deleted);
    EXPECT_EQ(m_actions.calls.size(), 2);
    EXPECT_TRUE(m_actions.calls.last().startsWith(QStringLiteral("list Deleted /tmp/a")));
}

TEST_F(FileEventHandlerTest, NoMatchListsNothing)
{
    m_handler.handleFileEvent(QStringLiteral("/tmp/a"), EventKind::Created);
    m_rules = {rule("/tmp/*", "Modified", "Log Event", "x")};
    m_handler.handleFileEvent(QStringLiteral("/tmp/a"), EventKind::Created);
    EXPECT_TRUE(m_actions.calls.isEmpty());
}
