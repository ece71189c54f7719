#pragma once

#include "ExperimentControl/EdgeConditionTest.h"

// A rising edge: passes the first sample at or above the threshold that
// follows a sample at or below it.
class ValueRisesAboveTest final : public EdgeConditionTest<ValueRisesAboveTest>
{
public:
    using EdgeConditionTest::EdgeConditionTest;

    static bool Crosses(double previous, double threshold, double current)
    {
        return (previous - threshold < DBL_EPSILON) & (threshold - current < DBL_EPSILON);
    }
    static bool CrossesAny(double previous, double threshold, double current)
    {
        return AtMost(previous, threshold) & AtMost(threshold, current);
    }
    static bool Compares(double previous, double threshold, double current)
    {
        return Compare(previous, threshold) <= 0 && Compare(threshold, current) <= 0;
    }
};
