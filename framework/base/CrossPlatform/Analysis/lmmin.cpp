#include "Analysis/lmmin.h"
#include "Analysis/lmmin_p.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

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

namespace {

using lmminArithmetic::AllFinite;
using lmminArithmetic::EuclideanNorm;
using lmminArithmetic::FactorQR;
using lmminArithmetic::kDwarf;
using lmminArithmetic::kMachinePrecision;

// Solves R z = Q^T b in the least-squares sense with the diagonal D added:
// min |(A; D) x - (b; 0)|, given the QR factors of A (upper triangle of r,
// leading dimension ldr), the pivots and qtb. sdiag receives the diagonal of
// the triangular factor of the augmented system.
void SolveDamped(int n, double* r, int ldr, const int* pivot, const double* diag, const double* qtb,
                 double* x, double* sdiag, double* wa)
{
    auto R = [r, ldr](int i, int j) -> double& { return r[size_t(j) * ldr + i]; };
    for (int j = 0; j < n; ++j) {
        for (int i = j; i < n; ++i)
            R(i, j) = R(j, i);
        x[j] = R(j, j);
        wa[j] = qtb[j];
    }
    for (int j = 0; j < n; ++j) {
        const int l = pivot[j];
        if (diag[l] != 0.0) {
            for (int k = j; k < n; ++k)
                sdiag[k] = 0.0;
            sdiag[j] = diag[l];
            double qtbpj = 0.0;
            for (int k = j; k < n; ++k) {
                if (sdiag[k] == 0.0)
                    continue;
                double sine, cosine;
                if (std::fabs(R(k, k)) < std::fabs(sdiag[k])) {
                    const double cotangent = R(k, k) / sdiag[k];
                    sine = 0.5 / std::sqrt(0.25 + 0.25 * cotangent * cotangent);
                    cosine = sine * cotangent;
                } else {
                    const double tangent = sdiag[k] / R(k, k);
                    cosine = 0.5 / std::sqrt(0.25 + 0.25 * tangent * tangent);
                    sine = cosine * tangent;
                }
                R(k, k) = cosine * R(k, k) + sine * sdiag[k];
                const double t = cosine * wa[k] + sine * qtbpj;
                qtbpj = -sine * wa[k] + cosine * qtbpj;
                wa[k] = t;
                for (int i = k + 1; i < n; ++i) {
                    const double u = cosine * R(i, k) + sine * sdiag[i];
                    sdiag[i] = -sine * R(i, k) + cosine * sdiag[i];
                    R(i, k) = u;
                }
            }
        }
        sdiag[j] = R(j, j);
        R(j, j) = x[j];
    }
    int nsing = n;
    for (int j = 0; j < n; ++j) {
        if (sdiag[j] == 0.0 && nsing == n)
            nsing = j;
        if (nsing < n)
            wa[j] = 0.0;
    }
    for (int j = nsing - 1; j >= 0; --j) {
        double sum = 0.0;
        for (int i = j + 1; i < nsing; ++i)
            sum += R(i, j) * wa[i];
        wa[j] = (wa[j] - sum) / sdiag[j];
    }
    for (int j = 0; j < n; ++j)
        x[pivot[j]] = wa[j];
}

// The Levenberg-Marquardt parameter: finds par so that the damped step x
// has |D x| within 10% of delta (or par = 0 when the Gauss-Newton step fits).
void FindLevenbergParameter(int n, double* r, int ldr, const int* pivot, const double* diag,
                            const double* qtb, double delta, double* par, double* x, double* sdiag,
                            double* wa1, double* wa2)
{
    auto R = [r, ldr](int i, int j) -> double& { return r[size_t(j) * ldr + i]; };
    int nsing = n;
    for (int j = 0; j < n; ++j) {
        wa1[j] = qtb[j];
        if (R(j, j) == 0.0 && nsing == n)
            nsing = j;
        if (nsing < n)
            wa1[j] = 0.0;
    }
    for (int j = nsing - 1; j >= 0; --j) {
        wa1[j] /= R(j, j);
        const double t = wa1[j];
        for (int i = 0; i < j; ++i)
            wa1[i] -= R(i, j) * t;
    }
    for (int j = 0; j < n; ++j)
        x[pivot[j]] = wa1[j];

    int iter = 0;
    for (int j = 0; j < n; ++j)
        wa2[j] = diag[j] * x[j];
    double dxnorm = EuclideanNorm(n, wa2);
    double fp = dxnorm - delta;
    if (fp <= 0.1 * delta) {
        *par = 0.0;
        return;
    }

    double parl = 0.0;
    if (nsing >= n) {
        for (int j = 0; j < n; ++j) {
            const int l = pivot[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int i = 0; i < j; ++i)
                sum += R(i, j) * wa1[i];
            wa1[j] = (wa1[j] - sum) / R(j, j);
        }
        const double t = EuclideanNorm(n, wa1);
        parl = ((fp / delta) / t) / t;
    }

    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 0; i <= j; ++i)
            sum += R(i, j) * qtb[i];
        wa1[j] = sum / diag[pivot[j]];
    }
    const double gnorm = EuclideanNorm(n, wa1);
    double paru = gnorm / delta;
    if (paru == 0.0)
        paru = kDwarf / std::min(delta, 0.1);

    *par = std::max(*par, parl);
    *par = std::min(*par, paru);
    if (*par == 0.0)
        *par = gnorm / dxnorm;

    for (;;) {
        ++iter;
        if (*par == 0.0)
            *par = std::max(kDwarf, 0.001 * paru);
        const double root = std::sqrt(*par);
        for (int j = 0; j < n; ++j)
            wa1[j] = root * diag[j];
        SolveDamped(n, r, ldr, pivot, wa1, qtb, x, sdiag, wa2);
        for (int j = 0; j < n; ++j)
            wa2[j] = diag[j] * x[j];
        dxnorm = EuclideanNorm(n, wa2);
        const double previous = fp;
        fp = dxnorm - delta;
        if (std::fabs(fp) <= 0.1 * delta || (parl == 0.0 && fp <= previous && previous < 0.0) || iter == 10)
            break;
        for (int j = 0; j < n; ++j) {
            const int l = pivot[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (int j = 0; j < n; ++j) {
            wa1[j] /= sdiag[j];
            const double t = wa1[j];
            for (int i = j + 1; i < n; ++i)
                wa1[i] -= R(i, j) * t;
        }
        const double t = EuclideanNorm(n, wa1);
        const double parc = ((fp / delta) / t) / t;
        if (fp > 0.0)
            parl = std::max(parl, *par);
        if (fp < 0.0)
            paru = std::min(paru, *par);
        *par = std::max(parl, *par + parc);
    }
}

// Turns the R factor (upper triangle of r) into the permuted covariance
// (R^T R)^-1; columns beyond the numerical rank (|R(k,k)| <= tol |R(0,0)|)
// get zeros.
void FormCovariance(int n, double* r, int ldr, const int* pivot, double tol, double* wa)
{
    auto R = [r, ldr](int i, int j) -> double& { return r[size_t(j) * ldr + i]; };
    const double tolr = tol * std::fabs(R(0, 0));
    int l = -1;
    for (int k = 0; k < n; ++k) {
        if (std::fabs(R(k, k)) <= tolr)
            break;
        R(k, k) = 1.0 / R(k, k);
        for (int j = 0; j < k; ++j) {
            const double t = R(k, k) * R(j, k);
            R(j, k) = 0.0;
            for (int i = 0; i <= j; ++i)
                R(i, k) -= t * R(i, j);
        }
        l = k;
    }
    for (int k = 0; k <= l; ++k) {
        for (int j = 0; j < k; ++j) {
            const double t = R(j, k);
            for (int i = 0; i <= j; ++i)
                R(i, j) += t * R(i, k);
        }
        const double t = R(k, k);
        for (int i = 0; i <= k; ++i)
            R(i, k) *= t;
    }
    for (int j = 0; j < n; ++j) {
        const int jj = pivot[j];
        const bool singular = j > l;
        for (int i = 0; i <= j; ++i) {
            if (singular)
                R(i, j) = 0.0;
            const int ii = pivot[i];
            if (ii > jj)
                R(ii, jj) = R(i, j);
            if (ii < jj)
                R(jj, ii) = R(i, j);
        }
        wa[jj] = R(j, j);
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i <= j; ++i)
            R(i, j) = R(j, i);
        R(j, j) = wa[j];
    }
}

} // namespace

