/*
 * Exercises a data input from binding to destruction: reads and edits go through its chain of
 * adapters to a data set, and change notices come back to an owner. Tests that need stored samples
 * call Bind first, which gives them a measurement with one run whose values can be worked out from
 * the row number. They then put a window, an aligned cache, an offset or a frame adapter between
 * the reader and the data set and check which of them answers. Refused calls are checked by error
 * code and, in some tests, by captured log lines. Steps inside a test build on the state left by
 * earlier steps, so their order matters.
 */
#include "DataBundles/ZDataInput.h"
#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZConstantDataAdapter.h"
#include "DataBundles/IInputOwner.h"
#include "DataBundles/ZFrameAdapter.h"
#include "DataBundles/ZInputEdits.h"
#include "DataBundles/ZInputErrors.h"
#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataSources/SingleValues/ZExperimentalConstant.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "framework/base/CrossPlatform/DataStore/StagingFolderFixture.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <tuple>

using ZData::DataError;
using namespace datasettest;

namespace {

// Counts what the input tells its owner.
class RecordingOwner : public IInputOwner
{
public:
    void OnDataChanged(ZDataInput&, ZData::ZDataChangedEventArgs&) override { ++changes; }
    void OnErrorOptionsChanged(ZDataInput&, ZData::ZErrorOptionsChangedEventArgs&) override
    {
        ++errorOptions;
    }
    // Both counters run on through repeated Bind calls; they start at zero for each test because
    // googletest builds a new fixture object per test.
    int changes = 0;
    int errorOptions = 0;
};

// An input bound to a measurement of the given type code with one run of n
// samples (time i / 10, value 100 + i).
class DataInputTest : public StagingFolderTest
{
protected:
    // Replaces measurement, data set and input together, so a test can call it in a loop. The run
    // id and the owner stay the same across calls.
    void Bind(int32_t type, int n)
    {
        // The old input is still bound to the measurement that the next line destroys, so it has
        // to go first.
        input.reset();
        measurement = std::make_unique<TestMeasurementKind>(QUuid::createUuid(), type);
        auto dataSet =
            std::make_unique<ZDataSet>(runId, 1u, 1, false, ZDataSet::TimeVariable, Numbers(Times(0, n)),
                                       Numbers(Values(0, n)), measurement.get());
        // Taken before the move below empties the unique_ptr; from then on the measurement owns
        // the data set.
        dataSetRaw = dataSet.get();
        ASSERT_TRUE(measurement->AddDataSet(std::move(dataSet)));
        input = std::make_unique<ZDataInput>(&owner);
        input->SetDataSource(measurement.get(), runId);
        // The input finds the run by its id, and the equal pointers show that it works on the
        // measurement's own data set and not on a copy.
        ASSERT_EQ(dataSetRaw, input->GetDataSet());
    }
    // The input is dropped before the measurement it reads from, and both before the base fixture
    // takes down its own state.
    void TearDown() override
    {
        input.reset();
        measurement.reset();
        StagingFolderTest::TearDown();
    }

    QUuid runId = QUuid::createUuid();
    // Declared before the input, which keeps its address, so that it is destroyed after the input.
    RecordingOwner owner;
    std::unique_ptr<TestMeasurementKind> measurement;
    // Not owned. It is valid only while the current measurement lives, so it must be read again
    // from the member after another Bind.
    ZDataSet* dataSetRaw = nullptr;
    std::unique_ptr<ZDataInput> input;
};

TEST_F(DataInputTest, BindingPutsTheDataSetAdapterOnTopAndReadsThroughIt)
{
    Bind(1000, 20);
    EXPECT_TRUE(input->HasDataSetSource());
    EXPECT_EQ(20u, input->GetDataCount());
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, input->GetDataAtIndex(3, value));
    // Row 3 holds 100 + 3 = 103.
    EXPECT_DOUBLE_EQ(103.0, value.ToDouble());
    const ZDataToken token = input->GetToken();
    EXPECT_EQ(measurement->GetEUID(), token.GetEUID());
    EXPECT_EQ(runId, token.GetDataSetID());
    EXPECT_TRUE(input->MatchesSource(measurement->GetEUID()));
    EXPECT_FALSE(input->MatchesSource(QUuid()));

