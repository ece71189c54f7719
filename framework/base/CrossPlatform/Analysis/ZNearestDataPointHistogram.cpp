/*
 * Follows the request and answer path of the base class with a histogram worker of its own.
 * Because CreateSearchThread and FindNearestPoint are overridden, the base's own worker stays
 * unset, and the base calls made here just store the source and the pause function. An answer
 * arrives in OnHistogramPointFound, which may exchange the value for the bin's count before it
 * raises the inherited event.
 */
#include "Analysis/ZNearestDataPointHistogram.h"

#include "Analysis/INearestPointHistogramSource.h"
#include "Analysis/ZNearestDataPointHistogramThread.h"

#include <limits>

ZNearestDataPointHistogram::ZNearestDataPointHistogram() = default;

ZNearestDataPointHistogram::~ZNearestDataPointHistogram()
{
    if (m_histogramWorker) {
        m_histogramWorker->SetHistogramCompletionCallback(nullptr);
        m_histogramWorker.reset();
    }
}

void ZNearestDataPointHistogram::SetSource(INearestPointSource* source)
{
    // The base keeps the pointer that GetSource returns, which FindNearestPoint and the answer
    // handler read later.
    ZNearestDataPoint::SetSource(source);
    if (m_histogramWorker)
        m_histogramWorker->SetSource(source);
}

void ZNearestDataPointHistogram::SetPauseFunction(std::function<void(int)> pause)
{
    ZNearestDataPoint::SetPauseFunction(std::move(pause));
    // The parameter has been moved from by now, so the worker gets the stored function.
    if (m_histogramWorker)
        m_histogramWorker->SetPauseFunction(GetPauseFunction());
}

void ZNearestDataPointHistogram::CreateSearchThread()
{
    m_histogramWorker = std::make_unique<ZNearestDataPointHistogramThread>();
    if (GetPauseFunction())
        m_histogramWorker->SetPauseFunction(GetPauseFunction());
    m_histogramWorker->start(QThread::InheritPriority);
    m_histogramWorker->SetHistogramCompletionCallback(
        std::make_unique<ZThreadCompletionCallback<HistogramNearestDataPointFoundArgs>>(
            this, &ZNearestDataPointHistogram::OnHistogramPointFound));
}

void ZNearestDataPointHistogram::FindNearestPoint(double x, double y, double weightX, double weightY,
                                                  bool suppressSearch)
{
    if (!m_histogramWorker)
        CreateSearchThread();
    m_histogramWorker->SetSource(GetSource());
    m_histogramWorker->StartSearch(x, y, weightX, weightY, suppressSearch);
}

void ZNearestDataPointHistogram::StopSearch()
{
    if (m_histogramWorker)
        m_histogramWorker->Stop();
}

void ZNearestDataPointHistogram::OnDataChangeKind(int changeKind)
{
    if (m_histogramWorker && (changeKind == 4 || changeKind == 8))
        m_histogramWorker->SetCancelled(true);
}

void ZNearestDataPointHistogram::OnHistogramPointFound(HistogramNearestDataPointFoundArgs result)
{
    INearestPointSource* source = GetSource();
    if (!source)
        return;
    ZData::ZFindNearestPointEventArgs args;
    args.PointIndex = result.PointIndex;
    args.Found = result.Found;
    args.SuppressSearch = result.SuppressSearch;
    args.HasPointsBefore = false;
    args.HasPointsAfter = false;
    // Value and position start out equal; the branch below changes the value alone. A segment
    // stacked from 10 to 14 has its middle at 12: PositionY stays 12 while ValueY becomes the
    // count, 4.
    args.ValueX = args.PositionX = result.ValueX;
    args.ValueY = args.PositionY = result.ValueY;
    if (result.IsSegmentMiddle) {
        // If the source is of another kind, or the count cannot be read, ValueY keeps the
        // segment's middle.
        if (const auto* histogram = dynamic_cast<const INearestPointHistogramSource*>(source)) {
            ZDataValue count;
            if (histogram->GetBinCount(result.PointIndex, count) == ZData::DataError::NoError)
                args.ValueY =
                    count.IsImaginary() ? std::numeric_limits<double>::quiet_NaN() : count.GetRawValue();
        }
    }
    NearestPointFound.Raise(*source, args);
}
