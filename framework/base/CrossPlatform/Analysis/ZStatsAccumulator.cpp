/*
 * Accumulates count, extremes, mean, spread and area of a column in a form that can be extended at
 * any time. Points pass the filter in Accepts, then go one by one through AddValue or in chunks
 * through MergeValues; both update the same figures, so the two ways can be mixed. The first
 * counted value becomes the shift and stays so until Reset. The area joins each accepted point to
 * the one accepted before it, so points must arrive in curve order when it is wanted.
 */
#include "Analysis/ZStatsAccumulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool IsFiniteReal(const ZDataValue& value)
{
    return value.IsRealNumber() && std::isfinite(value.GetRawValue());
}

} // namespace

void ZStatsAccumulator::Reset()
{
    m_count = 0;
    // Opposite extremes, so that the first value counted replaces both.
    m_min = std::numeric_limits<double>::max();
    m_max = -std::numeric_limits<double>::max();
    m_shift = 0.0;
    m_mean = 0.0;
    m_m2 = 0.0;
    m_area = 0.0;
    m_hasArea = false;
    m_hasLast = false;
    m_lastA = ZDataValue();
    m_lastB = ZDataValue();
}

bool ZStatsAccumulator::Accepts(const ZDataValue& a, const ZDataValue& b, const Rules& rules) const
{
    if (a.HasAttributes(ExcludedMark))
        return false;
    if (rules.partnerExcludes && b.HasAttributes(ExcludedMark))
        return false;
    if (!rules.includePreview && a.HasAttributes(PreviewMark))
        return false;
    if (!IsFiniteReal(a))
        return false;
    // When the area is summed, a selection mark on either coordinate is enough; otherwise only the
    // column's own mark counts.
    if (rules.selection && !a.HasAttributes(SelectedMark) && !(rules.area && b.HasAttributes(SelectedMark)))
        return false;
    return true;
}

uint64_t ZStatsAccumulator::AddBlock(const ZDataValue* a, const ZDataValue* b, int count, const Rules& rules)
{
    const ZDataValue none;
    // The area depends on the previous point, so this case cannot be merged in chunks.
    if (rules.area && b) {
        uint64_t accepted = 0;
        for (int i = 0; i < count; ++i)
            accepted += AddPoint(a[i], b[i], rules) ? 1 : 0;
        return accepted;
    }
    constexpr int kChunk = 1024;
    double values[kChunk];
    uint64_t accepted = 0;
    // For 2500 points the chunks hold 1024, 1024 and 452; the accepted values are packed at the
    // front of the buffer, and a chunk with none merges as a no-op.
    for (int start = 0; start < count; start += kChunk) {
        const int end = std::min(count, start + kChunk);
        int n = 0;
        for (int i = start; i < end; ++i)
            if (Accepts(a[i], b ? b[i] : none, rules))
                values[n++] = a[i].GetRawValue();
        MergeValues(values, n);
        accepted += uint64_t(n);
    }
    return accepted;
}

void ZStatsAccumulator::MergeValues(const double* values, int count)
{
    if (count == 0)
        return;
    if (m_count == 0)
        m_shift = values[0];
    const double shift = m_shift;
    double low = values[0], high = values[0], sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const double x = values[i];
        low = x < low ? x : low;
        high = x > high ? x : high;
        sum += x - shift;
    }
    const double n = double(count);
    // Two passes over the block, on the values less the shift: their mean,
    // then the squared deviations from it, corrected by the rounding left in
    // the mean.
    const double blockMean = sum / n;
    double squares = 0.0, residual = 0.0;
    for (int i = 0; i < count; ++i) {
        const double d = (values[i] - shift) - blockMean;
        squares += d * d;
        residual += d;
    }
    const double blockM2 = squares - residual * residual / n;
    if (low < m_min)
        m_min = low;
    if (high > m_max)
        m_max = high;
    if (m_count == 0) {
        m_count = uint64_t(count);
        m_mean = blockMean + residual / n;
        m_m2 = blockM2;
        return;
    }
    // Merging {5, 7} into {1, 2, 3}: the shift is 1, the old mean 1 and the block mean 5, so delta
    // is 4. The mean becomes 1 + 4 * 2 / 5 = 2.6, that is 3.6 unshifted, and the squares 2 + 2 +
    // 16 * 3 * 2 / 5 = 23.2.
    const double before = double(m_count);
    const double total = before + n;
    const double delta = (blockMean + residual / n) - m_mean;
    m_mean += delta * n / total;
    m_m2 += blockM2 + delta * delta * before * n / total;
    m_count += uint64_t(count);
}

