/*
 * Answers interpolation requests on one of two paths. A bad request, or one with an ordered x, is
 * settled inside RequestInterpolation; any other goes to a worker made on first need, whose answer
 * comes back through OnWorkerDone. Both paths end by raising ResultReady, if it has handlers, and
 * starting the idle countdown, which ArmDeadline sets and CheckIdle tests on timer ticks. A new
 * request switches the countdown off first, so a long scan does not count as idle time.
 */
#include "Analysis/ZInterpolationController.h"

#include "Analysis/InterpolateValues.h"
#include "Analysis/ZInterpolationWorker.h"
#include "DataStore/DataSet/IDataRead.h"
#include "Foundation/Numerics/NumericUtilities.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

int64_t MonotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

ZInterpolationController::ZInterpolationController(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&MonotonicMs)), m_timer(ZTimer::Repeating)
{
    m_timer.SetInterval(TimerIntervalMs);
    m_timer.Elapsed.AddHandler(MakeDelegate(this, &ZInterpolationController::OnTimer));
    // Ticks have no effect yet: the deadline is unset, so CheckIdle returns at once until
    // ArmDeadline has run.
    m_timer.Start();
}

ZInterpolationController::~ZInterpolationController()
{
    m_pending.reset();
    m_timer.Stop();
    m_timer.Elapsed.RemoveHandler(MakeDelegate(this, &ZInterpolationController::OnTimer));
    if (m_worker) {
        // The scan is cancelled first so that destroying the worker need not wait for all of it,
        // and the callback is removed before the worker goes so that no result reaches a
        // controller being destroyed.
        m_worker->Cancel();
        m_worker->SetCompletionCallback(nullptr);
        m_worker.reset();
    }
}

void ZInterpolationController::ArmDeadline()
{
    // At clock 2000 the deadline becomes 17000. Ticks are a second apart, so Idle can come about
    // that much later.
    m_deadline = m_clock() + IdleMs;
    m_timer.Start();
}

void ZInterpolationController::RequestInterpolation(const InterpolationParameters& request)
{
    m_timer.Stop();
    m_deadline = NoDeadline;
    ZData::ZInterpolatedValuesResultArgs result;
    result.type = request.type;
    result.xValue = request.xValue;
    // The order of the tests decides the error: a bad type or x gives 12 even when y is missing as
    // well.
    if (request.type == 0 || request.type > 4 || !IsInterpolationValueValid(request.xValue)) {
        result.error = 12;
    } else if (!request.y || !request.yIsDataSet) {
        result.error = 8;
    } else if (request.x && request.xOrdered) {
        SearchOrdered(request, result);
    } else {
        // Made once and kept for later requests. Hook and callback are in place before the thread
        // starts; a hook set afterwards does not reach this worker.
        if (!m_worker) {
            m_worker = std::make_unique<ZInterpolationWorker>();
            m_worker->SetCheckHook(m_checkHook);
            m_worker->SetCompletionCallback(
                std::make_unique<ZThreadCompletionCallback<InterpolationThreadCompletionArgs>>(
                    this, &ZInterpolationController::OnWorkerDone));
            m_worker->start(QThread::InheritPriority);
        }
        // The copy lets CancelRequestFor tell which columns the request uses.
        m_pending = std::make_unique<InterpolationParameters>(request);
        m_worker->Post(request);
        // The countdown stays off here; OnWorkerDone starts it when the answer arrives.
        return;
    }
    if (ResultReady.GetHandlerCount() > 0)
        ResultReady.Raise(*this, result);
    ArmDeadline();
}