    // The 20 samples end at time 1.9 with value 119, so this one continues the run. It is appended
    // to the data set directly, and the input passes the change on to its owner. A count of
    // exactly 1 also shows that binding raised no change of its own.
    ASSERT_EQ(DataError::NoError, dataSetRaw->AppendData(ZDataValue(2.0), ZDataValue(120.0)));
    EXPECT_EQ(1, owner.changes);

    // A data set that does not exist yet is remembered.
    const QUuid later = QUuid::createUuid();
    // Rebinding to an unknown run id is no failure: the input drops the old data set, keeps the id
    // and reports that it has no data set source.
    input->SetDataSource(measurement.get(), later);
    EXPECT_EQ(nullptr, input->GetDataSet());
    EXPECT_EQ(later, input->GetRememberedDataSetId());
    EXPECT_FALSE(input->HasDataSetSource());
}

TEST_F(DataInputTest, EditsAreCheckedBeforeTheyGoUpstream)
{
    // The first three cases fail on the indexes alone: an unset first index, a last index below
    // the first, and an unset last index. The next two have a good range but a column type that
    // refuses the edit. The accepted case stands last because the checks after the loop look at
    // what it left behind.
    struct Case
    {
        int32_t type;
        uint32_t first;
        uint32_t last;
        DataError expected;
    } cases[] = {
        {1000, 0xFFFFFFFFu, 0, DataError::InvalidIndex}, {1000, 5, 4, DataError::InvalidIndex},
        {1000, 0, 0xFFFFFFFFu, DataError::InvalidIndex}, {1002, 1, 2, DataError::InvalidOperation},
        {1006, 1, 2, DataError::InvalidOperation},       {1000, 1, 2, DataError::NoError},
    };
    MessageCapture messages;
    for (const Case& c : cases) {
        Bind(c.type, 10);
        EXPECT_EQ(c.expected, input->ClearDataRangeAtIndex(c.first, c.last)) << c.type << " " << c.first;
    }
    // The last binding is a sensor column: the unset index is refused before the data set sees it.
    EXPECT_EQ(DataError::InvalidIndex, input->SetDataAtIndex(0xFFFFFFFFu, ZDataValue(), ZDataValue(1.0)));
    // The last case cleared rows 1 to 2. Clearing empties the values but keeps the rows, so the
    // count is still 10, row 1 reads as empty and row 0 still reads 100.
    EXPECT_EQ(10u, dataSetRaw->GetDataCount());
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, input->GetDataAtIndex(1, value));
    EXPECT_TRUE(value.IsEmpty());
    ASSERT_EQ(DataError::NoError, input->GetDataAtIndex(0, value));
    EXPECT_DOUBLE_EQ(100.0, value.ToDouble());
    // This line comes from the second case, 5 to 4: the log gives the error both as number and
    // name, followed by the two indexes.
    EXPECT_TRUE(messages.GetLines()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("ZDataInput::ClearDataRangeAtIndex: Error clearing data range, "
                                             "error(2) = InvalidIndex, begin index = 5, end index = 4")));

    // A single-value column has no data set to edit.
    ZExperimentalConstant constant(QUuid::createUuid(), true);
    ZDataInput constantInput(nullptr);
    constantInput.SetDataSource(&constant, QUuid());
    EXPECT_EQ(ZConstantDataAdapter::AdapterType, constantInput.GetUpstreamAdapter()->GetAdapterType());
    // Index 0 passes the index check and then fails for want of a data set. The unset index below
    // gives InvalidIndex on the same input, so the index is checked before the connection.
    EXPECT_EQ(DataError::NoDataConnection, constantInput.SetDataAtIndex(0, ZDataValue(), ZDataValue(1.0)));
    EXPECT_EQ(DataError::InvalidIndex,
              constantInput.SetDataAtIndex(0xFFFFFFFFu, ZDataValue(), ZDataValue(1.0)));
}

