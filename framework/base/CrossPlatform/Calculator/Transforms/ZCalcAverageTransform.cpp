#include "Calculator/Transforms/ZCalcAverageTransform.h"

int ZCalcAverageTransform::Accumulate(const CalcPoint& input, CalcPoint& output)
{
    ++m_count;
    m_sum += input.y;
    output.y = m_sum / double(m_count);
    return CalcTransformCode::Point;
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
    // The running sums first, then the quotients in a loop of their own over
    // several rows at once (the counts are whole doubles, exact far beyond
    // any number of rows).
    double sum = m_sum.GetRawValue();
    double* out = output.y;
    for (int i = 0; i < count; ++i) {
        sum += input.y[i];
        out[i] = sum;
    }
    const double counted = double(m_count);
    for (int i = 0; i < count; ++i)
        out[i] = out[i] / (counted + double(i + 1));
    m_sum = ZDataValue(sum);
    m_count += count;
    return CalcPointRowsResult::AllPoints | CalcPointRowsResult::SameX | CalcPointRowsResult::PlainY;
}
