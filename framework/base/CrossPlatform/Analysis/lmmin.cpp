/*
 * Minimises the sum of squares of m residuals over n parameters by the Levenberg-Marquardt method.
 * Minimize evaluates the start point, then repeats an outer loop that builds a difference
 * Jacobian, factorises it and tests the gradient, and an inner loop that tries damped steps within
 * a trust region until one is good enough. The parameters are updated in place, and fvec holds the
 * residuals belonging to them. A negative local outcome means "go on"; whatever sets it to 0 or
 * more ends the loops, and the value becomes the caller's status.
 */
#include "Analysis/lmmin.h"
#include "Analysis/lmminArithmetic.h"
#include "Analysis/lmminDampedStep.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

namespace {

using lmminArithmetic::AllFinite;
using lmminArithmetic::EuclideanNorm;
using lmminArithmetic::FactorQR;
using lmminArithmetic::kDwarf;
using lmminArithmetic::kMachinePrecision;
using lmminDampedStep::FindLevenbergParameter;
using lmminDampedStep::FormCovariance;

} // namespace

void lmmin::Printout(int n, const double* par, int m, const double* fvec, int printflags, int iflag, int iter,
                     int nfev)
{
    // The flags are bits: 1 prints the phase, 2 the parameters and the norm, 4 the residuals at
    // the end only, 8 the residuals on each call.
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
        // The matrix is stored column by column: with m = 5, row 2 of column 3 is element 3 * 5 +
        // 2 = 17.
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
    // Negative sizes become 0 so that the allocation stays well formed; the argument check further
    // down then rejects them.
    const size_t mm = m > 0 ? size_t(m) : 0;
    const size_t nn = n > 0 ? size_t(n) : 0;
    try {
        // For m = 10 and n = 3 this is 20 + 15 + 30 = 65 doubles.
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
    // The -1 marks "never factorised"; the test before FormCovariance relies on it.
    std::fill(pivot, pivot + nn, -1);
    if (parerr)
        std::fill(parerr, parerr + std::max(n, 0), 0.0);

    const double ftol = control->ftol;
    const double xtol = control->xtol;
    const double gtol = control->gtol;
    // The relative step of the difference quotients. With epsilon 1e-10 it is 1e-5, so a parameter
    // of 200 is shifted by 0.002 and a parameter of 0 by the floor eps * eps = 1e-10.
    const double eps = std::sqrt(std::max(control->epsilon, kMachinePrecision));
    const bool scaled = control->scale_diag != 0;
    // A Jacobian costs n evaluations and a trial step one, so patience roughly counts iterations:
    // 100 with n = 3 allows 400. The limit is tested only after a trial step, so the count can end
    // above it.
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
        // Cleared before each call, so a stop asked for earlier cannot leak into this one. The
        // call is counted even when it asks to stop.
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

    // Fewer residuals than parameters are refused. The negated test on factor also refuses NaN.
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
            // Ending here also keeps the later divisions by fnorm away from zero.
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
                // Restored before the result is looked at, so the caller's parameters are intact
                // even when the evaluation asks to stop.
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
                    // False for NaN as well as for infinity.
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
                // The first scale of a parameter comes from its Jacobian column; a zero column
                // gets 1 so that no scale is zero.
                if (scaled)
                    for (int j = 0; j < n; ++j)
                        diag[j] = wa2[j] == 0.0 ? 1.0 : wa2[j];
                for (int j = 0; j < n; ++j)
                    wa3[j] = diag[j] * x[j];
                xnorm = EuclideanNorm(n, wa3);
                // The first trust radius is relative to the scaled start point: factor 100 and
                // norm 2 give 200. A start at the origin would give 0 and allow no step, hence the
                // fallback to factor itself.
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
                    // Column j of R belongs to parameter pivot[j], so the scale is looked up by
                    // that index. The result is the largest cosine between the residuals and a
                    // Jacobian column; 0 means that no parameter can lower the sum to first order.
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
            // The scales only grow from one iteration to the next. This has to come before the
            // trial loop, which reuses wa2 as work space.
            if (scaled)
                for (int j = 0; j < n; ++j)
                    diag[j] = std::max(diag[j], wa2[j]);

            // Trial steps until one reduces the sum of squares.
            for (;;) {
                // Q^T fvec is already in qtf, so wa4 is free to serve first as work space and then
                // for the trial residuals. The step arrives in wa1 with its sign reversed, hence
                // the negation below.
                FindLevenbergParameter(n, fjac, m, pivot, diag, qtf, delta, &levenberg, wa1, wa2, wa3, wa4);
                for (int j = 0; j < n; ++j) {
                    wa1[j] = -wa1[j];
                    wa2[j] = x[j] + wa1[j];
                    wa3[j] = diag[j] * wa1[j];
                }
                const double pnorm = EuclideanNorm(n, wa3);
                // The first radius was only a guess, so it is cut down to the length of the step
                // actually found.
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
                // The relative drop of the sum of squares: from norm 10 to 8 it is 1 - 0.64 =
                // 0.36. A norm ten times larger or more, infinity included, keeps -1 and is not
                // squared.
                if (0.1 * fnorm1 < fnorm) {
                    const double q = fnorm1 / fnorm;
                    actred = 1.0 - q * q;
                }
                // Multiplies R by the permuted step, which gives the change the linear model
                // predicts; only the upper triangle of fjac is read.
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
                // Compares the actual with the predicted drop: 0.36 against 0.4 gives 0.9, so the
                // model is good, the radius becomes twice the step length and the damping is
                // halved. Between 0.25 and 0.75 both stay as they are, unless the damping is zero.
                const double ratio = prered != 0.0 ? actred / prered : 0.0;

                if (ratio <= 0.25) {
                    // A step that still helped halves the radius. A harmful one shrinks it by a
                    // factor between 0.1 and 0.5: dirder -0.4 and actred -0.2 give 0.2 / 0.51,
                    // about 0.39. The damping rises by the inverse factor.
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
                    // Swapping the pointers makes the trial residuals current without copying. A
                    // rejected step leaves x, fvec and fnorm untouched.
                    std::swap(fvec, wa4);
                    xnorm = EuclideanNorm(n, wa2);
                    fnorm = fnorm1;
                    ++iter;
                }

                if (fnorm <= kDwarf) {
                    outcome = FoundZero;
                    break;
                }
                // The sum doubles as the outcome code: 1 for a small reduction, 2 for a small
                // trust region, 3 for both. It is tested before the evaluation limit, so
                // converging on the last allowed evaluation still counts as convergence.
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
                // From here the same kinds of test run at machine precision: the tolerances asked
                // for are finer than the arithmetic can resolve, and more steps would not help.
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
                // An accepted step needs a new Jacobian. After a rejected one the loop goes round
                // with the same factors and a smaller radius.
                if (ratio >= 1e-4)
                    break;
            }
        }
        status->fnorm = EuclideanNorm(m, fvec);
    }

    Printout(n, par, m, fvec, control->printflags, -1, iter, status->nfev);
    status->outcome = outcome;

    // Errors are worked out only after a successful end with a complete factorisation. A start
    // point that already fits exactly has none, so its errors stay 0.
    if (outcome <= ConvergedBoth && parerr && n >= 1 &&
        std::all_of(pivot, pivot + nn, [n](int p) { return p >= 0 && p < n; })) {
        FormCovariance(n, fjac, m, pivot, 1e-14, wa1);
        for (int j = 0; j < n; ++j) {
            // The factors come from the last Jacobian, formed before the final accepted step, and
            // no residual variance is multiplied in here. A diagonal that is not positive, NaN
            // included, yields 0 instead of a bad root.
            const double v = fjac[size_t(j) * m + size_t(j)];
            parerr[j] = v > 0.0 ? std::sqrt(v) : 0.0;
        }
    }
}
