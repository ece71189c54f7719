/*
 * Searches a data source on a worker thread for the point nearest to a requested position and
 * passes the answer to a callback. StartSearch stores the request and raises two flags; run sleeps
 * until one is set, clears them and calls Search, which reads the points block by block and ends
 * in Report. The request, the callback and the sleep each have their own mutex, while the flags
 * are atomics that the scan polls without locking. A stop or a newer request ends a scan silently;
 * a cancel ends it with a "not found" answer.
 */
#include "Analysis/ZNearestDataPointThread.h"

#include "Analysis/INearestPointSource.h"

#include <QMutexLocker>

#include <cfloat>
#include <limits>

namespace {

// Same bit as ZStatsAccumulator::ExcludedMark; the two have to agree.
constexpr uint32_t kExcludedMark = 0x20000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

ZNearestDataPointThread::ZNearestDataPointThread()
    : m_pause([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); })
{
}

ZNearestDataPointThread::~ZNearestDataPointThread()
{
    // The thread must be joined before the callback goes, because a scan still running may be
    // about to report through it.
    Stop();
    wait();
    QMutexLocker lock(&m_resultGuard);
    m_callback.reset();
}

void ZNearestDataPointThread::SetSource(INearestPointSource* source)
{
    m_source.store(source);
}

void ZNearestDataPointThread::SetCompletionCallback(
    std::unique_ptr<ZThreadCompletionCallback<NearestDataPointFoundArgs>> callback)
{
    // Report invokes the callback with this guard held, so a replacement waits until a delivery in
    // progress has finished.
    QMutexLocker lock(&m_resultGuard);
    m_callback = std::move(callback);
}

void ZNearestDataPointThread::SetPauseFunction(std::function<void(int)> pause)
{
    QMutexLocker lock(&m_requestMutex);
    m_pause = std::move(pause);
}

void ZNearestDataPointThread::StartSearch(double x, double y, double weightX, double weightY,
                                          bool suppressSearch)
{
    {
        QMutexLocker lock(&m_requestMutex);
        m_request = Request{x, y, weightX, weightY, suppressSearch};
    }
    m_cancelled.store(false);
    m_failedReads = 0;
    // A scan in progress ends and the loop starts a fresh one.
    m_repeat.store(true);
    // Raised after m_repeat on purpose. In the other order the worker could consume m_pending,
    // clear m_repeat and start scanning, and the late m_repeat would then end that scan with
    // nothing pending, losing the request.
    m_pending.store(true);
    Wake();
}

void ZNearestDataPointThread::Stop()
{
    m_stop.store(true);
    Wake();
}

void ZNearestDataPointThread::SetCancelled(bool cancelled)
{
    m_cancelled.store(cancelled);
}

void ZNearestDataPointThread::Wake()
{
    // Taking the mutex keeps the wake-up from falling between run's test of the flags and its
    // wait.
    QMutexLocker lock(&m_waitMutex);
    m_wake.wakeAll();
}

void ZNearestDataPointThread::Pause(int ms)
{
    std::function<void(int)> pause;
    {
        // Copied under the lock but called outside it, so a sleeping worker does not hold up
        // StartSearch.
        QMutexLocker lock(&m_requestMutex);
        pause = m_pause;
    }
    if (pause)
        pause(ms);
}

void ZNearestDataPointThread::run()
{
    while (!m_stop.load()) {
        if (m_pending.exchange(false)) {
            m_repeat.store(false);
            Search();
        }
        if (m_stop.load())
            break;
        // Set by a newer request or by a failed read. Either way m_pending brings the search back
        // on the next pass, and the pause keeps repeated failures from spinning.
        if (m_repeat.exchange(false)) {
            Pause(BlockPauseMs);
            continue;
        }
        QMutexLocker lock(&m_waitMutex);
        while (!m_stop.load() && !m_pending.load() && !m_repeat.load())
            m_wake.wait(&m_waitMutex);
    }
}

ZNearestDataPointThread::Request ZNearestDataPointThread::GetRequest() const
{
    QMutexLocker lock(&m_requestMutex);
    return m_request;
}

void ZNearestDataPointThread::RetrySearch()
{
    m_pending.store(true);
    m_repeat.store(true);
}

bool ZNearestDataPointThread::GiveUpAfterFailedRead()
{
    if (++m_failedReads < MaximumFailedReads)
        return false;
    m_failedReads = 0;
    return true;
}

