#pragma once

#include "Analysis/HistogramNearestDataPointFoundArgs.h"
#include "Analysis/ZNearestDataPointThread.h"

// The worker of a nearest-point search over a histogram's bars: it scans
// the anchors of the bins (the middles of the bars, of their own segments
// when stacked, and the bars' tops as well when a stacked histogram shows
// them) in blocks, keeps the anchor of the smallest weighted squared
// distance and answers through its own completion callback. An empty bin
// of a stacked histogram offers no middle. Every answer carries Found false
// and no neighbour flags (the display judges the distance itself); a source
// that is no histogram is answered at once with the stored result.
//
// Thread rules as the base's; SetHistogramCompletionCallback is called by
// the owner's thread.
class ZNearestDataPointHistogramThread : public ZNearestDataPointThread
{
public:
    ZNearestDataPointHistogramThread() = default;
    ~ZNearestDataPointHistogramThread() override;

    // Takes ownership; replaces and deletes a previous callback under this
    // worker's result guard.
    void SetHistogramCompletionCallback(
        std::unique_ptr<ZThreadCompletionCallback<HistogramNearestDataPointFoundArgs>> callback);

protected:
    void Search() override;

private:
    void ReportHistogram(bool segmentMiddle);

    QMutex m_histogramResultGuard;
    std::unique_ptr<ZThreadCompletionCallback<HistogramNearestDataPointFoundArgs>> m_histogramCallback;
};
