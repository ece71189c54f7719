/*
 * Drives the data set's transaction stack: deletions, exclusions, inclusions and an offset change
 * are pushed as records, then recovered by id, reverted from the top or taken off and replayed.
 * Each test builds a column whose readings start at 100 and rise by one per sample, so a reading
 * tells which sample it was. The operation under test hands back an id, and that id is what a
 * later recovery or revert needs. The checks cover the readings, the times, the marks and the
 * number of records left, because an operation has to keep all of them in step.
 */
#include "DataSetFixture.h"

#include "DataStore/DataSet/ZDataSetTransactionList.h"
#include "DataStore/Storage/ZIntervalCache.h"

using namespace datasettest;

namespace {

class DataSetTransactionTest : public StagingFolderTest
{
};

// A recorded deletion pushes one record, and recovering it uses that record up, so the same id
// fails the second time.
TEST_F(DataSetTransactionTest, RecordedDeletionIsRecoveredOnceWithItsValues)
{
    auto dataSet = MakeTimeColumn({10});
    ChangeLog log(*dataSet);
    QUuid id;
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(id, 2, 4, true), DataError::NoError);
    ASSERT_FALSE(id.isNull());
    ASSERT_EQ(dataSet->GetTransactionCount(), 1);
    // The range 2 to 4 includes both ends, so the record holds index 2 and a count of 4 - 2 + 1 =
    // 3.
    EXPECT_EQ(dataSet->GetTopTransaction()->restoreIndex, 2u);
    EXPECT_EQ(dataSet->GetTopTransaction()->restoreCount, 3u);
    EXPECT_EQ(DependentValues(*dataSet), (std::vector<double>{100, 101, 105, 106, 107, 108, 109}));

    // An id that was never issued is refused without touching the stack; the real recovery on the
    // next line still finds its record.
    EXPECT_EQ(dataSet->RecoverDeletedDataBlock(QUuid::createUuid()), DataError::TransactionIDNotFound);
    ASSERT_EQ(dataSet->RecoverDeletedDataBlock(id), DataError::NoError);
    EXPECT_EQ(DependentValues(*dataSet), Values(0, 10));
    EXPECT_EQ(IndependentValues(*dataSet), Times(0, 10));
    // Listeners hear one change for the deletion and one for the recovery, both over the same
    // inclusive range. The refused recovery in between reports nothing.
    EXPECT_EQ(log.changes, (std::vector<Change>{{2, 4, Kind::Deleted}, {2, 4, Kind::Inserted}}));
    EXPECT_EQ(dataSet->RecoverDeletedDataBlock(id), DataError::TransactionIDNotFound);
}

TEST_F(DataSetTransactionTest, RecoveryRestoresIntoTheSegmentTheSamplesCameFrom)
{
    // Two segments of five samples. Deleting 2 to 4 cuts the tail off the first, so afterwards
    // index 2 is both the end of the first segment and the start of the second, and the index
    // alone does not say where the samples belong.
    auto dataSet = MakeTimeColumn({5, 5});
    QUuid id;
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(id, 2, 4, true), DataError::NoError);
    ASSERT_EQ(dataSet->RecoverDeletedDataBlock(id), DataError::NoError);
    EXPECT_EQ(DependentValues(*dataSet), Values(0, 10));
    EXPECT_EQ(IndependentValues(*dataSet), Times(0, 10));
    ASSERT_EQ(dataSet->GetSegmentCount(), 2);
    // Had the samples gone into the second segment, indexes 0 to 4 would span two segments,
    // although the readings and times would look the same.
    EXPECT_EQ(dataSet->SegmentsInRange(0, 4).size(), 1);
}

// A recovery that cannot be carried out must change nothing: the record stays on the stack and no
// reading is put back without its time.
TEST_F(DataSetTransactionTest, FailedRecoveryKeepsTheRecordAndTheColumnsPaired)
{
    auto dataSet = MakeTimeColumn({10});
    QUuid id;
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(id, 6, 8, true), DataError::NoError);
    QUuid unrecorded;
    // The first deletion leaves seven samples, 100 to 105 and 109. This one removes the first five
    // of them without a record, so the stack does not know that the indexes have shifted.
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(unrecorded, 0, 4, false), DataError::NoError);
    // Index 6 is now beyond the two samples left.
    EXPECT_EQ(dataSet->RecoverDeletedDataBlock(id), DataError::InvalidIndex);
    EXPECT_EQ(dataSet->GetTransactionCount(), 1);
    EXPECT_EQ(DependentValues(*dataSet), (std::vector<double>{105, 109}));
    EXPECT_EQ(IndependentValues(*dataSet).size(), 2u);
}

struct IntervalCase
{
    // The first and last index to delete, both included.
    uint32_t first;
    uint32_t last;
    bool record;
    // Whether the times are still held in an interval store after the deletion.
    bool staysComputed;
};

class DataSetIntervalDeletion : public DataSetTransactionTest,
                                public ::testing::WithParamInterface<IntervalCase>
{
};

