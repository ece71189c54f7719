/*
 * Applies hand-made transaction records to a data set through ZDataSetTransactionReplay and checks
 * the values, exclusions and offsets that result. Record and Run build the records, and each test
 * fills in only the fields its record type needs. Replay and UndoExclusion differ on a read-only
 * column: the first goes through, the second is refused.
 */
#include "DataSetFixture.h"

#include "DataStore/DataSet/ZDataSetTransaction.h"
#include "DataStore/DataSet/ZDataSetTransactionReplay.h"

#include <memory>
#include <vector>

using namespace datasettest;

namespace {

class DataSetTransactionReplayTest : public StagingFolderTest
{
protected:
    // Other fields keep their defaults, so a deletion without a restoreCount is an empty one.
    static std::unique_ptr<ZDataSetTransaction> Record(int32_t type)
    {
        auto record = std::make_unique<ZDataSetTransaction>();
        record->type = type;
        return record;
    }
    // Both ends are inclusive: first 1 and last 1 mean one sample.
    static AttributeRangeChange Run(int32_t kind, uint32_t first, uint32_t last)
    {
        AttributeRangeChange run;
        run.kind = kind;
        run.first = first;
        run.last = last;
        return run;
    }
};

// A snapshot's records come back onto a read-only column too, in order, and
// nothing applied is recorded again; an empty deletion or a record of no
// known type changes nothing.
TEST_F(DataSetTransactionReplayTest, ReplayAppliesEveryKindInOrderWithoutRecording)
{
    auto dataSet = MakeTimeColumn({10}, true);
    auto deletion = Record(ZDataSetTransaction::Deletion);
    // Takes out samples 2 to 4 and leaves seven; the runs of the later exclusion count in this
    // shortened column.
    deletion->restoreIndex = 2;
    deletion->restoreCount = 3;
    auto emptyDeletion = Record(ZDataSetTransaction::Deletion);
    emptyDeletion->restoreIndex = 0;
    auto exclusion = Record(ZDataSetTransaction::Exclusion);
    // Order matters: 0 to 2 are excluded, then 1 is taken back, leaving 0 and 2.
    exclusion->runs = {Run(AttributeRangeChange::BecameExcluded, 0, 2),
                       Run(AttributeRangeChange::BecameIncluded, 1, 1)};
    auto offset = Record(ZDataSetTransaction::Offset);
    offset->dependentOffset = true;
    offset->offset = 2.5;
    auto unknown = Record(7);
    // Were this mistaken for a deletion, four more samples would be missing below.
    unknown->restoreCount = 4;

    ZDataSetTransactionReplay replay(*dataSet);
    replay.Replay({deletion.get(), emptyDeletion.get(), exclusion.get(), offset.get(), unknown.get()});

    // The dependent offset is read back with the values.
    EXPECT_EQ(DependentValues(*dataSet),
              (std::vector<double>{102.5, 103.5, 107.5, 108.5, 109.5, 110.5, 111.5}));
    EXPECT_TRUE(dataSet->HasExcludedDataIn(0, 0));
    EXPECT_FALSE(dataSet->HasExcludedDataIn(1, 1));
    EXPECT_TRUE(dataSet->HasExcludedDataIn(2, 2));
    EXPECT_FALSE(dataSet->HasExcludedDataIn(3, 6));
    EXPECT_TRUE(dataSet->DependentHasOffset());
    EXPECT_DOUBLE_EQ(dataSet->GetDependentOffset(), 2.5);
    EXPECT_DOUBLE_EQ(dataSet->GetIndependentOffset(), 0.0);
    EXPECT_EQ(dataSet->GetTransactionCount(), 0);
}

// Undoing turns each run back (excluded ones included, included ones
// excluded), unforced: a read-only column refuses.
TEST_F(DataSetTransactionReplayTest, UndoExclusionTurnsEachRunBack)
{
    auto dataSet = MakeTimeColumn({8});
    QUuid id;
    ASSERT_EQ(dataSet->ExcludeDataRangeAtIndex(id, 2, 3), DataError::NoError);
    auto record = Record(ZDataSetTransaction::Exclusion);
    // Sample 6 was never excluded here, yet undoing its run excludes it: the record decides, not
    // the column's history.
    record->runs = {Run(AttributeRangeChange::BecameExcluded, 2, 3),
                    Run(AttributeRangeChange::BecameIncluded, 6, 6)};

    ZDataSetTransactionReplay replay(*dataSet);
    ASSERT_EQ(replay.UndoExclusion(*record), DataError::NoError);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(dataSet->HasExcludedDataIn(i, i), i == 6) << i;
    EXPECT_EQ(dataSet->GetTransactionCount(), 1) << "only the exclusion made above";

    // A record without runs has nothing to turn back and is reported as not found.
    EXPECT_EQ(replay.UndoExclusion(*Record(ZDataSetTransaction::Exclusion)),
              DataError::TransactionIDNotFound);

    auto readOnly = MakeTimeColumn({8}, true);
    ZDataSetTransactionReplay refused(*readOnly);
    EXPECT_EQ(refused.UndoExclusion(*record), DataError::DataIsReadOnly);
    EXPECT_FALSE(readOnly->HasExcludedData());
}

} // namespace
