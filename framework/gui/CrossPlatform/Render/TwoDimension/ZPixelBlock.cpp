#include "Render/TwoDimension/ZPixelBlock.h"

#include "DataStore/Values/ZDataValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define KINETRA_PIXEL_BLOCK_SSE2 1
#else
#define KINETRA_PIXEL_BLOCK_SSE2 0
#endif

// Four points at a time where the processor has AVX2, chosen when the
// program runs; the same separate multiplies and adds as the two-point
// path (no fused multiply-add), so the same bits.
#if KINETRA_PIXEL_BLOCK_SSE2 && (defined(__GNUC__) || defined(__clang__)) &&                                 \
    (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define KINETRA_PIXEL_BLOCK_AVX2 1
#define KINETRA_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define KINETRA_PIXEL_BLOCK_AVX2 0
#endif

namespace {

constexpr uintptr_t kPageBytes = 4096;

// The first index from from on in pixels whose address lies half a page past
// source's, modulo a page.
size_t StaggeredStart(const double* pixels, size_t from, const void* source)
{
    const uintptr_t wanted = (uintptr_t(source) + kPageBytes / 2) % kPageBytes;
    const uintptr_t at = uintptr_t(pixels + from) % kPageBytes;
    return from + ((wanted - at) % kPageBytes) / sizeof(double);
}

bool& WideVectorsAllowed()
{
    static bool allowed = true;
    return allowed;
}

bool ProcessorHasWideVectors()
{
#if KINETRA_PIXEL_BLOCK_AVX2
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// The plain bits of n points: both values real numbers without attribute
// bits, and finite (inf - inf and NaN - NaN are NaN).
uint64_t PlainBits(const double* xs, const uint32_t* xFlags, const double* ys, const uint32_t* yFlags, int n)
{
    uint64_t plain = 0;
    for (int b = 0; b < n; ++b) {
        const double u = xs[b];
        const double v = ys[b];
        const bool real = ((xFlags[b] ^ ZDataValue::Real) | (yFlags[b] ^ ZDataValue::Real)) == 0;
        plain |= uint64_t(real && (u - u) + (v - v) == 0.0) << b;
    }
    return plain;
}

// Maps the points b to n - 1 of xs and ys to px and py with Axis::Map's
// arithmetic, adding u - u and v - v of each into check (0 while every value
// is finite: inf - inf and NaN - NaN are NaN).
void MapPointsFrom(int b, const double* xs, const double* ys, int n, const ZPixelBlock::Axis& independent,
                   const ZPixelBlock::Axis& dependent, double* px, double* py, double& check)
{
    for (; b < n; ++b) {
        check += (xs[b] - xs[b]) + (ys[b] - ys[b]);
        px[b] = independent.Map(xs[b]);
        py[b] = dependent.Map(ys[b]);
    }
}

#if KINETRA_PIXEL_BLOCK_SSE2
// Two points at a time: max(lowest, p) is std::max(p, lowest) and
// min(highest, m) is std::min(m, highest) for every input, signed zeros and
// NaN included. Few values stay live, so nothing is spilled. True when every
// value is finite.
bool MapPoints(const double* xs, const double* ys, int n, const ZPixelBlock::Axis& independent,
               const ZPixelBlock::Axis& dependent, double* px, double* py)
{
    const __m128d xOrigin = _mm_set1_pd(independent.origin);
    const __m128d xMinimum = _mm_set1_pd(independent.minimum);
    const __m128d xScale = _mm_set1_pd(independent.scale);
    const __m128d xLowest = _mm_set1_pd(independent.lowest);
    const __m128d xHighest = _mm_set1_pd(independent.highest);
    const __m128d yOrigin = _mm_set1_pd(dependent.origin);
    const __m128d yMinimum = _mm_set1_pd(dependent.minimum);
    const __m128d yScale = _mm_set1_pd(dependent.scale);
    const __m128d yLowest = _mm_set1_pd(dependent.lowest);
    const __m128d yHighest = _mm_set1_pd(dependent.highest);
    __m128d checks = _mm_setzero_pd();
    int b = 0;
    for (; b + 1 < n; b += 2) {
        const __m128d u = _mm_loadu_pd(xs + b);
        const __m128d v = _mm_loadu_pd(ys + b);
        checks = _mm_add_pd(checks, _mm_add_pd(_mm_sub_pd(u, u), _mm_sub_pd(v, v)));
        const __m128d x = _mm_add_pd(xOrigin, _mm_mul_pd(_mm_sub_pd(u, xMinimum), xScale));
        const __m128d y = _mm_add_pd(yOrigin, _mm_mul_pd(_mm_sub_pd(v, yMinimum), yScale));
        _mm_storeu_pd(px + b, _mm_min_pd(xHighest, _mm_max_pd(xLowest, x)));
        _mm_storeu_pd(py + b, _mm_min_pd(yHighest, _mm_max_pd(yLowest, y)));
    }
    double sums[2];
    _mm_storeu_pd(sums, checks);
    double check = sums[0] + sums[1];
    MapPointsFrom(b, xs, ys, n, independent, dependent, px, py, check);
    return check == 0.0;
}

// The spacing test of points b on (the two points before b readable)
// against the point before each and the one before that (the very
// expression of the test against the last point: |dx| + |dy| <= spacing),
// into near and nearSecond, and the points' lowest and highest x and y (a
// NaN is passed over: the accumulator is the operand min and max answer
// with then). Two points at a time; returns where it stopped.
int MarkPoints(const double* px, const double* py, int b, int n, double spacing, uint64_t& near,
               uint64_t& nearSecond, uint64_t& nearThird, double& lowX, double& highX, double& lowY,
               double& highY)
{
    const __m128d signless = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d limit = _mm_set1_pd(spacing);
    __m128d low = _mm_set1_pd(lowX);
    __m128d high = _mm_set1_pd(highX);
    __m128d lowYs = _mm_set1_pd(lowY);
    __m128d highYs = _mm_set1_pd(highY);
    // The bits in registers: through the references each step would wait
    // on the store of the one before.
    uint64_t nearBits = 0;
    uint64_t nearSecondBits = 0;
    uint64_t nearThirdBits = 0;
    for (; b + 1 < n; b += 2) {
        const __m128d x = _mm_loadu_pd(px + b);
        const __m128d y = _mm_loadu_pd(py + b);
        const __m128d dx = _mm_sub_pd(x, _mm_loadu_pd(px + b - 1));
        const __m128d dy = _mm_sub_pd(y, _mm_loadu_pd(py + b - 1));
        const __m128d length = _mm_add_pd(_mm_and_pd(dx, signless), _mm_and_pd(dy, signless));
        nearBits |= uint64_t(_mm_movemask_pd(_mm_cmple_pd(length, limit))) << b;
        const __m128d dx2 = _mm_sub_pd(x, _mm_loadu_pd(px + b - 2));
        const __m128d dy2 = _mm_sub_pd(y, _mm_loadu_pd(py + b - 2));
        const __m128d length2 = _mm_add_pd(_mm_and_pd(dx2, signless), _mm_and_pd(dy2, signless));
        nearSecondBits |= uint64_t(_mm_movemask_pd(_mm_cmple_pd(length2, limit))) << b;
        const __m128d dx3 = _mm_sub_pd(x, _mm_loadu_pd(px + b - 3));
        const __m128d dy3 = _mm_sub_pd(y, _mm_loadu_pd(py + b - 3));
        const __m128d length3 = _mm_add_pd(_mm_and_pd(dx3, signless), _mm_and_pd(dy3, signless));
        nearThirdBits |= uint64_t(_mm_movemask_pd(_mm_cmple_pd(length3, limit))) << b;
        low = _mm_min_pd(x, low);
        high = _mm_max_pd(x, high);
        lowYs = _mm_min_pd(y, lowYs);
        highYs = _mm_max_pd(y, highYs);
    }
    near |= nearBits;
    nearSecond |= nearSecondBits;
    nearThird |= nearThirdBits;
    double lanes[2];
    _mm_storeu_pd(lanes, low);
    lowX = std::min(lanes[0], lanes[1]);
    _mm_storeu_pd(lanes, high);
    highX = std::max(lanes[0], lanes[1]);
    _mm_storeu_pd(lanes, lowYs);
    lowY = std::min(lanes[0], lanes[1]);
    _mm_storeu_pd(lanes, highYs);
    highY = std::max(lanes[0], lanes[1]);
    return b;
}
#endif

#if KINETRA_PIXEL_BLOCK_AVX2
// The lanes whose point lies within the limit of the other point, measured
// as |dx| + |dy|, as bits 0 to 3.
KINETRA_TARGET_AVX2
inline uint64_t NearLanes(__m256d x, __m256d y, __m256d otherX, __m256d otherY, __m256d signless,
                          __m256d limit)
{
    const __m256d dx = _mm256_sub_pd(x, otherX);
    const __m256d dy = _mm256_sub_pd(y, otherY);
    const __m256d length = _mm256_add_pd(_mm256_and_pd(dx, signless), _mm256_and_pd(dy, signless));
    return uint64_t(_mm256_movemask_pd(_mm256_cmp_pd(length, limit, _CMP_LE_OQ)));
}

KINETRA_TARGET_AVX2
bool MapPointsWide(const double* xs, const double* ys, int n, const ZPixelBlock::Axis& independent,
                   const ZPixelBlock::Axis& dependent, double* px, double* py)
{
    const __m256d xOrigin = _mm256_set1_pd(independent.origin);
    const __m256d xMinimum = _mm256_set1_pd(independent.minimum);
    const __m256d xScale = _mm256_set1_pd(independent.scale);
    const __m256d xLowest = _mm256_set1_pd(independent.lowest);
    const __m256d xHighest = _mm256_set1_pd(independent.highest);
    const __m256d yOrigin = _mm256_set1_pd(dependent.origin);
    const __m256d yMinimum = _mm256_set1_pd(dependent.minimum);
    const __m256d yScale = _mm256_set1_pd(dependent.scale);
    const __m256d yLowest = _mm256_set1_pd(dependent.lowest);
    const __m256d yHighest = _mm256_set1_pd(dependent.highest);
    __m256d checks = _mm256_setzero_pd();
    int b = 0;
    for (; b + 3 < n; b += 4) {
        const __m256d u = _mm256_loadu_pd(xs + b);
        const __m256d v = _mm256_loadu_pd(ys + b);
        checks = _mm256_add_pd(checks, _mm256_add_pd(_mm256_sub_pd(u, u), _mm256_sub_pd(v, v)));
        const __m256d x = _mm256_add_pd(xOrigin, _mm256_mul_pd(_mm256_sub_pd(u, xMinimum), xScale));
        const __m256d y = _mm256_add_pd(yOrigin, _mm256_mul_pd(_mm256_sub_pd(v, yMinimum), yScale));
        _mm256_storeu_pd(px + b, _mm256_min_pd(xHighest, _mm256_max_pd(xLowest, x)));
        _mm256_storeu_pd(py + b, _mm256_min_pd(yHighest, _mm256_max_pd(yLowest, y)));
    }
    double sums[4];
    _mm256_storeu_pd(sums, checks);
    double check = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    MapPointsFrom(b, xs, ys, n, independent, dependent, px, py, check);
    return check == 0.0;
}

KINETRA_TARGET_AVX2
int MarkPointsWide(const double* px, const double* py, int b, int n, double spacing, uint64_t& near,
                   uint64_t& nearSecond, uint64_t& nearThird, double& lowX, double& highX, double& lowY,
                   double& highY)
{
    const __m256d signless = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d limit = _mm256_set1_pd(spacing);
    __m256d low = _mm256_set1_pd(lowX);
    __m256d high = _mm256_set1_pd(highX);
    __m256d lowYs = _mm256_set1_pd(lowY);
    __m256d highYs = _mm256_set1_pd(highY);
    uint64_t nearBits = 0;
    uint64_t nearSecondBits = 0;
    uint64_t nearThirdBits = 0;
    for (; b + 3 < n; b += 4) {
        const __m256d x = _mm256_loadu_pd(px + b);
        const __m256d y = _mm256_loadu_pd(py + b);
        nearBits |= NearLanes(x, y, _mm256_loadu_pd(px + b - 1), _mm256_loadu_pd(py + b - 1), signless, limit)
                    << b;
        nearSecondBits |=
            NearLanes(x, y, _mm256_loadu_pd(px + b - 2), _mm256_loadu_pd(py + b - 2), signless, limit) << b;
        nearThirdBits |=
            NearLanes(x, y, _mm256_loadu_pd(px + b - 3), _mm256_loadu_pd(py + b - 3), signless, limit) << b;
        low = _mm256_min_pd(x, low);
        high = _mm256_max_pd(x, high);
        lowYs = _mm256_min_pd(y, lowYs);
        highYs = _mm256_max_pd(y, highYs);
    }
    near |= nearBits;
    nearSecond |= nearSecondBits;
    nearThird |= nearThirdBits;
    double lanes[4];
    _mm256_storeu_pd(lanes, low);
    lowX = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
    _mm256_storeu_pd(lanes, high);
    highX = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    _mm256_storeu_pd(lanes, lowYs);
    lowY = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
    _mm256_storeu_pd(lanes, highYs);
    highY = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    return b;
}
#endif

#if KINETRA_PIXEL_BLOCK_AVX2
// MapPointsWide and MarkPointsWide in one pass over a whole word of 64
// points that is not the block's first: the pixels of the points one and two
// before each come from the vectors of the step before rather than from
// memory. The very same operations in the same order, so the same bits.
// The pixels of the four points before the word are at px - 4 and py - 4.
KINETRA_TARGET_AVX2
bool MapMarkWordWide(const double* xs, const double* ys, const ZPixelBlock::Axis& independent,
                     const ZPixelBlock::Axis& dependent, double spacing, double* px, double* py,
                     uint64_t& near, uint64_t& nearSecond, uint64_t& nearThird, double& lowX, double& highX,
                     double& lowY, double& highY)
{
    const __m256d xOrigin = _mm256_set1_pd(independent.origin);
    const __m256d xMinimum = _mm256_set1_pd(independent.minimum);
    const __m256d xScale = _mm256_set1_pd(independent.scale);
    const __m256d xLowest = _mm256_set1_pd(independent.lowest);
    const __m256d xHighest = _mm256_set1_pd(independent.highest);
    const __m256d yOrigin = _mm256_set1_pd(dependent.origin);
    const __m256d yMinimum = _mm256_set1_pd(dependent.minimum);
    const __m256d yScale = _mm256_set1_pd(dependent.scale);
    const __m256d yLowest = _mm256_set1_pd(dependent.lowest);
    const __m256d yHighest = _mm256_set1_pd(dependent.highest);
    const __m256d signless = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d limit = _mm256_set1_pd(spacing);
    __m256d checks = _mm256_setzero_pd();
    __m256d low = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    __m256d high = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
    __m256d lowYs = low;
    __m256d highYs = high;
    __m256d previousX = _mm256_loadu_pd(px - 4);
    __m256d previousY = _mm256_loadu_pd(py - 4);
    uint64_t nearBits = 0;
    uint64_t nearSecondBits = 0;
    uint64_t nearThirdBits = 0;
    for (int b = 0; b < 64; b += 4) {
        const __m256d u = _mm256_loadu_pd(xs + b);
        const __m256d v = _mm256_loadu_pd(ys + b);
        checks = _mm256_add_pd(checks, _mm256_add_pd(_mm256_sub_pd(u, u), _mm256_sub_pd(v, v)));
        const __m256d mappedX = _mm256_add_pd(xOrigin, _mm256_mul_pd(_mm256_sub_pd(u, xMinimum), xScale));
        const __m256d mappedY = _mm256_add_pd(yOrigin, _mm256_mul_pd(_mm256_sub_pd(v, yMinimum), yScale));
        const __m256d x = _mm256_min_pd(xHighest, _mm256_max_pd(xLowest, mappedX));
        const __m256d y = _mm256_min_pd(yHighest, _mm256_max_pd(yLowest, mappedY));
        _mm256_storeu_pd(px + b, x);
        _mm256_storeu_pd(py + b, y);
        // Points b - 2 to b + 1, and b - 1 to b + 2.
        const __m256d secondX = _mm256_permute2f128_pd(previousX, x, 0x21);
        const __m256d secondY = _mm256_permute2f128_pd(previousY, y, 0x21);
        const __m256d firstX = _mm256_shuffle_pd(secondX, x, 0x5);
        const __m256d firstY = _mm256_shuffle_pd(secondY, y, 0x5);
        nearBits |= NearLanes(x, y, firstX, firstY, signless, limit) << b;
        nearSecondBits |= NearLanes(x, y, secondX, secondY, signless, limit) << b;
        // Points b - 3 to b.
        const __m256d thirdX = _mm256_shuffle_pd(previousX, secondX, 0x5);
        const __m256d thirdY = _mm256_shuffle_pd(previousY, secondY, 0x5);
        nearThirdBits |= NearLanes(x, y, thirdX, thirdY, signless, limit) << b;
        low = _mm256_min_pd(x, low);
        high = _mm256_max_pd(x, high);
        lowYs = _mm256_min_pd(y, lowYs);
        highYs = _mm256_max_pd(y, highYs);
        previousX = x;
        previousY = y;
    }
    near = nearBits;
    nearSecond = nearSecondBits;
    nearThird = nearThirdBits;
    double lanes[4];
    _mm256_storeu_pd(lanes, low);
    lowX = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
    _mm256_storeu_pd(lanes, high);
    highX = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    _mm256_storeu_pd(lanes, lowYs);
    lowY = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
    _mm256_storeu_pd(lanes, highYs);
    highY = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    _mm256_storeu_pd(lanes, checks);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]) == 0.0;
}
#endif

#if KINETRA_PIXEL_BLOCK_SSE2
// The near bits of points b to n - 1 from (x, y), two at a time from b on
// until a point is not near; returns where it stopped (at a pair holding a
// point that is not near, or past the last pair).
int ScanNear(const double* px, const double* py, int b, int n, double x, double y, double spacing)
{
    const __m128d signless = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d limit = _mm_set1_pd(spacing);
    const __m128d xs = _mm_set1_pd(x);
    const __m128d ys = _mm_set1_pd(y);
    for (; b + 1 < n; b += 2) {
        const __m128d dx = _mm_sub_pd(_mm_loadu_pd(px + b), xs);
        const __m128d dy = _mm_sub_pd(_mm_loadu_pd(py + b), ys);
        const __m128d length = _mm_add_pd(_mm_and_pd(dx, signless), _mm_and_pd(dy, signless));
        if (_mm_movemask_pd(_mm_cmple_pd(length, limit)) != 0x3)
            break;
    }
    return b;
}
#endif

#if KINETRA_PIXEL_BLOCK_AVX2
KINETRA_TARGET_AVX2
int ScanNearWide(const double* px, const double* py, int b, int n, double x, double y, double spacing)
{
    const __m256d signless = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d limit = _mm256_set1_pd(spacing);
    const __m256d xs = _mm256_set1_pd(x);
    const __m256d ys = _mm256_set1_pd(y);
    for (; b + 3 < n; b += 4) {
        if (NearLanes(_mm256_loadu_pd(px + b), _mm256_loadu_pd(py + b), xs, ys, signless, limit) != 0xF)
            break;
    }
    return b;
}
#endif

} // namespace