void lmmin::Printout(int n, const double* par, int m, const double* fvec, int printflags, int iflag, int iter,
                     int nfev)
{
    if (printflags & 1) {
        if (iflag == 0)
            std::printf("starting minimization              ");
        else if (iflag == 1)
            std::printf("determining gradient (iteration %2d)", iter);
        else if (iflag == 2)
            std::printf("trying step in gradient direction  ");
        else if (iflag == -1)
            std::printf("terminated after %3d evaluations   ", nfev);
    }
    if (printflags & 2) {
        std::printf("  par: ");
        for (int i = 0; i < n; ++i)
            std::printf(" %18.11g", par[i]);
        std::printf(" => norm: %18.11g", EuclideanNorm(m, fvec));
    }
    if (printflags & 3)
        std::printf("\n");
    if ((printflags & 8) || ((printflags & 4) && iflag == -1)) {
        std::printf("  residuals:\n");
        for (int i = 0; i < m; ++i)
            std::printf("    fvec[%2d]=%12g\n", i, fvec[i]);
    }
}

void lmmin::PrintJacobian(int m, int n, const double* matrix)
{
    qDebug().noquote() << "<<<<<<<<<< Jacobian Matrix >>>>>>>>>>";
    for (int i = 0; i < m; ++i) {
        QString line;
        for (int j = 0; j < n; ++j)
            line += QStringLiteral("%1 ").arg(matrix[size_t(j) * m + i], 10, 'f', 5);
        qDebug().noquote() << line;
    }
    qDebug().noquote() << "<<<<<<<<<< Jacobian Matrix >>>>>>>>>>";
}

