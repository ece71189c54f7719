#pragma once

#include "ExperimentControl/ConditionTester.h"

#include <cmath>

// A rising edge: passes the first sample at or above the threshold that
// follows a sample at or below it. The first sample after construction or a
// Reset only primes the test.
class ValueRisesAboveTest final : public ConditionTester
{
public:
    using ConditionTester::ConditionTester;
    void Reset() override { m_primed = false; }
    bool Test(const ZDataValue& value) override { return TestOne(value); }
    // The edge's state lives in locals over the block; testable samples are
    // never imaginary, so their double is read as it is. With a finite
    // threshold, equal within the tolerance is the difference alone (a
    // sample equal to it has the difference 0), which lets the loop run
    // without branches until the first pass.
    int FindFirst(const ZDataValue* values, int count) override
    {
        const double threshold = Threshold();
        double previous = m_previous;
        bool primed = m_primed;
        int found = -1;
        const bool finite = std::isfinite(threshold);
        for (int i = 0; i < count; ++i) {
            const bool testable = IsTestable(values[i]);
            const double current = values[i].GetRawValue();
            const bool crossed =
                finite ? (previous - threshold < DBL_EPSILON) & (threshold - current < DBL_EPSILON)
                       : AtMost(previous, threshold) & AtMost(threshold, current);
            const bool passes = testable & primed & crossed;
            previous = testable ? current : previous;
            primed = primed | testable;
            if (passes) {
                found = i;
                break;
            }
        }
        m_previous = previous;
        m_primed = primed;
        return found;
    }
    bool TestOne(const ZDataValue& value)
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
