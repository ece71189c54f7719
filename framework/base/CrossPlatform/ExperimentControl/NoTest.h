/*
 * Gives the condition testers a variant that ignores the sample, so the scan started by FindFirst
 * uses a test that cannot fail.
 */
#pragma once

#include "ExperimentControl/ConditionTester.h"

// Passes every sample.
class NoTest final : public ConditionTester
{
public:
    using ConditionTester::ConditionTester;
    bool Test(const ZDataValue&) override { return true; }
    int FindFirst(const ZDataValue* values, int count) override { return Scan(*this, values, count); }
    bool TestOne(const ZDataValue&) const { return true; }
};
