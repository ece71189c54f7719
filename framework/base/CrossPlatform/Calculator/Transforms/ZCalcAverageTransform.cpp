/*
 * Keeps a running sum and count and writes their quotient for each row. The single-row and the
 * block path advance the same two members, so blocks may follow single rows; values 2, 4, 9 give
 * 2, 3, 5 either way.
 */
#include "Calculator/Transforms/ZCalcAverageTransform.h"

#include "Calculator/Evaluation/CalcBlockKernels.h"

#include <typeinfo>

int ZCalcAverageTransform::Accumulate(const CalcPoint& input, CalcPoint& output)
{
    ++m_count;
    m_sum += input.y;
    output.y = m_sum / double(m_count);
    return CalcTransformCode::Point;
}

bool ZCalcAverageTransform::SharesPointsWith(const ZCalcFunctionBaseTransform& other) const
{
    // Averages have no parameters, so two of exactly this type give the same points for the same
    // input; a derived type does not match.
    return typeid(other) == typeid(ZCalcAverageTransform);
}

void ZCalcAverageTransform::CopyStateFrom(const ZCalcFunctionBaseTransform& other)
{
    const auto* from = dynamic_cast<const ZCalcAverageTransform*>(&other);
    if (from == nullptr)
        return;
    // Row position, count and sum belong together: copying only some would continue the mean from
    // the wrong place.
    m_nextRow = from->m_nextRow;
    m_count = from->m_count;
    m_sum = from->m_sum;
}

void ZCalcAverageTransform::Reset()
{
    m_count = 0;
    m_sum = ZDataValue(0.0);
}

int ZCalcAverageTransform::AccumulatePoints(int count, const CalcPointRows& input,
                                            CalcPointRowsOutput& output)
{
    // Plain real values onto a plain real sum: the same sums and quotients
    // without the round trip through sample values.
    if (input.yFlags != nullptr || m_sum.GetFlags() != ZDataValue::Real)
        return ZCalcFunctionTransformWD::AccumulatePoints(count, input, output);
    double sum = m_sum.GetRawValue();
    double counted = double(m_count);
    // The kernel advances sum in place; m_count is advanced by the integer count instead of being
    // read back from the double.
    CalcBlockKernels::RunningMeans(input.y, output.y, count, sum, counted);
    m_sum = ZDataValue(sum);
    m_count += count;
    return CalcPointRowsResult::AllPoints | CalcPointRowsResult::SameX | CalcPointRowsResult::PlainY;
}