// Times computed from a start and a period can lose samples at either end and still be computed. A
// hole in the middle breaks the even spacing, so the store has to be replaced by one of another
// type.
TEST_P(DataSetIntervalDeletion, KeepsTheTimeColumnComputedOnlyAtItsEdges)
{
    const IntervalCase& c = GetParam();
    // A period of 0.5 over ten samples gives the times 0, 0.5 and so on up to 4.5.
    auto times = std::make_unique<ZIntervalCache>(0.5);
    times->SetCount(10);
    auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                              std::move(times), Numbers(Values(0, 10)), nullptr);
    std::vector<double> expected = IndependentValues(*dataSet);
    // The end of an erase is exclusive while c.last is included, hence the + 1. For 3 to 4 this
    // drops 1.5 and 2 and leaves 1 next to 2.5.
    expected.erase(expected.begin() + c.first, expected.begin() + c.last + 1);
    QUuid id;
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(id, c.first, c.last, c.record), DataError::NoError);
    const ZDataSegment* segment = dataSet->SegmentsInRange(0, 0).front();
    EXPECT_EQ(segment->GetIndependentStorage()->GetStorageType() == IDataStorage::IntervalCache,
              c.staysComputed);
    if (!c.staysComputed) {
        EXPECT_EQ(IndependentValues(*dataSet), expected);
    }
    if (c.record) {
        ASSERT_EQ(dataSet->RecoverDeletedDataBlock(id), DataError::NoError);
        EXPECT_EQ(DependentValues(*dataSet), Values(0, 10));
        std::vector<double> all;
        // After the recovery all ten times must be back, whichever type of store holds them by
        // then.
        for (int i = 0; i < 10; ++i)
            all.push_back(i * 0.5);
        EXPECT_EQ(IndependentValues(*dataSet), all);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DataSetIntervalDeletion,
                         ::testing::Values(IntervalCase{0, 4, false, true}, IntervalCase{0, 4, true, true},
                                           IntervalCase{5, 9, true, true}, IntervalCase{3, 4, false, false},
                                           IntervalCase{3, 4, true, false}),
                         [](const auto& info) {
                             // Test names must be unique and hold only letters, digits or
                             // underscores. The range 0 to 4 occurs twice, so the recorded flag
                             // has to be part of the name, as in From0To4Recorded.
                             const IntervalCase& c = info.param;
                             return "From" + std::to_string(c.first) + "To" + std::to_string(c.last) +
                                    (c.record ? "Recorded" : "Unrecorded");
                         });

TEST_F(DataSetTransactionTest, RecoveryOfMoreThanOneCopyChunkKeepsTheOrder)
{
    // The column has 1000007 samples. Deleting 1 to 1000005 leaves just the first and the last, so
    // the recovery has to put over a million samples between them.
    const int count = 1000005;
    auto dataSet = MakeTimeColumn({count + 2});
    QUuid id;
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(id, 1, count, true), DataError::NoError);
    EXPECT_EQ(dataSet->GetFullDataCount(), 2u);
    ASSERT_EQ(dataSet->RecoverDeletedDataBlock(id), DataError::NoError);
    ASSERT_EQ(dataSet->GetFullDataCount(), uint32_t(count + 2));
    // The probes are the two samples never deleted, the first and last restored ones, and three
    // around index one million. Each reading is 100 plus its index, so a block put back in the
    // wrong place or order shows up as a wrong number.
    for (uint32_t i : {0u, 1u, 999999u, 1000000u, 1000001u, uint32_t(count), uint32_t(count + 1)}) {
        ZDataValue v;
        ASSERT_EQ(dataSet->GetDataAtIndex(i, v), DataError::NoError);
        EXPECT_EQ(v.ToDouble(), 100.0 + i) << i;
    }
}

// An exclusion record keeps only the runs of samples whose mark it changed. Taking it back
// therefore leaves alone the marks an earlier exclusion had set inside the same range.
TEST_F(DataSetTransactionTest, ExclusionRecoveryRestoresExactlyTheFormerMarks)
{
    auto dataSet = MakeTimeColumn({10});
    QUuid first;
    ASSERT_EQ(dataSet->ExcludeDataRangeAtIndex(first, 2, 3), DataError::NoError);
    QUuid second;
    ASSERT_EQ(dataSet->ExcludeDataRangeAtIndex(second, 1, 5), DataError::NoError);
    const ZDataSetTransaction* top = dataSet->GetTopTransaction();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->runs.size(), 2); // [1,1] and [4,5] changed
    // The first exclusion lies below the second on the stack and cannot be recovered until the
    // second is gone.
    EXPECT_EQ(dataSet->RecoverExcludedDataBlock(first), DataError::TransactionIDNotFound);
    ASSERT_EQ(dataSet->RecoverExcludedDataBlock(second), DataError::NoError);
    // Samples 2 and 3 were marked before the second exclusion, so they must stay marked; 1, 4 and
    // 5 lose the mark again.
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(dataSet->HasExcludedDataIn(i, i), i == 2 || i == 3) << i;
    ASSERT_EQ(dataSet->RecoverExcludedDataBlock(first), DataError::NoError);
    EXPECT_FALSE(dataSet->HasExcludedData());
    EXPECT_EQ(dataSet->GetTransactionCount(), 0);
}