void ZPixelBlock::AllowWideVectors(bool allow)
{
    WideVectorsAllowed() = allow;
}

bool ZPixelBlock::UsesWideVectors()
{
    return WideVectorsAllowed() && ProcessorHasWideVectors();
}

void ZPixelBlock::Resize(int count, double spacing, const void* xSource, const void* ySource)
{
    m_count = std::max(count, 0);
    m_spacing = spacing;
    const size_t words = (size_t(m_count) + 63) / 64;
    const size_t page = kPageBytes / sizeof(double);
    if (m_pixels.size() < 2 * (size_t(m_count) + page))
        m_pixels.resize(2 * (size_t(m_count) + page));
    const size_t x = StaggeredStart(m_pixels.data(), 0, xSource);
    const size_t y = StaggeredStart(m_pixels.data(), x + size_t(m_count), ySource);
    m_px = m_pixels.data() + x;
    m_py = m_pixels.data() + y;
    m_plain.assign(words, 0);
    m_far.assign(words, 0);
    m_farSecond.assign(words, 0);
    m_nearThird.assign(words, 0);
    m_lowestX.assign(words, 0.0);
    m_highestX.assign(words, 0.0);
    m_lowestY.assign(words, 0.0);
    m_highestY.assign(words, 0.0);
}

void ZPixelBlock::Map(const ZDataValue* xs, const ZDataValue* ys, int count, const Axis& independent,
                      const Axis& dependent, double spacing)
{
    const size_t n = size_t(std::max(count, 0));
    if (m_splitXs.size() < n) {
        m_splitXs.resize(n);
        m_splitYs.resize(n);
        m_splitXFlags.resize(n);
        m_splitYFlags.resize(n);
    }
    for (size_t k = 0; k < n; ++k) {
        m_splitXs[k] = xs[k].GetRawValue();
        m_splitYs[k] = ys[k].GetRawValue();
        m_splitXFlags[k] = xs[k].GetFlags();
        m_splitYFlags[k] = ys[k].GetFlags();
    }
    Map(m_splitXs.data(), m_splitXFlags.data(), m_splitYs.data(), m_splitYFlags.data(), count, independent,
        dependent, spacing);
}

