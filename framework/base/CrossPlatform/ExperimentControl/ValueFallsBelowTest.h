#pragma once

#include "ExperimentControl/EdgeConditionTest.h"

// A falling edge: passes the first sample at or below the threshold that
// follows a sample at or above it.
class ValueFallsBelowTest final : public EdgeConditionTest<ValueFallsBelowTest>
{
public:
    using EdgeConditionTest::EdgeConditionTest;

    static bool Crosses(double previous, double threshold, double current)
    {
        return (threshold - previous < DBL_EPSILON) & (current - threshold < DBL_EPSILON);
    }
    static bool CrossesAny(double previous, double threshold, double current)
    {
        return AtLeast(previous, threshold) & AtLeast(threshold, current);
    }
    static bool Compares(double previous, double threshold, double current)
    {
        return Compare(previous, threshold) >= 0 && Compare(threshold, current) >= 0;
    }
};
