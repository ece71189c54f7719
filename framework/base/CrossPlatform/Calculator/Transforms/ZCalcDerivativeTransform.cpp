/*
 * Feeds each row to both the slope engine and m_history, which spans the same number of rows and
 * supplies the attributes and the oldest independent value. The two must see the same rows, so
 * Reset restarts both.
 */
#include "Calculator/Transforms/ZCalcDerivativeTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kAveraging = 1;

double Clamped(double value)
{
    constexpr double largest = std::numeric_limits<double>::max();
    // Infinities become the largest finite double. NaN is returned first because max(-largest,
    // NaN) would yield -largest and hide it.
    return std::isnan(value) ? value : std::min(largest, std::max(-largest, value));
}

} // namespace

ZCalcDerivativeTransform::ZCalcDerivativeTransform(int span)
    : ZCalcFunctionTransformWHP(41), m_requestedSpan(span)
{
    m_engine.SetAlgorithm(kAveraging);
    m_engine.SetCentered(false);
    m_engine.SetSpan(span);
    m_engine.Recompute();
    // Sized from the engine's span, not the request, because the engine may have adjusted it.
    m_history.SetCapacity(m_engine.GetSpan());
}

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcDerivativeTransform::Clone() const
{
    return std::make_unique<ZCalcDerivativeTransform>(m_requestedSpan);
}

int ZCalcDerivativeTransform::ProcessWithX(const ZDataValue& x, const CalcPoint& input, CalcPoint& output)
{
    const bool full = m_history.Push({input.x, input.y, x});
    DerivativePoint slope;
    // Compute comes first in the condition on purpose: testing full first would skip the call
    // while the window fills, and the engine would miss those rows.
    if (!m_engine.Compute({Clamped(input.x.ToDouble()), Clamped(input.y.ToDouble())}, slope) || !full)
        return CalcTransformCode::NoPoint;
    // Of the window's combined attributes only the provisional bit passes to the slope.
    output.y = ZDataValue(m_history.CombinedAttributes() & ZDataValue::ProvisionalBit, slope.y);
    // extra holds the independent value stored with the row; a window from 2 to 6 puts the point
    // at 4.
    output.x = (m_history.At(0).extra + x) / 2.0;
    return CalcTransformCode::Point;
}

int ZCalcDerivativeTransform::Process(const CalcPoint& input, CalcPoint& output)
{
    Q_UNUSED(input);
    Q_UNUSED(output);
    // The slope needs the independent value, so the work is done in ProcessWithX.
    return CalcTransformCode::NotSupported;
}

void ZCalcDerivativeTransform::Reset()
{
    ZCalcFunctionTransformWHP::Reset();
    m_engine.Recompute();
}