// Reverting asks only for a bound data set: a time column's own deletion is
// reverted through its input's edits, which refuse to make such a deletion.
TEST_F(DataInputTest, RevertingGoesUpToTheDataSetOfAnyBoundColumn)
{
    MessageCapture messages;
    // The two types take different ways to the same state: the input deletes the rows for 1000 but
    // refuses for 1002, where the data set is asked directly. The revert is then the same for
    // both.
    for (const int32_t type : {1000, 1002}) {
        SCOPED_TRACE(type);
        Bind(type, 10);
        ZInputEdits edits(*input);
        QUuid id;
        const DataError byInput = edits.DeleteDataRangeAtIndex(id, 2, 4, true);
        if (type == 1002) {
            EXPECT_EQ(DataError::InvalidOperation, byInput);
            ASSERT_EQ(DataError::NoError, dataSetRaw->DeleteDataRangeAtIndex(id, 2, 4, true));
        } else {
            ASSERT_EQ(DataError::NoError, byInput);
        }
        // The range includes both ends: rows 2, 3 and 4 go, which leaves 10 - 3 = 7.
        ASSERT_EQ(7u, input->GetDataCount());
        // An unknown id must fail without touching the pending deletion, which the next line still
        // reverts by its real id.
        EXPECT_EQ(DataError::TransactionIDNotFound, edits.RevertTransaction(QUuid::createUuid()));
        ASSERT_EQ(DataError::NoError, edits.RevertTransaction(id));
        EXPECT_EQ(10u, input->GetDataCount());
        ZDataValue value;
        ASSERT_EQ(DataError::NoError, input->GetDataAtIndex(3, value));
        // Row 3 was among the deleted ones, so reading 103 shows that its value came back and not
        // just the row count.
        EXPECT_DOUBLE_EQ(103.0, value.ToDouble());
    }
    EXPECT_TRUE(messages.GetLines().join(QLatin1Char('\n')).contains(
        QStringLiteral("ZDataInput::RevertTransaction: Error reverting transaction, error(14) = "
                       "TransactionIDNotFound")));

    // The input's own edit interface reaches the same.
    QUuid id;
    // Works on the data set of the last loop pass, type 1002. Excluding is a different kind of
    // edit from deleting, yet it is reverted by transaction id in the same way.
    ASSERT_EQ(DataError::NoError, dataSetRaw->ExcludeDataRangeAtIndex(id, 0, 1));
    ZData::IDataEdit& edit = *input;
    ASSERT_EQ(DataError::NoError, edit.RevertTransaction(id));
    EXPECT_FALSE(dataSetRaw->HasExcludedData());

    ZDataInput unbound(nullptr);
    // An input with no source and one bound to a single value both lack a data set, so both answer
    // NoDataConnection before the id matters.
    EXPECT_EQ(DataError::NoDataConnection, ZInputEdits(unbound).RevertTransaction(QUuid::createUuid()));
    ZExperimentalConstant constant(QUuid::createUuid(), true);
    ZDataInput constantInput(nullptr);
    constantInput.SetDataSource(&constant, QUuid());
    EXPECT_EQ(DataError::NoDataConnection, constantInput.RevertTransaction(QUuid::createUuid()));
}

// The kind of a column's independent values is what its measurement reports
// for the bound data set, or without one for its data sets in general, with
// the column that holds them; a single value counts by index.
TEST_F(DataInputTest, TheIndependentKindIsWhatTheMeasurementReportsForTheBoundRun)
{
    Bind(1007, 3);
    const QUuid range = QUuid::createUuid();
    // The two kinds are given different numbers so that the result tells which one the input asked
    // for: 4 for the bound data set, 5 when there is none.
    measurement->dataSetIndependentKind = 4;
    measurement->groupIndependentKind = 5;
    measurement->independentSource = range;
    QUuid source;
    EXPECT_EQ(4, input->GetIndependentKind(source));
    EXPECT_EQ(range, source);
    // The measurement stays bound and only the run is unknown, so the answer falls back to the
    // measurement's general kind while the source column is still reported.
    input->SetDataSource(measurement.get(), QUuid::createUuid());
    ASSERT_EQ(nullptr, input->GetDataSet());
    EXPECT_EQ(5, input->GetIndependentKind(source)) << "a run not there yet";
    EXPECT_EQ(range, source);

    ZExperimentalConstant constant(QUuid::createUuid(), true);
    ZDataInput constantInput(nullptr);
    constantInput.SetDataSource(&constant, QUuid());
    EXPECT_EQ(2, constantInput.GetIndependentKind(source));
    // The variable held the range id from the calls above, so a null id here shows that the input
    // overwrites it.
    EXPECT_TRUE(source.isNull());
    ZDataInput unbound(nullptr);
    // Filled again so that the unbound input, too, is seen to clear the id and not merely leave it
    // alone.
    source = range;
    EXPECT_EQ(0, unbound.GetIndependentKind(source));
    EXPECT_TRUE(source.isNull());
}

