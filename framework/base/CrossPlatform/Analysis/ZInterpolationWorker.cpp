#include "Analysis/ZInterpolationWorker.h"

#include "Analysis/InterpolateValues.h"
#include "DataStore/DataSet/IDataRead.h"
#include "Foundation/Numerics/NumericUtilities.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

bool Names(const InterpolationParameters& request, const ZData::IDataRead* column)
{
    return column && (request.x == column || request.y == column);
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
    bool havePrevious = false;
    ZDataValue previousX;
    ZDataValue previousY;
    uint32_t scanned = 0;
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
        for (int k = 0; k < block; ++k) {
            if (++scanned % CheckInterval == 0) {
                if (m_checkHook)
                    m_checkHook(scanned);
                if (IsCancelled())
                    return;
            }
            const ZDataValue& x = xs.at(k);
            const ZDataValue& y = ys.at(k);
            if (!IsInterpolationValueValid(x) || !IsInterpolationValueValid(y))
                continue;
            const int side = CompareDoubles(x.ToDouble(), target, kInterpolationTolerance);
            if (side < 0)
                result.dataBefore = true;
            else if (side > 0)
                result.dataAfter = true;
            if (side == 0) {
                // A sample at x gives its own y; the next pair starts after it.
                result.values.append(y);
                havePrevious = false;
                continue;
            }
            if (havePrevious) {
                const int previousSide =
                    CompareDoubles(previousX.ToDouble(), target, kInterpolationTolerance);
                if (previousSide != side && previousSide != 0)
                    result.values.append(
                        InterpolateByType(request.type, request.xValue, previousX, x, previousY, y));
            }
            previousX = x;
            previousY = y;
            havePrevious = true;
        }
        start += uint32_t(block);
    }
    result.error = result.values.isEmpty() ? 5 : 0;
    Report(result);
}
