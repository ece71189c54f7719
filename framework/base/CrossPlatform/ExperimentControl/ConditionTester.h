#pragma once

#include "DataStore/Values/ZDataValue.h"

#include <cfloat>
#include <memory>

// The per-sample test of a condition against its threshold. Values compare
// as doubles within DBL_EPSILON (an imaginary value reads as NaN, which
// compares as greater than anything); equal within that tolerance counts on
// both sides of the threshold. GUI thread.
class ConditionTester
{
public:
    explicit ConditionTester(const ZDataValue& threshold) : m_threshold(threshold) {}
    ConditionTester(const ConditionTester&) = delete;
    ConditionTester& operator=(const ConditionTester&) = delete;
    virtual ~ConditionTester() = default;

    // The tester for a behaviour code (None, PositiveEdge, NegativeEdge,
    // IsAbove, IsBelow, Equals); null for Immediate and codes without a name.
    static std::unique_ptr<ConditionTester> Create(int behavior, const ZDataValue& threshold);
    // The tester a soft trigger builds: as Create, but Equals builds none either.
    static std::unique_ptr<ConditionTester> CreateForTrigger(int behavior, const ZDataValue& threshold);

    // Forgets what an edge test has seen (the next sample primes it again).
    virtual void Reset() {}
    virtual bool Test(const ZDataValue& value) = 0;

    const ZDataValue& GetThreshold() const { return m_threshold; }
    void SetThreshold(const ZDataValue& threshold) { m_threshold = threshold; }

protected:
    // 0 within DBL_EPSILON; +1 when a > b or either is NaN; else -1.
    static int Compare(double a, double b)
    {
        if (a == b || (b - a < DBL_EPSILON && a - b < DBL_EPSILON))
            return 0;
        return a < b ? -1 : 1;
    }
    static double Read(const ZDataValue& value) { return value.ToDouble(); }
    double Threshold() const { return Read(m_threshold); }

private:
    ZDataValue m_threshold;
};
