#include "Analysis/ZInterpolationWorker.h"

#include "Analysis/InterpolateValues.h"
#include "DataStore/DataSet/IDataRead.h"
#include "Foundation/Numerics/NumericUtilities.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

bool Names(const InterpolationParameters& request, const ZData::IDataRead* column)
{
    return column && (request.x == column || request.y == column);
}

// CompareDoubles(x, target, kInterpolationTolerance), where the scan's loop
// can see it: 0 at the target, -1 below it, 1 above it.
inline int ScanSide(double x, double target)
{
    if (x == target || std::fabs(target - x) < kInterpolationTolerance)
        return 0;
    return x < target ? -1 : 1;
}

} // namespace

ZInterpolationWorker::ZInterpolationWorker() = default;

ZInterpolationWorker::~ZInterpolationWorker()
{
    Quit();
    wait();
    QMutexLocker lock(&m_callbackGuard);
    m_callback.reset();
}

void ZInterpolationWorker::SetCompletionCallback(
    std::unique_ptr<ZThreadCompletionCallback<InterpolationThreadCompletionArgs>> callback)
{
    QMutexLocker lock(&m_callbackGuard);
    m_callback = std::move(callback);
}

void ZInterpolationWorker::Post(const InterpolationParameters& request)
{
    QMutexLocker lock(&m_stateGuard);
    m_queued = request;
    m_hasQueued = true;
    m_cancel = true;
    m_wake.wakeOne();
}

void ZInterpolationWorker::Cancel()
{
    QMutexLocker lock(&m_stateGuard);
    m_cancel = true;
}

void ZInterpolationWorker::CancelFor(const ZData::IDataRead* column)
{
    QMutexLocker lock(&m_stateGuard);
    if (m_hasQueued && Names(m_queued, column))
        m_hasQueued = false;
    if (!m_scanning || !Names(m_running, column))
        return;
    m_cancel = true;
    while (m_scanning && Names(m_running, column))
        m_scanEnded.wait(&m_stateGuard);
}

void ZInterpolationWorker::Quit()
{
    QMutexLocker lock(&m_stateGuard);
    m_quit = true;
    m_cancel = true;
    m_wake.wakeOne();
}

void ZInterpolationWorker::run()
{
    for (;;) {
        InterpolationParameters request;
        {
            QMutexLocker lock(&m_stateGuard);
            while (!m_hasQueued && !m_quit)
                m_wake.wait(&m_stateGuard);
            if (m_quit)
                return;
            request = m_queued;
            m_running = request;
            m_hasQueued = false;
            m_cancel = false;
            m_scanning = true;
        }
        Scan(request);
        QMutexLocker lock(&m_stateGuard);
        m_scanning = false;
        m_running = InterpolationParameters();
        m_scanEnded.wakeAll();
    }
}

bool ZInterpolationWorker::IsCancelled()
{
    QMutexLocker lock(&m_stateGuard);
    return m_cancel;
}

void ZInterpolationWorker::Report(InterpolationThreadCompletionArgs& result)
{
    QMutexLocker lock(&m_callbackGuard);
    if (m_callback)
        m_callback->Invoke(result);
}

void ZInterpolationWorker::Scan(const InterpolationParameters& request)
{
    InterpolationThreadCompletionArgs result;
    result.type = request.type;
    result.xValue = request.xValue;
    if (request.type == 0 || request.type > 4 || !IsInterpolationValueValid(request.xValue)) {
        result.error = 12;
        Report(result);
        return;
    }
    if (!request.x || !request.y || !request.xIsDataSet || !request.yIsDataSet) {
        result.error = 8;
        Report(result);
        return;
    }
    const double target = request.xValue.ToDouble();
    const uint32_t total = std::min(request.x->GetDataCount(), request.y->GetDataCount());
    bool dataBefore = false;
    bool dataAfter = false;
    // The side of the target (ScanSide) of the last valid sample that may
    // start a pair; none at the start and after a sample at the target.
    constexpr int kNoPrevious = 2;
    int previousSide = kNoPrevious;
    ZDataValue previousX;
    ZDataValue previousY;
    uint32_t scanned = 0;
    // Samples to go before the next check of the cancel flag.
    uint32_t untilCheck = CheckInterval;
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    for (uint32_t start = 0; start < total;) {
        uint32_t xCount = std::min(total - start, BlockSize);
        uint32_t yCount = xCount;
        xs.clear();
        ys.clear();
        if (request.x->GetDataAtIndices(start, xCount, xs) != ZData::DataError::NoError ||
            request.y->GetDataAtIndices(start, yCount, ys) != ZData::DataError::NoError)
            break;
        const int block = std::min({int(xCount), int(yCount), xs.size(), ys.size()});
        if (block <= 0)
            break;
        const ZDataValue* const xBlock = xs.constData();
        const ZDataValue* const yBlock = ys.constData();
        for (int k = 0; k < block;) {
            // Run over the samples that stay on the previous one's side (or
            // are not valid) up to the next event: a sample on another side,
            // at the target, or the first of a pair. Those on the same side
            // change nothing but the pair's earlier sample.
            const int runEnd = std::min(block, k + int(untilCheck));
            int lastSameSide = -1;
            int event = -1;
            int side = 0;
            for (int i = k; i < runEnd; ++i) {
                if (!IsInterpolationValueValid(xBlock[i]) || !IsInterpolationValueValid(yBlock[i]))
                    continue;
                // A valid sample is not imaginary: its double is its value.
                side = ScanSide(xBlock[i].GetRawValue(), target);
                if (side != previousSide) {
                    event = i;
                    break;
                }
                lastSameSide = i;
            }
            if (lastSameSide >= 0) {
                previousX = xBlock[lastSameSide];
                previousY = yBlock[lastSameSide];
            }
            const int visited = (event >= 0 ? event + 1 : runEnd) - k;
            k += visited;
            scanned += uint32_t(visited);
            untilCheck -= uint32_t(visited);
            if (event >= 0) {
                const ZDataValue& x = xBlock[event];
                const ZDataValue& y = yBlock[event];
                dataBefore |= side < 0;
                dataAfter |= side > 0;
                if (side == 0) {
                    // A sample at x gives its own y; the next pair starts after it.
                    result.values.append(y);
                    previousSide = kNoPrevious;
                } else {
                    if (previousSide != kNoPrevious)
                        result.values.append(
                            InterpolateByType(request.type, request.xValue, previousX, x, previousY, y));
                    previousX = x;
                    previousY = y;
                    previousSide = side;
                }
            }
            if (untilCheck == 0) {
                untilCheck = CheckInterval;
                if (m_checkHook)
                    m_checkHook(scanned);
                if (IsCancelled())
                    return;
            }
        }
        start += uint32_t(block);
    }
    result.dataBefore = dataBefore;
    result.dataAfter = dataAfter;
    result.error = result.values.isEmpty() ? 5 : 0;
    Report(result);
}