bool ZStatsAccumulator::AddPoint(const ZDataValue& a, const ZDataValue& b, const Rules& rules)
{
    if (!Accepts(a, b, rules))
        return false;

    AddValue(a.GetRawValue());
    if (rules.area) {
        // Under a selection both ends of a segment must be selected. Rejected points do not become
        // the last point, so the next segment spans the gap they leave.
        if (m_hasLast &&
            (!rules.selection || m_lastA.HasAttributes(SelectedMark) || m_lastB.HasAttributes(SelectedMark)))
            AddArea(a, b);
        m_hasArea = true;
        m_lastA = a;
        m_lastB = b;
        m_hasLast = true;
    }
    return true;
}

void ZStatsAccumulator::AddValue(double value)
{
    if (m_count == 0)
        m_shift = value;
    ++m_count;
    if (value < m_min)
        m_min = value;
    if (value > m_max)
        m_max = value;
    const double x = value - m_shift;
    // The first factor uses the old mean and the second the new one, so the order of these lines
    // matters. For 2 and then 4: delta is 2, the mean becomes 1 and the squares 2 * 1 = 2.
    const double delta = x - m_mean;
    m_mean += delta / static_cast<double>(m_count);
    m_m2 += delta * (x - m_mean);
}

double ZStatsAccumulator::GetStdDev() const
{
    // The negated test also catches NaN and a sum that rounding has pushed below zero.
    if (m_count < 2 || !(m_m2 > 0.0))
        return 0.0;
    return std::sqrt(m_m2 / static_cast<double>(m_count - 1));
}

void ZStatsAccumulator::AddArea(const ZDataValue& a, const ZDataValue& b)
{
    // Accepts does not check that the partner is finite. Such a point still becomes the last one,
    // so the segments on both sides of it add nothing.
    if (!IsFiniteReal(a) || !IsFiniteReal(b) || !IsFiniteReal(m_lastA) || !IsFiniteReal(m_lastB))
        return;
    const double y = a.GetRawValue();
    const double y0 = m_lastA.GetRawValue();
    const double x = b.GetRawValue();
    const double x0 = m_lastB.GetRawValue();
    const double dx = x - x0;
    if ((y0 < 0.0) == (y < 0.0)) {
        m_area += (y0 + y) * dx * 0.5;
        return;
    }
    if (dx == 0.0)
        return;
    // The segment crosses zero: the two triangles on either side count with
    // opposite signs.
    const double slope = (y - y0) / dx;
    // From (0, -1) to (3, 2) the slope is 1 and the crossing lies at x = 1; the triangles are 0.5
    // below and 2 above, adding 1.5.
    const double crossing = x0 - y0 / slope;
    const double after = std::fabs((crossing - x) * y * 0.5);
    const double before = std::fabs((crossing - x0) * y0 * 0.5);
    m_area += y0 < 0.0 ? after - before : before - after;
}

void ZStatsAccumulator::FillList(ZDataStatsList& list) const
{
    if (list.size() != ZDataStatsResult::PositionCount)
        list = ZDataStatsResult::FreshList();
    auto set = [&list](int position, double value, bool valid) {
        ZPhysicalQuantity entry(value, ZData::UnitType(0));
        entry.SetValid(valid);
        list[position] = entry;
    };
    // Without values Min and Max still hold their starting extremes, so the valid flag is what
    // tells a reader to ignore them. Count is valid even at 0.
    const bool any = m_count > 0;
    set(ZDataStatsResult::Min, m_min, any);
    set(ZDataStatsResult::Max, m_max, any);
    set(ZDataStatsResult::Mean, GetMean(), any);
    set(ZDataStatsResult::StdDev, GetStdDev(), m_count > 1);
    set(ZDataStatsResult::Count, static_cast<double>(m_count), true);
    set(ZDataStatsResult::Area, m_area, m_hasArea);
}
