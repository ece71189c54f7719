/*
 * Passes nearest-point requests to a worker thread, which the first FindNearestPoint creates, and
 * raises each answer as a NearestPointFound event. The source and the pause function are stored
 * here as well as in the worker, so a worker made later still receives them. Each request hands
 * over the source before it starts the search; the answer comes back through the completion
 * callback to OnNearestPointFound.
 */
#include "Analysis/ZNearestDataPoint.h"

#include "Analysis/INearestPointSource.h"
#include "Analysis/ZNearestDataPointThread.h"

ZNearestDataPoint::ZNearestDataPoint() = default;

ZNearestDataPoint::~ZNearestDataPoint()
{
    if (m_worker) {
        // The callback goes first, so the worker has nothing to report to while it is being
        // destroyed.
        m_worker->SetCompletionCallback(nullptr);
        m_worker.reset();
    }
}

void ZNearestDataPoint::SetSource(INearestPointSource* source)
{
    m_source = source;
    if (m_worker)
        m_worker->SetSource(source);
}

void ZNearestDataPoint::SetPauseFunction(std::function<void(int)> pause)
{
    m_pause = std::move(pause);
    if (m_worker)
        m_worker->SetPauseFunction(m_pause);
}

void ZNearestDataPoint::CreateSearchThread()
{
    m_worker = std::make_unique<ZNearestDataPointThread>();
    if (m_pause)
        m_worker->SetPauseFunction(m_pause);
    m_worker->start(QThread::InheritPriority);
    m_worker->SetCompletionCallback(std::make_unique<ZThreadCompletionCallback<NearestDataPointFoundArgs>>(
        this, &ZNearestDataPoint::OnNearestPointFound));
}

void ZNearestDataPoint::FindNearestPoint(double x, double y, double weightX, double weightY,
                                         bool suppressSearch)
{
    if (!m_worker)
        CreateSearchThread();
    m_worker->SetSource(m_source);
    m_worker->StartSearch(x, y, weightX, weightY, suppressSearch);
}

void ZNearestDataPoint::StopSearch()
{
    if (m_worker)
        m_worker->Stop();
}

void ZNearestDataPoint::OnDataChangeKind(int changeKind)
{
    if (m_worker && (changeKind == 4 || changeKind == 8))
        m_worker->SetCancelled(true);
}

void ZNearestDataPoint::OnNearestPointFound(NearestDataPointFoundArgs result)
{
    // The source may have been set to null since the request; the event needs a reference to one,
    // so such an answer is dropped.
    if (!m_source)
        return;
    ZData::ZFindNearestPointEventArgs args;
    args.PointIndex = result.PointIndex;
    args.Found = result.Found;
    args.SuppressSearch = result.SuppressSearch;
    args.HasPointsBefore = result.HasPointsBefore;
    args.HasPointsAfter = result.HasPointsAfter;
    args.ValueX = args.PositionX = result.ValueX;
    args.ValueY = args.PositionY = result.ValueY;
    NearestPointFound.Raise(*m_source, args);
}
