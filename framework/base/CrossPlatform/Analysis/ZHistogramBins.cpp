/*
 * Turns values into equal-width bin counts and then into summary statistics. Rebuild passes over
 * the values once for their range, settles the limits and the number of bins, and passes again to
 * count. Statistics combines those counts with a mean and spread taken from the values themselves,
 * so it needs the values given to the last Rebuild. FloorOnEdges does all the placing, which keeps
 * the first edge, the bin count and each value's bin on one rounding rule.
 */
#include "Analysis/ZHistogramBins.h"

#include "Analysis/ZStatsAccumulator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// NaN or infinity let through here would spoil the range search and the bin arithmetic.
bool Counts(const ZDataValue& value)
{
    return !value.HasAttributes(ZHistogramBins::ExcludedMark) && value.IsRealNumber() &&
           std::isfinite(value.GetRawValue());
}

} // namespace

double ZHistogramBins::FloorOnEdges(double offset, double width, double magnitude)
{
    const double quotient = offset / width;
    const double nearest = std::round(quotient);
    // A few units in the last place of the largest number involved: the
    // rounding of a value written in decimal (0.35 is 0.35000000000000003
    // as 0.05 * 7), of the edge and of the subtraction.
    constexpr double kEdgeUnits = 8.0;
    // For offset 0.3 and width 0.1 the quotient is 2.9999999999999996, which floor alone would
    // make 2; 3 * 0.1 is within the tolerance of 0.3, so 3 is returned. The tolerance scales with
    // magnitude because subtracting large numbers leaves a rounding error in proportion to them,
    // however small the offset.
    if (std::fabs(offset - nearest * width) <= kEdgeUnits * DBL_EPSILON * magnitude)
        return nearest;
    return std::floor(quotient);
}

double ZHistogramBins::SnapToEdge(double x, double width)
{
    const double h = width / 2.0;
    // Adding half a width turns edges into whole multiples. With width 1, x = 1.7 gives k = 2 and
    // edge 1.5; x = -0.7 gives k = -1 and edge -1.5.
    const double k = FloorOnEdges(x + h, width, std::max(std::fabs(x), width));
    if (k == 0.0)
        return -h;
    if (k > 0.0)
        return k * width - h;
    return (k - 1.0) * width + h;
}

bool ZHistogramBins::SetBinWidth(double width)
{
    if (!std::isfinite(width) || !(width > 0.0))
        return false;
    if (width != m_width) {
        m_minimumSet = false;
        m_hasSnapped = false;
        m_maximumSet = false;
    }
    m_width = width;
    return true;
}

void ZHistogramBins::SetMinimumBinValue(double value)
{
    m_minimumBin = value;
    m_minimumSet = true;
}

ZHistogramBins::Change ZHistogramBins::Rebuild(const QVector<ZDataValue>& values)
{
    Change change;
    m_counts.clear();
    m_largest = 0;
    bool any = false;
    double low = 0.0, high = 0.0;
    for (const ZDataValue& value : values) {
        if (!Counts(value))
            continue;
        const double v = value.GetRawValue();
        if (!any || v < low)
            low = v;
        if (!any || v > high)
            high = v;
        any = true;
    }
    if (!any)
        return change;
    m_dataMinimum = low;
    m_dataMaximum = high;

    const double snapped = SnapToEdge(low, m_width);
    m_snapped = snapped;
    m_hasSnapped = true;
    // A minimum already at or below the new edge stays: with -0.5 kept, a new low of 3 just leaves
    // empty bins in front.
    if (!m_minimumSet || m_minimumBin > snapped) {
        m_minimumBin = snapped;
        m_minimumSet = true;
        change.minimumChanged = true;
    }
    if (!m_maximumSet || high > m_maximumBin) {
        m_maximumBin = high;
        m_maximumSet = true;
        change.maximumChanged = true;
    }
    // The extra 1 is the bin that holds the maximum: width 1, minimum -0.5 and maximum 2.4 give 2
    // + 1 = 3 bins.
    const double span = FloorOnEdges(m_maximumBin - m_minimumBin, m_width,
                                     std::max({std::fabs(m_maximumBin), std::fabs(m_minimumBin), m_width})) +
                        1.0;
    // Tested while still a double, since converting an infinite or oversized value to int is
    // undefined.
    if (!std::isfinite(span) || span > MaximumBinCount) {
        change.fits = false;
        return change;
    }
    const int binCount = span < 1.0 ? 1 : int(span);
    if (change.maximumChanged)
        m_endOfBins = m_minimumBin + m_width * binCount;

    m_counts.fill(0, binCount);
    for (const ZDataValue& value : values) {
        if (!Counts(value))
            continue;
        const double v = value.GetRawValue();
        const double position = FloorOnEdges(v - m_minimumBin, m_width,
                                             std::max({std::fabs(v), std::fabs(m_minimumBin), m_width}));
        if (!(position >= 0.0) || position >= binCount)
            continue;
        int& count = m_counts[int(position)];
        ++count;
        if (count > m_largest)
            m_largest = count;
    }
    return change;
}

ZDataStatsResult ZHistogramBins::Statistics(const QVector<ZDataValue>& values) const
{
    ZDataStatsResult result;
    result.complete = true;
    double total = 0.0;
    int best = 0;
    int modes = 0;
    for (int i = 0; i < m_counts.size(); ++i) {
        const int count = m_counts[i];
        total += count;
        // A higher count restarts the list of modes and an equal one extends it: counts 2, 5, 5, 1
        // end with the centres of bins 1 and 2.
        if (count > best) {
            best = count;
            modes = 1;
            result.values = {GetBinCentre(i)};
        } else if (count == best && count > 0) {
            result.values.append(GetBinCentre(i));
            ++modes;
        }
    }
    ZStatsAccumulator spread;
    for (const ZDataValue& value : values)
        if (Counts(value))
            spread.AddValue(value.GetRawValue());

    ZDataStatsList& list = result.statistics;
    auto set = [&list](int position, double value, bool valid) {
        ZPhysicalQuantity entry(value, ZData::UnitType(0));
        entry.SetValid(valid);
        list[position] = entry;
    };
    // For the values 1 and 3 the mean is 2 and the variance over n - 1 is 2, so the mean square
    // below is 4 + 2 * 1/2 = 5, the same as (1 + 9) / 2.
    const double n = double(spread.GetCount());
    set(ZDataStatsResult::Count, total, true);
    set(ZDataStatsResult::Mode, modes, modes != 0);
    set(ZDataStatsResult::Mean, spread.GetMean(), n >= 1);
    set(ZDataStatsResult::StdDev, spread.GetStdDev(), n >= 2 && spread.GetStdDev() > 0.0);
    // Mean square = mean^2 + (n - 1)/n * variance.
    const double variance = n >= 2 ? spread.GetStdDev() * spread.GetStdDev() * (n - 1) / n : 0.0;
    set(ZDataStatsResult::Reserved, std::sqrt(spread.GetMean() * spread.GetMean() + variance), n >= 1);
    return result;
}
