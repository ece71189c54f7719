/*
 * Bridges a block program and a column function's transform. TransformRows turns the arguments
 * into row arrays, lets the transform fill the outputs and one code per row, then settles y first
 * and x second, because the first row that ends the block limits which rows may move x.
 * TransformArgumentRows is the detour for transforms that evaluate their own argument, and it
 * needs SetWalk to have been called before. FollowRows takes over a leader's state without running
 * a transform. The scratch arrays are shared by successive calls, so nothing in them outlives one
 * call.
 */
#include "Calculator/Evaluation/ZCalcBlockTransformStep.h"

#include "Calculator/Evaluation/CalcNodeOperations.h"
#include "Calculator/Evaluation/CalcPointRows.h"
#include "Calculator/Evaluation/ZCalcEvalContext.h"
#include "Calculator/Evaluation/ZCalcEvalResult.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"

#include <QtGlobal>
#include <algorithm>
#include <cstddef>

namespace {

using CalcBlockKernels::kMissing;
using CalcNodeOperations::kKeptFlags;
constexpr uint32_t kStepReal = ZDataValue::Real;

} // namespace

ZCalcBlockTransformStep::ZCalcBlockTransformStep(int blockRows) : m_blockRows(std::max(blockRows, 0))
{
    // The arrays get their full size once here; TransformRows cuts its count to m_blockRows, so no
    // row index can pass their end.
    const std::size_t rows = std::size_t(m_blockRows);
    for (int i = 0; i < 2; ++i) {
        m_spreadValues[i].assign(rows, 0.0);
        m_spreadFlags[i].assign(rows, kStepReal);
    }
    m_outX.assign(rows, 0.0);
    m_outXFlags.assign(rows, kStepReal);
    m_codes.assign(rows, 0);
    m_hasInput.assign(rows, 0);
}

void ZCalcBlockTransformStep::SetWalk(ZCalcEvaluator* evaluator, const CalcBindingList* bindings,
                                      const ICalcRowSource* rowSource)
{
    m_evaluator = evaluator;
    m_bindings = bindings;
    m_rowSource = rowSource;
}

int ZCalcBlockTransformStep::TransformArgumentRows(ZCalcTransformCall& call, const QUuid& run, int firstRow,
                                                   int count, const CalcPointRows& input,
                                                   CalcPointRowsOutput& output)
{
    // Only the evaluator is required. Bindings and row source go into the context as they are,
    // null included, and the context's row, status and x keep their defaults.
    Q_ASSERT(m_evaluator != nullptr);
    ZCalcEvalContext context;
    context.identity = run;
    context.bindings = m_bindings;
    context.rowSource = m_rowSource;
    return call.TransformArgumentRows(run, *m_evaluator, context, firstRow, count, input, output);
}

