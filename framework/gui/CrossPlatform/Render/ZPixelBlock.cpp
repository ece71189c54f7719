/*
 * Turns data values into pixels in blocks and keeps, for each 64 points, bit words and x and y
 * bounds that answer questions about many points at once. Map converts values through two axes and
 * SetPixels takes pixels that are ready; both begin with Resize and finish each word in StoreWord,
 * SetPixels and the build without SSE2 by way of MarkFarPoints. A word's plain bits must be stored
 * before its far bits, and words go in ascending order, because a far bit also needs the plain bit
 * of the point before. ColumnBits then reads the stored pixels and x bounds to tell which points
 * lie in a range of device x.
 */
#include "Render/ZPixelBlock.h"

#include "DataStore/Values/ZDataValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
// With 1 the loops below take two points at a time and leave an odd last point to scalar code;
// with 0 the scalar code does all the work. Both must give the same bits.
#define KINETRA_PIXEL_BLOCK_SSE2 1
#else
#define KINETRA_PIXEL_BLOCK_SSE2 0
#endif

// The pixel arrays only grow, so a smaller block reuses the memory of a larger one and m_xs may be
// longer than m_count: loops have to stop at m_count. The word lists are sized exactly and cleared
// on each call, so no bit of the previous block survives.
void ZPixelBlock::Resize(int count, double spacing)
{
    m_count = std::max(count, 0);
    m_spacing = spacing;
    // Rounds up to whole words: 64 points give (64 + 63) / 64 = 1, 65 points give 2 and 0 points
    // give none.
    const size_t words = (size_t(m_count) + 63) / 64;
    if (m_xs.size() < size_t(m_count)) {
        m_xs.resize(size_t(m_count));
        m_ys.resize(size_t(m_count));
    }
    m_plain.assign(words, 0);
    m_far.assign(words, 0);
    m_lowestX.assign(words, 0.0);
    m_highestX.assign(words, 0.0);
    m_lowestY.assign(words, 0.0);
    m_highestY.assign(words, 0.0);
}

namespace {

// The plain bits of n points from xs and ys: both values real numbers
// without attribute bits, and finite (inf - inf and NaN - NaN are NaN).
uint64_t PlainBits(const ZDataValue* xs, const ZDataValue* ys, int n)
{
    uint64_t plain = 0;
    for (int b = 0; b < n; ++b) {
        const double u = xs[b].GetRawValue();
        const double v = ys[b].GetRawValue();
        // The XOR is 0 only when the flags equal Real exactly, so one OR over both values tests
        // the pair.
        const bool real =
            ((xs[b].GetFlags() ^ ZDataValue::Real) | (ys[b].GetFlags() ^ ZDataValue::Real)) == 0;
        plain |= uint64_t(real && (u - u) + (v - v) == 0.0) << b;
    }
    return plain;
}

} // namespace

