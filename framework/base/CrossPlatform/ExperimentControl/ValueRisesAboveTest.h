#pragma once

#include "ExperimentControl/ConditionTester.h"

// A rising edge: passes the first sample at or above the threshold that
// follows a sample at or below it. The first sample after construction or a
// Reset only primes the test.
class ValueRisesAboveTest : public ConditionTester
{
public:
    using ConditionTester::ConditionTester;
    void Reset() override { m_primed = false; }
    bool Test(const ZDataValue& value) override
    {
        const double current = Read(value);
        if (!m_primed) {
            m_previous = current;
            m_primed = true;
            return false;
        }
        const double threshold = Threshold();
        const bool passes = Compare(m_previous, threshold) <= 0 && Compare(threshold, current) <= 0;
        m_previous = current;
        return passes;
    }

private:
    double m_previous = 0.0;
    bool m_primed = false;
};
