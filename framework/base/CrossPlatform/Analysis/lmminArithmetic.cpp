// The minimiser's vector arithmetic: the guarded Euclidean norm, column
// norms and the pivoted Householder factorisation.
#include "Analysis/lmminArithmetic.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lmminArithmetic {

namespace {
// EuclideanNorm sums the squares of components above kSmall and below
// kLarge / n as they are; the others it scales first.
constexpr double kSmall = 3.834e-20;
constexpr double kLarge = 1.304e19;
} // namespace

double EuclideanNorm(int n, const double* x)
{
    constexpr double small = kSmall;
    constexpr double large = kLarge;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;
    double x1max = 0.0, x3max = 0.0;
    const double giant = large / n;
    for (int i = 0; i < n; ++i) {
        const double xabs = std::fabs(x[i]);
        if (xabs > small && xabs < giant) {
            s2 += xabs * xabs;
        } else if (xabs <= small) {
            if (xabs > x3max) {
                const double r = x3max / xabs;
                s3 = 1.0 + s3 * r * r;
                x3max = xabs;
            } else if (xabs != 0.0) {
                const double r = xabs / x3max;
                s3 += r * r;
            }
        } else {
            if (xabs > x1max) {
                const double r = x1max / xabs;
                s1 = 1.0 + s1 * r * r;
                x1max = xabs;
            } else {
                const double r = xabs / x1max;
                s1 += r * r;
            }
        }
    }
    if (s1 != 0.0)
        return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
    if (s2 != 0.0) {
        if (s2 >= x3max)
            return std::sqrt(s2 * (1.0 + (x3max / s2) * (x3max * s3)));
        return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
    }
    return x3max * std::sqrt(s3);
}

// How many sums run side by side at most.
constexpr int kGroup = 4;

// f(std::integral_constant<int, size>()) for a size from 0 to K.
template <int K = kGroup, typename F> void WithGroupSize(int size, F f)
{
    if constexpr (K == 0)
        f(std::integral_constant<int, 0>());
    else if (size == K)
        f(std::integral_constant<int, K>());
    else
        WithGroupSize<K - 1>(size, f);
}

// f(first, size) over count items in groups of at most kGroup.
template <typename F> void InGroups(int count, F f)
{
    for (int first = 0; first < count; first += kGroup)
        WithGroupSize(std::min(kGroup, count - first), [&](auto size) { f(first, size); });
}

// The sums of several vectors w[k] against v, taken in one pass over the
// index. Each sum still adds its products in index order, so each equals
// the plain loop to the last bit; running the sums side by side only lets
// their additions overlap instead of waiting on one another.
template <int K> void InterleavedDots(int len, const double* v, double* const* w, double* sums)
{
    double s[K > 0 ? K : 1] = {};
    for (int i = 0; i < len; ++i)
        for (int k = 0; k < K; ++k)
            s[k] += v[i] * w[k][i];
    for (int k = 0; k < K; ++k)
        sums[k] = s[k];
}

void Dots(int len, const double* v, double* const* w, int count, double* sums)
{
    InGroups(count, [&](int first, auto size) {
        InterleavedDots<decltype(size)::value>(len, v, w + first, sums + first);
    });
}

// The Householder vector from its column: v[0..len) divided by divisor and
// 1 added to v[0], together with the sums of the new v against the first K
// of w, in one pass; bit for bit the division loop and then the plain loops.
template <int K> void ScaleWithDots(int len, double* v, double divisor, double* const* w, double* sums)
{
    double s[K > 0 ? K : 1] = {};
    for (int i = 0; i < len; ++i) {
        double c = v[i] / divisor;
        if (i == 0)
            c += 1.0;
        v[i] = c;
        for (int k = 0; k < K; ++k)
            s[k] += c * w[k][i];
    }
    for (int k = 0; k < K; ++k)
        sums[k] = s[k];
}

void ScaleAndDots(int len, double* v, double divisor, double* const* w, int count, double* sums)
{
    const int first = std::min(count, kGroup);
    WithGroupSize(first, [&](auto size) { ScaleWithDots<decltype(size)::value>(len, v, divisor, w, sums); });
    Dots(len, v, w + first, count - first, sums + first);
}

// The sums of squares of several vectors, side by side as InterleavedDots.
template <int K> void InterleavedSquares(int len, double* const* x, double* sums)
{
    double s[K > 0 ? K : 1] = {};
    for (int i = 0; i < len; ++i)
        for (int k = 0; k < K; ++k)
            s[k] += x[k][i] * x[k][i];
    for (int k = 0; k < K; ++k)
        sums[k] = s[k];
}

// Whether every component is 0 or in the range where EuclideanNorm adds
// plain squares; for such a vector the norm is the root of the plain sum of
// squares in index order.
bool SquaresAreSafe(int n, const double* x)
{
    constexpr double small = kSmall;
    const double giant = kLarge / n;
    int i = 0;
    bool safe = true;
#if defined(__SSE2__)
    // Two components at a time, without an early exit.
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d lower = _mm_set1_pd(small), upper = _mm_set1_pd(giant), zero = _mm_setzero_pd();
    __m128d all = _mm_castsi128_pd(_mm_set1_epi64x(-1));
    for (; i + 2 <= n; i += 2) {
        const __m128d v = _mm_and_pd(_mm_loadu_pd(x + i), absMask);
        const __m128d inRange = _mm_and_pd(_mm_cmpgt_pd(v, lower), _mm_cmplt_pd(v, upper));
        all = _mm_and_pd(all, _mm_or_pd(inRange, _mm_cmpeq_pd(v, zero)));
    }
    safe = _mm_movemask_pd(all) == 3;
#endif
    for (; i < n; ++i) {
        const double xabs = std::fabs(x[i]);
        safe = safe && (xabs == 0.0 || (xabs > small && xabs < giant));
    }
    return safe;
}

