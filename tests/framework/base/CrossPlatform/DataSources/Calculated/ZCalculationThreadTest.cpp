/*
 * Checks how a calculation worker evaluates an expression over ranges of rows and writes the
 * results into an output data set. The merge tests call the job-joining rule on its own. The
 * synchronous tests use a worker that has written a job by the time AddJob returns, so the output
 * can be compared at once. The threaded tests hold a worker thread inside an evaluation with the
 * expression's gate, or wait for the output's pending flag to clear, before they look at the rows.
 * In both modes Start hands over the expression, inputs and output before jobs are added.
 */
#include "DataSources/Calculated/ZCalculationThread.h"
#include "DataSources/Calculated/ICalculationThreadOwner.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/FakeDataBundlenD.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "framework/base/CrossPlatform/DataStore/StagingFolderFixture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>

#include <memory>
#include <utility>
#include <vector>

using namespace datasettest;

namespace {

// Records every job the worker wrote, as (first, last) and the output's row
// count and calculation-pending flag at that moment.
class RecordingThreadOwner : public ICalculationThreadOwner
{
public:
    // Both bounds are inclusive row numbers as the worker announces them, while rows is the size
    // of the output at that moment. The two need not agree: a job whose rows are all skipped is
    // still recorded with its full range.
    struct Written
    {
        uint32_t first;
        uint32_t last;
        uint32_t rows;
    };
    bool OnCalculatedRowsApplied(ZDataSet* dataSet, uint32_t first, uint32_t last) override
    {
        // A null data set is recorded as 0 rows, so the call still leaves an entry and the number
        // of entries stays the number of calls.
        written.push_back({first, last, dataSet ? dataSet->GetDataCount() : 0u});
        return false;
    }
    std::vector<Written> written;
};

// Starts without rows, so whatever a test reads back was written after this call. A test that
// replaces its output this way has to call Start again, because the earlier Start was given a raw
// pointer to the old one.
std::unique_ptr<ZDataSet> MakeOutput()
{
    return std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 2, true, ZDataSet::TimeVariable, Numbers({}),
                                      Numbers({}), nullptr);
}

// Both row numbers are inclusive, so Job(AppendRows, 0, 9) covers ten rows. Fields that are not
// set here keep what the default construction gives them.
ZCalculationJob Job(int32_t kind, uint32_t first, uint32_t last, bool live = false)
{
    ZCalculationJob job;
    job.kind = kind;
    job.first = first;
    job.last = last;
    job.liveData = live;
    return job;
}

} // namespace

// ---- merge rule ----------------------------------------------------------

struct MergeCase
{
    const char* name;
    ZCalculationJob queued;
    ZCalculationJob incoming;
    bool merges;
    // The range the queued job must have after the call: the union of both jobs if they merge, its
    // own old range if they do not.
    uint32_t first;
    uint32_t last;
};

class MergeJobTest : public ::testing::TestWithParam<MergeCase>
{
};

TEST_P(MergeJobTest, MergesOnlyTouchingRowsOfOneKind)
{
    const MergeCase& c = GetParam();
    // MergeJob changes its first argument in place, so the test works on a copy of the constant
    // parameter. The range is checked after a refusal as well, since a job that was not merged
    // must come back untouched.
    ZCalculationJob queued = c.queued;
    EXPECT_EQ(ZCalculationThread::MergeJob(queued, c.incoming), c.merges);
    EXPECT_EQ(queued.first, c.first);
    EXPECT_EQ(queued.last, c.last);
}

// Ranges touch when one ends right before the other begins: 0-9 and 10-19 give 0-19, but 0-9 and
// 12-19 would claim rows 10 and 11, which nobody asked for. The last case guards the arithmetic of
// that test: 0xFFFFFFFF + 1 wraps to 0 in 32 bits, which would make row 0 look like the neighbour
// of the highest row number. The names become part of the test names, so they must be unique and
// contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeJobTest,
    ::testing::Values(
        MergeCase{"AdjacentAfter", Job(AppendRows, 0, 9), Job(AppendRows, 10, 19), true, 0, 19},
        MergeCase{"GapStaysApart", Job(AppendRows, 0, 9), Job(AppendRows, 12, 19), false, 0, 9},
        MergeCase{"Overlap", Job(AppendRows, 0, 9), Job(AppendRows, 5, 7), true, 0, 9},
        MergeCase{"OverlapExtends", Job(AppendRows, 0, 9), Job(AppendRows, 5, 15), true, 0, 15},
        MergeCase{"AdjacentBefore", Job(OverwriteRows, 10, 19), Job(OverwriteRows, 5, 9), true, 5, 19},
        MergeCase{"OverlapBefore", Job(RecomputeRows, 10, 19), Job(RecomputeRows, 5, 25), true, 5, 25},
        MergeCase{"OtherKind", Job(AppendRows, 0, 9), Job(RecomputeRows, 5, 7), false, 0, 9},
        MergeCase{"DeleteNever", Job(DeleteRows, 0, 9), Job(DeleteRows, 10, 19), false, 0, 9},
        MergeCase{"LastRowNumberDoesNotWrap", Job(AppendRows, 5, 0xFFFFFFFFu), Job(AppendRows, 0, 0), false,
                  5, 0xFFFFFFFFu}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(MergeJob, LiveDataIsOredEitherWay)
{
    ZCalculationJob queued = Job(AppendRows, 0, 9, true);
    ASSERT_TRUE(ZCalculationThread::MergeJob(queued, Job(AppendRows, 10, 19, false)));
    EXPECT_TRUE(queued.liveData);
    // Built anew because the first merge has already widened the job to 0-19 and set its flag,
    // which would hide whether the incoming job's flag is taken over.
    queued = Job(AppendRows, 0, 9, false);
    ASSERT_TRUE(ZCalculationThread::MergeJob(queued, Job(AppendRows, 10, 19, true)));
    EXPECT_TRUE(queued.liveData);
}

// ---- synchronous mode ------------------------------------------------------

class SynchronousThreadTest : public StagingFolderTest
{
protected:
    // The base fixture is set up first. The input holds six rows with the values 100 to 105, and
    // the bundle receives only a raw pointer to it, so the fixture has to keep the data set alive
    // while the worker can read it.
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        input = std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 2, false, ZDataSet::TimeVariable,
                                           Numbers(Times(0, 6)), Numbers(Values(0, 6)), nullptr);
        output = MakeOutput();
        bundle.AddInputDataSet(input.get());
    }

    std::unique_ptr<ZDataSet> input;
    std::unique_ptr<ZDataSet> output;
    ScriptedCalculationExpression expression;
    FakeDataBundlenD bundle;
    RecordingThreadOwner owner;
    // Declared last so that it is destroyed first: the owner, bundle, expression and data sets it
    // was given raw pointers to are still there when it goes.
    ZCalculationThread worker{true, &owner};
};