void ZInterpolationController::SearchOrdered(const InterpolationParameters& request,
                                             ZData::ZInterpolatedValuesResultArgs& result)
{
    // Each early return below leaves this error in place, so a failed read is reported like a
    // value not found.
    result.error = 5;
    ZData::IDataRead& xs = *request.x;
    ZData::IDataRead& ys = *request.y;
    const uint32_t count = std::min(xs.GetDataCount(), ys.GetDataCount());
    const double target = request.xValue.ToDouble();
    // The last index whose x is at or below the target (within the tolerance).
    int64_t low = 0;
    // Signed 64-bit, so that an empty column gives -1 and skips the search, where an unsigned
    // count would wrap.
    int64_t high = int64_t(count) - 1;
    int64_t at = -1;
    while (low <= high) {
        const int64_t middle = low + (high - low) / 2;
        ZDataValue x;
        if (xs.GetDataAtIndex(uint32_t(middle), x) != ZData::DataError::NoError)
            return;
        // Needs x in ascending order. An equal x moves the search up, so duplicates end at the
        // last one: x = 1, 2, 2, 4 with target 3 tests indices 1, 2 and 3 and leaves at = 2.
        if (CompareDoubles(x.ToDouble(), target, kInterpolationTolerance) <= 0) {
            at = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (at < 0)
        return;

    // Backwards to the last valid pair at or before that index.
    int64_t below = -1;
    ZDataValue x0;
    ZDataValue y0;
    QVector<ZDataValue> xBlock;
    QVector<ZDataValue> yBlock;
    for (int64_t end = at; end >= 0 && below < 0;) {
        // From at = 250000 the blocks are 150001 to 250000, 50001 to 150000 and 0 to 50000, read
        // only until a valid pair turns up.
        const int64_t first = std::max<int64_t>(0, end - int64_t(BlockSize) + 1);
        uint32_t xCount = uint32_t(end - first + 1);
        uint32_t yCount = xCount;
        xBlock.clear();
        yBlock.clear();
        if (xs.GetDataAtIndices(uint32_t(first), xCount, xBlock) != ZData::DataError::NoError ||
            ys.GetDataAtIndices(uint32_t(first), yCount, yBlock) != ZData::DataError::NoError)
            return;
        // The smallest of the four bounds keeps k inside both blocks even when a read returns
        // fewer values than asked for.
        const int n = std::min({int(xCount), int(yCount), xBlock.size(), yBlock.size()});
        for (int k = n - 1; k >= 0; --k) {
            if (IsInterpolationValueValid(xBlock.at(k)) && IsInterpolationValueValid(yBlock.at(k))) {
                below = first + k;
                x0 = xBlock.at(k);
                y0 = yBlock.at(k);
                break;
            }
        }
        end = first - 1;
    }
    if (below < 0)
        return;
    // On a match the stored y is the answer, and the interpolation type plays no part.
    if (CompareDoubles(x0.ToDouble(), target, kInterpolationTolerance) == 0) {
        result.values.append(y0);
        result.dataBefore = below > 0;
        result.dataAfter = below + 1 < int64_t(count);
        result.error = 0;
        return;
    }

    // Forwards to the next valid pair.
    for (int64_t first = below + 1; first < int64_t(count);) {
        uint32_t xCount = uint32_t(std::min<int64_t>(int64_t(count) - first, int64_t(BlockSize)));
        uint32_t yCount = xCount;
        xBlock.clear();
        yBlock.clear();
        if (xs.GetDataAtIndices(uint32_t(first), xCount, xBlock) != ZData::DataError::NoError ||
            ys.GetDataAtIndices(uint32_t(first), yCount, yBlock) != ZData::DataError::NoError)
            return;
        const int n = std::min({int(xCount), int(yCount), xBlock.size(), yBlock.size()});
        // The loop moves on by n, so an empty block would make it repeat the same read for ever.
        if (n <= 0)
            return;
        for (int k = 0; k < n; ++k) {
            if (IsInterpolationValueValid(xBlock.at(k)) && IsInterpolationValueValid(yBlock.at(k))) {
                // Pairs after below and up to at were all invalid, so this one lies above the
                // target. With pairs (1, 10), (2, invalid), (4, 40) and target 3, at is 1, below
                // is 0, and the ends used are (1, 10) and (4, 40).
                result.values.append(
                    InterpolateByType(request.type, request.xValue, x0, xBlock.at(k), y0, yBlock.at(k)));
                result.dataBefore = true;
                result.dataAfter = true;
                result.error = 0;
                return;
            }
        }
        first += n;
    }
}

void ZInterpolationController::CancelRequest()
{
    m_pending.reset();
    if (m_worker)
        m_worker->Cancel();
    ArmDeadline();
}

void ZInterpolationController::CancelRequestFor(const ZData::IDataRead* column)
{
    if (m_pending && column && (m_pending->x == column || m_pending->y == column))
        CancelRequest();
    // Also needed when the pending request names other columns, since a scan for an earlier
    // request may still be reading this one.
    if (m_worker)
        m_worker->CancelFor(column);
}

bool ZInterpolationController::GetPendingParameters(InterpolationParameters& parameters) const
{
    if (!m_pending)
        return false;
    parameters = *m_pending;
    return true;
}

void ZInterpolationController::OnWorkerDone(InterpolationThreadCompletionArgs done)
{
    // Without handlers the answer is dropped, but the countdown still starts.
    if (ResultReady.GetHandlerCount() > 0) {
        ZData::ZInterpolatedValuesResultArgs result;
        result.error = done.error;
        result.values = done.values;
        result.type = done.type;
        result.xValue = done.xValue;
        result.fromWorker = true;
        result.dataBefore = done.dataBefore;
        result.dataAfter = done.dataAfter;
        ResultReady.Raise(*this, result);
    }
    ArmDeadline();
}

void ZInterpolationController::OnTimer(ZTimer&, ZTimerElapsedEventArgs&)
{
    CheckIdle();
}

void ZInterpolationController::CheckIdle()
{
    if (m_deadline == NoDeadline || m_clock() < m_deadline)
        return;
    // Deadline and timer are settled before Idle is raised, and no member is touched afterwards,
    // because a handler may delete the controller.
    m_deadline = NoDeadline;
    m_timer.Stop();
    if (Idle.GetHandlerCount() > 0)
        Idle.Raise(*this);
}