int ZCalcBlockTransformStep::TransformRows(ZCalcTransformCall& call, const QUuid& run, int firstRow,
                                           int count, const CalcBlockKernels::View& yArgument,
                                           const CalcBlockKernels::View* second, Rows& xRows, Rows& out,
                                           int& endCode)
{
    // A count above the block size is cut, and the returned row then refers to the cut count: with
    // 100 block rows and a count of 120, a block without failure answers 100.
    count = std::max(0, std::min(count, m_blockRows));
    const bool hasSecond = second != nullptr;
    CalcBlockKernels::View y = yArgument;
    CalcBlockKernels::View t;
    t.values = xRows.values;
    // The flags words of a plain array need not hold anything, so the view gets no pointer to
    // them.
    t.flags = xRows.plain ? nullptr : xRows.flags;
    t.plain = xRows.plain;
    CalcBlockKernels::View x = hasSecond ? *second : t;
    // One value for the block becomes an array.
    const auto spread = [count](CalcBlockKernels::View& view, std::vector<double>& values,
                                std::vector<uint32_t>& flags) {
        // A view with an array is used as it is. A single value such as 2.5 with a count of 3
        // becomes 2.5, 2.5, 2.5; its flags are spread only when it is not plain.
        if (view.values)
            return;
        std::fill(values.begin(), values.begin() + count, view.value);
        view.values = values.data();
        if (!view.plain) {
            std::fill(flags.begin(), flags.begin() + count, view.flag);
            view.flags = flags.data();
        }
    };
    spread(y, m_spreadValues[0], m_spreadFlags[0]);
    spread(x, m_spreadValues[1], m_spreadFlags[1]);

    // The rows with input: neither argument missing.
    const quint8* hasInput = nullptr;
    // Plain arguments have no missing rows, so the scan is skipped and hasInput stays null, as it
    // does when the scan finds input in every row.
    if (!y.plain || (hasSecond && !x.plain)) {
        bool all = true;
        for (int i = 0; i < count; ++i) {
            // Without a second argument only y decides: the block's own x does not count as
            // missing input, just as StepTransform makes its x slot from the context without a
            // missing mark.
            const bool has = ((y.F(i) | (hasSecond ? x.F(i) : 0u)) & kMissing) == 0;
            m_hasInput[std::size_t(i)] = has;
            all = all && has;
        }
        if (!all)
            hasInput = m_hasInput.data();
    }
    const CalcPointRows input{x.values, x.flags, y.values, y.flags, t.values, t.flags};
    CalcPointRowsOutput output{m_outX.data(), m_outXFlags.data(), out.values, out.flags, m_codes.data()};
    const int result = call.NeedsEvaluator()
                           ? TransformArgumentRows(call, run, firstRow, count, input, output)
                           : call.TransformRows(run, firstRow, count, input, hasInput, output);
    const bool allPoints = result & CalcPointRowsResult::AllPoints;
    const bool sameX = result & CalcPointRowsResult::SameX;
    const bool plainY = result & CalcPointRowsResult::PlainY;

    // y: the points' values; the rows without point are missing.
    int failed = count;
    if (allPoints && plainY) {
        out.plain = true;
    } else {
        // Collects every bit in which a row's flags differ from plain Real; it ends as 0 only when
        // all rows are exactly Real.
        uint32_t other = 0;
        for (int i = 0; i < count; ++i) {
            const int code = allPoints ? int(CalcEvalStatus::Point) : m_codes[std::size_t(i)];
            if (code == CalcEvalStatus::Point) {
                out.flags[i] = plainY ? kStepReal : (out.flags[i] & kKeptFlags);
            } else if (code == CalcEvalStatus::NoPoint) {
                out.values[i] = 0.0;
                out.flags[i] = ZDataValue::Empty | kMissing;
            } else {
                // A code that ends the rows: real 0, as the walk gives it.
                out.values[i] = 0.0;
                out.flags[i] = kStepReal;
                // Only the first ending row counts, but the loop goes on so that every row of out
                // is filled. Codes 0, 1, 6, 0 give failed = 2 and endCode = 6, with row 1 missing
                // and row 2 real 0.
                if (failed == count) {
                    failed = i;
                    endCode = code;
                }
            }
            other |= out.flags[i] ^ kStepReal;
        }
        out.plain = other == 0;
    }

    // x: a point moves it to the point's x (kept flags).
    if (sameX && !hasSecond && xRows.plain)
        return failed;
    // Rows that do not move keep their flags, so the words of a plain x must be made valid before
    // single rows are changed.
    if (xRows.plain)
        std::fill(xRows.flags, xRows.flags + count, kStepReal);
    uint32_t other = 0;
    for (int i = 0; i < count; ++i) {
        const int code = allPoints ? int(CalcEvalStatus::Point) : m_codes[std::size_t(i)];
        // Rows without a point, and all rows from the failed one on, keep the x they had.
        if (code == CalcEvalStatus::Point && i < failed) {
            if (sameX) {
                xRows.values[i] = x.V(i);
                xRows.flags[i] = x.F(i) & kKeptFlags;
            } else {
                xRows.values[i] = m_outX[std::size_t(i)];
                xRows.flags[i] = m_outXFlags[std::size_t(i)] & kKeptFlags;
            }
        }
        other |= xRows.flags[i] ^ kStepReal;
    }
    xRows.plain = other == 0;
    return failed;
}

void ZCalcBlockTransformStep::FollowRows(ZCalcTransformCall& call, ZCalcTransformCall& leader,
                                         const QUuid& run, const CalcBlockKernels::View& y, Rows& x,
                                         int count)
{
    // The state is taken over before the early return below, since a plain x only spares the work
    // on flags.
    call.FollowRows(run, leader);
    if (x.plain)
        return;
    // A point keeps its x: the rows with a point reduce the flags of x, as
    // the leader's did (a no-op unless something changed x in between).
    count = std::max(0, std::min(count, m_blockRows));
    uint32_t other = 0;
    for (int i = 0; i < count; ++i) {
        if ((y.F(i) & kMissing) == 0)
            x.flags[i] &= kKeptFlags;
        other |= x.flags[i] ^ kStepReal;
    }
    x.plain = other == 0;
}
