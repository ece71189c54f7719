// The damped step of the minimiser on a factorised Jacobian, and the
// covariance from its R factor.
#include "Analysis/lmminDampedStep.h"
#include "Analysis/lmminArithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace lmminDampedStep {

using lmminArithmetic::EuclideanNorm;
using lmminArithmetic::kDwarf;

// Solves R z = Q^T b in the least-squares sense with the diagonal D added:
// min |(A; D) x - (b; 0)|, given the QR factors of A (upper triangle of r,
// leading dimension ldr), the pivots and qtb. sdiag receives the diagonal of
// the triangular factor of the augmented system.
void SolveDamped(int n, double* r, int ldr, const int* pivot, const double* diag, const double* qtb,
                 double* x, double* sdiag, double* wa)
{
    auto R = [r, ldr](int i, int j) -> double& { return r[size_t(j) * ldr + i]; };
    for (int j = 0; j < n; ++j) {
        // The rotations work on this transposed copy below the diagonal. The diagonal has no
        // second place, so x keeps it until the sweep restores it.
        for (int i = j; i < n; ++i)
            R(i, j) = R(j, i);
        x[j] = R(j, j);
        wa[j] = qtb[j];
    }
    for (int j = 0; j < n; ++j) {
        const int l = pivot[j];
        // diag is in the original parameter order, hence the lookup through pivot. A zero entry
        // adds no row, so there is nothing to rotate away.
        if (diag[l] != 0.0) {
            for (int k = j; k < n; ++k)
                sdiag[k] = 0.0;
            sdiag[j] = diag[l];
            // sdiag[j..n) now holds the added row of D and qtbpj its right-hand side, which starts
            // at 0. The entries before j are finished diagonal values of S and must not be
            // touched.
            double qtbpj = 0.0;
            for (int k = j; k < n; ++k) {
                if (sdiag[k] == 0.0)
                    continue;
                double sine, cosine;
                // Dividing the smaller magnitude by the larger keeps the quotient within 1. With
                // R(k,k) = 3 and sdiag[k] = 4 the cotangent is 0.75, sine 0.8 and cosine 0.6, so
                // the new diagonal is 0.6 * 3 + 0.8 * 4 = 5.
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
                // Rotating the rest of the column fills in later entries of the added row, which
                // the following k then eliminate.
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
    // From the first zero on the diagonal of S onwards the solution components are set to 0, so
    // the back substitution never divides by zero.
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
    // x is free for the result only now, after the sweep has put the saved diagonal back.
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
    // Back substitution by columns: once a component is known, its share is taken from the rows
    // above it.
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
    // With delta = 2 a step of length 2.15 is accepted, as 0.15 <= 0.2. sdiag is not written on
    // this path.
    if (fp <= 0.1 * delta) {
        *par = 0.0;
        return;
    }

    double parl = 0.0;
    // The lower bound is the Newton step from par = 0. It needs a solve with R^T, so with a zero
    // on R's diagonal the bound stays 0.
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

    // The upper bound comes from the scaled gradient D^-1 J^T b, so the entries of diag must not
    // be zero.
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
        // par can fall back to 0 when parl is 0 and the correction is negative. A small positive
        // value keeps the system damped.
        if (*par == 0.0)
            *par = std::max(kDwarf, 0.001 * paru);
        // SolveDamped adds the square of its diagonal, hence the root: par = 4 and diag = 3 pass
        // 6, which adds 36 = 4 * 9.
        const double root = std::sqrt(*par);
        for (int j = 0; j < n; ++j)
            wa1[j] = root * diag[j];
        SolveDamped(n, r, ldr, pivot, wa1, qtb, x, sdiag, wa2);
        for (int j = 0; j < n; ++j)
            wa2[j] = diag[j] * x[j];
        dxnorm = EuclideanNorm(n, wa2);
        const double previous = fp;
        fp = dxnorm - delta;
        // The second test applies when there is no positive lower bound: the step was already too
        // short and has not grown. Leaving here keeps par and x matched.
        if (std::fabs(fp) <= 0.1 * delta || (parl == 0.0 && fp <= previous && previous < 0.0) || iter == 10)
            break;
        for (int j = 0; j < n; ++j) {
            const int l = pivot[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        // Forward substitution with S, which SolveDamped left below the diagonal of r and in
        // sdiag.
        for (int j = 0; j < n; ++j) {
            wa1[j] /= sdiag[j];
            const double t = wa1[j];
            for (int i = j + 1; i < n; ++i)
                wa1[i] -= R(i, j) * t;
        }
        const double t = EuclideanNorm(n, wa1);
        const double parc = ((fp / delta) / t) / t;
        // A step that is too long shows that par is too small, so par becomes a lower bound; a
        // step that is too short makes it an upper one.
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
        // The loop ends at the first negligible diagonal, so l is the last usable column, or -1
        // when R(0,0) is 0.
        if (std::fabs(R(k, k)) <= tolr)
            break;
        R(k, k) = 1.0 / R(k, k);
        // Builds column k of R^-1 in place from the inverted columns before it. For R with rows
        // (2, 1) and (0, 4) the inverse gets 0.5, -0.125 and 0.25.
        for (int j = 0; j < k; ++j) {
            const double t = R(k, k) * R(j, k);
            R(j, k) = 0.0;
            for (int i = 0; i <= j; ++i)
                R(i, k) -= t * R(i, j);
        }
        l = k;
    }
    // Forms R^-1 times its transpose in the upper triangle. Column k is added to the earlier
    // columns before it is scaled itself, since they need its unscaled values. The example above
    // gives 0.265625, -0.03125 and 0.0625.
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
    // The reordered entries go below the diagonal and the variances into wa, so upper entries
    // still to be read are not overwritten.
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
    // Mirrors the reordered lower triangle upwards; the diagonal still has the pivoted order and
    // is replaced from wa.
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i <= j; ++i)
            R(i, j) = R(j, i);
        R(j, j) = wa[j];
    }
}

} // namespace lmminDampedStep
