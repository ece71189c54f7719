#pragma once

#include "ExperimentControl/ConditionTester.h"

// Passes a sample at or below the threshold.
class ValueBelowTest : public ConditionTester
{
public:
    using ConditionTester::ConditionTester;
    bool Test(const ZDataValue& value) override { return Compare(Read(value), Threshold()) <= 0; }
};