void ZNearestDataPointThread::Report(bool found, bool before, bool after)
{
    // The index and values are those of the last point a scan kept, even when found is false, so a
    // receiver has to test Found first.
    NearestDataPointFoundArgs args;
    args.PointIndex = m_foundIndex;
    args.ValueX = m_foundX;
    args.ValueY = m_foundY;
    args.Found = found;
    {
        QMutexLocker lock(&m_requestMutex);
        args.SuppressSearch = m_request.suppress;
    }
    args.HasPointsBefore = before;
    args.HasPointsAfter = after;
    QMutexLocker lock(&m_resultGuard);
    if (m_callback)
        m_callback->Invoke(args);
}

void ZNearestDataPointThread::Search()
{
    INearestPointSource* source = m_source.load();
    if (!source) {
        Report(false, false, false);
        return;
    }
    // A negative count ends the search without an answer; a count of 0 skips the loop and reports
    // "not found".
    const int n = source->GetAlignedCount();
    if (n < 0)
        return;
    m_pointCount.store(n);
    Request request;
    {
        QMutexLocker lock(&m_requestMutex);
        request = m_request;
    }
    if (request.suppress || m_stop.load() || m_repeat.load())
        return;

    double best = DBL_MAX;
    bool found = false;
    double smallestX = DBL_MAX;
    double largestX = -DBL_MAX;
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    int offset = 0;
    int remaining = n;
    while (remaining > 0) {
        if (m_stop.load() || m_repeat.load())
            return;
        int count = remaining < BlockSize ? remaining : BlockSize;
        const ZData::DataError error = source->ReadPointRange(offset, count, xs, ys);
        if (error != ZData::DataError::NoError || count <= 0) {
            // An empty read without an error is tried again at the same offset, whereas an error
            // restarts the whole search. With 100 empty reads in a row, 99 pauses of 10 ms pass
            // before giving up, about a second.
            if (++m_failedReads >= MaximumFailedReads) {
                m_failedReads = 0;
                Report(false, false, false);
                return;
            }
            if (error != ZData::DataError::NoError) {
                // The whole search runs again after the pause.
                m_pending.store(true);
                m_repeat.store(true);
                return;
            }
            Pause(BlockPauseMs);
            continue;
        }
        m_failedReads = 0;
        if (count > remaining)
            count = remaining;
        const int usable = std::min(count, std::min(xs.size(), ys.size()));
        const ZDataValue* xData = xs.constData();
        const ZDataValue* yData = ys.constData();
        for (int i = 0; i < count; ++i) {
            // Requests, stops and cancels are looked at every few hundred
            // points: a few microseconds at most.
            if ((i & 255) == 0) {
                if (m_stop.load(std::memory_order_relaxed) || m_repeat.load(std::memory_order_relaxed))
                    return;
                if (m_cancelled.load(std::memory_order_relaxed)) {
                    Report(false, false, false);
                    return;
                }
            }
            if (i >= usable)
                break;
            const ZDataValue& xv = xData[i];
            const ZDataValue& yv = yData[i];
            // An imaginary coordinate becomes NaN, for which every comparison below is false: it
            // can neither widen the x range nor win as nearest.
            const double x = xv.IsImaginary() ? kNaN : xv.GetRawValue();
            const double y = yv.IsImaginary() ? kNaN : yv.GetRawValue();
            if (x < smallestX - Tolerance)
                smallestX = x;
            if (x > largestX + Tolerance)
                largestX = x;
            // Tested after the range update, so excluded points still count as neighbours before
            // or after the found one.
            if (((xv.GetAttributes() | yv.GetAttributes()) & kExcludedMark) != 0)
                continue;
            const double dx = request.weightX * (request.x - x);
            const double dy = request.weightY * (request.y - y);
            // Squared distance orders points as the distance does, without a root. With weights 2
            // and 1, a request at (1, 1) and a point at (2, 4) give 4 + 9 = 13.
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                m_foundX = x;
                m_foundY = y;
                m_foundIndex = offset + i;
                found = true;
            }
        }
        offset += count;
        remaining -= count;
        Pause(BlockPauseMs);
    }
    // Neighbours are judged by x value, not by index, so unsorted data works too: for x values 3,
    // 1, 2 with the 2 found, both flags are true.
    const bool before = found && smallestX < m_foundX - Tolerance;
    const bool after = found && largestX > m_foundX + Tolerance;
    Report(found, before, after);
}