// The columns whose squares are safe are summed side by side, kGroup at a
// time; no storage beyond the stack.
void ColumnNorms(int m, int count, double* a, double* norms)
{
    double* group[kGroup];
    int groupIndex[kGroup];
    double sums[kGroup];
    int size = 0;
    auto flush = [&] {
        WithGroupSize(size, [&](auto k) { InterleavedSquares<decltype(k)::value>(m, group, sums); });
        for (int k = 0; k < size; ++k)
            norms[groupIndex[k]] = std::sqrt(sums[k]);
        size = 0;
    };
    for (int j = 0; j < count; ++j) {
        double* column = a + size_t(j) * m;
        if (SquaresAreSafe(m, column)) {
            group[size] = column;
            groupIndex[size] = j;
            if (++size == kGroup)
                flush();
        } else {
            norms[j] = EuclideanNorm(m, column);
        }
    }
    flush();
}

void FactorQR(int m, int n, double* a, int* pivot, double* rdiag, double* acnorm, double* wa, double* b)
{
    ColumnNorms(m, n, a, acnorm);
    for (int j = 0; j < n; ++j) {
        rdiag[j] = acnorm[j];
        wa[j] = rdiag[j];
        pivot[j] = j;
    }
    const int minmn = std::min(m, n);
    for (int j = 0; j < minmn; ++j) {
        int kmax = j;
        for (int k = j; k < n; ++k)
            if (rdiag[k] > rdiag[kmax])
                kmax = k;
        if (kmax != j) {
            std::swap_ranges(a + size_t(j) * m, a + size_t(j) * m + m, a + size_t(kmax) * m);
            rdiag[kmax] = rdiag[j];
            wa[kmax] = wa[j];
            std::swap(pivot[j], pivot[kmax]);
        }
        double* column = a + size_t(j) * m;
        // The first pivot column is still the original one, whose norm
        // ColumnNorms took with the same bits.
        double ajnorm = j == 0 ? acnorm[pivot[0]] : EuclideanNorm(m - j, column + j);
        if (ajnorm != 0.0) {
            if (column[j] < 0.0)
                ajnorm = -ajnorm;
            // The reflection's products with every column right of the
            // pivot (and with b) are independent: they are taken kGroup at a
            // time in one pass each, the first group together with the
            // scaling of the Householder vector, and each group is reflected
            // at once (the vector no longer changes after the first pass).
            const int columns = n - j - 1;
            const int count = columns + (b ? 1 : 0);
            double* targets[kGroup];
            double sums[kGroup];
            for (int first = 0; first == 0 || first < count; first += kGroup) {
                const int size = std::min(kGroup, count - first);
                for (int t = 0; t < size; ++t) {
                    const int index = first + t;
                    targets[t] = index < columns ? a + size_t(j + 1 + index) * m + j : b + j;
                }
                if (first == 0)
                    ScaleAndDots(m - j, column + j, ajnorm, targets, size, sums);
                else
                    Dots(m - j, column + j, targets, size, sums);
                for (int t = 0; t < size; ++t) {
                    const int index = first + t;
                    if (index == columns) {
                        const double f = -sums[t] / column[j];
                        for (int i = j; i < m; ++i)
                            b[i] += column[i] * f;
                        continue;
                    }
                    const int k = j + 1 + index;
                    double* other = a + size_t(k) * m;
                    const double f = sums[t] / column[j];
                    for (int i = j; i < m; ++i)
                        other[i] -= f * column[i];
                    if (rdiag[k] != 0.0) {
                        const double r = other[j] / rdiag[k];
                        rdiag[k] *= std::sqrt(std::max(0.0, 1.0 - r * r));
                        const double q = rdiag[k] / wa[k];
                        if (0.05 * q * q <= kMachinePrecision) {
                            rdiag[k] = EuclideanNorm(m - j - 1, other + j + 1);
                            wa[k] = rdiag[k];
                        }
                    }
                }
            }
        }
        rdiag[j] = -ajnorm;
    }
}

bool AllFinite(int m, const double* values)
{
    int i = 0;
    bool finite = true;
#if defined(__SSE2__)
    // Two values at a time, without an early exit.
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d largest = _mm_set1_pd(DBL_MAX);
    __m128d all = _mm_castsi128_pd(_mm_set1_epi64x(-1));
    for (; i + 2 <= m; i += 2)
        all = _mm_and_pd(all, _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(values + i), absMask), largest));
    finite = _mm_movemask_pd(all) == 3;
#endif
    for (; i < m; ++i)
        finite = finite && std::isfinite(values[i]);
    return finite;
}

} // namespace lmminArithmetic