// Computes pixels, near bits, bounds and plain bits in a single pass over the values, so
// MarkFarPoints is not needed after the SSE2 loop. xs and ys must each hold at least count values;
// a count of 0 or less leaves an empty block.
void ZPixelBlock::Map(const ZDataValue* xs, const ZDataValue* ys, int count, const Axis& independent,
                      const Axis& dependent, double spacing)
{
    Resize(count, spacing);
    double* px = m_xs.data();
    double* py = m_ys.data();
#if KINETRA_PIXEL_BLOCK_SSE2
    // Two points at a time with Axis::Map's arithmetic: max(lowest, p) is
    // std::max(p, lowest) and min(highest, m) is std::min(m, highest) for
    // every input, signed zeros and NaN included.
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
    const __m128d zero = _mm_setzero_pd();
    // All bits but the sign: ANDing with it gives the absolute value of both lanes.
    const __m128d signless = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d limit = _mm_set1_pd(spacing);
    // The pixels of the two points before the pair.
    __m128d lastX = zero;
    __m128d lastY = zero;
    for (int base = 0; base < m_count; base += 64) {
        const int n = std::min(64, m_count - base);
        // Any flags but those of a plain real number (the flags of the
        // points are gathered in the same loop: a loop of their own is
        // vectorised badly).
        uint32_t notReal = 0;
        // Sums of u - u and v - v: 0 while every value is finite, NaN after
        // any other (inf - inf and NaN - NaN are NaN).
        __m128d checks = zero;
        double tailCheck = 0.0;
        uint64_t near = 0;
        __m128d low = _mm_set1_pd(std::numeric_limits<double>::infinity());
        __m128d high = _mm_set1_pd(-std::numeric_limits<double>::infinity());
        __m128d lowY = low;
        __m128d highY = high;
        int b = 0;
        for (; b + 1 < n; b += 2) {
            const int k = base + b;
            notReal |= (xs[k].GetFlags() ^ ZDataValue::Real) | (ys[k].GetFlags() ^ ZDataValue::Real) |
                       (xs[k + 1].GetFlags() ^ ZDataValue::Real) | (ys[k + 1].GetFlags() ^ ZDataValue::Real);
            // _mm_set_pd takes the high lane first, so point k lands in the low lane and in bit 0
            // of the later movemask.
            const __m128d u = _mm_set_pd(xs[k + 1].GetRawValue(), xs[k].GetRawValue());
            const __m128d v = _mm_set_pd(ys[k + 1].GetRawValue(), ys[k].GetRawValue());
            checks = _mm_add_pd(checks, _mm_add_pd(_mm_sub_pd(u, u), _mm_sub_pd(v, v)));
            const __m128d x = _mm_add_pd(xOrigin, _mm_mul_pd(_mm_sub_pd(u, xMinimum), xScale));
            const __m128d y = _mm_add_pd(yOrigin, _mm_mul_pd(_mm_sub_pd(v, yMinimum), yScale));
            const __m128d pixelX = _mm_min_pd(xHighest, _mm_max_pd(xLowest, x));
            const __m128d pixelY = _mm_min_pd(yHighest, _mm_max_pd(yLowest, y));
            _mm_storeu_pd(px + k, pixelX);
            _mm_storeu_pd(py + k, pixelY);
            // MarkFarPoints' test against the point before each, and the
            // word's lowest and highest x.
            const __m128d dx = _mm_sub_pd(pixelX, _mm_shuffle_pd(lastX, pixelX, 1));
            const __m128d dy = _mm_sub_pd(pixelY, _mm_shuffle_pd(lastY, pixelY, 1));
            const __m128d length = _mm_add_pd(_mm_and_pd(dx, signless), _mm_and_pd(dy, signless));
            // The two result bits go to positions b and b + 1. For the very first pair the
            // comparison of point 0 is against the zero start value and means nothing; StoreWord
            // masks that bit out.
            near |= uint64_t(_mm_movemask_pd(_mm_cmple_pd(length, limit))) << b;
            // The accumulator is the second operand on purpose: _mm_min_pd and _mm_max_pd return
            // the second one when either is NaN, so a NaN pixel does not wipe out the bounds.
            low = _mm_min_pd(pixelX, low);
            high = _mm_max_pd(pixelX, high);
            lowY = _mm_min_pd(pixelY, lowY);
            highY = _mm_max_pd(pixelY, highY);
            lastX = pixelX;
            lastY = pixelY;
        }
        double lows[2];
        double highs[2];
        _mm_storeu_pd(lows, low);
        _mm_storeu_pd(highs, high);
        double lowest = std::min(lows[0], lows[1]);
        double highest = std::max(highs[0], highs[1]);
        _mm_storeu_pd(lows, lowY);
        _mm_storeu_pd(highs, highY);
        double lowestY = std::min(lows[0], lows[1]);
        double highestY = std::max(highs[0], highs[1]);
        // Runs only for an odd n, which only the last word can have, so lastX and lastY need no
        // update here.
        for (; b < n; ++b) {
            const int k = base + b;
            const double u = xs[k].GetRawValue();
            const double v = ys[k].GetRawValue();
            notReal |= (xs[k].GetFlags() ^ ZDataValue::Real) | (ys[k].GetFlags() ^ ZDataValue::Real);
            tailCheck += (u - u) + (v - v);
            px[k] = independent.Map(u);
            py[k] = dependent.Map(v);
            if (k > 0)
                near |= uint64_t(std::abs(px[k] - px[k - 1]) + std::abs(py[k] - py[k - 1]) <= spacing) << b;
            lowest = px[k] < lowest ? px[k] : lowest;
            highest = px[k] > highest ? px[k] : highest;
            lowestY = py[k] < lowestY ? py[k] : lowestY;
            highestY = py[k] > highestY ? py[k] : highestY;
        }
        double sums[2];
        _mm_storeu_pd(sums, checks);
        const bool allFinite = sums[0] == 0.0 && sums[1] == 0.0 && tailCheck == 0.0;
        // When the whole word passed, its bits are set at once; a single odd value sends the word
        // to PlainBits for a point by point answer. A full word is a case of its own because
        // shifting a 64-bit value by 64 is undefined; with n = 3 the other branch gives 8 - 1 = 7,
        // three set bits.
        m_plain[size_t(base >> 6)] = notReal == 0 && allFinite
                                         ? (n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1)
                                         : PlainBits(xs + base, ys + base, n);
        StoreWord(base >> 6, n, near, lowest, highest);
        m_lowestY[size_t(base >> 6)] = lowestY;
        m_highestY[size_t(base >> 6)] = highestY;
    }
#else
    for (int base = 0; base < m_count; base += 64) {
        const int n = std::min(64, m_count - base);
        for (int b = 0; b < n; ++b) {
            px[base + b] = independent.Map(xs[base + b].GetRawValue());
            py[base + b] = dependent.Map(ys[base + b].GetRawValue());
        }
        m_plain[size_t(base >> 6)] = PlainBits(xs + base, ys + base, n);
    }
    MarkFarPoints();
#endif
}

