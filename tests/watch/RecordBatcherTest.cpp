/*
 * Tests RecordBatcher, which collects records of paths into one batch. A plain record merges its
 * flags into the first plain record of its path. Rename halves (Renamed records) stay separate and
 * keep their place, and they absorb nothing. A half can later be followed by its second half or
 * turned into a plain record. Each record also keeps a capped, de-duplicated list of origins, and
 * an origin can be attached afterwards to the latest record of its path whose kind it fits.
 */
#include "watch/RecordBatcher.h"

#include <gtest/gtest.h>

namespace {

using namespace RecordFlag;

RawRecord record(const char* path, quint32 flags)
{
    // The third member, the origins, starts empty.
    return RawRecord{QByteArray(path), flags, {}};
}

TEST(RecordBatcherTest, MergesRecordsOfOnePathIntoItsFirstButKeepsRenameHalvesApart)
{
    const struct {
        const char* name;
        RawBatch input;
        RawBatch expected;
    } cases[] = {
        {"save: create, modify, close",
         {record("/a", Created), record("/b", ContentModified), record("/a", ContentModified),
          record("/a", ContentModified)},
         {record("/a", Created | ContentModified), record("/b", ContentModified)}},
        {"rename halves stay adjacent although the old path had an earlier record",
         {record("/a", Created), record("/a", Renamed), record("/c", Renamed), record("/c", Deleted)},
         {record("/a", Created), record("/a", Renamed), record("/c", Renamed), record("/c", Deleted)}},
        {"a half absorbs nothing; later records merge into the first plain one",
         {record("/a", Renamed), record("/a", Created), record("/a", ContentModified), record("/a", Renamed)},
         {record("/a", Renamed), record("/a", Created | ContentModified), record("/a", Renamed)}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RecordBatcher batcher;
        // Each case uses a fresh batcher, and take must leave it empty.
        batcher.addBatch(testCase.input);
        EXPECT_EQ(batcher.take(), testCase.expected);
        EXPECT_TRUE(batcher.isEmpty());
    }
}

TEST(RecordBatcherTest, HeldRecordsMergeWithLaterOnesAndTakeStartsAfresh)
{
    RecordBatcher batcher;
    // Two batches added one after the other. /a AttributesChanged in the second one merges into /a
    // Created from the first, across the batch boundary.
    batcher.addMergedBatch({record("/a", Created), record("/a", Renamed), record("/b", Renamed)});
    batcher.addMergedBatch({record("/c", Created), record("/a", AttributesChanged)});
    // /b has only a rename half, which absorbs nothing, so this becomes a new record at the end.
    batcher.add("/b", ContentModified);
    EXPECT_EQ(batcher.take(), (RawBatch{record("/a", Created | AttributesChanged), record("/a", Renamed),
                                        record("/b", Renamed), record("/c", Created), record("/b", ContentModified)}));

    batcher.add("/a", Deleted);
    // After take, /a starts a fresh record instead of merging into one already handed over.
    EXPECT_EQ(batcher.take(), (RawBatch{record("/a", Deleted)}));
}

TEST(RecordBatcherTest, ASecondHalfGoesRightAfterTheLastHalfOfItsFirstPath)
{
    RecordBatcher batcher;
    batcher.addBatch({record("/a", Created), record("/from", Renamed), record("/b", Renamed), record("/from", Renamed),
                      record("/c", Renamed)});
    // /from has two halves, at positions 1 and 3. The second half is placed after position 3,
    // before /c.
    EXPECT_TRUE(batcher.insertRenameHalfAfter("/from", "/trash/from"));
    EXPECT_FALSE(batcher.insertRenameHalfAfter("/a", "/trash/a")) << "not a rename half";
    EXPECT_FALSE(batcher.insertRenameHalfAfter("/missing", "/trash/missing"));
    // Records after it keep merging into their path's first record.
    batcher.add("/a", ContentModified);
    // /d has no earlier record, so it is appended at the end, after the inserted half.
    batcher.add("/d", Created);
    EXPECT_EQ(batcher.take(), (RawBatch{record("/a", Created | ContentModified), record("/from", Renamed),
                                        record("/b", Renamed), record("/from", Renamed), record("/trash/from", Renamed),
                                        record("/c", Renamed), record("/d", Created)}));
}

TEST(RecordBatcherTest, ALoneHalfTurnedIntoADeletionTakesLaterRecordsOfItsPath)
{
    RecordBatcher batcher;
    batcher.add("/a", Renamed);
    batcher.add("/b", Created);
    // /a's half becomes a plain Deleted record, so the later Created merges into it as Deleted |
    // Created.
    EXPECT_TRUE(batcher.turnRenameHalfInto("/a", Deleted));
    // /c has no record at all, so there is nothing to turn.
    EXPECT_FALSE(batcher.turnRenameHalfInto("/c", Deleted));
    batcher.add("/a", Created);
    EXPECT_EQ(batcher.take(), (RawBatch{record("/a", Deleted | Created), record("/b", Created)}));
}

EventOrigin originOf(qint64 pid, const char* executable, const QByteArray& commandLine = {})
{
    EventOrigin origin;
    origin.pid = pid;
    // Every test origin shares uid 1000, so equality between origins rests on pid, executable and
    // command line.
    origin.uid = 1000;
    origin.executable = executable;
    origin.commandLine = commandLine;
    return origin;
}

TEST(RecordBatcherTest, AMergedRecordKeepsEveryDistinctOriginSoALaterWriterIsNotHidden)
{
    RecordBatcher batcher;
    batcher.add("/a", Created, {originOf(10, "/usr/bin/touch")});
    // The same process again, now with its command line: filled in, not repeated.
    batcher.add("/a", AttributesChanged, {originOf(10, "/usr/bin/touch", QByteArrayLiteral("touch\0/a\0"))});
    batcher.add("/a", ContentModified, {originOf(11, "/usr/bin/curl")});
    const RawBatch batch = batcher.take();
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].origins, (EventOrigins{originOf(10, "/usr/bin/touch", QByteArrayLiteral("touch\0/a\0")),
                                              originOf(11, "/usr/bin/curl")}));
    // The command line holds NUL-separated arguments. "touch\0/a\0" splits into touch and /a, with
    // no empty entry for the trailing NUL.
    EXPECT_EQ(batch[0].origins[0].arguments(), (QList<QByteArray>{"touch", "/a"}));

