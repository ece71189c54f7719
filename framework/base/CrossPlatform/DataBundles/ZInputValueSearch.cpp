/*
 * Looks for the sample closest to a target on one side of it and reports its text, its index and
 * whether the column offers more that way. Find turns away unusable targets and columns, then
 * takes one of two paths: bisection when the data set reports strictly rising values and the input
 * has no read cache, or a scan of the column in blocks. Both paths deliver through the same
 * lambda, and nothing is kept between calls.
 */
#include "DataBundles/ZInputValueSearch.h"

#include "DataBundles/ZDataInput.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "Foundation/Numerics/NumericUtilities.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using ZData::DataError;

namespace {

constexpr uint32_t kSearchExcludedMark = 0x20000;
// The scan uses this as an absolute distance: with target 5, a sample of 5.0000000005 counts as
// equal and is passed over.
constexpr double kSearchTolerance = 1e-9;
constexpr uint32_t kSearchChunk = 100000;

// A sample the search may stop at: a real number, not excluded, none of the
// top four flag bits set.
bool IsSearchableSample(const ZDataValue& value)
{
    const uint32_t flags = value.GetFlags();
    return (value.GetState() == ZDataValue::Real) && !std::isnan(value.GetRawValue()) &&
           (flags & 0xF0000000u) == 0 && (flags & kSearchExcludedMark) == 0;
}

} // namespace

ZInputValueSearch::ZInputValueSearch(const ZDataInput& input) : m_input(input) {}

DataError ZInputValueSearch::Find(const ZDataValue& value, bool above, ZDataValue& found, ZStringValue& text,
                                  int& outIndex, bool& more) const
{
    outIndex = -1;
    more = false;
    const double target = value.GetRawValue();
    // Flags of 0x10000000 or more mean that one of the top four bits is set, the same condition
    // IsSearchableSample tests with its mask. The excluded mark is not tested here, so an excluded
    // value can still be the starting point.
    if (!(value.GetState() == ZDataValue::Real) || std::isnan(target) || value.GetFlags() >= 0x10000000u)
        return DataError::NoError;
    const ZDataInput* input = &m_input;
    if (!input->HasDataSetSource())
        return DataError::NoDataConnection;
    const uint32_t count = input->GetDataCount();
    if (count == 0)
        return DataError::InvalidIndex;

    // The text is read first because that read can fail; found, outIndex and more are set only
    // once it has succeeded.
    const auto answer = [&](uint32_t at, const ZDataValue& sample, bool remaining) {
        const DataError error = input->GetStringAtIndex(at, text);
        if (error != DataError::NoError) {
            outIndex = -1;
            more = false;
            return error;
        }
        found = sample;
        outIndex = int(at);
        more = remaining;
        return DataError::NoError;
    };

    // The rising order is a property of the data set's own run, so it is relied on only when no
    // read cache stands between the input and that run.
    const bool sorted = !input->HasReadCache() && input->GetDataSet()->IsDependentStrictlyIncreasing();
    if (sorted) {
        int64_t lo = 0;
        // Signed 64-bit bounds let hi drop to -1 when even the first sample is not below the
        // target; an unsigned bound would wrap.
        int64_t hi = int64_t(count) - 1;
        bool closed = false;
        ZDataValue sample;
        // Above, mid rounds down so that hi = mid shrinks the range; below, it rounds up so that
        // lo = mid does. Otherwise two remaining rows could repeat forever. With 1, 3, 5, 7 and
        // target 3 above, row 1 fails, lo becomes 2, row 2 passes and the range closes on 5.
        while (lo <= hi) {
            if (above) {
                const int64_t mid = lo + (hi - lo) / 2;
                const DataError error = input->GetDataAtIndex(uint32_t(mid), sample);
                if (error != DataError::NoError)
                    return error;
                if (CompareDoubles(target, sample.GetRawValue(), kSearchTolerance) < 0) {
                    hi = mid;
                    if (lo == hi) {
                        closed = true;
                        break;
                    }
                } else {
                    lo = mid + 1;
                }
            } else {
                const int64_t mid = hi - (hi - lo) / 2;
                const DataError error = input->GetDataAtIndex(uint32_t(mid), sample);
                if (error != DataError::NoError)
                    return error;
                if (CompareDoubles(sample.GetRawValue(), target, kSearchTolerance) < 0) {
                    lo = mid;
                    if (lo == hi) {
                        closed = true;
                        break;
                    }
                } else {
                    hi = mid - 1;
                }
            }
        }
        // The range ran empty without closing on a passing sample, so none lies on the wanted
        // side; outIndex is still -1.
        if (!closed)
            return DataError::NoError;
        // Walk on to the nearest sample the search may stop at.
        for (int64_t at = lo; at >= 0 && at < int64_t(count); at += above ? 1 : -1) {
            const DataError error = input->GetDataAtIndex(uint32_t(at), sample);
            if (error != DataError::NoError)
                return error;
            // Here more depends on position alone: it is set unless the sample is the last row in
            // the search direction.
            if (IsSearchableSample(sample))
                return answer(uint32_t(at), sample, above ? uint32_t(at) < count - 1 : at > 0);
        }
        return DataError::NoError;
    }

    // Linear scan, keeping the nearest sample on the wanted side.
    double best = above ? DBL_MAX : -DBL_MAX;
    bool haveBest = false;
    uint32_t bestIndex = 0;
    ZDataValue bestSample;
    bool remaining = false;
    DataError lastRead = DataError::NoError;
    QVector<ZDataValue> values;
    for (uint32_t first = 0; first < count;) {
        uint32_t n = std::min(kSearchChunk, count - first);
        lastRead = input->GetDataAtIndices(first, n, values);
        // An n of 0 would leave first where it is and the loop would not end.
        if (lastRead != DataError::NoError || n == 0)
            break;
        for (uint32_t i = 0; i < n; ++i) {
            const ZDataValue& sample = values[int(i)];
            if (!IsSearchableSample(sample))
                continue;
            const double d = sample.GetRawValue() - target;
            const bool counts = above ? d > kSearchTolerance : d < -kSearchTolerance;
            // Runs before best is updated. With target 5 below and samples 1 then 4, the 4 differs
            // from the best so far, so remaining is set before 4 replaces 1. A repeat of the best
            // sample does not set it.
            if (haveBest) {
                if (above &&
                    CompareDoubles(sample.GetRawValue(), bestSample.GetRawValue(), kSearchTolerance) > 0)
                    remaining = true;
                if (!above && counts &&
                    CompareDoubles(sample.GetRawValue(), bestSample.GetRawValue(), kSearchTolerance) != 0)
                    remaining = true;
            }
            if (!counts)
                continue;
            // d is positive above and negative below, so the nearest sample has the smallest d
            // above and the largest below: for target 5, 6 (1) beats 7 (2) and 4 (-1) beats 3
            // (-2). Equal samples keep the first index.
            const bool better = above ? d < best - kSearchTolerance : d > best + kSearchTolerance;
            if (!haveBest || better) {
                if (haveBest && above)
                    remaining = true;
                best = d;
                haveBest = true;
                bestIndex = first + i;
                bestSample = sample;
            }
        }
        first += n;
    }
    // Without a candidate, lastRead separates a failed read from a column that simply has no
    // match, which yields NoError and index -1.
    if (!haveBest)
        return lastRead;
    return answer(bestIndex, bestSample, remaining);
}
