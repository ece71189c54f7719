/*
 * Smooths a column by running a filter over the argument's values in a window of rows around each
 * row. For single rows, TransformWithEvaluator fills m_window with the values the window still
 * lacks and filters a copy of them. For blocks, TransformArgumentRows keeps a buffer of its own,
 * m_held, and takes values from the block where it can. Both keep their values from call to call,
 * so rows asked in ascending order need few new evaluations. A row for which the filter gives no
 * window bounds keeps the argument's own value.
 */
#include "Calculator/Transforms/ZCalcSmoothTransform.h"

#include "Calculator/Evaluation/CalcBlockKernels.h"
#include "Calculator/Evaluation/CalcNodeOperations.h"
#include "Calculator/Evaluation/ICalcRowSource.h"
#include "Calculator/Evaluation/ZCalcEvalContext.h"
#include "Calculator/Evaluation/ZCalcEvaluator.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kLeastSquaresMode = 1;

// Turns a value that is not a real number into NaN, the form in which gaps are handed to the
// filter.
double SampleOf(const ZDataValue& value)
{
    return value.IsRealNumber() ? value.GetRawValue() : std::numeric_limits<double>::quiet_NaN();
}

// The sample of a block's row: a row without point is an empty value.
double BlockSample(const CalcPointRows& input, int i)
{
    // Without a flags array the block's values are taken as plain real numbers.
    if (input.yFlags == nullptr)
        return input.y[i];
    const uint32_t flags = input.yFlags[i];
    if (flags & CalcBlockKernels::kMissing)
        return std::numeric_limits<double>::quiet_NaN();
    return SampleOf(ZDataValue::FromRaw(flags & CalcNodeOperations::kKeptFlags, input.y[i]));
}

} // namespace

ZCalcSmoothTransform::ZCalcSmoothTransform(int window) : ZCalcFunctionTransform(49), m_requestedWindow(window)
{
    // Setting the lowest bit makes an even window odd: 4 becomes 5, while 5 stays 5. The requested
    // value is kept apart for Clone().
    m_passThrough = !m_filter.SetLengthAndMode(window | 1, kLeastSquaresMode);
    m_window.Clear(m_filter.GetWindowSize());
}

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcSmoothTransform::Clone() const
{
    return std::make_unique<ZCalcSmoothTransform>(m_requestedWindow);
}

int ZCalcSmoothTransform::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    if (row == 0)
        Reset();
    output = input;
    return CalcTransformCode::Point;
}

int ZCalcSmoothTransform::TransformWithEvaluator(ZCalcEvaluator& evaluator, CalcNode* argument,
                                                 ZCalcEvalContext& context, const CalcPoint& input,
                                                 CalcPoint& output)
{
    output = input;
    if (argument == nullptr)
        return CalcTransformCode::NoPoint;
    // Without a row source, or with a window the filter refused, the row count is 0, the shortest
    // data the bounds test below can meet.
    const int rows = context.rowSource && !m_passThrough ? context.rowSource->GetRowCount() : 0;
    // The row window must have the size the filter works with, so it is emptied and sized anew
    // when the fit returns true.
    if (m_filter.FitToDataLength(rows))
        m_window.Clear(m_filter.GetWindowSize());
    int left = 0;
    int right = 0;
    if (!m_filter.WindowBounds(context.row, rows, left, right)) {
        // Data shorter than the window: the row's own value.
        ZCalcEvalContext own = context;
        // Evaluated in a copy of the context, so the caller's status changes only for a result
        // beyond NoPoint.
        output.y = evaluator.EvaluateCalcNode(argument, own);
        if (own.status > CalcEvalStatus::NoPoint)
            context.status = own.status;
        return own.status;
    }

    // The bounds are distances from the row: row 10 with left 2 and right 2 covers rows 8 to 12.
    const int low = context.row - left;
    const int high = context.row + right;
    bool mustEvaluate = false;
    int from = low;
    // When the held rows cannot be carried on to this range, the window is emptied and asked once
    // more, which then starts from nothing.
    if (!m_window.PrepareRange(low, high, mustEvaluate, from)) {
        m_window.Clear(m_filter.GetWindowSize());
        m_window.PrepareRange(low, high, mustEvaluate, from);
    }
    for (int row = from; mustEvaluate && row <= high; ++row) {
        ZCalcEvalContext other = context;
        other.row = row;
        const ZDataValue value = evaluator.EvaluateCalcNode(argument, other);
        if (other.status > CalcEvalStatus::NoPoint) {
            context.status = other.status;
            return other.status;
        }
        // A row without point still takes its place as an empty value, so that the window's rows
        // stay consecutive.
        m_window.AppendValue(row, other.status == CalcEvalStatus::Point ? value : ZDataValue());
    }
    // If the window does not cover the whole range, the output remains the copy of the input made
    // at the start.
    if (m_window.Count() == 0 || m_window.GetFirstRow() > low || m_window.GetEndRow() <= high)
        return CalcTransformCode::Point;
    m_samples.resize(std::size_t(high - low + 1));
    for (int row = low; row <= high; ++row)
        m_samples[std::size_t(row - low)] = SampleOf(m_window.ValueAt(row));
    output.y = ZDataValue(m_filter.Apply(left, right, m_samples.data(), int(m_samples.size())));
    return CalcTransformCode::Point;
}

