#pragma once

#include "ExperimentControl/ConditionTester.h"

// Passes a sample equal to the threshold within DBL_EPSILON.
class ValueEqualsTest : public ConditionTester
{
public:
    using ConditionTester::ConditionTester;
    bool Test(const ZDataValue& value) override { return Compare(Read(value), Threshold()) == 0; }
};