TEST_F(SynchronousThreadTest, WritesBeforeAddJobReturnsAndStartsNoThread)
{
    ASSERT_TRUE(worker.Start(&expression, &bundle, output.get()));
    worker.AddJob(AppendRows, 0, 5, false, false);
    EXPECT_FALSE(worker.isRunning());
    // The scripted expression doubles the input unless a test replaces its row function, so row 0
    // gives 2 * 100 = 200 and row 5 gives 2 * 105 = 210.
    EXPECT_EQ(DependentValues(*output), (std::vector<double>{200, 202, 204, 206, 208, 210}));
    EXPECT_FALSE(output->IsCalculationPending());
    ASSERT_EQ(owner.written.size(), 1u);
    EXPECT_EQ(owner.written[0].rows, 6u);
}

// A running total, as a column function keeps it: rows in order from 0,
// and a row it has gone past refused as out of order. A row announced again
// (a job going back over it) recomputes the column from row 0 instead of
// ending with nothing and cutting the column off at that row.
TEST_F(SynchronousThreadTest, ARowAnnouncedAgainRecomputesARunningColumnFromItsStart)
{
    int lastRow = -1;
    double total = 0;
    // The state lives outside the lambda and survives from one job to the next, which is what
    // makes the column a running one. Only row 0 resets the total; any other row is accepted only
    // directly after the row evaluated before it.
    expression.rowFunction = [&](int row, const ICalcRowSource* rows, CalcPoint& point) {
        if (row == 0) {
            total = 0;
        } else if (row != lastRow + 1) {
            // This status differs from an ordinary result of 2 or more, which would end the job
            // with the rows produced so far. Here the worker is expected to begin again at row 0.
            return ZCalculationThread::RowsOutOfOrderStatus;
        }
        lastRow = row;
        ZDataValue value;
        if (!rows || rows->GetValue(0, row, value) != 0)
            return 1;
        total += value.ToDouble();
        point.x = ZDataValue(double(row));
        point.y = ZDataValue(total);
        return 0;
    };
    ASSERT_TRUE(worker.Start(&expression, &bundle, output.get()));
    worker.AddJob(AppendRows, 0, 3, true, false);
    ASSERT_EQ(DependentValues(*output), (std::vector<double>{100, 201, 303, 406}));
    // Row 3 again with the rows after it.
    worker.AddJob(AppendRows, 3, 5, true, false);
    // The second job begins at row 3 while lastRow is already 3, and 3 is not 3 + 1, so the
    // expression refuses it. Restarted from row 0, the total passes 100, 201, 303 and 406 again
    // and goes on to 406 + 104 = 510 and 510 + 105 = 615.
    EXPECT_EQ(DependentValues(*output), (std::vector<double>{100, 201, 303, 406, 510, 615}));
}

