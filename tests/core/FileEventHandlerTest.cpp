/*
 * Tests that the event handler runs each matching rule's action in rule order, tells match
 * listeners of each match before its action, and lists a matched event once after the actions. One
 * Recorder acts as both the action runner and the match listener, so every call lands in one
 * ordered list of strings that each test compares whole or in part. The tests fill the fixture's
 * rule list after the handler is built and expect the new rules to apply.
 */
#include "core/FileEventHandler.h"

#include "tests/core/QtPrinters.h"
#include "tests/doubles/TestEvents.h"

#include <gtest/gtest.h>

namespace {

/// Records the actions, the listings and the matches the listeners hear, in one sequence.
class Recorder final : public ActionRunner, public MatchListener {
public:
    // The rule helper's last argument lands in actionOptions, so "run first Created /tmp/a.txt"
    // names the rule by that text.
    void runAction(const RuleMatch& match, const FileEvent& event) override
    {
        calls.append(
            QStringLiteral("run %1 %2 %3").arg(match.rule.actionOptions, eventKindName(event.kind), event.path));
    }
    // The time is written in seconds since the epoch, so a listing shows the time the event itself
    // carries, such as 500.
    void recordMatchedEvent(const FileEvent& event) override
    {
        calls.append(QStringLiteral("list %1 %2 %3")
                         .arg(eventKindName(event.kind), event.path)
                         .arg(event.time.toSecsSinceEpoch()));
    }
    // The path is written as hex of its raw bytes, so a test can see a byte that the decoded
    // QString path shows as "?".
    void ruleMatched(const RuleMatch& match, const FileEvent& event) override
    {
        calls.append(
            QStringLiteral("heard rule %1 %2").arg(match.number).arg(QString::fromLatin1(event.pathBytes.toHex())));
    }
    QStringList calls;
};

// The three fields between trigger and action stay empty; the first of them is the extension list,
// and an empty list matches every path.
Rule rule(const char* pattern, const char* trigger, const char* action, const char* name)
{
    return Rule{QString::fromUtf8(pattern), QString::fromUtf8(trigger), {}, {}, {},
                QString::fromUtf8(action),  QString::fromUtf8(name)};
}

class FileEventHandlerTest : public testing::Test {
protected:
    Recorder m_recorder;
    RuleMatcher m_matcher;
    RuleList m_rules;
    // Declared after the members it is built from, so those are constructed first.
    FileEventHandler m_handler{m_rules, m_matcher, m_recorder};
};

} // namespace

TEST_F(FileEventHandlerTest, EveryMatchingRuleRunsInOrderAndTheEventIsListedOnce)
{
    // Two rules run: "broken" is no valid expression and matches nothing, "elsewhere" has another
    // folder, and "second" matches although its trigger is lower case.
    m_rules = {rule("/tmp/*", "Created", "Log Event", "first"), rule("/tmp/(x", "Created", "Log Event", "broken"),
               rule("/other/*", "Created", "Log Event", "elsewhere"),
               rule("/tmp/a.*", "created", "Display Alert", "second")};
    m_handler.handleFileEvent(testEvent(QStringLiteral("/tmp/a.txt"), EventKind::Created, 500));
    // The listing carries the event's own time, after every action.
    EXPECT_EQ(m_recorder.calls, (QStringList{"run first Created /tmp/a.txt", "run second Created /tmp/a.txt",
                                             "list Created /tmp/a.txt 500"}));
}

TEST_F(FileEventHandlerTest, ListenersHearEachMatchWithItsRuleNumberAndTheKernelsBytes)
{
    // Without this registration no "heard" lines appear.
    m_handler.addMatchListener(m_recorder);
    m_rules = {rule("/other/*", "Created", "Log Event", "elsewhere"), rule("/tmp/*", "Created", "Log Event", "x"),
               rule("/tmp/?.txt", "Created", "Log Event", "y")};
    // A byte that begins no UTF-8 sequence: the rules see "?", the listeners the byte itself.
    FileEvent event = testEvent({}, EventKind::Created);
    // The rules see the decoded path with "?" for the 0xff byte, while pathBytes keeps the byte;
    // rule 2 ("x") and rule 3 ("y") match, and rule numbers count from 1 in list order.
    event = FileEvent::fromBytes(QByteArray("/tmp/\xff.txt"), EventKind::Created, event.time);
    m_handler.handleFileEvent(event);
    // Only the first four calls are compared; the listing follows them, and each "heard" line
    // comes just before its run.
    EXPECT_EQ(m_recorder.calls.mid(0, 4),
              (QStringList{"heard rule 2 2f746d702fff2e747874", "run x Created /tmp/?.txt",
                           "heard rule 3 2f746d702fff2e747874", "run y Created /tmp/?.txt"}));
}

TEST_F(FileEventHandlerTest, UnknownActionStillListsTheEvent)
{
    // Two calls are expected: the runner still receives the match with an unknown action name,
    // then the listing.
    m_rules = {rule("/tmp/*", "Deleted", "Sing a Song", "odd")};
    m_handler.handleFileEvent(testEvent(QStringLiteral("/tmp/a"), EventKind::Deleted));
    EXPECT_EQ(m_recorder.calls.size(), 2);
    EXPECT_TRUE(m_recorder.calls.last().startsWith(QStringLiteral("list Deleted /tmp/a")));
}

TEST_F(FileEventHandlerTest, NoMatchListsNothing)
{
    // With the rule list still empty nothing matches; the rule added next waits for another
    // trigger, so neither event records anything.
    m_handler.handleFileEvent(testEvent(QStringLiteral("/tmp/a"), EventKind::Created));
    m_rules = {rule("/tmp/*", "Modified", "Log Event", "x")};
    m_handler.handleFileEvent(testEvent(QStringLiteral("/tmp/a"), EventKind::Created));
    EXPECT_TRUE(m_recorder.calls.isEmpty());
}
