#pragma once

#include "Analysis/HistogramNearestDataPointFoundArgs.h"
#include "Analysis/ZNearestDataPoint.h"

#include <memory>

class ZNearestDataPointHistogramThread;

// The nearest-point search of a histogram bundle: its own worker scans the
// bars' anchors of an INearestPointHistogramSource. The answer is raised as
// NearestPointFound with no neighbour flags; at the middle of a stacked
// bar's segment it reports the bin's raw count as ValueY while PositionY
// keeps the segment's middle (where a display draws its marker). GUI thread.
class ZNearestDataPointHistogram : public ZNearestDataPoint
{
public:
    ZNearestDataPointHistogram();
    ~ZNearestDataPointHistogram() override;

    void SetSource(INearestPointSource* source) override;
    void FindNearestPoint(double x, double y, double weightX, double weightY, bool suppressSearch) override;
    void StopSearch() override;
    void OnDataChangeKind(int changeKind) override;
    void SetPauseFunction(std::function<void(int)> pause) override;

protected:
    void CreateSearchThread() override;

private:
    void OnHistogramPointFound(HistogramNearestDataPointFoundArgs result);

    std::unique_ptr<ZNearestDataPointHistogramThread> m_histogramWorker;
};
