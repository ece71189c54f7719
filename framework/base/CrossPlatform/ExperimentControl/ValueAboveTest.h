/*
 * Keeps the threshold comparison in TestOne, which Test calls directly and FindFirst makes
 * available to Scan by passing the tester itself.
 */
#pragma once

#include "ExperimentControl/ConditionTester.h"

// Passes a sample at or above the threshold.
class ValueAboveTest final : public ConditionTester
{
public:
    using ConditionTester::ConditionTester;
    bool Test(const ZDataValue& value) override { return TestOne(value); }
    int FindFirst(const ZDataValue* values, int count) override { return Scan(*this, values, count); }
    bool TestOne(const ZDataValue& value) const { return Compare(Read(value), Threshold()) >= 0; }
};