void ZPixelBlock::Map(const double* xs, const uint32_t* xFlags, const double* ys, const uint32_t* yFlags,
                      int count, const Axis& independent, const Axis& dependent, double spacing)
{
    Resize(count, spacing, xs, ys);
    const bool wide = UsesWideVectors();
    double* px = m_px;
    double* py = m_py;
    for (int base = 0; base < m_count; base += 64) {
        const int n = std::min(64, m_count - base);
        // Any flags but those of a plain real number, over the flags alone.
        uint32_t notReal = 0;
        for (int b = 0; b < n; ++b)
            notReal |= (xFlags[base + b] ^ ZDataValue::Real) | (yFlags[base + b] ^ ZDataValue::Real);
        const uint64_t all = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
#if KINETRA_PIXEL_BLOCK_AVX2
        if (wide && base > 0 && n == 64) {
            // A whole word after the first: mapped and marked in one pass.
            uint64_t near = 0;
            uint64_t nearSecond = 0;
            uint64_t nearThird = 0;
            double lowest = 0.0;
            double highest = 0.0;
            double lowestY = 0.0;
            double highestY = 0.0;
            const bool finite =
                MapMarkWordWide(xs + base, ys + base, independent, dependent, spacing, px + base, py + base,
                                near, nearSecond, nearThird, lowest, highest, lowestY, highestY);
            m_plain[size_t(base >> 6)] =
                notReal == 0 && finite ? all
                                       : PlainBits(xs + base, xFlags + base, ys + base, yFlags + base, n);
            StoreWord(base >> 6, n, near, nearSecond, lowest, highest);
            m_nearThird[size_t(base >> 6)] = nearThird;
            m_lowestY[size_t(base >> 6)] = lowestY;
            m_highestY[size_t(base >> 6)] = highestY;
            continue;
        }
#endif
        bool allFinite;
#if KINETRA_PIXEL_BLOCK_AVX2
        if (wide)
            allFinite = MapPointsWide(xs + base, ys + base, n, independent, dependent, px + base, py + base);
        else
#endif
#if KINETRA_PIXEL_BLOCK_SSE2
            allFinite = MapPoints(xs + base, ys + base, n, independent, dependent, px + base, py + base);
#else
        {
            double check = 0.0;
            MapPointsFrom(0, xs + base, ys + base, n, independent, dependent, px + base, py + base, check);
            allFinite = check == 0.0;
        }
#endif
        m_plain[size_t(base >> 6)] = notReal == 0 && allFinite
                                         ? all
                                         : PlainBits(xs + base, xFlags + base, ys + base, yFlags + base, n);
        // While the word's pixels are still in the nearest cache.
        MarkWord(base, wide);
    }
}