TEST_F(SynchronousThreadTest, EvaluationResultsDecideWhichRowsAreWritten)
{
    // 0 writes the row, 1 and negative skip it, 2 or more end the job with
    // what was produced so far; the same whether the expression answers row
    // by row or many rows at once.
    for (const bool manyRows : {false, true}) {
        SCOPED_TRACE(manyRows ? "many rows at once" : "row by row");
        expression.manyRows = manyRows;
        // Row 0 is written, rows 1 and 2 are skipped, row 3 is written and row 4 ends the job, so
        // row 5 is missing although its own result is 0. That leaves the values 0 and 30 with the
        // independents 0 and 3.
        const std::vector<int> results = {0, 1, -1, 0, 2, 0};
        expression.rowFunction = [&](int row, const ICalcRowSource*, CalcPoint& point) {
            point.x = ZDataValue(double(row));
            point.y = ZDataValue(10.0 * row);
            return results[std::size_t(row)];
        };
        worker.Start(&expression, &bundle, output.get());
        worker.AddJob(AppendRows, 0, 5, false, false);
        EXPECT_EQ(DependentValues(*output), (std::vector<double>{0, 30}));
        EXPECT_EQ(IndependentValues(*output), (std::vector<double>{0, 3}));

        // The two rows left by the job before must disappear as well: an append from row 0
        // replaces the column from there on, even when it produces nothing.
        expression.rowFunction = [](int, const ICalcRowSource*, CalcPoint&) { return 7; };
        worker.AddJob(AppendRows, 0, 5, false, false);
        EXPECT_EQ(output->GetDataCount(), 0u) << "a job stopped at its first row writes an empty block";
    }
}

// An expression that computes many rows at once is asked for the job's rows
// in consecutive pieces, each row once, and gives the rows one at a time
// would give.
TEST_F(SynchronousThreadTest, ManyRowsAreAskedForInConsecutivePieces)
{
    expression.manyRows = true;
    // Skipping rows 3, 10, 17 and so on makes the position in the output fall behind the row
    // number, so a piece placed by its row number instead of by the rows already written would
    // show up as a difference.
    expression.rowFunction = [](int row, const ICalcRowSource*, CalcPoint& point) {
        point.x = ZDataValue(double(row));
        point.y = ZDataValue(0.5 * row);
        return row % 7 == 3 ? 1 : 0;
    };
    worker.Start(&expression, &bundle, output.get());
    worker.AddJob(AppendRows, 0, 999, false, false);
    std::vector<double> expected;
    for (int row = 0; row <= 999; ++row) {
        if (row % 7 != 3)
            expected.push_back(0.5 * row);
    }
    EXPECT_EQ(DependentValues(*output), expected);
    int next = 0;
    // Each recorded call is a first row and a row count. Requiring every call to begin where the
    // one before it ended rules out gaps and repeats, and the final value of 1000 shows that rows
    // 0 to 999 were covered completely.
    for (const auto& call : expression.rowCalls) {
        EXPECT_EQ(call.first, next);
        EXPECT_GT(call.second, 1) << "rows asked for together";
        next = call.first + call.second;
    }
    EXPECT_EQ(next, 1000);
}

TEST_F(SynchronousThreadTest, RecomputeTruncatesOnlyLiveDataWithoutTheKeepAttribute)
{
    struct Case
    {
        bool live;
        bool keepAttribute;
        uint32_t rowsAfter;
    };
    // Each case starts from six rows and recomputes rows 1 and 2. Live data without the attribute
    // cuts the column off after row 2 and leaves 3 rows; the other two cases keep all 6.
    for (const Case& c : {Case{false, false, 6}, Case{true, false, 3}, Case{true, true, 6}}) {
        output = MakeOutput();
        worker.Start(&expression, &bundle, output.get());
        // Kept so that the next case fills its output with the usual expression again. The
        // replacement below refers to the loop's current case and must not stay in place beyond
        // this pass.
        const ScriptedCalculationExpression::RowFunction doubled = expression.rowFunction;
        worker.AddJob(AppendRows, 0, 5, false, false);
        expression.rowFunction = [&](int row, const ICalcRowSource*, CalcPoint& point) {
            // The attribute travels in the flags word of the independent value, so the
            // expression's own result decides whether the rows behind the recomputed ones stay.
            point.x = c.keepAttribute ? ZDataValue(0x400u, double(row)) : ZDataValue(double(row));
            point.y = ZDataValue(-1.0);
            return 0;
        };
        worker.AddJob(RecomputeRows, 1, 2, c.live, false);
        EXPECT_EQ(output->GetDataCount(), c.rowsAfter) << c.live << c.keepAttribute;
        expression.rowFunction = doubled;
    }
}

TEST_F(SynchronousThreadTest, ChunksOfHalfAMillionRowsAndNoChunksForAReversedRange)
{
    // Every row is skipped, so over a million rows can be asked for without storing any. The owner
    // still hears of each chunk, and that is what the test counts.
    expression.rowFunction = [](int, const ICalcRowSource*, CalcPoint&) { return 1; };
    worker.Start(&expression, &bundle, output.get());
    // The range is inclusive and holds 1,200,001 rows: two full chunks of 500,000 and a last one
    // of 200,001, from row 1,000,000 to row 1,200,000.
    ASSERT_TRUE(worker.QueueJobInChunks(AppendRows, 0, 1200000, false, false));
    ASSERT_EQ(owner.written.size(), 3u);
    EXPECT_EQ(owner.written[0].first, 0u);
    EXPECT_EQ(owner.written[0].last, 499999u);
    EXPECT_EQ(owner.written[1].first, 500000u);
    EXPECT_EQ(owner.written[1].last, 999999u);
    EXPECT_EQ(owner.written[2].first, 1000000u);
    EXPECT_EQ(owner.written[2].last, 1200000u);

    owner.written.clear();
    // The last row lies before the first, so the call reports false and nothing reaches the owner.
    // A row count computed as last - first + 1 would be 0 here, and for wider reversals it would
    // wrap to a huge number.
    EXPECT_FALSE(worker.QueueJobInChunks(AppendRows, 10, 9, false, false));
    EXPECT_TRUE(owner.written.empty());
}

