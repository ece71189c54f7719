/*
 * Sums trapezoids between neighbouring rows, which is why a history of two entries is enough.
 */
#include "Calculator/Transforms/ZCalcIntegralTransform.h"

ZCalcIntegralTransform::ZCalcIntegralTransform() : ZCalcFunctionTransformWHP(40)
{
    m_history.SetCapacity(2);
}

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcIntegralTransform::Clone() const
{
    return std::make_unique<ZCalcIntegralTransform>();
}

int ZCalcIntegralTransform::ProcessWithX(const ZDataValue& x, const CalcPoint& input, CalcPoint& output)
{
    // input.x is the variable integrated over; x only places the result.
    if (!m_history.Push({input.x, input.y, x}))
        return CalcTransformCode::NoPoint;
    ZCalcPointHistory::Entry previous;
    m_history.Newest(1, previous);
    output.x = (previous.extra + x) / 2.0;
    // From (0, 2) to (2, 4) the area grows by 2 * 6 / 2 = 6.
    m_area += (input.x - previous.x) * (input.y + previous.y) / 2.0;
    output.y = m_area;
    return CalcTransformCode::Point;
}

int ZCalcIntegralTransform::Process(const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(input);
    Q_UNUSED(output);
    return CalcTransformCode::NotSupported;
}

void ZCalcIntegralTransform::Reset()
{
    // Without clearing the history, row 0 would form a trapezoid with the last row of the previous
    // run.
    ZCalcFunctionTransformWHP::Reset();
    m_area = ZDataValue(0.0);
}
