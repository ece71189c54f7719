#pragma once

#include "Analysis/NearestDataPointFoundArgs.h"
#include "Analysis/ZFindNearestPointEventArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <functional>
#include <memory>

class INearestPointSource;
class ZNearestDataPointThread;

// Finds the data point nearest to a position for the bundle that owns it: a
// worker scans the points, the answer comes back on the thread that made the
// first request and is raised there as NearestPointFound. GUI thread.
class ZNearestDataPoint : public ZEventHandlerHost
{
public:
    ZNearestDataPoint();
    // Stops the worker and waits for it; answers still queued are dropped.
    ~ZNearestDataPoint() override;
    ZNearestDataPoint(const ZNearestDataPoint&) = delete;
    ZNearestDataPoint& operator=(const ZNearestDataPoint&) = delete;

    // The points to search; must outlive this object or be replaced first.
    virtual void SetSource(INearestPointSource* source);
    // Returns at once; the answer follows through NearestPointFound. With
    // suppressSearch set no answer comes.
    virtual void FindNearestPoint(double x, double y, double weightX, double weightY, bool suppressSearch);
    // Ends the worker; it answers no later request.
    virtual void StopSearch();
    // The owner's data changed: a deletion (4) or a completed frame (8)
    // ends a running scan with Found false; other kinds do not disturb it.
    virtual void OnDataChangeKind(int changeKind);
    // Injectable pause of the worker between blocks (before the first search).
    virtual void SetPauseFunction(std::function<void(int)> pause);

    ZEvent<INearestPointSource&, ZData::ZFindNearestPointEventArgs&> NearestPointFound;

protected:
    INearestPointSource* GetSource() const { return m_source; }
    const std::function<void(int)>& GetPauseFunction() const { return m_pause; }
    // Makes the worker, starts it with the caller's priority and gives it
    // a completion callback made on the calling thread.
    virtual void CreateSearchThread();

private:
    void OnNearestPointFound(NearestDataPointFoundArgs args);

    INearestPointSource* m_source = nullptr;
    std::unique_ptr<ZNearestDataPointThread> m_worker;
    std::function<void(int)> m_pause;
};