void lmmin::Minimize(int n, double* par, int m, double* parerr, const lm_control_struct* control,
                     lm_status_struct* status)
{
    status->nfev = 0;
    status->fnorm = 0.0;
    status->outcome = ImproperInput;

    // All work storage in two blocks, taken once per call: the residuals
    // (m), the trial residuals (m), the diagonal, qtf and three work vectors
    // (n each), then the Jacobian (m x n, column by column, written before
    // it is read); and the pivot indices.
    std::unique_ptr<double[]> storage;
    std::unique_ptr<int[]> pivotStorage;
    const size_t mm = m > 0 ? size_t(m) : 0;
    const size_t nn = n > 0 ? size_t(n) : 0;
    try {
        storage.reset(new double[2 * mm + 5 * nn + mm * nn]);
        pivotStorage.reset(new int[nn]);
    } catch (const std::bad_alloc&) {
        status->outcome = OutOfMemory;
        return;
    }
    double* fvec = storage.get();
    double* wa4 = fvec + mm;
    double* const diag = wa4 + mm;
    double* const qtf = diag + nn;
    double* const wa1 = qtf + nn;
    double* const wa2 = wa1 + nn;
    double* const wa3 = wa2 + nn;
    double* const fjac = wa3 + nn;
    int* const pivot = pivotStorage.get();
    std::fill(fvec, fjac, 0.0);
    std::fill(pivot, pivot + nn, -1);
    if (parerr)
        std::fill(parerr, parerr + std::max(n, 0), 0.0);

    const double ftol = control->ftol;
    const double xtol = control->xtol;
    const double gtol = control->gtol;
    const double eps = std::sqrt(std::max(control->epsilon, kMachinePrecision));
    const bool scaled = control->scale_diag != 0;
    const int maxfev = control->patience * (n + 1);
    const double factor = control->stepbound;

    int info = 0;
    int iter = 0;
    int outcome = -1;
    // How one evaluation of the residuals went.
    enum class Evaluation
    {
        Finite,
        NotFinite,
        StopAsked
    };
    // Only the start point's residuals are tested here. A Jacobian column
    // (iflagPrint 1) is tested as its difference quotients are formed: a
    // quotient is finite unless a residual was not or the difference
    // overflowed, and neither leaves a slope to follow. A trial step's
    // residuals (iflagPrint 2) are judged by their norm: it is finite
    // exactly when every residual is and the norm does not overflow, and a
    // step that fails either way is treated alike.
    auto evaluate = [&](const double* x, double* f, int iflagPrint) {
        info = 0;
        Evaluate(x, m, f, &info, iter);
        ++status->nfev;
        if (info < 0)
            return Evaluation::StopAsked;
        Printout(n, x, m, f, control->printflags, iflagPrint, iter, status->nfev);
        if (iflagPrint != 0)
            return Evaluation::Finite;
        return AllFinite(m, f) ? Evaluation::Finite : Evaluation::NotFinite;
    };
    // The outcome of an evaluation that cannot go on.
    auto ending = [](Evaluation e) { return e == Evaluation::StopAsked ? Stopped : NotFinite; };

    if (n < 1 || m < n || ftol < 0.0 || xtol < 0.0 || gtol < 0.0 || maxfev <= 0 || !(factor > 0.0)) {
        outcome = ImproperInput;
    }
    if (!scaled)
        std::fill(diag, diag + nn, 1.0);

    if (outcome < 0) {
        double* x = par;
        double fnorm = 0.0, xnorm = 0.0, delta = 0.0, levenberg = 0.0;
        const Evaluation start = evaluate(x, fvec, 0);
        if (start != Evaluation::Finite) {
            outcome = ending(start);
        } else {
            fnorm = EuclideanNorm(m, fvec);
            if (fnorm <= kDwarf)
                outcome = FoundZero;
        }
        iter = 1;
        while (outcome < 0) {
            // Forward-difference Jacobian.
            for (int j = 0; j < n && outcome < 0; ++j) {
                const double saved = x[j];
                double h = eps * std::fabs(saved);
                if (h < eps * eps)
                    h = eps * eps;
                // The residuals land in the column itself and become the
                // difference quotient in place.
                double* column = fjac + size_t(j) * m;
                x[j] = saved + h;
                const Evaluation shifted = evaluate(x, column, 1);
                x[j] = saved;
                if (shifted != Evaluation::Finite) {
                    outcome = ending(shifted);
                    break;
                }
                const double* f = fvec;
                bool finite = true;
                for (int i = 0; i < m; ++i) {
                    const double q = (column[i] - f[i]) / h;
                    column[i] = q;
                    finite &= std::fabs(q) <= DBL_MAX;
                }
                if (!finite) {
                    outcome = NotFinite;
                    break;
                }
            }
            if (outcome >= 0)
                break;

            // The factorisation also turns a copy of fvec into Q^T fvec.
            std::copy(fvec, fvec + mm, wa4);
            FactorQR(m, n, fjac, pivot, wa1, wa2, wa3, wa4);

            if (iter == 1) {
                if (scaled)
                    for (int j = 0; j < n; ++j)
                        diag[j] = wa2[j] == 0.0 ? 1.0 : wa2[j];
                for (int j = 0; j < n; ++j)
                    wa3[j] = diag[j] * x[j];
                xnorm = EuclideanNorm(n, wa3);
                delta = factor * xnorm;
                if (delta == 0.0)
                    delta = factor;
            }

            // Q^T fvec into qtf; the diagonal of R back into fjac.
            for (int j = 0; j < n; ++j) {
                fjac[size_t(j) * m + size_t(j)] = wa1[j];
                qtf[j] = wa4[j];
            }

            // Scaled gradient norm.
            double gnorm = 0.0;
            if (fnorm != 0.0) {
                for (int j = 0; j < n; ++j) {
                    const int l = pivot[j];
                    if (wa2[l] == 0.0)
                        continue;
                    const double* column = fjac + size_t(j) * m;
                    double sum = 0.0;
                    for (int i = 0; i <= j; ++i)
                        sum += column[i] * (qtf[i] / fnorm);
                    gnorm = std::max(gnorm, std::fabs(sum / wa2[l]));
                }
            }
            if (gnorm <= gtol) {
                outcome = Orthogonal;
                break;
            }
            if (scaled)
                for (int j = 0; j < n; ++j)
                    diag[j] = std::max(diag[j], wa2[j]);

            // Trial steps until one reduces the sum of squares.
            for (;;) {
                FindLevenbergParameter(n, fjac, m, pivot, diag, qtf, delta, &levenberg, wa1, wa2, wa3, wa4);
                for (int j = 0; j < n; ++j) {
                    wa1[j] = -wa1[j];
                    wa2[j] = x[j] + wa1[j];
                    wa3[j] = diag[j] * wa1[j];
                }
                const double pnorm = EuclideanNorm(n, wa3);
                if (iter == 1)
                    delta = std::min(delta, pnorm);

                const Evaluation trial = evaluate(wa2, wa4, 2);
                if (trial == Evaluation::StopAsked) {
                    outcome = Stopped;
                    break;
                }
                // A step that leaves the model's domain (an overflow, a
                // logarithm of a negative number) failed like one that raised
                // the sum of squares: the trust region shrinks by the largest
                // factor and the iteration tries a shorter step from x.
                double fnorm1 = EuclideanNorm(m, wa4);
                if (!std::isfinite(fnorm1))
                    fnorm1 = std::numeric_limits<double>::infinity();

                double actred = -1.0;
                if (0.1 * fnorm1 < fnorm) {
                    const double q = fnorm1 / fnorm;
                    actred = 1.0 - q * q;
                }
                for (int j = 0; j < n; ++j) {
                    wa3[j] = 0.0;
                    const double t = wa1[pivot[j]];
                    const double* column = fjac + size_t(j) * m;
                    for (int i = 0; i <= j; ++i)
                        wa3[i] += column[i] * t;
                }
                const double temp1 = EuclideanNorm(n, wa3) / fnorm;
                const double temp2 = std::sqrt(levenberg) * pnorm / fnorm;
                const double prered = temp1 * temp1 + temp2 * temp2 / 0.5;
                const double dirder = -(temp1 * temp1 + temp2 * temp2);
                const double ratio = prered != 0.0 ? actred / prered : 0.0;

                if (ratio <= 0.25) {
                    double t = actred >= 0.0 ? 0.5 : 0.5 * dirder / (dirder + 0.55 * actred);
                    if (0.1 * fnorm1 >= fnorm || t < 0.1)
                        t = 0.1;
                    delta = t * std::min(delta, pnorm / 0.1);
                    levenberg /= t;
                } else if (levenberg == 0.0 || ratio >= 0.75) {
                    delta = pnorm / 0.5;
                    levenberg *= 0.5;
                }

                if (ratio >= 1e-4) {
                    for (int j = 0; j < n; ++j) {
                        x[j] = wa2[j];
                        wa2[j] = diag[j] * x[j];
                    }
                    std::swap(fvec, wa4);
                    xnorm = EuclideanNorm(n, wa2);
                    fnorm = fnorm1;
                    ++iter;
                }

                if (fnorm <= kDwarf) {
                    outcome = FoundZero;
                    break;
                }
                int converged = 0;
                if (std::fabs(actred) <= ftol && prered <= ftol && 0.5 * ratio <= 1.0)
                    converged = 1;
                if (delta <= xtol * xnorm)
                    converged += 2;
                if (converged != 0) {
                    outcome = converged;
                    break;
                }
                if (status->nfev >= maxfev) {
                    outcome = Exhausted;
                    break;
                }
                if (std::fabs(actred) <= kMachinePrecision && prered <= kMachinePrecision &&
                    0.5 * ratio <= 1.0) {
                    outcome = FtolTooSmall;
                    break;
                }
                if (delta <= kMachinePrecision * xnorm) {
                    outcome = XtolTooSmall;
                    break;
                }
                if (gnorm <= kMachinePrecision) {
                    outcome = GtolTooSmall;
                    break;
                }
                if (ratio >= 1e-4)
                    break;
            }
        }
        status->fnorm = EuclideanNorm(m, fvec);
    }

    Printout(n, par, m, fvec, control->printflags, -1, iter, status->nfev);
    status->outcome = outcome;

    if (outcome <= ConvergedBoth && parerr && n >= 1 &&
        std::all_of(pivot, pivot + nn, [n](int p) { return p >= 0 && p < n; })) {
        FormCovariance(n, fjac, m, pivot, 1e-14, wa1);
        for (int j = 0; j < n; ++j) {
            const double v = fjac[size_t(j) * m + size_t(j)];
            parerr[j] = v > 0.0 ? std::sqrt(v) : 0.0;
        }
    }
}
