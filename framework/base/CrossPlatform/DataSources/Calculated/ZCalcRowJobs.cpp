/*
 * Plans the worker's jobs for one change of a run's rows. JobKindOf turns the notice into a job
 * kind, and Plan settles the rows in two steps: GetEvaluationStart moves the range for expressions
 * that cannot start in the middle, and WidenForLookBack extends it by the look-back window.
 * Without an expression the range stays as reported. The order of the returned jobs matters,
 * because the caller queues them as they stand.
 */
#include "DataSources/Calculated/ZCalcRowJobs.h"

#include "DataSources/Calculated/ZCalculationJob.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"

#include <algorithm>
#include <climits>

bool ZCalcRowJobs::JobKindOf(const ZData::ZBundleDataChangedEventArgs& args, int32_t& kind)
{
    switch (args.GetChangeClass()) {
    case ZData::ZBundleDataChangedEventArgs::RowsAppended:
        kind = AppendRows;
        return true;
    case ZData::ZBundleDataChangedEventArgs::DataChange:
        // The change's own kind is passed on unchecked; Plan returns no jobs for a kind it does
        // not know.
        kind = args.GetChangeKind();
        return true;
    case ZData::ZBundleDataChangedEventArgs::ValuesReplaced:
        kind = RecomputeRows;
        return true;
    default:
        return false;
    }
}

uint32_t ZCalcRowJobs::GetEvaluationStart(const QUuid& dataSetId, uint32_t rowCount, uint32_t first,
                                          uint32_t& last) const
{
    if (!m_expression)
        return first;
    bool single = false;
    int lookBack = 0, lookAhead = 0;
    if (m_expression->GetIndexRange(single, lookBack, lookAhead))
        return 0;
    int restartRow = 0;
    // The row is capped at INT32_MAX before the cast, because a larger unsigned row would turn
    // negative as an int.
    if (m_expression->QueryTransform(dataSetId, int(std::min<uint32_t>(first, INT32_MAX)), restartRow)) {
        // Added in 64 bits so that a last row of UINT32_MAX does not wrap to 0 and pass the test.
        if (uint64_t(last) + 1 < rowCount)
            last = rowCount - 1;
        return 0;
    }
    return first;
}

bool ZCalcRowJobs::WidenForLookBack(uint32_t first, uint32_t last, uint32_t rowCount, uint32_t& newFirst,
                                    uint32_t& newLast) const
{
    int window = 0;
    if (!m_expression || !m_expression->GetCheckValue(window) || window <= 0)
        return false;
    const uint32_t w = uint32_t(window);
    const uint32_t highest = rowCount > 1 ? rowCount - 1 : 0;
    // Stops at row 0: with a window of 3, a change at row 10 starts at 7 and one at row 2 starts
    // at 0.
    newFirst = first > w ? first - w : 0;
    newLast = (uint64_t(last) + w <= highest) ? last + w : last;
    return newFirst != first || newLast != last;
}

std::vector<ZCalcRowJob> ZCalcRowJobs::Plan(const QUuid& dataSetId, uint32_t rowCount, int32_t kind,
                                            uint32_t changedFirst, uint32_t changedLast) const
{
    std::vector<ZCalcRowJob> jobs;
    uint32_t last = changedLast;
    const uint32_t first = GetEvaluationStart(dataSetId, rowCount, changedFirst, last);
    uint32_t newFirst = first, newLast = last;
    switch (kind) {
    case AppendRows:
        // The test newFirst < first also keeps first - 1 from wrapping below 0. With a window of 3
        // and new rows 10 to 12 the jobs are RecomputeRows 7 to 9, then AppendRows 10 to 12.
        if (WidenForLookBack(first, last, rowCount, newFirst, newLast) && newFirst < first)
            jobs.push_back({RecomputeRows, newFirst, first - 1, true});
        jobs.push_back({AppendRows, first, last, true});
        break;
    case OverwriteRows: {
        bool recomputeAfter = false;
        if (WidenForLookBack(first, last, rowCount, newFirst, newLast)) {
            if (newFirst < first)
                jobs.push_back({RecomputeRows, newFirst, first - 1, true});
            recomputeAfter = last < newLast;
        }
        jobs.push_back({OverwriteRows, first, last, true});
        if (recomputeAfter)
            jobs.push_back({RecomputeRows, last, newLast, true});
        break;
    }
    case RecomputeRows:
        if (WidenForLookBack(first, last, rowCount, newFirst, newLast))
            jobs.push_back({RecomputeRows, newFirst, newLast, true});
        else
            jobs.push_back({RecomputeRows, first, last, true});
        break;
    case DeleteRows:
    case NotifyNewData:
        jobs.push_back({kind, first, last, false});
        break;
    default:
        break;
    }
    return jobs;
}