// The value arrays of a written job serve the next jobs, of this worker or
// another: each job writes exactly its own rows, whatever rows the arrays
// held before, over pieces, shorter than a piece, and into an output that
// already holds rows.
TEST_F(SynchronousThreadTest, ArraysOfEarlierJobsAndWorkersCarryNoRowsIntoTheNext)
{
    expression.manyRows = true;
    // Captured by reference both by the expression and by the helper that builds the expected
    // rows, so one assignment changes the two together. A value left over from before the change
    // then cannot match.
    double scale = 0.25;
    expression.rowFunction = [&](int row, const ICalcRowSource*, CalcPoint& point) {
        point.x = ZDataValue(double(row));
        point.y = ZDataValue(scale * row);
        return 0;
    };
    const auto rows = [&](uint32_t first, uint32_t last) {
        std::vector<double> values;
        for (uint32_t row = first; row <= last; ++row)
            values.push_back(scale * row);
        return values;
    };
    // Rows 0 to 2 * PieceRows + 10 make two full pieces and a third one of 11 rows, so the arrays
    // are filled completely before shorter jobs follow.
    const uint32_t longJobLast = 2 * ZCalculationThread::PieceRows + 10;
    worker.Start(&expression, &bundle, output.get());
    worker.AddJob(AppendRows, 0, longJobLast, false, false);
    ASSERT_EQ(DependentValues(*output), rows(0, longJobLast)) << "a job over three pieces";

    // Another worker, on the arrays the first one's job filled.
    std::unique_ptr<ZDataSet> shortOutput = MakeOutput();
    ZCalculationThread other(true, &owner);
    other.Start(&expression, &bundle, shortOutput.get());
    other.AddJob(AppendRows, 0, 4, false, false);
    EXPECT_EQ(DependentValues(*shortOutput), rows(0, 4)) << "a run shorter than a piece";
    EXPECT_EQ(IndependentValues(*shortOutput), (std::vector<double>{0, 1, 2, 3, 4}));

    // The first output recomputed from row 0, shorter, then appended to.
    scale = -1.0;
    // The second worker now takes over the output that the first one filled. Its job covers only
    // rows 0 to 99, so everything behind row 99 has to go and 100 rows remain.
    other.Start(&expression, &bundle, output.get());
    other.AddJob(AppendRows, 0, 99, false, false);
    EXPECT_EQ(DependentValues(*output), rows(0, 99)) << "rows after the job's cut off";
    // Begins exactly at the output's current end, so the 100 rows already there must stay and the
    // new ones must follow them.
    other.AddJob(AppendRows, 100, 5000, false, false);
    EXPECT_EQ(DependentValues(*output), rows(0, 5000));
    EXPECT_EQ(IndependentValues(*output).back(), 5000.0);
}