// Whether an input's values count over time: its run says so; before a run
// the measurement does; a constant or an unbound input never counts.
TEST_F(DataInputTest, ValuesCountOverTimeAsTheRunOrElseTheMeasurementSays)
{
    Bind(1000, 3);
    // Set against the run on purpose: the run was built over time, so a true result can't come
    // from the measurement's general kind.
    measurement->groupIndependentKind = 3;
    EXPECT_TRUE(input->IsTimeDataSet()) << "a time run of a measurement of index runs";
    input->SetDataSource(measurement.get(), QUuid::createUuid());
    ASSERT_EQ(nullptr, input->GetDataSet());
    // With no run bound the measurement decides, and of the kinds tried here only 1 counts as
    // time.
    for (int32_t kind : {0, 2, 3, 4}) {
        measurement->groupIndependentKind = kind;
        EXPECT_FALSE(input->IsTimeDataSet()) << "kind " << kind;
    }
    measurement->groupIndependentKind = 1;
    EXPECT_TRUE(input->IsTimeDataSet()) << "no run yet, a measurement of time runs";

    ZExperimentalConstant constant(QUuid::createUuid(), true);
    ZDataInput constantInput(nullptr);
    constantInput.SetDataSource(&constant, QUuid());
    EXPECT_FALSE(constantInput.IsTimeDataSet());
    EXPECT_FALSE(ZDataInput(nullptr).IsTimeDataSet());
}

// The lead is 100 rows. Index 250 loads from 250 - 100 = 150, 999 from 899, and 100 from 0. Index
// 50 has fewer than 100 rows before it, and its window starts at 50 itself, not at 0.
TEST_F(DataInputTest, AWindowStartsALeadBeforeTheIndexRead)
{
    Bind(1000, 1000);
    input->SetWindowMode(true);
    struct Case
    {
        uint32_t index;
        uint32_t first;
    } cases[] = {{50, 50}, {250, 150}, {100, 0}, {999, 899}};
    for (const Case& c : cases) {
        // Drops the window of the previous case; otherwise an index that lies inside it would be
        // served without a new load, and the first row would not move.
        input->ResetCaches();
        ZDataValue value;
        ASSERT_EQ(DataError::NoError, input->ReadWindowValue(c.index, value));
        EXPECT_DOUBLE_EQ(100.0 + c.index, value.ToDouble());
        EXPECT_EQ(c.first, input->GetWindowFirst()) << c.index;
    }
    // A read before the window loads it again; one inside does not.
    ZDataValue value;
    // The last case left a window starting at 899, so row 140 lies before it and loads a new one
    // from 140 - 100 = 40. Its time is 140 / 10 = 14.0.
    ASSERT_EQ(DataError::NoError, input->ReadWindowIndependent(140, value));
    EXPECT_DOUBLE_EQ(14.0, value.ToDouble());
    EXPECT_EQ(40u, input->GetWindowFirst());
    // Row 900 is already inside the window that starts at 40, so the first row stays.
    ASSERT_EQ(DataError::NoError, input->ReadWindowValue(900, value));
    EXPECT_EQ(40u, input->GetWindowFirst());
    uint32_t index = 0;
    // 90.05 lies between row 900 (time 90.0) and row 901 (time 90.1); the later row is found, with
    // value 100 + 901 = 1001.
    ASSERT_EQ(DataError::NoError, input->FindWindowValue(ZDataValue(90.05), index, value));
    EXPECT_EQ(901u, index);
    EXPECT_DOUBLE_EQ(1001.0, value.ToDouble());
    // The run has rows 0 to 999, so 1000 is one past the end.
    EXPECT_EQ(DataError::InvalidIndex, input->ReadWindowValue(1000, value));
}