void ZPixelBlock::SetPixels(const double* xs, const double* ys, int count, double spacing)
{
    Resize(count, spacing, xs, ys);
    std::copy(xs, xs + m_count, m_px);
    std::copy(ys, ys + m_count, m_py);
    for (int base = 0; base < m_count; base += 64) {
        const int n = std::min(64, m_count - base);
        m_plain[size_t(base >> 6)] = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
    }
    MarkFarPoints();
}

void ZPixelBlock::MarkFarPoints()
{
    const bool wide = UsesWideVectors();
    for (int base = 0; base < m_count; base += 64)
        MarkWord(base, wide);
}

void ZPixelBlock::MarkWord(int base, bool wide)
{
    const double* px = m_px;
    const double* py = m_py;
    const double spacing = m_spacing;
    const int n = std::min(64, m_count - base);
    const double* wx = px + base;
    const double* wy = py + base;
    uint64_t near = 0;
    uint64_t nearSecond = 0;
    uint64_t nearThird = 0;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    double lowestY = lowest;
    double highestY = highest;
    // The block's first three points one by one: its point 0 has no point
    // before it, its point 1 none two before it, its point 2 none three
    // before it. In any later word the points before its first three lie
    // in the word before, where the vector steps read them too.
    for (int a = 0; a < (base == 0 ? std::min(3, n) : 0); ++a) {
        if (base + a >= 1)
            near |= uint64_t(std::abs(wx[a] - wx[a - 1]) + std::abs(wy[a] - wy[a - 1]) <= spacing) << a;
        if (base + a >= 2)
            nearSecond |= uint64_t(std::abs(wx[a] - wx[a - 2]) + std::abs(wy[a] - wy[a - 2]) <= spacing) << a;
        lowest = wx[a] < lowest ? wx[a] : lowest;
        highest = wx[a] > highest ? wx[a] : highest;
        lowestY = wy[a] < lowestY ? wy[a] : lowestY;
        highestY = wy[a] > highestY ? wy[a] : highestY;
    }
    int b = base == 0 ? std::min(3, n) : 0;
#if KINETRA_PIXEL_BLOCK_AVX2
    if (wide)
        b = MarkPointsWide(wx, wy, b, n, spacing, near, nearSecond, nearThird, lowest, highest, lowestY,
                           highestY);
#endif
#if KINETRA_PIXEL_BLOCK_SSE2
    if (b + 1 < n)
        b = MarkPoints(wx, wy, b, n, spacing, near, nearSecond, nearThird, lowest, highest, lowestY,
                       highestY);
#endif
    for (; b < n; ++b) {
        near |= uint64_t(std::abs(wx[b] - wx[b - 1]) + std::abs(wy[b] - wy[b - 1]) <= spacing) << b;
        nearSecond |= uint64_t(std::abs(wx[b] - wx[b - 2]) + std::abs(wy[b] - wy[b - 2]) <= spacing) << b;
        nearThird |= uint64_t(std::abs(wx[b] - wx[b - 3]) + std::abs(wy[b] - wy[b - 3]) <= spacing) << b;
        lowest = wx[b] < lowest ? wx[b] : lowest;
        highest = wx[b] > highest ? wx[b] : highest;
        lowestY = wy[b] < lowestY ? wy[b] : lowestY;
        highestY = wy[b] > highestY ? wy[b] : highestY;
    }
    StoreWord(base >> 6, n, near, nearSecond, lowest, highest);
    m_nearThird[size_t(base >> 6)] = nearThird;
    m_lowestY[size_t(base >> 6)] = lowestY;
    m_highestY[size_t(base >> 6)] = highestY;
    (void)wide;
}

