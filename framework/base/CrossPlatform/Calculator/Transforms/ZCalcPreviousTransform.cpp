/*
 * Holds one point more than the rows to look back, so that the oldest entry of a full history is
 * the wanted earlier row.
 */
#include "Calculator/Transforms/ZCalcPreviousTransform.h"

ZCalcPreviousTransform::ZCalcPreviousTransform(int rows, bool difference)
    : ZCalcFunctionTransformWHP(difference ? 64 : 43), m_rows(rows), m_difference(difference)
{
    // For rows = 2 the third row is the first to fill the history, and At(0) is then row 0.
    m_history.SetCapacity(rows + 1);
}

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcPreviousTransform::Clone() const
{
    return std::make_unique<ZCalcPreviousTransform>(m_rows, m_difference);
}

int ZCalcPreviousTransform::Process(const CalcPoint& input, CalcPoint& output)
{
    if (!m_history.Push({input.x, input.y, input.x}))
        return CalcTransformCode::NoPoint;
    const ZDataValue& back = m_history.At(0).y;
    output.y = m_difference ? input.y - back : back;
    return CalcTransformCode::Point;
}