TEST_F(DataInputTest, TheWriteCacheFlushesWholeBatchesAndTheReadCacheServesReads)
{
    Bind(1000, 10);
    input->CreateAlignedCaches(false);
    // Queues exactly one full batch, taking the source rows 0 to 9 over and over. A full batch is
    // not written at once, so the aligned count is still 0 after the loop.
    for (int i = 0; i < ZDataInput::WriteCacheBatch; ++i)
        ASSERT_EQ(DataError::NoError, input->AppendAlignedValue(ZDataValue(1.0), uint32_t(i % 10)));
    EXPECT_EQ(0u, input->GetAlignedCount());
    // The value that no longer fits pushes the whole batch out and then waits alone in the queue,
    // hence the write count of 1.
    ASSERT_EQ(DataError::NoError, input->AppendToWriteCache(ZDataValue(7.0)));
    EXPECT_EQ(uint32_t(ZDataInput::WriteCacheBatch), input->GetAlignedCount());
    EXPECT_EQ(1, input->GetWriteCacheCount());
    // The partly filled batch needs this explicit flush before reads can see the 7.0.
    ASSERT_EQ(DataError::NoError, input->FlushWriteCache());

    ZDataValue value;
    // The data set has just 10 rows, so row 13 can come only from the cache: it was filled from
    // source row 13 % 10 = 3, which holds 103.
    ASSERT_EQ(DataError::NoError, input->GetDataAtIndex(13, value));
    EXPECT_DOUBLE_EQ(103.0, value.ToDouble());
    ASSERT_EQ(DataError::NoError, input->GetLastData(value));
    EXPECT_DOUBLE_EQ(7.0, value.ToDouble());
    uint32_t index = 0;
    // Looking up by independent value is refused while the aligned cache serves the reads; it
    // works again once the caches are deleted.
    EXPECT_EQ(DataError::InvalidOperation, input->GetDataAtValue(ZDataValue(0.1), index, value));
    // The argument is the last row kept, not a count: rows 0 to 4 make five.
    ASSERT_EQ(DataError::NoError, input->TruncateAlignedCache(4));
    EXPECT_EQ(5u, input->GetAlignedCount());
    input->DeleteAlignedCaches();
    EXPECT_EQ(DataError::NoError, input->GetDataAtValue(ZDataValue(0.1), index, value));
}

// The count and the plain block reads answer from the aligned read cache
// while the input holds one, through every change of it (made, swapped with
// a separate work cache, deleted), and from the data set otherwise.
TEST_F(DataInputTest, CountAndPlainBlocksFollowTheReadCacheThroughItsChanges)
{
    Bind(1000, 10);
    // Expects the data set to answer: 10 rows, and a plain block of four from row 2, that is 102
    // to 105. The error starts out as a failure so that NoError must have been written by the
    // call.
    const auto expectDataSet = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(10u, input->GetDataCount());
        double values[10] = {};
        uint32_t flags[10] = {};
        uint32_t count = 4;
        bool plain = false;
        DataError error = DataError::InvalidIndex;
        ASSERT_TRUE(input->ReadPlainValues(2, count, values, flags, plain, error));
        EXPECT_EQ(DataError::NoError, error);
        ASSERT_EQ(4u, count);
        EXPECT_DOUBLE_EQ(102.0, values[0]);
        EXPECT_DOUBLE_EQ(105.0, values[3]);
    };
    // Expects the read cache to answer: its own row count, and a false return from the plain block
    // read, since that would take its values from the data set behind the cache.
    const auto expectCache = [&](const char* when, uint32_t rows) {
        SCOPED_TRACE(when);
        EXPECT_EQ(rows, input->GetDataCount());
        double values[10] = {};
        uint32_t flags[10] = {};
        uint32_t count = 2;
        bool plain = false;
        DataError error = DataError::NoError;
        EXPECT_FALSE(input->ReadPlainValues(0, count, values, flags, plain, error))
            << "a plain block read past the cache";
    };
    expectDataSet("before any cache");

    input->CreateAlignedCaches(false);
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_EQ(DataError::NoError, input->AppendAlignedValue(ZDataValue(1.0), i * 2));
    ASSERT_EQ(DataError::NoError, input->FlushWriteCache());
    expectCache("a read cache of three rows", 3);

    // With true, the new rows go into a separate work cache, so readers keep the old three rows
    // until the swap makes the single new row visible.
    input->CreateAlignedCaches(true);
    ASSERT_EQ(DataError::NoError, input->AppendAlignedValue(ZDataValue(1.0), 9));
    ASSERT_EQ(DataError::NoError, input->FlushWriteCache());
    expectCache("a separate work cache being filled", 3);
    input->SwapAlignedCaches();
    expectCache("the work cache swapped in", 1);

    input->DeleteAlignedCaches();
    expectDataSet("after the caches were deleted");
}

