#pragma once

#include "Analysis/NearestDataPointFoundArgs.h"
#include "Foundation/Threads/ZThreadCompletionCallback.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class INearestPointSource;

// The worker of a nearest-point search: scans the source's points in blocks
// of 10,000 with a pause after each, keeps the point of the smallest weighted
// squared distance (the lower index on ties, excluded points never) and hands
// the answer to the asking thread through its completion callback. Between
// searches it parks. A request that arrives during a scan ends that scan and
// starts a fresh one. A block read that keeps failing is retried a bounded
// number of times, then the search answers Found false and parks.
//
// Thread rules: StartSearch, Stop, SetCancelled, SetSource and
// SetCompletionCallback are called by the owner's thread; run and Search on
// the worker. The source must stay valid until SetSource(nullptr) or the
// worker's destruction.
class ZNearestDataPointThread : public QThread
{
public:
    static constexpr int BlockSize = 10000;
    static constexpr int BlockPauseMs = 10;
    // Consecutive block reads without progress before the search gives up.
    static constexpr int MaximumFailedReads = 100;
    // Two x values closer than this are the same.
    static constexpr double Tolerance = 1e-9;

    ZNearestDataPointThread();
    // Stops and joins the thread, however long its current block takes.
    ~ZNearestDataPointThread() override;
    ZNearestDataPointThread(const ZNearestDataPointThread&) = delete;
    ZNearestDataPointThread& operator=(const ZNearestDataPointThread&) = delete;

    void SetSource(INearestPointSource* source);
    // Takes ownership; replaces and deletes a previous callback under the
    // result guard.
    void
    SetCompletionCallback(std::unique_ptr<ZThreadCompletionCallback<NearestDataPointFoundArgs>> callback);
    // The pause after each block and between retries (milliseconds given);
    // injectable for tests and benchmarks. Call before the first search.
    void SetPauseFunction(std::function<void(int)> pause);

    void StartSearch(double x, double y, double weightX, double weightY, bool suppressSearch);
    // Ends the thread; it answers no later request.
    void Stop();
    void SetCancelled(bool cancelled);

    int GetPointCount() const { return m_pointCount.load(); }

protected:
    struct Request
    {
        double x = 0.0, y = 0.0, weightX = 0.0, weightY = 0.0;
        bool suppress = false;
    };

    void run() override;
    // One scan over the source's points, ending with at most one answer.
    // Worker thread.
    virtual void Search();

    // Helpers of the scans (worker thread).
    INearestPointSource* GetSource() const { return m_source.load(); }
    Request GetRequest() const;
    // A stop or a new request ends the scan under way without an answer.
    bool IsStopOrRepeat() const
    {
        return m_stop.load(std::memory_order_relaxed) || m_repeat.load(std::memory_order_relaxed);
    }
    bool IsCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    void SetPointCount(int count) { m_pointCount.store(count); }
    // After a failed block read: the whole search runs again after the
    // pause.
    void RetrySearch();
    // Counts a block read without progress; true when the search should
    // give up (the bound of MaximumFailedReads was reached).
    bool GiveUpAfterFailedRead();
    void ClearFailedReads() { m_failedReads = 0; }
    void Pause(int ms);

    // The best point so far; kept between scans (worker thread only).
    int m_foundIndex = 0;
    double m_foundX = 0.0;
    double m_foundY = 0.0;

private:
    void Report(bool found, bool before, bool after);
    void Wake();

    QMutex m_resultGuard;
    std::unique_ptr<ZThreadCompletionCallback<NearestDataPointFoundArgs>> m_callback;
    QMutex m_waitMutex;
    QWaitCondition m_wake;
    mutable QMutex m_requestMutex;
    Request m_request;
    std::function<void(int)> m_pause;

    std::atomic<INearestPointSource*> m_source{nullptr};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_repeat{false};
    std::atomic<bool> m_pending{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_pointCount{0};

    std::atomic<int> m_failedReads{0};
};