// Every written row carries the expression's value bit for bit: flags words
// (imaginary, empty, attributes, provisional) and doubles (NaN payloads,
// negative zero, infinities) alike, whether the rows before it in its piece
// all gave a point or some were skipped, and across pieces. The output's
// stores count the provisional values among them as their own count of the
// written values would.
TEST_F(SynchronousThreadTest, WrittenRowsKeepTheExpressionsFlagsAndBitsExactly)
{
    // Values are compared as 64-bit words because == on doubles is not strict enough here: a NaN
    // is unequal even to itself, and -0.0 equals 0.0. Copying with memcpy reads the bits without
    // breaking the aliasing rules.
    const auto bits = [](double value) {
        uint64_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    const auto fromBits = [](uint64_t word) {
        double value = 0.0;
        std::memcpy(&value, &word, sizeof value);
        return value;
    };
    // The independent value is taken three entries further on than the dependent one. Row 0, for
    // example, pairs 1.5 with negative infinity, so mixing up the two sides or shifting a row
    // gives a mismatch.
    const std::vector<ZDataValue> table = {
        ZDataValue(1.5),
        ZDataValue::FromRaw(ZDataValue::Real, -0.0),
        ZDataValue::FromRaw(ZDataValue::Real, fromBits(0x7ff800000000beefull)),
        ZDataValue::FromRaw(ZDataValue::Real, -std::numeric_limits<double>::infinity()),
        ZDataValue::MakeImaginary(2.0),
        ZDataValue(),
        ZDataValue(0x400u, 7.0),
        ZDataValue::FromRaw(ZDataValue::Real | 0x1000u, 3.25),
        ZDataValue::FromRaw(ZDataValue::Real, std::numeric_limits<double>::denorm_min()),
    };
    struct Case
    {
        const char* name;
        std::function<bool(int)> skipped;
    };
    // Covers one full piece and 301 rows of a second, so every case crosses a piece boundary.
    const int last = ZCalculationThread::PieceRows + 300;
    const std::vector<Case> cases = {
        {"no row skipped", [](int) { return false; }},
        {"the first row of each piece skipped",
         [](int row) { return row % ZCalculationThread::PieceRows == 0; }},
        {"a row in the middle of a piece skipped", [](int row) { return row == 1000 || row == 5000; }},
        {"every third row skipped", [](int row) { return row % 3 == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        output = MakeOutput();
        expression.manyRows = true;
        expression.rowFunction = [&](int row, const ICalcRowSource*, CalcPoint& point) {
            point.x = table[std::size_t(row + 3) % table.size()];
            point.y = table[std::size_t(row) % table.size()];
            return c.skipped(row) ? 1 : 0;
        };
        worker.Start(&expression, &bundle, output.get());
        worker.AddJob(AppendRows, 0, uint32_t(last), false, false);
        // Position in the output, which moves only for rows that were written. With every third
        // row skipped, rows 0, 2, 3 and 5 are found at positions 0, 1, 2 and 3.
        uint32_t index = 0;
        uint32_t acceptedX = 0;
        uint32_t acceptedY = 0;
        bool same = true;
        // Stops at the first difference, because one misplaced row would make nearly every row
        // after it fail too.
        for (int row = 0; row <= last && same; ++row) {
            if (c.skipped(row))
                continue;
            ZDataValue x, y;
            same = output->GetIndependentAtIndex(index, x) == ZData::DataError::NoError &&
                   output->GetDataAtIndex(index, y) == ZData::DataError::NoError;
            const ZDataValue& wantX = table[std::size_t(row + 3) % table.size()];
            const ZDataValue& wantY = table[std::size_t(row) % table.size()];
            EXPECT_TRUE(same) << "row " << row;
            same = same && y.GetFlags() == wantY.GetFlags() &&
                   bits(y.GetRawValue()) == bits(wantY.GetRawValue()) && x.GetFlags() == wantX.GetFlags() &&
                   bits(x.GetRawValue()) == bits(wantX.GetRawValue());
            EXPECT_TRUE(same) << "row " << row << " written as index " << index;
            // A value counts as accepted when its provisional bit is clear. The two sides are
            // counted separately because a row's independent and dependent value come from
            // different table entries and need not agree in that bit.
            acceptedX += (wantX.GetFlags() & ZDataValue::ProvisionalBit) == 0 ? 1 : 0;
            acceptedY += (wantY.GetFlags() & ZDataValue::ProvisionalBit) == 0 ? 1 : 0;
            ++index;
        }
        EXPECT_EQ(output->GetDataCount(), index);
        EXPECT_EQ(output->GetAcceptedDataCount(), acceptedY);
        // The independents' own count is reached through the receiving segment, so a null segment
        // has to end the test before the next line follows the pointer.
        ASSERT_NE(output->GetReceivingSegment(), nullptr);
        EXPECT_EQ(output->GetReceivingSegment()->GetIndependentStorage()->GetAcceptedCount(), acceptedX);
    }
}

// ---- the worker ------------------------------------------------------------

class CalculationThreadTest : public StagingFolderTest
{
protected:
    // The message queue is attached to the test's thread before the worker is created there, since
    // finished rows are handed back to the creating thread and written on it. The input starts
    // empty, and tests add rows to it with AppendInputRows.
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        input = std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 2, false, ZDataSet::TimeVariable,
                                           Numbers({}), Numbers({}), nullptr);
        output = MakeOutput();
        bundle = std::make_unique<FakeDataBundlenD>();
        bundle->AddInputDataSet(input.get());
        worker = std::make_unique<ZCalculationThread>(false, &owner);
    }
    // The worker goes first, because its thread may still be reading the input or have rows on the
    // way to the output. Resetting a pointer that a test has already emptied does nothing.
    void TearDown() override
    {
        worker.reset();
        queue.reset();
        output.reset();
        input.reset();
        StagingFolderTest::TearDown();
    }

    // The upper bound is exclusive, unlike the bounds of a job: AppendInputRows(0, 5) adds rows 0
    // to 4, which a job names as 0 and 4. The failed assertion inside would leave only this
    // helper, not the calling test.
    void AppendInputRows(int from, int to)
    {
        std::vector<double> times = Times(from, to);
        std::vector<double> values = Values(from, to);
        QVector<ZDataValue> x, y;
        for (std::size_t i = 0; i < times.size(); ++i) {
            x.append(ZDataValue(times[i]));
            y.append(ZDataValue(values[i]));
        }
        ASSERT_EQ(input->WriteBlock(uint32_t(from), x, y, false, true), ZData::DataError::NoError);
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    std::unique_ptr<ZDataSet> input;
    std::unique_ptr<ZDataSet> output;
    std::unique_ptr<FakeDataBundlenD> bundle;
    ScriptedCalculationExpression expression;
    RecordingThreadOwner owner;
    std::unique_ptr<ZCalculationThread> worker;
};

TEST_F(CalculationThreadTest, JobsQueuedWhileBusyMergeAndAreWrittenOnTheCreatingThread)
{
    AppendInputRows(0, 30);
    // Closed before the worker starts, so that its first evaluation blocks. Once WaitForEvaluation
    // returns, the worker is known to be inside row 0, and the jobs added after it really are
    // queued behind a busy worker.
    expression.CloseGate();
    ASSERT_TRUE(worker->Start(&expression, bundle.get(), output.get()));
    worker->AddJob(AppendRows, 0, 0, false, false);
    expression.WaitForEvaluation();
    EXPECT_FALSE(worker->Start(&expression, bundle.get(), output.get())) << "already running";
    worker->AddJob(AppendRows, 1, 9, false, false);
    worker->AddJob(AppendRows, 10, 19, false, false);
    worker->AddJob(RecomputeRows, 5, 7, false, false);
    // The two appends join into rows 1 to 19 and the recompute stays apart as another kind, so
    // three added jobs leave two. The job being evaluated is not counted among them.
    EXPECT_EQ(worker->GetPendingJobCount(), 2);
    EXPECT_TRUE(output->IsCalculationPending());
    expression.OpenGate();

    ASSERT_TRUE(WaitUntil([&] { return !output->IsCalculationPending(); }));
    ASSERT_EQ(owner.written.size(), 3u);
    EXPECT_EQ(owner.written[1].first, 1u);
    EXPECT_EQ(owner.written[1].last, 19u);
    EXPECT_EQ(owner.written[2].first, 5u);
    EXPECT_EQ(owner.written[2].last, 7u);
    EXPECT_EQ(output->GetDataCount(), 20u);
}

// Every record of the output, flags word and double bits, dependent then independent.
std::vector<std::pair<uint32_t, uint64_t>> Records(const ZDataSet& dataSet)
{
    std::vector<std::pair<uint32_t, uint64_t>> records;
    uint32_t count = dataSet.GetDataCount();
    QVector<ZDataValue> values;
    QVector<ZDataValue> independents;
    // The checks here are EXPECT and not ASSERT because ASSERT returns without a value, which does
    // not compile in a function that returns one.
    EXPECT_EQ(dataSet.GetDataAtIndices(0, count, values), ZData::DataError::NoError);
    EXPECT_EQ(dataSet.GetIndependentAtIndices(0, count, independents), ZData::DataError::NoError);
    for (const QVector<ZDataValue>* side : {&values, &independents}) {
        for (const ZDataValue& value : *side) {
            uint64_t bits = 0;
            const double raw = value.GetRawValue();
            std::memcpy(&bits, &raw, sizeof bits);
            records.emplace_back(value.GetFlags(), bits);
        }
    }
    return records;
}

// A job longer than a part is handed back in parts, each written while the
// worker evaluates the rows after it; the output ends as the one hand-back of
// the whole job leaves it (the synchronous worker's): every flags word and
// double, the accepted counts, the rows after an appended job cut off and
// after an overwriting one kept, row indexes as independents, and the owner
// told once of the job's rows.
TEST_F(CalculationThreadTest, ALongJobHandedBackInPartsEndsAsOneHandBackWould)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<ZDataValue> table = {
        ZDataValue(1.5),
        ZDataValue::FromRaw(ZDataValue::Real, nan),
        ZDataValue::FromRaw(ZDataValue::Real, -inf),
        ZDataValue(),
        ZDataValue::MakeImaginary(2.0),
        ZDataValue(ZDataValue::ProvisionalBit, 7.0),
        ZDataValue(-0.0),
        ZDataValue::FromRaw(ZDataValue::Real | 0x1000u, 3.25),
        ZDataValue(inf),
    };
    struct Case
    {
        const char* name;
        int32_t kind;
        uint32_t oldRows;
        bool rowIndexIndependent;
    };
    // Three parts and a rest that is no whole number of pieces.
    const uint32_t last = uint32_t(3 * ZCalculationThread::PartRows + 1234);
    // Where old rows exist there are last + 5000 of them, which is 4999 more than the last + 1
    // rows of the job. This is the tail that appending has to cut off and overwriting has to keep.
    const Case cases[] = {
        {"appended into an empty output", AppendRows, 0, false},
        {"appended over a longer column", AppendRows, last + 5000, false},
        {"overwriting a longer column", OverwriteRows, last + 5000, false},
        {"appended with row indexes as independents", AppendRows, 0, true},
    };
    // A part written while the job is still evaluated: row 0 holds its new value.
    std::atomic<bool> partSeen{false};
    expression.manyRows = true;
    expression.rowFunction = [&](int row, const ICalcRowSource*, CalcPoint& point) {
        point.x = table[std::size_t(row + 4) % table.size()];
        point.y = table[std::size_t(row) % table.size()];
        ZDataValue first;
        // Looks at the output once per piece. Old rows hold -2.0 and less, so finding 1.5, the
        // first table entry, at position 0 means that this job's first part has already been
        // written while later rows are still being evaluated.
        if (row % ZCalculationThread::PieceRows == 0 &&
            output->GetDataAtIndex(0, first) == ZData::DataError::NoError && first.GetRawValue() == 1.5)
            partSeen = true;
        // One row in seven is skipped, so a part yields fewer rows than it evaluates and the next
        // part has to continue from the rows written, not from its row numbers.
        return row % 7 == 3 ? 1 : 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the reference and the threaded output the same old rows, so that any difference
        // afterwards comes from how the job was handed back.
        const auto prepare = [&](ZDataSet& dataSet) {
            QVector<ZDataValue> x, y;
            for (uint32_t i = 0; i < c.oldRows; ++i) {
                x.append(ZDataValue(-1.0 - i));
                y.append(ZDataValue(-2.0 - i));
            }
            if (!x.isEmpty())
                ASSERT_EQ(dataSet.WriteBlock(0, x, y, false, true), ZData::DataError::NoError);
        };
        std::unique_ptr<ZDataSet> reference = MakeOutput();
        prepare(*reference);
        RecordingThreadOwner referenceOwner;
        {
            ZCalculationThread synchronous(true, &referenceOwner);
            // Set before Start here and on the threaded worker below, so both runs take their
            // independents from the same source.
            synchronous.SetRowIndexIndependent(c.rowIndexIndependent);
            synchronous.Start(&expression, bundle.get(), reference.get());
            synchronous.AddJob(c.kind, 0, last, false, false);
        }
        // The worker before the output it was started on.
        worker.reset();
        output = MakeOutput();
        prepare(*output);
        owner.written.clear();
        // Cleared only after the synchronous run. The row function looks at the fixture's output
        // in that run too, where the case before may have left 1.5 in the first row, and that
        // would count as a part seen.
        partSeen = false;
        worker = std::make_unique<ZCalculationThread>(false, &owner);
        worker->SetRowIndexIndependent(c.rowIndexIndependent);
        worker->Start(&expression, bundle.get(), output.get());
        worker->AddJob(c.kind, 0, last, false, false);
        ASSERT_TRUE(WaitUntil([&] { return !output->IsCalculationPending(); }, 60000));
        // A cleared pending flag does not mean that the thread has ended, as it stays on for
        // further jobs. Stopping it first makes sure that nothing touches the output during the
        // comparison.
        worker->Stop();

        EXPECT_TRUE(partSeen.load()) << "no part was written before the job's end";
        ASSERT_EQ(output->GetDataCount(), reference->GetDataCount());
        EXPECT_TRUE(Records(*output) == Records(*reference));
        EXPECT_EQ(output->GetAcceptedDataCount(), reference->GetAcceptedDataCount());
        EXPECT_EQ(output->GetReceivingSegment()->GetIndependentStorage()->GetAcceptedCount(),
                  reference->GetReceivingSegment()->GetIndependentStorage()->GetAcceptedCount());
        ASSERT_EQ(owner.written.size(), 1u);
        EXPECT_EQ(owner.written[0].first, 0u);
        EXPECT_EQ(owner.written[0].last, last);
        // The row count noted by the owner is already the complete one, so the single call comes
        // after the last part and not after the first.
        EXPECT_EQ(owner.written[0].rows, reference->GetDataCount());
    }
}

TEST_F(CalculationThreadTest, TheWorkerWaitsForInputsStillBeingRecorded)
{
    AppendInputRows(0, 5);
    input->SetRecordingPending(true);
    worker->Start(&expression, bundle.get(), output.get());
    worker->AddJob(AppendRows, 0, 4, true, false);
    ASSERT_TRUE(WaitUntil([&] { return output->GetDataCount() == 5; }));
    // Gives the worker time to settle too early, which would clear the flag although all five rows
    // asked for are written. Only the recording state of the input keeps it working here.
    SpinEventLoop(50);
    EXPECT_TRUE(worker->IsWorking());
    EXPECT_TRUE(output->IsCalculationPending());
    input->SetRecordingPending(false);
    EXPECT_TRUE(WaitUntil([&] { return !output->IsCalculationPending(); }));
}

// Rows of live data are not worth a wake-up each: they wait for the worker's
// next poll and go as one job, whether the worker polls for inputs still
// being recorded or waits settled for the next job.
TEST_F(CalculationThreadTest, LiveRowsWaitForTheWorkersNextPollAndGoAsOneJob)
{
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "inputs being recorded" : "worker settled");
        owner.written.clear();
        // The second pass continues behind the rows of the first: start is 0 in the first and 10
        // in the second, as each pass adds five rows at once and five singly.
        const uint32_t start = input->GetDataCount();
        AppendInputRows(int(start), int(start) + 5);
        input->SetRecordingPending(recording);
        worker->Start(&expression, bundle.get(), output.get());
        worker->AddJob(AppendRows, start, start + 4, false, false);
        ASSERT_TRUE(WaitUntil([&] { return output->GetDataCount() == start + 5; }));
        // Lets the worker go back to waiting after the first job, so the live rows meet it between
        // two polls and the count taken next contains only earlier writes.
        SpinEventLoop(20);
        const size_t writesBefore = owner.written.size();
        for (uint32_t row = start + 5; row < start + 10; ++row) {
            AppendInputRows(int(row), int(row) + 1);
            worker->AddJob(AppendRows, row, row, true, false);
            QThread::msleep(10);
        }
        ASSERT_TRUE(WaitUntil([&] { return output->GetDataCount() == start + 10; }));
        // One poll may fall inside the 50 ms of appends, never more.
        EXPECT_LE(owner.written.size() - writesBefore, 2u);
        // In the first pass the worker would otherwise keep waiting for the input, and the flag
        // would not clear.
        input->SetRecordingPending(false);
        EXPECT_TRUE(WaitUntil([&] { return !output->IsCalculationPending(); }));
    }
}