// Takes pixels that are already mapped and marks every point as plain without looking at it, so
// the caller has to pass finite values only. The plain words are complete before MarkFarPoints
// reads them.
void ZPixelBlock::SetPixels(const double* xs, const double* ys, int count, double spacing)
{
    Resize(count, spacing);
    std::copy(xs, xs + m_count, m_xs.begin());
    std::copy(ys, ys + m_count, m_ys.begin());
    for (int base = 0; base < m_count; base += 64) {
        const int n = std::min(64, m_count - base);
        m_plain[size_t(base >> 6)] = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
    }
    MarkFarPoints();
}

// Rebuilds the near bits and bounds from the stored pixels, then lets StoreWord combine them with
// the plain bits. It needs m_count, m_spacing, the pixels and m_plain to be set.
void ZPixelBlock::MarkFarPoints()
{
    const double* px = m_xs.data();
    const double* py = m_ys.data();
    const double spacing = m_spacing;
#if KINETRA_PIXEL_BLOCK_SSE2
    const __m128d signless = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d limit = _mm_set1_pd(spacing);
#endif
    for (int base = 0; base < m_count; base += 64) {
        const int n = std::min(64, m_count - base);
        uint64_t near = 0;
        // The very expression of the spacing test against the last point,
        // so that a point's bit is that test's answer when the point before
        // it was the last one accepted.
        int b = base == 0 ? 1 : 0;
#if KINETRA_PIXEL_BLOCK_SSE2
        // Point 0 has no predecessor, so the first word starts at point 1. That point is done
        // alone to bring b to 2, from where pairs fill the word evenly up to bit 63.
        if (b == 1 && n > 1) {
            const bool close = std::abs(px[1] - px[0]) + std::abs(py[1] - py[0]) <= spacing;
            near |= uint64_t(close) << 1;
            b = 2;
        }
        // The word's lowest and highest x (a NaN is passed over: the
        // accumulator is the operand that min and max answer with then).
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -std::numeric_limits<double>::infinity();
        // Covers the points the pair loop will skip: 0 and 1 in the first word, point 0 alone in a
        // block of one, none in later words.
        for (int a = 0; a < b; ++a) {
            lowest = px[base + a] < lowest ? px[base + a] : lowest;
            highest = px[base + a] > highest ? px[base + a] : highest;
        }
        __m128d low = _mm_set1_pd(lowest);
        __m128d high = _mm_set1_pd(highest);
        for (; b + 1 < n; b += 2) {
            const int k = base + b;
            const __m128d x = _mm_loadu_pd(px + k);
            // The unaligned load one element back gives both predecessors at once; b is at least 2
            // in the first word, so it never reads before the array.
            const __m128d dx = _mm_sub_pd(x, _mm_loadu_pd(px + k - 1));
            const __m128d dy = _mm_sub_pd(_mm_loadu_pd(py + k), _mm_loadu_pd(py + k - 1));
            const __m128d length = _mm_add_pd(_mm_and_pd(dx, signless), _mm_and_pd(dy, signless));
            near |= uint64_t(_mm_movemask_pd(_mm_cmple_pd(length, limit))) << b;
            low = _mm_min_pd(x, low);
            high = _mm_max_pd(x, high);
        }
        double lows[2];
        double highs[2];
        _mm_storeu_pd(lows, low);
        _mm_storeu_pd(highs, high);
        lowest = std::min(lows[0], lows[1]);
        highest = std::max(highs[0], highs[1]);
#else
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -std::numeric_limits<double>::infinity();
        if (b == 1) {
            lowest = px[0] < lowest ? px[0] : lowest;
            highest = px[0] > highest ? px[0] : highest;
        }
#endif
        for (; b < n; ++b) {
            const int k = base + b;
            const bool close = std::abs(px[k] - px[k - 1]) + std::abs(py[k] - py[k - 1]) <= spacing;
            near |= uint64_t(close) << b;
            lowest = px[k] < lowest ? px[k] : lowest;
            highest = px[k] > highest ? px[k] : highest;
        }
        StoreWord(base >> 6, n, near, lowest, highest);
        double lowestY = std::numeric_limits<double>::infinity();
        double highestY = -std::numeric_limits<double>::infinity();
        for (int a = 0; a < n; ++a) {
            lowestY = py[base + a] < lowestY ? py[base + a] : lowestY;
            highestY = py[base + a] > highestY ? py[base + a] : highestY;
        }
        m_lowestY[size_t(base >> 6)] = lowestY;
        m_highestY[size_t(base >> 6)] = highestY;
    }
}

