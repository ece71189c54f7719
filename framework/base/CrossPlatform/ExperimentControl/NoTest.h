#pragma once

#include "ExperimentControl/ConditionTester.h"

// Passes every sample.
class NoTest : public ConditionTester
{
public:
    using ConditionTester::ConditionTester;
    bool Test(const ZDataValue&) override { return true; }
};
