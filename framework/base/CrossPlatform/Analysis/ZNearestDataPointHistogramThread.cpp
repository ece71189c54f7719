/*
 * Searches a histogram's bars on the worker thread for the anchor with the smallest weighted
 * distance to the requested position. Search reads the anchors block by block, keeps the best one
 * in the m_found members, and ReportHistogram copies these into the answer. A stop or a repeat
 * leaves the search without an answer, while a cancelled search reports the best anchor so far. In
 * stacked mode a bar can offer its segment's middle and its top, and the answer says which kind
 * won.
 */
#include "Analysis/ZNearestDataPointHistogramThread.h"

#include "Analysis/INearestPointHistogramSource.h"

#include <QMutexLocker>

#include <cfloat>
#include <limits>

namespace {

// An imaginary value becomes NaN. The distance computed from it is NaN too, and NaN < best is
// false, so such an anchor is never chosen.
double HistogramAnchorValue(const ZDataValue& value)
{
    return value.IsImaginary() ? std::numeric_limits<double>::quiet_NaN() : value.GetRawValue();
}

} // namespace

ZNearestDataPointHistogramThread::~ZNearestDataPointHistogramThread()
{
    // The thread must end before this part of the worker goes.
    Stop();
    wait();
    QMutexLocker lock(&m_histogramResultGuard);
    m_histogramCallback.reset();
}

void ZNearestDataPointHistogramThread::SetHistogramCompletionCallback(
    std::unique_ptr<ZThreadCompletionCallback<HistogramNearestDataPointFoundArgs>> callback)
{
    QMutexLocker lock(&m_histogramResultGuard);
    m_histogramCallback = std::move(callback);
}

void ZNearestDataPointHistogramThread::ReportHistogram(bool segmentMiddle)
{
    HistogramNearestDataPointFoundArgs args;
    args.PointIndex = m_foundIndex;
    args.ValueX = m_foundX;
    args.ValueY = m_foundY;
    args.Found = false;
    args.SuppressSearch = GetRequest().suppress;
    args.HasPointsBefore = false;
    args.HasPointsAfter = false;
    args.IsSegmentMiddle = segmentMiddle;
    // The guard is held through Invoke, so the callback cannot be replaced or destroyed in the
    // middle of the call.
    QMutexLocker lock(&m_histogramResultGuard);
    if (m_histogramCallback)
        m_histogramCallback->Invoke(args);
}

void ZNearestDataPointHistogramThread::Search()
{
    const auto* source = dynamic_cast<const INearestPointHistogramSource*>(GetSource());
    if (!source) {
        ReportHistogram(false);
        return;
    }
    const int n = source->GetAlignedCount();
    // A negative count ends the search with no answer; a count of zero skips the loop and still
    // reports at the end.
    if (n < 0)
        return;
    SetPointCount(n);
    const Request request = GetRequest();
    if (request.suppress || IsStopOrRepeat())
        return;

    const bool stacked = source->GetBinMode() == INearestPointHistogramSource::StackedBins;
    const bool withTops = stacked && source->GetShowBarTops();
    double best = DBL_MAX;
    bool found = false;
    bool bestIsTop = false;
    const auto measure = [&](const ZDataValue& xv, const ZDataValue& yv, int index, bool top) {
        const double x = HistogramAnchorValue(xv);
        const double y = HistogramAnchorValue(yv);
        const Request now = GetRequest();
        // Squared distances order the anchors just as real ones would, so no root is taken.
        // Weights 2 and 1 with offsets 3 and 4 give 36 + 16 = 52.
        const double dx = now.weightX * (now.x - x);
        const double dy = now.weightY * (now.y - y);
        const double d = dx * dx + dy * dy;
        // The comparison is strict, so on a tie the earlier anchor stays: the lower bin, and
        // within a bin the middle before the top.
        if (d < best) {
            best = d;
            m_foundX = x;
            m_foundY = y;
            m_foundIndex = index;
            bestIsTop = top;
            found = true;
        }
    };
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    QVector<ZDataValue> topXs;
    QVector<ZDataValue> topYs;
    int offset = 0;
    int remaining = n;
    while (remaining > 0) {
        if (IsStopOrRepeat())
            return;
        int count = remaining < BlockSize ? remaining : BlockSize;
        ZData::DataError error = source->ReadAnchorPoints(uint32_t(offset), count, xs, ys, false);
        if (error == ZData::DataError::NoError && withTops) {
            // The top read gets its own count, so it cannot change how many bins this block
            // covers; shorter top lists are caught by the size checks below.
            int topCount = count;
            error = source->ReadAnchorPoints(uint32_t(offset), topCount, topXs, topYs, true);
        }
        if (error != ZData::DataError::NoError || count <= 0) {
            // Giving up ends the search with an answer. Otherwise an error leaves this pass
            // through RetrySearch, while an empty read without an error pauses and asks for the
            // same offset again.
            if (GiveUpAfterFailedRead()) {
                ReportHistogram(false);
                return;
            }
            if (error != ZData::DataError::NoError) {
                RetrySearch();
                return;
            }
            Pause(BlockPauseMs);
            continue;
        }
        ClearFailedReads();
        // Keeps remaining from going below zero if the source hands over more bins than asked for.
        count = std::min(count, remaining);
        for (int i = 0; i < count; ++i) {
            if (IsStopOrRepeat())
                return;
            if (IsCancelled()) {
                ReportHistogram(stacked && found && !bestIsTop);
                return;
            }
            const int bin = offset + i;
            bool offersMiddle = i < xs.size() && i < ys.size();
            if (offersMiddle && stacked) {
                ZDataValue raw;
                // A stacked bin with a count of zero has no segment to point at, so its middle is
                // left out; its top may still be measured below.
                offersMiddle =
                    source->GetBinCount(bin, raw) == ZData::DataError::NoError && raw.GetRawValue() != 0.0;
            }
            if (offersMiddle)
                measure(xs[i], ys[i], bin, false);
            if (withTops && i < topXs.size() && i < topYs.size())
                measure(topXs[i], topYs[i], bin, true);
        }
        // Advances by the bins actually read: with 10 bins and a first read of 4, the next block
        // starts at 4 with 6 remaining.
        offset += count;
        remaining -= count;
        Pause(BlockPauseMs);
    }
    ReportHistogram(stacked && found && !bestIsTop);
}
