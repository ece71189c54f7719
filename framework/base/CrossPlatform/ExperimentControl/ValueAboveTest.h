#pragma once

#include "ExperimentControl/ConditionTester.h"

// Passes a sample at or above the threshold.
class ValueAboveTest : public ConditionTester
{
public:
    using ConditionTester::ConditionTester;
    bool Test(const ZDataValue& value) override { return Compare(Read(value), Threshold()) >= 0; }
};
