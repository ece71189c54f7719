/*
 * Collects rows in m_history until Push reports a full block, then emits one point and empties the
 * history so that the next row opens a new block.
 */
#include "Calculator/Transforms/ZCalcAverageFilterTransform.h"

ZCalcAverageFilterTransform::ZCalcAverageFilterTransform(int rows)
    : ZCalcFunctionTransformWHP(50), m_rows(rows)
{
    m_history.SetCapacity(rows);
}

std::unique_ptr<ZCalcFunctionBaseTransform> ZCalcAverageFilterTransform::Clone() const
{
    // The copy gets the block size, not the rows collected so far.
    return std::make_unique<ZCalcAverageFilterTransform>(m_rows);
}

int ZCalcAverageFilterTransform::Process(const CalcPoint& input, CalcPoint& output)
{
    if (!m_history.Push({input.x, input.y, input.x}))
        return CalcTransformCode::NoPoint;
    ZDataValue sum(0.0);
    for (int i = 0; i < m_history.Count(); ++i)
        sum += m_history.At(i).y;
    // With n = 3, rows (1, 2), (2, 4), (3, 9) give y = 15 / 3 = 5 at x = (3 + 1) / 2 = 2.
    output.y = sum / double(m_history.Count());
    output.x = (input.x + m_history.At(0).x) / 2.0;
    m_history.Clear();
    return CalcTransformCode::Point;
}