void ZPixelBlock::StoreWord(int word, int n, uint64_t near, uint64_t nearSecond, double lowest,
                            double highest)
{
    const uint64_t all = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
    const uint64_t plain = m_plain[size_t(word)];
    const uint64_t previous = word == 0 ? 0 : m_plain[size_t(word) - 1];
    // Point k - 1 and point k - 2 plain too: shifted in from the word before
    // for the low bits (none before point 0).
    const uint64_t before = (plain << 1) | (previous >> 63);
    const uint64_t twoBefore = (plain << 2) | (previous >> 62);
    const uint64_t first = word == 0 ? ~uint64_t(1) : ~uint64_t(0);
    const uint64_t firstTwo = word == 0 ? ~uint64_t(3) : ~uint64_t(0);
    m_far[size_t(word)] = ~near & all & first & plain & before;
    m_farSecond[size_t(word)] = ~nearSecond & all & firstTwo & plain & twoBefore;
    m_lowestX[size_t(word)] = lowest;
    m_highestX[size_t(word)] = highest;
}

uint64_t ZPixelBlock::ColumnBits(int word, int bit, double scale, double offset, double from, double to) const
{
    const int base = word << 6;
    const int n = std::min(64, m_count - base);
    const double* px = m_px + base;
    uint64_t bits = bit == 0 ? 0 : (uint64_t(1) << bit) - 1;
    // The device x grows (or falls) with x, rounding included: when the
    // word's lowest and highest x lie in the range, all its x do.
    const double a = scale * m_lowestX[size_t(word)] + offset;
    const double z = scale * m_highestX[size_t(word)] + offset;
    if ((a >= from) & (a < to) & (z >= from) & (z < to))
        return bits | (n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1);
    int b = bit;
#if KINETRA_PIXEL_BLOCK_SSE2
    const __m128d s = _mm_set1_pd(scale);
    const __m128d o = _mm_set1_pd(offset);
    const __m128d f = _mm_set1_pd(from);
    const __m128d t = _mm_set1_pd(to);
    for (; b + 1 < n; b += 2) {
        const __m128d device = _mm_add_pd(_mm_mul_pd(s, _mm_loadu_pd(px + b)), o);
        const __m128d inside = _mm_and_pd(_mm_cmpge_pd(device, f), _mm_cmplt_pd(device, t));
        bits |= uint64_t(_mm_movemask_pd(inside)) << b;
    }
#endif
    for (; b < n; ++b) {
        const double device = scale * px[b] + offset;
        bits |= uint64_t((device >= from) & (device < to)) << b;
    }
    return bits;
}

