#include "watch/RecordBatcher.h"

#include <gtest/gtest.h>

namespace {

using namespace RecordFlag;

RawRecord record(const char* path, quint32 flags)
{
    return RawRecord{QByteArray(path), flags};
}

TEST(RecordBatcherTest, MergesRecordsOfOnePathIntoItsFirstButKeepsRenameHalvesApart)
{
    const struct {
        const char* name;
        RawBatch input;
        RawBatch expected;
    } cases[] = {
        {"save: create, modify, close",
         {record("/a", Created), record("/b", Modified), record("/a", Modified), record("/a", Modified)},
         {record("/a", Created | Modified), record("/b", Modified)}},
        {"rename halves stay adjacent although the old path had an earlier record",
         {record("/a", Created), record("/a", Renamed), record("/c", Renamed), record("/c", Removed)},
         {record("/a", Created), record("/a", Renamed), record("/c", Renamed), record("/c", Removed)}},
        {"a half absorbs nothing; later records merge into the first plain one",
         {record("/a", Renamed), record("/a", Created), record("/a", Modified), record("/a", Renamed)},
         {record("/a", Renamed), record("/a", Created | Modified), record("/a", Renamed)}},
        {"records without a path are kept in place",
         {RawRecord{std::nullopt, Created}, record("/a", Created), RawRecord{std::nullopt, Created}},
         {RawRecord{std::nullopt, Created}, record("/a", Created), RawRecord{std::nullopt, Created}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RecordBatcher batcher;
        batcher.addBatch(testCase.input);
        EXPECT_EQ(batcher.take(), testCase.expected);
        EXPECT_TRUE(batcher.isEmpty());
    }
}

TEST(RecordBatcherTest, HeldRecordsMergeWithLaterOnesAndTakeStartsAfresh)
{
    RecordBatcher batcher;
    batcher.addMergedBatch({record("/a", Created), record("/a", Renamed), record("/b", Renamed)});
    batcher.addMergedBatch({record("/c", Created), record("/a", InodeMetaMod)});
    batcher.add("/b", Modified);
    EXPECT_EQ(batcher.take(), (RawBatch{record("/a", Created | InodeMetaMod), record("/a", Renamed),
                                        record("/b", Renamed), record("/c", Created), record("/b", Modified)}));

    batcher.add("/a", Removed);
    EXPECT_EQ(batcher.take(), (RawBatch{record("/a", Removed)}));
}

TEST(RecordBatcherTest, ASecondHalfGoesRightAfterTheLastHalfOfItsFirstPath)
{
    RecordBatcher batcher;
    batcher.addBatch({record("/a", Created), record("/from", Renamed), record("/b", Renamed), record("/from", Renamed),
                      record("/c", Renamed)});
    EXPECT_TRUE(batcher.insertRenameHalfAfter("/from", "/trash/from"));
    EXPECT_FALSE(batcher.insertRenameHalfAfter("/a", "/trash/a")) << "not a rename half";
    EXPECT_FALSE(batcher.insertRenameHalfAfter("/missing", "/trash/missing"));
    // Records after it keep merging into their path's first record.
    batcher.add("/a", Modified);
    batcher.add("/d", Created);
    EXPECT_EQ(batcher.take(), (RawBatch{record("/a", Created | Modified), record("/from", Renamed),
                                        record("/b", Renamed), record("/from", Renamed), record("/trash/from", Renamed),
                                        record("/c", Renamed), record("/d", Created)}));
}

TEST(RecordBatcherTest, ALoneHalfTurnedIntoADeletionTakesLaterRecordsOfItsPath)
{
    RecordBatcher batcher;
    batcher.add("/a", Renamed);
    batcher.add("/b", Created);
    EXPECT_TRUE(batcher.turnRenameHalfInto("/a", Removed));
    EXPECT_FALSE(batcher.turnRenameHalfInto("/c", Removed));
    batcher.add("/a", Created);
    EXPECT_EQ(batcher.take(), (RawBatch{record("/a", Removed | Created), record("/b", Created)}));
}

} // namespace
