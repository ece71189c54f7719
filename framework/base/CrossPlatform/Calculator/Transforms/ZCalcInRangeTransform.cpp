#include "Calculator/Transforms/ZCalcInRangeTransform.h"

#include "Calculator/Evaluation/CalcBlockKernels.h"

namespace {

// Plain values between real bounds: NaN passes, the others give 0 or 1.
CALC_WIDE_LOOPS void InRangeValues(double low, double high, const double* in, double* __restrict out,
                                   int count)
{
    const double tolerance = ZDataValue::Tolerance;
    for (int i = 0; i < count; ++i) {
        // CompareReal(y, low) < 0 and CompareReal(y, high) > 0 without
        // branches, so that the loop runs over several rows at once. For y
        // not NaN, y below low by the tolerance or more is low - y >= the
        // tolerance: the difference of two doubles is positive exactly when
        // the first is the larger (it never rounds to 0), and infinite or NaN
        // differences compare as y does.
        const double y = in[i];
        const bool below = low - y >= tolerance;
        const bool above = y - high >= tolerance;
        const double inside = (below | above) ? 0.0 : 1.0;
        out[i] = y != y ? y : inside;
    }
}

} // namespace

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcInRangeTransform::Clone() const
{
    return std::make_unique<ZCalcInRangeTransform>(m_low.GetRawValue(), m_high.GetRawValue());
}

int ZCalcInRangeTransform::TransformPoint(int row, const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(row);
    output = input;
    if (!input.y.IsRealNumber())
        return CalcTransformCode::Point;
    const bool outside = input.y < m_low || input.y > m_high;
    output.y = ZDataValue(outside ? 0.0 : 1.0);
    return CalcTransformCode::Point;
}

int ZCalcInRangeTransform::TransformPoints(int row, int count, const CalcPointRows& input,
                                           CalcPointRowsOutput& output)
{
    if (input.yFlags != nullptr || !m_low.IsRealNumber() || !m_high.IsRealNumber())
        return TransformEachPoint(row, count, input, output);
    InRangeValues(m_low.GetRawValue(), m_high.GetRawValue(), input.y, output.y, count);
    return CalcPointRowsResult::AllPoints | CalcPointRowsResult::SameX | CalcPointRowsResult::PlainY;
}
