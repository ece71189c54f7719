#pragma once

#include "ExperimentControl/ConditionTester.h"

#include <cmath>

// An edge over the threshold: passes the first sample past it that follows a
// sample on its other side (or on it). The first sample after construction
// or a Reset only primes the test. Edge says which way: its Crosses(previous,
// threshold, current) for a finite threshold, where equal within the
// tolerance is the difference alone, and Compares for any threshold.
template <class Edge> class EdgeConditionTest : public ConditionTester
{
public:
    using ConditionTester::ConditionTester;
    void Reset() override { m_primed = false; }
    bool Test(const ZDataValue& value) override { return TestOne(value); }
    // The edge's state lives in locals over the block; testable samples are
    // never imaginary, so their double is read as it is. With a finite
    // threshold (a sample equal to it has the difference 0) the loop runs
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
            const bool crossed = finite ? Edge::Crosses(previous, threshold, current)
                                        : Edge::CrossesAny(previous, threshold, current);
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
        const bool passes = Edge::Compares(m_previous, Threshold(), current);
        m_previous = current;
        return passes;
    }

private:
    double m_previous = 0.0;
    bool m_primed = false;
};