TEST_F(DataInputTest, AFailedFlushKeepsTheValuesAndReportsTheError)
{
    Bind(1000, 10);
    input->CreateAlignedCaches(false);
    // 3000 values stay below a full batch, so none of these appends writes to the store and the
    // first write is the explicit flush below.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(DataError::NoError, input->AppendToWriteCache(ZDataValue(double(i))));
    // The store cannot grow (a full disk): the values stay queued.
    m_files.failResize = [](qint64) { return true; };
    MessageCapture messages;
    EXPECT_NE(DataError::NoError, input->FlushWriteCache());
    EXPECT_EQ(3000, input->GetWriteCacheCount());
    EXPECT_EQ(0u, input->GetAlignedCount());
    // The second flush tries the same values again and fails again; nothing is lost or written
    // twice.
    EXPECT_NE(DataError::NoError, input->FlushWriteCache());
    EXPECT_EQ(3000, input->GetWriteCacheCount());
    const QStringList failures = messages.GetLines().filter(
        QStringLiteral("ZDataInput::_FlushWriteCache failed to write to storage buffer"));
    EXPECT_EQ(1, failures.size()) << "logged once until the caches are cleared";
}

TEST_F(DataInputTest, RangesAndErrorBars)
{
    Bind(1000, 10);
    ZDataValue minimum;
    ZDataValue maximum;
    bool noStatistics = false;
    // No statistics are available for this run, which is told apart from other failures by the
    // flag as well as the error.
    EXPECT_EQ(DataError::ValueNotFound, input->GetDataRange(minimum, maximum, noStatistics));
    EXPECT_TRUE(noStatistics);

    measurement->SetDefaultMinimumDisplayValue(-1.0);
    measurement->SetDefaultMaximumDisplayValue(4.0);
    auto offset = std::make_unique<ZAdapterOffset>(ZAdapterOffset::OffsetType, 10.0);
    // The input takes over the adapter, so the unique_ptr has to let go of it.
    input->AddUpstreamAdapter(offset.release());
    // The range comes from the measurement's default display limits and passes through the offset:
    // -1 + 10 = 9 and 4 + 10 = 14.
    EXPECT_EQ(DataError::NoError, input->GetSourceRange(minimum, maximum));
    EXPECT_DOUBLE_EQ(9.0, minimum.ToDouble());
    EXPECT_DOUBLE_EQ(14.0, maximum.ToDouble());

    ASSERT_EQ(DataError::NoError, dataSetRaw->SetDataAtIndex(2, ZDataValue(0.2), ZDataValue(-30.0)));
    // Type 1 reads the accuracy as a percentage of the value after the adapters: 5 % of |-20| is
    // 1.0, where the stored -30 would give 1.5.
    input->SetAccuracyType(1);
    input->SetAccuracy(0, 5.0);
    // -30 stored, -20 read through the offset.
    EXPECT_DOUBLE_EQ(1.0, input->GetErrorAt(2, 0));
    // Type 2 takes the accuracy as a fixed amount whatever the value, and the sign is dropped:
    // -0.5 gives 0.5.
    input->SetAccuracyType(2);
    input->SetAccuracy(1, -0.5);
    EXPECT_DOUBLE_EQ(0.5, input->GetErrorAt(2, 1));
    // Two type changes and two accuracy changes, each told to the owner once.
    EXPECT_EQ(4, owner.errorOptions);
    EXPECT_FALSE(input->IsUsingGlobalDefaultAccuracy());

    // Without error columns the errors show in the input's own format, and
    // a format for the error columns goes nowhere.
    ZNumberFormatter own = input->GetNumberFormatter();
    own.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    own.SetFixedDecimals(3);
    input->SetNumberFormatter(own, false);
    ZInputErrors errors(*input);
    ZNumberFormatter wider = own;
    wider.SetFixedDecimals(6);
    errors.SetErrorNumberFormatter(wider);
    for (const int which : {0, 1})
        EXPECT_EQ(3, errors.GetErrorNumberFormatter(which).GetFixedDecimals()) << which;
    EXPECT_EQ(3, input->GetNumberFormatter().GetFixedDecimals());
}

