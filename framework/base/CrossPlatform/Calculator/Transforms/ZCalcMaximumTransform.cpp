/*
 * Holds the greatest value since row 0 and reports it at each row.
 */
#include "Calculator/Transforms/ZCalcMaximumTransform.h"

int ZCalcMaximumTransform::Accumulate(const CalcPoint& input, CalcPoint& output)
{
    if (m_held.IsEmpty()) {
        if (input.y.IsRealNumber())
            m_held = input.y;
    } else if (input.y > m_held) {
        // The comparison has a tolerance, so a value greater by less than that does not replace
        // the held one.
        m_held = input.y;
    }
    output.y = ZDataValue(m_held.IsEmpty() ? 0.0 : m_held.GetRawValue());
    return CalcTransformCode::Point;
}

void ZCalcMaximumTransform::Reset()
{
    m_held.Clear();
}