uint64_t ZPixelBlock::OutsideBits(int word, int bit, double low, double high) const
{
    const int base = word << 6;
    const int n = std::min(64, m_count - base);
    const double* py = m_py + base;
    uint64_t bits = 0;
    int b = bit;
#if KINETRA_PIXEL_BLOCK_SSE2
    const __m128d l = _mm_set1_pd(low);
    const __m128d h = _mm_set1_pd(high);
    for (; b + 1 < n; b += 2) {
        const __m128d y = _mm_loadu_pd(py + b);
        bits |= uint64_t(_mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(y, l), _mm_cmpgt_pd(y, h)))) << b;
    }
#endif
    for (; b < n; ++b)
        bits |= uint64_t((py[b] < low) | (py[b] > high)) << b;
    return bits;
}

int ZPixelBlock::NearRunEnd(int k, double x, double y) const
{
    const double spacing = m_spacing;
    k = std::max(k, 0);
    while (k < m_count) {
        const int word = k >> 6;
        // The plain points of the word from k on, up to the first that is
        // not: the near ones among them are found by the vector steps.
        const int n = std::min(64, m_count - (word << 6));
        const uint64_t notPlain = ~m_plain[size_t(word)] >> (k & 63);
        const int plainEnd = notPlain == 0 ? n : std::min(n, (k & 63) + LowestBit(notPlain));
        const double* px = m_px + (word << 6);
        const double* py = m_py + (word << 6);
        int b = k & 63;
#if KINETRA_PIXEL_BLOCK_AVX2
        if (UsesWideVectors())
            b = ScanNearWide(px, py, b, plainEnd, x, y, spacing);
#endif
#if KINETRA_PIXEL_BLOCK_SSE2
        b = ScanNear(px, py, b, plainEnd, x, y, spacing);
#endif
        for (; b < plainEnd; ++b) {
            if (!(std::abs(px[b] - x) + std::abs(py[b] - y) <= spacing))
                return (word << 6) + b;
        }
        if (plainEnd < n)
            return (word << 6) + plainEnd;
        k = (word << 6) + n;
    }
    return m_count;
}