TEST_F(DataInputTest, DestroyingTheInputDeletesItsChainAndLeavesTheSourceAlone)
{
    Bind(1000, 10);
    // The input owns what is added to its chain, so neither adapter is deleted here.
    input->AddUpstreamAdapter(new ZAdapterOffset(ZAdapterOffset::OffsetType, 1.0));
    input->AddUpstreamAdapter(new ZAdapterOffset(ZAdapterOffset::DateOffsetType, 2.0));
    input.reset();
    // The data set no longer has a reader: appending raises into nobody.
    EXPECT_EQ(DataError::NoError, dataSetRaw->AppendData(ZDataValue(1.0), ZDataValue(1.0)));
    // Zero also shows that adding the two adapters raised no change.
    EXPECT_EQ(0, owner.changes);
}

} // namespace

TEST_F(DataInputTest, TheFrameRangeIsToldOnlyWhileAFrameAdapterHoldsAWholeFrame)
{
    Bind(1000, 11);
    // The odd starting values show that all three outputs are overwritten even when there is no
    // frame; the answer is then -1, 0 and 0.0.
    int first = 7;
    int count = 7;
    double origin = 7.0;
    EXPECT_FALSE(input->HasFrameAdapter());
    input->GetFrameRange(first, count, origin);
    EXPECT_EQ(std::make_tuple(first, count, origin), std::make_tuple(-1, 0, 0.0));

    // The input owns the adapter; the raw pointer is kept to drive the frame and is good while the
    // adapter stays in the chain.
    auto* frame = new ZFrameAdapter(true, false);
    input->AddUpstreamAdapter(frame);
    ASSERT_TRUE(input->HasFrameAdapter());
    input->GetFrameRange(first, count, origin);
    EXPECT_EQ(std::make_tuple(first, count, origin), std::make_tuple(-1, 0, 0.0)) << "no frame yet";
    // Extents reach 0.2 before and 0.3 after the start. Starting at 0.5 gives times 0.3 to 0.8
    // with both ends included, which are rows 3 to 8, so first is 3 and count is 6.
    frame->SetExtents(0.2, 0.3);
    frame->StartFrame(0.5);
    input->GetFrameRange(first, count, origin);
    EXPECT_EQ(std::make_tuple(first, count, origin), std::make_tuple(3, 6, 0.5));
}

// With no source the symbol lookup returns false and the sample period is 0.0, so a caller that
// divides by the period has to test it first.
TEST_F(DataInputTest, AnUnboundInputHasNoSymbolAndNoSamplePeriod)
{
    ZDataInput unbound(&owner);
    ZDataSymbol symbol;
    EXPECT_FALSE(unbound.GetDataSymbol(symbol));
    EXPECT_EQ(unbound.GetSamplePeriod(), 0.0);
}
