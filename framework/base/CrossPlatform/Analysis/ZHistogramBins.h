#pragma once

#include "Analysis/ZDataStatsResult.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>

// The bins of a histogram over one column: equal widths, edges on odd
// multiples of half the width (so bins are centred on whole multiples), the
// minimum bin value moving only down and the maximum only up from one
// rebuild to the next until the width changes. Every rebuild recounts all
// values. Values with the excluded mark and values that are not finite real
// numbers are not counted. Not thread-safe: its owner serialises access.
class ZHistogramBins
{
public:
    static constexpr uint32_t ExcludedMark = 0x20000;
    // No histogram gets more bins than this; a width that would need more is
    // refused at the rebuild (zero bins).
    static constexpr int MaximumBinCount = 1 << 20;

    // The lower edge of the bin that holds x. A value on an edge belongs to
    // the bin above it.
    static double SnapToEdge(double x, double width);
    // floor(offset / width), except that an offset within a few units in the
    // last place (of magnitude, the largest number it was computed from) of
    // a whole multiple of width counts as that multiple: a value that lies on
    // a bin edge in decimal falls in the bin above the edge however it was
    // computed (0.1 * 3 or 0.3, 0.35 or 0.05 * 7).
    static double FloorOnEdges(double offset, double width, double magnitude);

    // A width that is not a positive finite number is refused (false, width
    // unchanged). A new width forgets the minimum and maximum bin values.
    bool SetBinWidth(double width);
    double GetBinWidth() const { return m_width; }
    void SetMinimumBinValue(double value);
    double GetMinimumBinValue() const { return m_minimumBin; }
    void SetMaximumBinValue(double value) { m_maximumBin = value; }
    double GetMaximumBinValue() const { return m_maximumBin; }
    bool IsMinimumSet() const { return m_minimumSet; }
    bool IsMaximumSet() const { return m_maximumSet; }
    double GetEndOfBins() const { return m_endOfBins; }
    bool HasSnappedMinimum() const { return m_hasSnapped; }
    double GetSnappedMinimum() const { return m_snapped; }

    // What a rebuild changed.
    struct Change
    {
        bool minimumChanged = false;
        bool maximumChanged = false;
        // False when the bins would be too many (the width is too small for
        // the range of the data): no bins then.
        bool fits = true;
    };
    Change Rebuild(const QVector<ZDataValue>& values);

    int GetBinCount() const { return m_counts.size(); }
    const QVector<int>& GetCounts() const { return m_counts; }
    int GetLargestCount() const { return m_largest; }
    // The smallest and largest counted values of the last rebuild (0 before
    // any value).
    double GetDataMinimum() const { return m_dataMinimum; }
    double GetDataMaximum() const { return m_dataMaximum; }
    double GetBinCentre(int bin) const { return m_minimumBin + (bin + 0.5) * m_width; }

    // The statistics of the bins and values: Count (the total of all bins),
    // Mode (the number of modal bins, valid when not 0), Mean and StdDev of
    // the values (stable running update), their root mean square in the
    // reserved position, and the modal bins' centres in the values vector.
    ZDataStatsResult Statistics(const QVector<ZDataValue>& values) const;

private:
    double m_width = 1.0;
    double m_minimumBin = 0.0;
    double m_maximumBin = 0.0;
    double m_endOfBins = 0.0;
    double m_snapped = 0.0;
    double m_dataMinimum = 0.0;
    double m_dataMaximum = 0.0;
    bool m_minimumSet = false;
    bool m_maximumSet = false;
    bool m_hasSnapped = false;
    int m_largest = 0;
    QVector<int> m_counts;
};
