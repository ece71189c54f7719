#pragma once

#include "DataStore/Values/ZDataValue.h"

#include <cfloat>
#include <limits>
#include <memory>

// The per-sample test of a condition against its threshold. Values compare
// as doubles within DBL_EPSILON (an imaginary value reads as NaN, which
// compares as greater than anything); equal within that tolerance counts on
// both sides of the threshold. GUI thread.
class ConditionTester
{
public:
    explicit ConditionTester(const ZDataValue& threshold) : m_threshold(threshold), m_level(Read(threshold))
    {
    }
    ConditionTester(const ConditionTester&) = delete;
    ConditionTester& operator=(const ConditionTester&) = delete;
    virtual ~ConditionTester() = default;

    // The tester for a behaviour code (None, PositiveEdge, NegativeEdge,
    // IsAbove, IsBelow, Equals); null for Immediate and codes without a name.
    static std::unique_ptr<ConditionTester> Create(int behavior, const ZDataValue& threshold);
    // The tester a soft trigger builds: as Create, but Equals builds none either.
    static std::unique_ptr<ConditionTester> CreateForTrigger(int behavior, const ZDataValue& threshold);

    // Whether a sample reaches a test at all: not flagged excluded (0x20000)
    // or in any of bits 28-31, not NaN, not empty or imaginary.
    static bool IsTestable(const ZDataValue& value)
    {
        // No flag of the mask and the state real (1) or string (2) at once:
        // the masked word is 1 or 2. Written without branches, as it runs for
        // every sample of a block.
        const uint32_t masked = value.GetFlags() & (0xF0000000u | 0x20000u | ZDataValue::StateMask);
        const double number = value.GetRawValue();
        return (masked - 1u < 2u) & (number == number);
    }

    // Forgets what an edge test has seen (the next sample primes it again).
    virtual void Reset() {}
    virtual bool Test(const ZDataValue& value) = 0;
    // Tests the testable samples of a block in order; the index of the first
    // that passes, or -1. The test's state moves on as with Test.
    virtual int FindFirst(const ZDataValue* values, int count) = 0;

    const ZDataValue& GetThreshold() const { return m_threshold; }
    void SetThreshold(const ZDataValue& threshold)
    {
        m_threshold = threshold;
        m_level = Read(threshold);
    }

protected:
    // The block scan of a tester whose own test (TestOne) is not virtual.
    template <class Tester> static int Scan(Tester& tester, const ZDataValue* values, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (IsTestable(values[i]) && tester.TestOne(values[i]))
                return i;
        }
        return -1;
    }
    // Compare(a, b) <= 0 and >= 0 without branches (a NaN gives false).
    static bool AtMost(double a, double b) { return (a == b) | (a - b < DBL_EPSILON); }
    static bool AtLeast(double a, double b) { return (a == b) | (b - a < DBL_EPSILON); }
    // 0 within DBL_EPSILON; +1 when a > b or either is NaN; else -1.
    static int Compare(double a, double b)
    {
        if (a == b || (b - a < DBL_EPSILON && a - b < DBL_EPSILON))
            return 0;
        return a < b ? -1 : 1;
    }
    // An imaginary value reads as NaN, any other as its double.
    static double Read(const ZDataValue& value)
    {
        return value.GetState() == ZDataValue::Imaginary ? std::numeric_limits<double>::quiet_NaN()
                                                         : value.GetRawValue();
    }
    double Threshold() const { return m_level; }

private:
    ZDataValue m_threshold;
    // The threshold as the tests read it.
    double m_level;
};
