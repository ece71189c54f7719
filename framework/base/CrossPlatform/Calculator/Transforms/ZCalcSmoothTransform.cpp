#include "Calculator/Transforms/ZCalcSmoothTransform.h"

#include "Calculator/Evaluation/ICalcRowSource.h"
#include "Calculator/Evaluation/ZCalcEvalContext.h"
#include "Calculator/Evaluation/ZCalcEvaluator.h"

#include <limits>

namespace {

constexpr int kLeastSquaresMode = 1;

double SampleOf(const ZDataValue& value)
{
    return value.IsRealNumber() ? value.GetRawValue() : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

ZCalcSmoothTransform::ZCalcSmoothTransform(int window) : ZCalcFunctionTransform(49), m_requestedWindow(window)
{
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
    const int rows = context.rowSource && !m_passThrough ? context.rowSource->GetRowCount() : 0;
    if (m_filter.FitToDataLength(rows))
        m_window.Clear(m_filter.GetWindowSize());
    int left = 0;
    int right = 0;
    if (!m_filter.WindowBounds(context.row, rows, left, right)) {
        // Data shorter than the window: the row's own value.
        ZCalcEvalContext own = context;
        output.y = evaluator.EvaluateCalcNode(argument, own);
        if (own.status > CalcEvalStatus::NoPoint)
            context.status = own.status;
        return own.status;
    }

    const int low = context.row - left;
    const int high = context.row + right;
    bool mustEvaluate = false;
    int from = low;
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
        m_window.AppendValue(row, other.status == CalcEvalStatus::Point ? value : ZDataValue());
    }
    if (m_window.Count() == 0 || m_window.GetFirstRow() > low || m_window.GetEndRow() <= high)
        return CalcTransformCode::Point;
    m_samples.resize(std::size_t(high - low + 1));
    for (int row = low; row <= high; ++row)
        m_samples[std::size_t(row - low)] = SampleOf(m_window.ValueAt(row));
    output.y = ZDataValue(m_filter.Apply(left, right, m_samples.data(), int(m_samples.size())));
    return CalcTransformCode::Point;
}