    // Past the most an event keeps, the latest writer takes the last place.
    for (qint64 pid = 100; pid < 100 + MaxOriginsPerEvent + 3; ++pid) {
        batcher.add("/b", ContentModified, {originOf(pid, "/usr/bin/cp")});
    }
    batcher.add("/b", ContentModified, {originOf(666, "/tmp/evil")});
    const RawBatch many = batcher.take();
    // The list stays at the cap. The first writer keeps its place, and the newest one, pid 666,
    // ends up in the last slot.
    ASSERT_EQ(many[0].origins.size(), MaxOriginsPerEvent);
    EXPECT_EQ(many[0].origins.first().pid, 100);
    EXPECT_EQ(many[0].origins.last(), originOf(666, "/tmp/evil"));
}

TEST(RecordBatcherTest, AnOriginJoinsTheLatestRecordOfItsPathWhoseKindItExplains)
{
    RecordBatcher batcher;
    batcher.addBatch({record("/a", Created), record("/a", Renamed), record("/b", ContentModified)});
    // Renamed fits the half at position 1. The Created | ContentModified origin that follows fits
    // the plain /a record at position 0.
    EXPECT_TRUE(batcher.attachOrigin("/a", Renamed, originOf(1, "/usr/bin/mv")));
    EXPECT_TRUE(batcher.attachOrigin("/a", Created | ContentModified, originOf(2, "/usr/bin/touch")));
    // /b only has ContentModified, which Deleted does not fit, and /c has no record, so both are
    // refused.
    EXPECT_FALSE(batcher.attachOrigin("/b", Deleted, originOf(3, "/usr/bin/rm")));
    EXPECT_FALSE(batcher.attachOrigin("/c", Created, originOf(4, "/usr/bin/touch")));
    const RawBatch batch = batcher.take();
    EXPECT_EQ(batch[0].origins, EventOrigins{originOf(2, "/usr/bin/touch")});
    EXPECT_EQ(batch[1].origins, EventOrigins{originOf(1, "/usr/bin/mv")});
    EXPECT_TRUE(batch[2].origins.isEmpty());
}

} // namespace
