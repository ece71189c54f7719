#pragma once

#include "Analysis/ZDataStatsResult.h"
#include "DataStore/Values/ZDataValue.h"

#include <cstdint>

// The running statistics of one column: Min, Max, Mean, the sample standard
// deviation (Welford's update and block merges taken on the values less the
// first one, so that values far from zero, near 1e9, keep the digits of
// their spread), Count
// and the signed trapezoidal area against a partner column. Feeding the
// values in two parts gives what one pass over all of them gives, so an
// appended block costs only its own values. Not thread-safe: one owner.
class ZStatsAccumulator
{
public:
    // Attribute bits of a sample value that decide whether it counts.
    static constexpr uint32_t PreviewMark = 0x400;
    static constexpr uint32_t SelectedMark = 0x10000;
    static constexpr uint32_t ExcludedMark = 0x20000;

    // How the points of one pass are judged.
    struct Rules
    {
        // Values marked as preview count.
        bool includePreview = false;
        // An active selection restricts the pass to selected points.
        bool selection = false;
        // The partner's values are abscissae: the area is summed.
        bool area = false;
        // The partner is a time or index column: its excluded mark excludes.
        bool partnerExcludes = false;
    };

    ZStatsAccumulator() { Reset(); }

    void Reset();

    // One point: value a of the column and b of its partner (an empty value
    // without partner). Returns whether the point was accepted. A value that
    // is not a finite real number is never accepted.
    bool AddPoint(const ZDataValue& a, const ZDataValue& b, const Rules& rules);
    // A block of points (b may be null: no partner), judged as AddPoint
    // judges each; the accepted values are merged into the running figures
    // in one step (mean and spread of the block, then the pairwise merge),
    // which is both faster and at least as accurate as one update per value.
    // Returns the number accepted.
    uint64_t AddBlock(const ZDataValue* a, const ZDataValue* b, int count, const Rules& rules);
    // A plain accepted value (no area).
    void AddValue(double x);

    uint64_t GetCount() const { return m_count; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetMean() const { return m_shift + m_mean; }
    // Sample standard deviation; 0 for fewer than two values.
    double GetStdDev() const;
    double GetArea() const { return m_area; }
    bool HasArea() const { return m_hasArea; }

    // Writes Min, Max, Mean, StdDev, Count and Area with their valid flags
    // into a nine-entry list (a list of another length is made fresh first).
    // Mode, the reserved entry and ExaminedCount are left alone.
    void FillList(ZDataStatsList& list) const;

private:
    void AddArea(const ZDataValue& a, const ZDataValue& b);
    bool Accepts(const ZDataValue& a, const ZDataValue& b, const Rules& rules) const;
    void MergeValues(const double* values, int count);

    uint64_t m_count = 0;
    double m_min = 0.0;
    double m_max = 0.0;
    // The first value counted: the mean is kept as m_shift + m_mean, and the
    // running figures are taken on the values less m_shift.
    double m_shift = 0.0;
    double m_mean = 0.0;
    double m_m2 = 0.0;
    double m_area = 0.0;
    bool m_hasArea = false;
    bool m_hasLast = false;
    ZDataValue m_lastA;
    ZDataValue m_lastB;
};