TEST_F(CalculationThreadTest, PendingNeverClearsWhileAJobIsOutstanding)
{
    // Rows arrive one at a time, each just as the worker may be deciding to
    // end; whenever the flag is seen clear, every row asked for is written.
    int rows = 0;
    for (int i = 0; i < 1000; ++i) {
        AppendInputRows(rows, rows + 1);
        // The result is ignored on purpose: the worker may still be running from an earlier pass,
        // in which case Start refuses and AddJob reaches the running worker.
        worker->Start(&expression, bundle.get(), output.get());
        worker->AddJob(AppendRows, uint32_t(rows), uint32_t(rows), false, false);
        ++rows;
        // The short pause on every seventh pass shifts the append against the worker's own timing,
        // so that jobs arrive at different moments of its decision to end.
        if (i % 7 == 0)
            QThread::usleep(50);
        // Handed-back rows are written on this thread, so without processing events the output
        // would not grow and the flag would not clear inside the loop.
        QCoreApplication::processEvents();
        if (!output->IsCalculationPending()) {
            ASSERT_EQ(output->GetDataCount(), uint32_t(rows)) << "after append " << i;
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return !output->IsCalculationPending(); }, 20000));
    EXPECT_EQ(output->GetDataCount(), 1000u);
    // The last input row is 100 + 999 = 1099, and the expression doubles it to 2198.
    EXPECT_EQ(DependentValues(*output).back(), 2.0 * (100 + 999));
}

