/*
 * Holds the smallest value since row 0, either row by row or, for blocks without y flags, in a
 * loop over raw doubles that has to give the same answers.
 */
#include "Calculator/Transforms/ZCalcMinimumTransform.h"

int ZCalcMinimumTransform::Accumulate(const CalcPoint& input, CalcPoint& output)
{
    if (m_held.IsEmpty()) {
        if (input.y.IsRealNumber())
            m_held = input.y;
    } else if (input.y < m_held) {
        m_held = input.y;
    }
    output.y = ZDataValue(m_held.IsEmpty() ? 0.0 : m_held.GetRawValue());
    return CalcTransformCode::Point;
}

void ZCalcMinimumTransform::Reset()
{
    m_held.Clear();
}

int ZCalcMinimumTransform::AccumulatePoints(int count, const CalcPointRows& input,
                                            CalcPointRowsOutput& output)
{
    if (input.yFlags != nullptr)
        return ZCalcFunctionTransformWD::AccumulatePoints(count, input, output);
    // Plain values: a NaN is never held nor compared; the first real value is
    // held, then each one < the held value.
    bool empty = m_held.IsEmpty();
    // Not compared while empty is true, so the raw value of an empty m_held has no effect.
    double held = m_held.GetRawValue();
    uint32_t heldFlags = m_held.GetFlags();
    for (int i = 0; i < count; ++i) {
        const double y = input.y[i];
        // y == y is false for NaN. Starting empty, NaN, 3, 5, 2 give 0, 3, 3, 2.
        if (y == y && (empty || CompareReal(y, held) < 0)) {
            empty = false;
            held = y;
            heldFlags = ZDataValue::Real;
        }
        output.y[i] = empty ? 0.0 : held;
    }
    // Carries the minimum into the next block; if no real value came, m_held stays empty.
    if (!empty)
        m_held = ZDataValue::FromRaw(heldFlags, held);
    // The loop wrote only y, so the bits have to tell the caller not to read x, flags or codes
    // from the output.
    return CalcPointRowsResult::AllPoints | CalcPointRowsResult::SameX | CalcPointRowsResult::PlainY;
}
