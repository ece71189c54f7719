/*
 * Computes one smoothed sample as the weighted sum of its window, starting at the centre and
 * adding the left and then the right neighbours.
 */
#include "DataStore/DataSet/SampleSmoothing.h"

#include "Foundation/Numerics/ZSmoothingFilter.h"

ZDataValue ApplySmoothing(ZSmoothingFilter& filter, int left, int right, const QVector<ZDataValue>& samples)
{
    if (left < 0 || right < 0 || samples.size() != left + right + 1)
        return ZDataValue(0.0);
    const double* weights = filter.GetCoefficients(left, right);
    if (!weights)
        return ZDataValue(0.0);
    const ZDataValue& smoothed = samples.at(left);
    ZDataValue result = smoothed;
    result *= weights[left];
    for (int j = 1; j <= left; ++j) {
        ZDataValue term = samples.at(left - j);
        term *= weights[left - j];
        result += term;
    }
    for (int t = 1; t <= right; ++t) {
        ZDataValue term = samples.at(left + t);
        term *= weights[left + t];
        result += term;
    }
    // The state bits of the sum stay, but an attribute bit must also be set on the centre sample;
    // otherwise a mark on one neighbour would spread across the whole window.
    const uint32_t flags = result.GetFlags();
    result.SetFlags((flags & ZDataValue::StateMask) |
                    (flags & smoothed.GetFlags() & ZDataValue::AttributeMask));
    return result;
}
