/*
 * Tests how OriginJoin pairs change reports (pid, uid, executable, command line and time of a
 * change) with records gathered into a RecordBatcher it shares with the fixture. Each gathered
 * record goes to both the batcher and the join. A handover takes the batch and then tells the
 * join. The cases cover arrival in either order, which report kinds fit which record flags, the
 * time window, one shared command line buffer for repeated reports, and a report from another
 * user's process.
 */
#include "watch/OriginJoin.h"

#include <ctime>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace RecordFlag;

// Wall clock time in nanoseconds, the scale of a report's timeNs; for example 2 s and 5 ns give
// 2000000005.
std::int64_t nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The executable is built from the pid, for example /usr/bin/prog7, so the origins of different
// pids never compare equal.
origin::ChangeReport report(const char* path, origin::ChangeKind kind, std::int32_t pid, std::int64_t ageNs = 0)
{
    origin::ChangeReport report;
    report.path = path;
    report.kind = kind;
    // A positive ageNs dates the report into the past, which is how the time window case puts a
    // report out of reach.
    report.timeNs = nowNs() - ageNs;
    report.pid = pid;
    report.uid = ::getuid();
    report.executable = "/usr/bin/prog" + std::to_string(pid);
    return report;
}

class OriginJoinTest : public testing::Test {
protected:
    // The batcher is given the record before the join hears of it, so a report the join already
    // holds has a record in the batch to attach to.
    void gather(const char* path, quint32 flags)
    {
        m_batch.add(path, flags);
        m_join.recordGathered(path, flags);
    }

    /// The pids of the origins of each record handed over.
    std::vector<std::vector<qint64>> handOver()
    {
        std::vector<std::vector<qint64>> pids;
        // One inner list per record in batch order, so {{1}, {2}} means the first record has one
        // origin with pid 1.
        for (const RawRecord& record : m_batch.take()) {
            pids.emplace_back();
            for (const EventOrigin& origin : record.origins) {
                // An origin with no pid shows as -1 here, not as a gap in the list.
                pids.back().push_back(origin.pid.value_or(-1));
            }
        }
        // Called only after take, so the join is told once the records it may have joined are out
        // of the batcher.
        m_join.batchHandedOver();
        return pids;
    }

    RecordBatcher m_batch;
    // Declared after m_batch, so the batcher it is bound to is already built when the join is
    // constructed.
    OriginJoin m_join{m_batch};
};

TEST_F(OriginJoinTest, AReportJoinsItsRecordWhicheverComesFirst)
{
    // The first path has its record first and its report second. The second path has them the
    // other way round, and both expect their pid.
    gather("/w/after", Created);
    m_join.reportReceived(report("/w/after", origin::ChangeKind::Created, 1));
    m_join.reportReceived(report("/w/before", origin::ChangeKind::Written, 2));
    gather("/w/before", Created | ContentModified);
    EXPECT_EQ(handOver(), (std::vector<std::vector<qint64>>{{1}, {2}}));

    // A report kept for a record still to come joins it once, not a later record of its path.
    m_join.reportReceived(report("/w/once", origin::ChangeKind::Created, 3));
    gather("/w/once", Created);
    EXPECT_EQ(handOver(), (std::vector<std::vector<qint64>>{{3}}));
    // The kept report was used by the first record, so this record of the same path gets an empty
    // origin list.
    gather("/w/once", Created);
    EXPECT_EQ(handOver(), (std::vector<std::vector<qint64>>{{}}));
}

TEST_F(OriginJoinTest, AReportJoinsOnlyARecordOfAKindItExplainsSeenAboutTheSameTime)
{
    // Ten whole join windows, far enough back that the report stands for an older change of the
    // same path.
    const std::int64_t longAgo = 10 * OriginJoin::JoinWindowNs;
    const struct {
        const char* name;
        origin::ChangeKind kind;
        quint32 recordFlags;
        std::int64_t ageNs;
        bool joins;
    } cases[] = {
        {"written explains a creation", origin::ChangeKind::Written, Created, 0, true},
        {"attributes explain an owner change", origin::ChangeKind::AttributesChanged, AttributesChanged | OwnerChanged,
         0, true},
        {"moved from explains a move out", origin::ChangeKind::MovedFrom, Deleted, 0, true},
        {"moved to explains a move in", origin::ChangeKind::MovedTo, Created, 0, true},
        {"deleted does not explain a creation", origin::ChangeKind::Deleted, Created, 0, false},
        {"created does not explain a modification", origin::ChangeKind::Created, ContentModified, 0, false},
        {"a report from long before is another change", origin::ChangeKind::Created, Created, longAgo, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case runs in both arrival orders and must give the same result.
        for (const bool reportFirst : {true, false}) {
            // Drops any report left unjoined by the previous pass, which would otherwise join this
            // pass's record.
            m_join.clear();
            if (reportFirst) {
                m_join.reportReceived(report("/w/f", testCase.kind, 7, testCase.ageNs));
                gather("/w/f", testCase.recordFlags);
            } else {
                gather("/w/f", testCase.recordFlags);
                m_join.reportReceived(report("/w/f", testCase.kind, 7, testCase.ageNs));
            }
            // Exactly one record comes out either way: with the single origin of pid 7 when the
            // kinds fit in time, or with none.
            EXPECT_EQ(handOver(), (std::vector<std::vector<qint64>>{testCase.joins ? std::vector<qint64>{7}
                                                                                   : std::vector<qint64>{}}));
        }
    }
}

TEST_F(OriginJoinTest, OneProcessWritingManyFilesHoldsItsCommandLineOnce)
{
    // A command line of the greatest size a report may carry, so a copy per record would be plain
    // to see.
    const std::string longCommandLine(origin::maxCommandLineSize, 'x');
    for (const char* path : {"/w/1", "/w/2"}) {
        origin::ChangeReport written = report(path, origin::ChangeKind::Created, 9);
        written.commandLine = longCommandLine;
        gather(path, Created);
        m_join.reportReceived(written);
    }
    const RawBatch batch = m_batch.take();
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0].origins[0].commandLine.size(), qsizetype(longCommandLine.size()));
    // Equal data pointers show that the two origins share one command line buffer rather than
    // holding a copy each.
    EXPECT_EQ(batch[0].origins[0].commandLine.constData(), batch[1].origins[0].commandLine.constData());
}

TEST_F(OriginJoinTest, AnotherUsersProcessIsKnownByItsUidAlone)
{
    origin::ChangeReport other;
    other.path = "/w/shared";
    other.kind = origin::ChangeKind::Created;
    other.timeNs = nowNs();
    // A report with no pid or executable set, only uid 0 and the OtherUser reason.
    other.uid = 0;
    other.reason = origin::Reason::OtherUser;
    gather("/w/shared", Created);
    m_join.reportReceived(other);
    const RawBatch batch = m_batch.take();
    ASSERT_EQ(batch[0].origins.size(), 1);
    const EventOrigin& origin = batch[0].origins[0];
    EXPECT_EQ(origin.gap, EventOrigin::Gap::OtherUser);
    EXPECT_EQ(origin.uid, 0u);
    // The user name comes from uid 0 alone.
    EXPECT_EQ(origin.userName, QStringLiteral("root"));
    EXPECT_FALSE(origin.pid);
    EXPECT_TRUE(origin.executable.isEmpty());
}

} // namespace