// A far bit is set only when the point is not near its predecessor and both are plain; in all
// other cases it stays 0. m_plain of this word and of the one before must already be final.
void ZPixelBlock::StoreWord(int word, int n, uint64_t near, double lowest, double highest)
{
    const uint64_t all = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
    // Clears bit 0 of the first word, since the first point of a block has nothing to be far from.
    const uint64_t first = word == 0 ? ~uint64_t(1) : ~uint64_t(0);
    const uint64_t plain = m_plain[size_t(word)];
    // Point k - 1 plain too: shifted in from the word before for bit 0.
    const uint64_t before = (plain << 1) | (word == 0 ? 0 : m_plain[size_t(word) - 1] >> 63);
    m_far[size_t(word)] = ~near & all & first & plain & before;
    m_lowestX[size_t(word)] = lowest;
    m_highestX[size_t(word)] = highest;
}

// Bit b of the result tells whether device x, scale * x + offset, lies in [from, to). The bits
// below the start bit are returned as 1 whatever their points are, so the first 0 bit is the first
// point from the start on that leaves the range. Bits from n upwards stay 0, which makes the end
// of a short last word look like a point outside.
uint64_t ZPixelBlock::ColumnBits(int word, int bit, double scale, double offset, double from, double to) const
{
    const int base = word << 6;
    const int n = std::min(64, m_count - base);
    const double* px = m_xs.data() + base;
    // With bit = 3 this is 8 - 1 = 7, the three skipped points counted as inside.
    uint64_t bits = bit == 0 ? 0 : (uint64_t(1) << bit) - 1;
    // The device x grows (or falls) with x, rounding included: when the
    // word's lowest and highest x lie in the range, all its x do.
    const double a = scale * m_lowestX[size_t(word)] + offset;
    const double z = scale * m_highestX[size_t(word)] + offset;
    // Both ends are tested against both limits because a negative scale swaps which of them is the
    // smaller. The bounds cover the whole word, so a point before the start bit can prevent this
    // shortcut but never make the answer wrong.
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
