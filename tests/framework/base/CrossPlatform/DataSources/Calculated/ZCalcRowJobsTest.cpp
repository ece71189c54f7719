/*
 * Checks how a change to input rows becomes a list of jobs for the worker. First the kind of
 * change is read from the notice, then the plan widens the rows by what the expression needs: a
 * look-back window, the whole index range, or a restart from row 0. The tests are tables of
 * changes and expected jobs and call the planner directly, so no thread or column takes part.
 */
#include "DataSources/Calculated/ZCalcRowJobs.h"

#include "DataSources/Calculated/ZCalculationJob.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "fakes/ScriptedCalculationExpression.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// GoogleTest finds this by argument-dependent lookup and uses it to show jobs in failure messages,
// in place of raw bytes.
static void PrintTo(const ZCalcRowJob& job, std::ostream* out)
{
    *out << "{kind " << job.kind << ", " << job.first << ".." << job.last
         << (job.inChunks ? ", chunks}" : "}");
}

TEST(CalcRowJobs, TheExpressionDecidesWhichRowsAChangeRecomputes)
{
    struct Case
    {
        const char* what;
        // With 3, an append at row 10 also recomputes 7..9. An overwrite of 5..6 recomputes 2..4
        // before it and 6..9 after it, as later rows look back on the changed ones.
        int lookBack;
        // Set, it moves the start to row 0: an append of 10..12 becomes one job over 0..12.
        bool fullRecalculation;
        // -1 stands for no restart. With 5, a change at 7..8 runs over all of 0..19, while one at
        // 2..3 stays as it is.
        int restartFromRow;
        int32_t kind;
        // The row count bounds the window: of 20 rows the last is 19, so a change at 18..19 gets
        // no job after it.
        uint32_t first, last, rowCount;
        // The order is compared too: rows before the change come first, then the change, then the
        // rows after it.
        std::vector<ZCalcRowJob> jobs;
    };
    const Case cases[] = {
        {"a plain append", 0, false, -1, AppendRows, 10, 12, 10, {{AppendRows, 10, 12, true}}},
        {"an append under a look-back",
         3,
         false,
         -1,
         AppendRows,
         10,
         12,
         10,
         {{RecomputeRows, 7, 9, true}, {AppendRows, 10, 12, true}}},
        {"an append at row 0 has nothing before it",
         3,
         false,
         -1,
         AppendRows,
         0,
         4,
         0,
         {{AppendRows, 0, 4, true}}},
        {"an overwrite recomputes the window on both sides",
         3,
         false,
         -1,
         OverwriteRows,
         5,
         6,
         20,
         {{RecomputeRows, 2, 4, true}, {OverwriteRows, 5, 6, true}, {RecomputeRows, 6, 9, true}}},
        {"an overwrite at the end recomputes only before it",
         3,
         false,
         -1,
         OverwriteRows,
         18,
         19,
         20,
         {{RecomputeRows, 15, 17, true}, {OverwriteRows, 18, 19, true}}},
        {"a recompute widens to one job",
         3,
         false,
         -1,
         RecomputeRows,
         1,
         2,
         20,
         {{RecomputeRows, 0, 5, true}}},
        {"the whole index range starts at row 0",
         0,
         true,
         -1,
         AppendRows,
         10,
         12,
         10,
         {{AppendRows, 0, 12, true}}},
        {"a restarting transform runs from 0 to the end",
         0,
         false,
         5,
         RecomputeRows,
         7,
         8,
         20,
         {{RecomputeRows, 0, 19, true}}},
        {"a transform before its restart row changes nothing",
         0,
         false,
         5,
         RecomputeRows,
         2,
         3,
         20,
         {{RecomputeRows, 2, 3, true}}},
        {"deletes go as one job", 3, false, -1, DeleteRows, 4, 6, 20, {{DeleteRows, 4, 6, false}}},
        {"a new-data notice goes as one job",
         0,
         false,
         -1,
         NotifyNewData,
         0,
         9,
         10,
         {{NotifyNewData, 0, 9, false}}},
        {"an unknown kind asks for nothing", 3, false, -1, 5, 0, 9, 10, {}},
    };
    for (const Case& c : cases) {
        // A fresh expression per case, so no setting carries over from the case before.
        ScriptedCalculationExpression expression;
        expression.lookBack = c.lookBack;
        expression.fullRecalculation = c.fullRecalculation;
        expression.restartFromRow = c.restartFromRow;
        EXPECT_EQ(ZCalcRowJobs(&expression).Plan(QUuid::createUuid(), c.rowCount, c.kind, c.first, c.last),
                  c.jobs)
            << c.what;
    }
}

TEST(CalcRowJobs, WithoutAnExpressionTheChangedRowsAreTheJob)
{
    const ZCalcRowJobs jobs(nullptr);
    // Passed as a variable because the call may move the end of the range; here it must stay at
    // 12.
    uint32_t last = 12;
    EXPECT_EQ(jobs.GetEvaluationStart(QUuid(), 100, 10, last), 10u);
    EXPECT_EQ(last, 12u);
    uint32_t newFirst = 0, newLast = 0;
    // False means the range was not widened.
    EXPECT_FALSE(jobs.WidenForLookBack(10, 12, 100, newFirst, newLast));
    EXPECT_EQ(jobs.Plan(QUuid(), 100, RecomputeRows, 10, 12),
              (std::vector<ZCalcRowJob>{{RecomputeRows, 10, 12, true}}));
}

TEST(CalcRowJobs, OnlyRowChangesAskTheWorkerForJobs)
{
    using Args = ZData::ZBundleDataChangedEventArgs;
    struct Case
    {
        int32_t changeClass;
        int32_t changeKind;
        bool asks;
        int32_t kind;
    };
    // An append and a replacement of values fix the job kind by their class: replaced values are
    // recomputed even though the notice says overwrite. A data change passes its own kind on.
    // Other classes ask for nothing, even with a row kind set.
    for (const Case& c : {Case{Args::RowsAppended, 0, true, AppendRows},
                          Case{Args::ValuesReplaced, OverwriteRows, true, RecomputeRows},
                          Case{Args::DataChange, DeleteRows, true, DeleteRows},
                          Case{Args::DataChange, OverwriteRows, true, OverwriteRows},
                          Case{0, AppendRows, false, 0}, Case{64, AppendRows, false, 0}}) {
        int32_t kind = 0;
        EXPECT_EQ(ZCalcRowJobs::JobKindOf(Args(0, 1, c.changeClass, c.changeKind), kind), c.asks)
            << "class " << c.changeClass;
        // The kind has a meaning only if a job is asked for.
        if (c.asks)
            EXPECT_EQ(kind, c.kind) << "class " << c.changeClass;
    }
}