TEST_F(CalculationThreadTest, ASettledWorkerTakesTheNextJobAndAnEndedOneStartsAgain)
{
    AppendInputRows(0, 6);
    worker->Start(&expression, bundle.get(), output.get());
    worker->AddJob(AppendRows, 0, 1, false, false);
    ASSERT_TRUE(WaitUntil([&] { return !output->IsCalculationPending(); }));
    // Settled means that the flag is clear while the thread still waits. The next job therefore
    // needs no Start, and AddJob sets the flag again before it returns.
    EXPECT_TRUE(worker->isRunning()) << "a settled worker waits for more";
    worker->AddJob(AppendRows, 2, 3, false, false);
    EXPECT_TRUE(output->IsCalculationPending());
    ASSERT_TRUE(WaitUntil([&] { return !output->IsCalculationPending(); }));
    EXPECT_EQ(output->GetDataCount(), 4u);

    // With no job for ParkMilliseconds the thread ends by itself; three times that span leaves
    // room for a slow machine. AddJob alone then has to bring the worker back with the expression,
    // inputs and output it was started on.
    ASSERT_TRUE(WaitUntil([&] { return !worker->isRunning(); }, 3 * ZCalculationThread::ParkMilliseconds));
    worker->AddJob(AppendRows, 4, 5, false, false);
    EXPECT_TRUE(output->IsCalculationPending());
    ASSERT_TRUE(WaitUntil([&] { return !output->IsCalculationPending(); }));
    EXPECT_EQ(output->GetDataCount(), 6u);
}