// Reverting takes back the newest transaction of any kind, and only that one.
TEST_F(DataSetTransactionTest, RevertUndoesOnlyTheNewestTransactionByItsKind)
{
    auto dataSet = MakeTimeColumn({10});
    QUuid deletion;
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(deletion, 2, 4, true), DataError::NoError);
    QUuid exclusion;
    ASSERT_EQ(dataSet->ExcludeDataRangeAtIndex(exclusion, 0, 1), DataError::NoError);
    QUuid inclusion;
    // Only sample 1 loses its mark; sample 0 stays excluded. Three records of three kinds now lie
    // on the stack.
    ASSERT_EQ(dataSet->IncludeDataRangeAtIndex(inclusion, 1, 1), DataError::NoError);

    EXPECT_EQ(dataSet->RevertTransaction(exclusion), DataError::TransactionIDNotFound) << "not on top";
    EXPECT_EQ(dataSet->RevertTransaction(QUuid()), DataError::TransactionIDNotFound);
    EXPECT_EQ(dataSet->GetTransactionCount(), 3);

    // From here the ids are given newest first, the one order in which they are accepted.
    ASSERT_EQ(dataSet->RevertTransaction(inclusion), DataError::NoError);
    EXPECT_TRUE(dataSet->HasExcludedDataIn(1, 1)) << "the inclusion is taken back";
    ASSERT_EQ(dataSet->RevertTransaction(exclusion), DataError::NoError);
    EXPECT_FALSE(dataSet->HasExcludedData());
    ASSERT_EQ(dataSet->RevertTransaction(deletion), DataError::NoError);
    EXPECT_EQ(DependentValues(*dataSet), Values(0, 10));
    EXPECT_EQ(dataSet->GetTransactionCount(), 0);
    EXPECT_EQ(dataSet->RevertTransaction(deletion), DataError::TransactionIDNotFound) << "once only";
}

// An offset change keeps only its new value: it cannot be reverted and stays
// on the stack for the replay.
TEST_F(DataSetTransactionTest, RevertRefusesAnOffsetChange)
{
    auto dataSet = MakeTimeColumn({10});
    QUuid exclusion;
    ASSERT_EQ(dataSet->ExcludeDataRangeAtIndex(exclusion, 0, 1), DataError::NoError);
    // The offset change pushes a record of its own but returns no id, so the id is read from the
    // top of the stack below.
    ASSERT_EQ(dataSet->SetDependentOffset(2.5, false), DataError::NoError);
    const ZDataSetTransaction* top = dataSet->GetTopTransaction();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->type, ZDataSetTransaction::Offset);
    EXPECT_EQ(dataSet->RevertTransaction(top->id), DataError::InvalidOperation);
    EXPECT_EQ(dataSet->GetTransactionCount(), 2);
    // The refused offset record still lies on top, so the exclusion beneath it cannot be reverted
    // either.
    EXPECT_EQ(dataSet->RevertTransaction(exclusion), DataError::TransactionIDNotFound);
}

// Taking the transactions moves them into a list and empties the stack. They can then be applied
// to samples computed afresh, which must end up with the same deletions and marks.
TEST_F(DataSetTransactionTest, TakenTransactionsReplayOnRecomputedSamples)
{
    auto dataSet = MakeTimeColumn({10});
    QUuid id;
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(id, 2, 4, true), DataError::NoError);
    // The id variable is reused because this test goes by the list and never recovers by id.
    ASSERT_EQ(dataSet->ExcludeDataRangeAtIndex(id, 0, 1), DataError::NoError);
    ZDataSetTransactionList list;
    ASSERT_TRUE(dataSet->TakeTransactions(list));
    EXPECT_EQ(dataSet->GetTransactionCount(), 0);
    EXPECT_EQ(list.RequiredCount(), 6u);

    // The owner computes its samples again from scratch.
    ASSERT_EQ(dataSet->ClearAllData(), DataError::NoError);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(dataSet->AppendData(ZDataValue(i / 10.0), ZDataValue(100.0 + i)), DataError::NoError);
    ASSERT_TRUE(dataSet->ReplayTransactions(list));
    EXPECT_EQ(DependentValues(*dataSet), (std::vector<double>{100, 101, 105, 106, 107, 108, 109}));
    EXPECT_TRUE(dataSet->HasExcludedDataIn(0, 1));
    // Seven samples remain after the replayed deletion, so 2 to 6 is everything beyond the two
    // excluded ones.
    EXPECT_FALSE(dataSet->HasExcludedDataIn(2, 6));
    // The replay puts both records back on the stack, so they can be taken again the next time.
    EXPECT_EQ(dataSet->GetTransactionCount(), 2);
}

} // namespace