int ZCalcSmoothTransform::TransformArgumentRows(ZCalcEvaluator& evaluator, CalcNode* argument,
                                                const ZCalcEvalContext& context, int firstRow, int count,
                                                const CalcPointRows& input, CalcPointRowsOutput& output)
{
    const int rows = context.rowSource && !m_passThrough ? context.rowSource->GetRowCount() : 0;
    if (m_filter.FitToDataLength(rows))
        m_window.Clear(m_filter.GetWindowSize());
    const int end = firstRow + count;
    // Held values serve only the rows that follow the last block's: rows
    // asked again may have changed since.
    if (firstRow != m_nextRow) {
        m_held.clear();
        m_heldStart = 0;
    }
    m_nextRow = end;
    // Samples before m_heldStart are spent but still in the buffer, so they do not count as held.
    std::size_t held = m_held.size() - m_heldStart;
    bool allPoints = true;
    for (int i = 0; i < count; ++i) {
        const int row = firstRow + i;
        int left = 0;
        int right = 0;
        if (argument == nullptr || !m_filter.WindowBounds(row, rows, left, right)) {
            // Data shorter than the window: the row's own value.
            const uint32_t flags = input.yFlags ? input.yFlags[i] : uint32_t(ZDataValue::Real);
            output.y[i] = input.y[i];
            output.yFlags[i] = flags;
            output.codes[i] =
                quint8(argument && !(flags & CalcBlockKernels::kMissing) ? CalcTransformCode::Point
                                                                         : CalcTransformCode::NoPoint);
            allPoints = allPoints && output.codes[i] == CalcTransformCode::Point;
            continue;
        }
        const int low = row - left;
        const int high = row + right;
        // The held rows must run on to the window's first one; the rows
        // before it are no longer needed.
        if (held == 0 || low < m_heldFirst || low > m_heldFirst + int(held)) {
            // Restart at the window's first row; joining samples across a gap would assign them to
            // the wrong rows.
            m_heldStart = 0;
            m_held.clear();
            held = 0;
            m_heldFirst = low;
        } else if (low > m_heldFirst) {
            // Moves the start instead of erasing. With rows 8 to 12 held and low = 9, the start
            // advances by 1, 4 samples remain, and only row 13 is still missing for a window
            // ending there.
            m_heldStart += std::size_t(low - m_heldFirst);
            held -= std::size_t(low - m_heldFirst);
            m_heldFirst = low;
        }
        for (int next = m_heldFirst + int(held); next <= high; ++next) {
            double sample = 0.0;
            if (next >= firstRow && next < end) {
                // Inside the block the argument's value has already been computed; only rows
                // outside it go through the evaluator.
                sample = BlockSample(input, next - firstRow);
            } else {
                ZCalcEvalContext other = context;
                other.row = next;
                const ZDataValue value = evaluator.EvaluateCalcNode(argument, other);
                if (other.status > CalcEvalStatus::NoPoint) {
                    // The rows end at this one.
                    std::fill(output.codes + i, output.codes + count, quint8(other.status));
                    // No block can start at row -1, so the next one drops the held samples, which
                    // stop short of the failed row.
                    m_nextRow = -1;
                    return 0;
                }
                sample = other.status == CalcEvalStatus::Point ? SampleOf(value) : SampleOf(ZDataValue());
            }
            m_held.push_back(sample);
            ++held;
        }
        output.y[i] = m_filter.Apply(left, right, m_held.data() + m_heldStart, high - low + 1);
        output.yFlags[i] = ZDataValue(output.y[i]).GetFlags();
        output.codes[i] = quint8(CalcTransformCode::Point);
        // Rows behind the windows are dropped now and then, not one by one.
        if (m_heldStart > m_held.size() / 2 && m_heldStart > 4096) {
            // More than half of the buffer is spent here, so the erase moves fewer samples than it
            // removes, and the cost per row stays small.
            m_held.erase(m_held.begin(), m_held.begin() + std::ptrdiff_t(m_heldStart));
            m_heldStart = 0;
        }
    }
    return CalcPointRowsResult::SameX | (allPoints ? CalcPointRowsResult::AllPoints : 0);
}