TEST_F(CalculationThreadTest, StopWaitsForTheWorkerAndDropsItsJobs)
{
    AppendInputRows(0, 10);
    expression.CloseGate();
    worker->Start(&expression, bundle.get(), output.get());
    worker->AddJob(AppendRows, 0, 9, false, false);
    worker->AddJob(RecomputeRows, 0, 9, false, false);
    expression.WaitForEvaluation();
    // Stop blocks this thread until the worker has left its evaluation, and the worker is held by
    // the gate, so another thread has to open it. The delay makes it likely that Stop is already
    // waiting by then.
    QThread* opener = QThread::create([&] {
        QThread::msleep(100);
        expression.OpenGate();
    });
    opener->start();
    EXPECT_TRUE(worker->Stop());
    EXPECT_FALSE(worker->isRunning()) << "Stop returned with the worker still inside an evaluation";
    opener->wait();
    delete opener;
    // Read after Stop has returned. If the count is the same after the bundle is gone and events
    // have been processed, no evaluation ran on what was released.
    const int evaluations = expression.evaluations.load();
    bundle.reset(); // what the worker read may go now
    SpinEventLoop(50);
    EXPECT_EQ(expression.evaluations.load(), evaluations);
    EXPECT_EQ(worker->GetPendingJobCount(), 0);
    EXPECT_FALSE(output->IsCalculationPending());
    EXPECT_EQ(output->GetDataCount(), 0u) << "the stopped job is not written";
}

TEST_F(CalculationThreadTest, DestroyingABusyWorkerWaitsUntilItHasLeft)
{
    AppendInputRows(0, 10);
    expression.CloseGate();
    worker->Start(&expression, bundle.get(), output.get());
    worker->AddJob(AppendRows, 0, 9, false, false);
    expression.WaitForEvaluation();
    QThread* opener = QThread::create([&] {
        QThread::msleep(100);
        expression.OpenGate();
    });
    opener->start();
    // The destructor has to wait for the thread just as Stop does. The expression and output
    // outlive this line, but the bundle is released on the next one, so a thread still evaluating
    // would read a destroyed object.
    worker.reset();
    bundle.reset();
    opener->wait();
    delete opener;
    SpinEventLoop(50); // a hand-back posted before the end finds nobody
    // The job has ten rows, so more than ten evaluations would mean that the worker went on or
    // began again after it was destroyed.
    EXPECT_LE(expression.evaluations.load(), 10);
}
