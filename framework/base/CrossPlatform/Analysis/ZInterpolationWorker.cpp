#include "Analysis/ZInterpolationWorker.h"

#include "Analysis/InterpolateValues.h"
#include "DataStore/DataSet/IDataRead.h"
#include "Foundation/Numerics/NumericUtilities.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool ZInterpolationWorker::ReadBlock(const ZData::IDataRead& column, uint32_t first, uint32_t& count,
                                     ColumnBlock& block)
{
    ZData::DataError error = ZData::DataError::NoError;
    if (column.ReadPlainValues(first, count, block.values.get(), block.flags.get(), block.plain, error))
        return error == ZData::DataError::NoError;
    block.records.clear();
    const uint32_t room = std::min(count, BlockSize);
    if (column.GetDataAtIndices(first, count, block.records) != ZData::DataError::NoError)
        return false;
    count = std::min({count, room, uint32_t(block.records.size())});
    bool plain = true;
    const ZDataValue* records = block.records.constData();
    for (uint32_t i = 0; i < count; ++i) {
        block.values[i] = records[i].GetRawValue();
        block.flags[i] = records[i].GetFlags();
        plain = plain && records[i].GetFlags() == ZDataValue::Real;
    }
    block.plain = plain;
    return true;
}

namespace {

// Whether the sample at i (its x and y both) may take part in the scan.
// Plain blocks hold only real values, whose validity is their doubles' not
// being NaN.
template <bool Plain>
inline bool IsValidAt(const double* xs, const uint32_t* xFlags, const double* ys, const uint32_t* yFlags,
                      int i)
{
    if constexpr (Plain)
        return !std::isnan(xs[i]) && !std::isnan(ys[i]);
    else
        return IsInterpolationValueValid(ZDataValue::FromRaw(xFlags[i], xs[i])) &&
               IsInterpolationValueValid(ZDataValue::FromRaw(yFlags[i], ys[i]));
}

// For plain blocks: the first index from k, in steps of 8, from which on a
// group of 8 holds a valid sample on another side of the target than
// previousSide (-1 or 1), or the last whole group's end; every valid sample
// before it lies on previousSide. The test is ScanSide's, two samples at a
// time: at the target, or below it where previousSide is above (and the
// other way round).
int SkipSameSideGroups(const double* xs, const double* ys, int k, int end, double target, int previousSide)
{
    int i = k;
#if defined(__SSE2__)
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d targets = _mm_set1_pd(target);
    const __m128d tolerance = _mm_set1_pd(kInterpolationTolerance);
    const bool belowChanges = previousSide > 0;
    for (; i + 8 <= end; i += 8) {
        __m128d changes = _mm_setzero_pd();
        for (int j = 0; j < 8; j += 2) {
            const __m128d x = _mm_loadu_pd(xs + i + j);
            const __m128d y = _mm_loadu_pd(ys + i + j);
            const __m128d valid = _mm_and_pd(_mm_cmpord_pd(x, x), _mm_cmpord_pd(y, y));
            const __m128d distance = _mm_and_pd(_mm_sub_pd(targets, x), absMask);
            const __m128d at = _mm_or_pd(_mm_cmpeq_pd(x, targets), _mm_cmplt_pd(distance, tolerance));
            const __m128d across = belowChanges ? _mm_cmplt_pd(x, targets) : _mm_cmpnlt_pd(x, targets);
            changes = _mm_or_pd(changes, _mm_and_pd(valid, _mm_or_pd(at, across)));
        }
        if (_mm_movemask_pd(changes) != 0)
            break;
    }
#else
    (void)xs;
    (void)ys;
    (void)end;
    (void)target;
    (void)previousSide;
#endif
    return i;
}

// The first valid sample from k to end on another side of the target than
// previousSide: its index, or -1 when there is none; side becomes its side.
template <bool Plain>
int FindSideChange(const double* xs, const uint32_t* xFlags, const double* ys, const uint32_t* yFlags, int k,
                   int end, double target, int previousSide, int& side)
{
    int i = k;
    if constexpr (Plain) {
        if (previousSide == -1 || previousSide == 1)
            i = SkipSameSideGroups(xs, ys, k, end, target, previousSide);
    }
    for (; i < end; ++i) {
        if (!IsValidAt<Plain>(xs, xFlags, ys, yFlags, i))
            continue;
        // A valid sample is not imaginary: its double is its value.
        const int here = ScanSide(xs[i], target);
        if (here != previousSide) {
            side = here;
            return i;
        }
    }
    return -1;
}

// The last valid sample before end and not before k, or -1.
template <bool Plain>
int LastValidBefore(const double* xs, const uint32_t* xFlags, const double* ys, const uint32_t* yFlags, int k,
                    int end)
{
    for (int i = end - 1; i >= k; --i)
        if (IsValidAt<Plain>(xs, xFlags, ys, yFlags, i))
            return i;
    return -1;
}

} // namespace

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
    for (uint32_t start = 0; start < total;) {
        uint32_t xCount = std::min(total - start, BlockSize);
        uint32_t yCount = xCount;
        if (!ReadBlock(*request.x, start, xCount, m_xBlock) ||
            !ReadBlock(*request.y, start, yCount, m_yBlock))
            break;
        const int block = int(std::min({xCount, yCount, BlockSize}));
        if (block <= 0)
            break;
        const double* const xs = m_xBlock.values.get();
        const uint32_t* const xFlags = m_xBlock.flags.get();
        const double* const ys = m_yBlock.values.get();
        const uint32_t* const yFlags = m_yBlock.flags.get();
        const bool plain = m_xBlock.plain && m_yBlock.plain;
        for (int k = 0; k < block;) {
            // Run over the samples that stay on the previous one's side (or
            // are not valid) up to the next event: a sample on another side,
            // at the target, or the first of a pair. Those on the same side
            // change nothing but the pair's earlier sample.
            const int runEnd = std::min(block, k + int(untilCheck));
            int side = 0;
            const int event =
                plain ? FindSideChange<true>(xs, xFlags, ys, yFlags, k, runEnd, target, previousSide, side)
                      : FindSideChange<false>(xs, xFlags, ys, yFlags, k, runEnd, target, previousSide, side);
            // Every valid sample passed lies on the previous side: the last
            // of them is the pair's earlier sample now.
            const int passedEnd = event >= 0 ? event : runEnd;
            const int lastSameSide = plain ? LastValidBefore<true>(xs, xFlags, ys, yFlags, k, passedEnd)
                                           : LastValidBefore<false>(xs, xFlags, ys, yFlags, k, passedEnd);
            if (lastSameSide >= 0) {
                previousX = ZDataValue::FromRaw(xFlags[lastSameSide], xs[lastSameSide]);
                previousY = ZDataValue::FromRaw(yFlags[lastSameSide], ys[lastSameSide]);
            }
            const int visited = (event >= 0 ? event + 1 : runEnd) - k;
            k += visited;
            scanned += uint32_t(visited);
            untilCheck -= uint32_t(visited);
            if (event >= 0) {
                const ZDataValue x = ZDataValue::FromRaw(xFlags[event], xs[event]);
                const ZDataValue y = ZDataValue::FromRaw(yFlags[event], ys[event]);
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
