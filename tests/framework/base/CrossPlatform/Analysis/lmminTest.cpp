/*
 * Runs a least-squares minimiser on small problems with known answers and checks its outcome code,
 * evaluation count, parameters and error estimates. Each test wraps a residual lambda in an
 * adapter, takes settings from a shared helper and passes both to Minimize, which calls the lambda
 * back through the virtual Evaluate. Parameters are updated in place, so a second fit needs its
 * start values set again. The cases run from refused input, through stops and values that are not
 * finite, to full fits compared with closed-form or constructed solutions.
 */
#include "Analysis/lmmin.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// A minimisation problem given by a residual function.
class Problem : public lmmin
{
public:
    using Residuals = std::function<void(const double* par, int m, double* fvec, int* info, int call)>;
    explicit Problem(Residuals residuals) : m_residuals(std::move(residuals)) {}
    void Evaluate(const double* par, int m, double* fvec, int* info, int) override
    {
        // The post-increment hands the callback a zero-based call number, so the first evaluation
        // sees 0.
        m_residuals(par, m, fvec, info, calls++);
    }
    // Nothing resets this between fits, so it totals the evaluations over every Minimize call on
    // the same object.
    int calls = 0;

private:
    Residuals m_residuals;
};

lm_control_struct Control(int patience = 10000)
{
    // About 6.7e-15, a little above rounding noise, so fits run until double precision is nearly
    // used up.
    const double tol = 30 * DBL_EPSILON;
    // The initialiser is positional and depends on the field order of lm_control_struct.
    return lm_control_struct{tol, tol, tol, tol, 100.0, patience, 1, 0};
}

TEST(lmmin, NoParametersIsImproperInputWithoutEvaluating)
{
    Problem problem([](const double*, int, double*, int*, int) {});
    double par[1] = {1.0};
    lm_control_struct control = Control();
    lm_status_struct status{};
    problem.Minimize(0, par, 5, nullptr, &control, &status);
    EXPECT_EQ(status.outcome, lmmin::ImproperInput);
    EXPECT_EQ(problem.calls, 0);

    // Three parameters against two residuals is underdetermined. The array holds just one value,
    // so the refusal has to come before the parameters are read.
    problem.Minimize(3, par, 2, nullptr, &control, &status);
    EXPECT_EQ(status.outcome, lmmin::ImproperInput);
    // One parameter and two residuals are acceptable sizes, which leaves the zero step bound as
    // the only reason for refusal.
    control.stepbound = 0.0;
    problem.Minimize(1, par, 2, nullptr, &control, &status);
    EXPECT_EQ(status.outcome, lmmin::ImproperInput);
    EXPECT_EQ(problem.calls, 0);
}

TEST(lmmin, ZeroResidualsAreFoundAfterOneEvaluation)
{
    Problem problem([](const double*, int m, double* f, int*, int) { std::fill(f, f + m, 0.0); });
    double par[2] = {1.0, 2.0};
    // The fives are markers: finding 0.0 later proves that Minimize wrote to the array.
    double err[2] = {5.0, 5.0};
    lm_control_struct control = Control();
    lm_status_struct status{};
    problem.Minimize(2, par, 4, err, &control, &status);
    EXPECT_EQ(status.outcome, lmmin::FoundZero);
    EXPECT_EQ(status.nfev, 1);
    EXPECT_EQ(err[0], 0.0);
    EXPECT_EQ(err[1], 0.0);
}

TEST(lmmin, AStopOnTheFirstCallEndsAtOnce)
{
    // A negative info is the callback's request to stop; the residuals are deliberately left
    // unwritten.
    Problem problem([](const double*, int, double*, int* info, int) { *info = -1; });
    double par[2] = {1.0, 2.0};
    double err[2] = {5.0, 5.0};
    lm_control_struct control = Control();
    lm_status_struct status{};
    problem.Minimize(2, par, 4, err, &control, &status);
    EXPECT_EQ(status.outcome, lmmin::Stopped);
    EXPECT_EQ(status.nfev, 1);
    EXPECT_EQ(err[0], 0.0);
    EXPECT_EQ(err[1], 0.0);
}

TEST(lmmin, ResidualsThatAreNotFiniteAtTheStartEndTheFitWithTheirOwnOutcome)
{
    // The logarithm of the start value -1 is NaN, so the very first residual vector is unusable.
    Problem problem([](const double* p, int m, double* f, int*, int) {
        for (int i = 0; i < m; ++i)
            f[i] = std::log(p[0]) - i;
    });
    double par[1] = {-1.0};
    double err[1] = {5.0};
    lm_control_struct control = Control();
    lm_status_struct status{};
    problem.Minimize(1, par, 3, err, &control, &status);
    EXPECT_EQ(status.outcome, lmmin::NotFinite);
    // Given the check above, this holds only if the two outcomes have different numeric values.
    EXPECT_NE(status.outcome, lmmin::Stopped);
    EXPECT_EQ(status.nfev, 1);
    EXPECT_EQ(par[0], -1.0);
    EXPECT_EQ(err[0], 0.0);
}

TEST(lmmin, AJacobianColumnThatIsNotFiniteEndsTheFitWithTheSameOutcome)
{
    // Plain below 1, the wall's value from 1 on: the difference step of the
    // Jacobian crosses the wall. A finite but huge value makes the difference
    // quotient overflow, which leaves no slope either.
    const struct
    {
        const char* name;
        double wall;
    } walls[] = {{"infinity", HUGE_VAL}, {"NaN", std::nan("")}, {"overflowing quotient", 1e308}};
    for (const auto& w : walls) {
        const double wall = w.wall;
        Problem problem([wall](const double* p, int m, double* f, int*, int) {
            for (int i = 0; i < m; ++i)
                f[i] = p[0] < 1.0 ? p[0] - 0.5 * i : wall;
        });
        // The start lies 1e-12 below the wall, so a larger forward step crosses it. With 1e308
        // beyond the wall, dividing by any step below about 0.55 exceeds the double range.
        double par[1] = {1.0 - 1e-12};
        lm_control_struct control = Control();
        lm_status_struct status{};
        problem.Minimize(1, par, 3, nullptr, &control, &status);
        EXPECT_EQ(status.outcome, lmmin::NotFinite) << w.name;
        // One evaluation at the start and one for the single Jacobian column; no trial step
        // follows.
        EXPECT_EQ(status.nfev, 2) << w.name;
    }
}

// A trial step that leaves the model's domain is a failed step: the trust
// region shrinks and the fit goes on to the minimum instead of stopping at
// its start values.
TEST(lmmin, ATrialStepOutsideTheModelsDomainShrinksTheStep)
{
    struct Wall
    {
        const char* name;
        double (*residual)(double p, int i);
        double start, solution;
    };
    // At p = 3 the logarithm is 0 and the four residuals are -0.1, 0.1, -0.1, 0.1. They cancel in
    // the gradient, so this is a minimum with a nonzero norm. In the second case p = 0.5 makes
    // every residual zero, while exp overflows once its argument passes about 709, which the
    // factor 300 reaches near p = 2.4.
    const Wall walls[] = {
        // The Gauss-Newton step from 0 lands at 5.5, where the logarithm
        // has no real value.
        {"logarithm", [](double p, int i) { return std::log(4.0 - p) + (i % 2 ? 0.1 : -0.1); }, 0.0, 3.0},
        // The first step overflows exp: residuals of infinity.
        {"overflow", [](double p, int i) { return std::exp(p * (300.0 + i)) - std::exp(0.5 * (300.0 + i)); },
         0.45, 0.5},
    };
    for (const Wall& wall : walls) {
        double par[1] = {wall.start};
        bool sawNotFinite = false;
        Problem watched([&](const double* p, int m, double* f, int*, int) {
            for (int i = 0; i < m; ++i) {
                f[i] = wall.residual(p[0], i);
                // Records that a trial really left the domain. Without it the test could pass on a
                // path that never met the wall.
                sawNotFinite = sawNotFinite || !std::isfinite(f[i]);
            }
        });
        lm_control_struct control = Control();
        lm_status_struct status{};
        watched.Minimize(1, par, 4, nullptr, &control, &status);
        EXPECT_TRUE(sawNotFinite) << wall.name;
        // The comparison relies on the numeric order of the outcomes, with the converged ones no
        // higher than Orthogonal.
        EXPECT_LE(status.outcome, lmmin::Orthogonal) << wall.name;
        EXPECT_NEAR(par[0], wall.solution, 1e-9 * std::fabs(wall.solution)) << wall.name;
    }
}

TEST(lmmin, RunningOutOfPatienceLeavesNoErrors)
{
    // Rosenbrock's valley with a patience of one evaluation per parameter.
    Problem problem([](const double* p, int, double* f, int*, int) {
        f[0] = 10 * (p[1] - p[0] * p[0]);
        f[1] = 1 - p[0];
    });
    // The residuals here are 10 * (1 - 1.44) = -4.4 and 1 + 1.2 = 2.2; both vanish only at (1, 1).
    double par[2] = {-1.2, 1.0};
    double err[2] = {5.0, 5.0};
    lm_control_struct control = Control(1);
    lm_status_struct status{};
    problem.Minimize(2, par, 2, err, &control, &status);
    EXPECT_EQ(status.outcome, lmmin::Exhausted);
    EXPECT_EQ(err[0], 0.0);
    EXPECT_EQ(err[1], 0.0);

    // The same problem with ample patience must converge, which shows that the budget alone ended
    // the first run. The start values are restored because that run may have moved them.
    control = Control();
    par[0] = -1.2;
    par[1] = 1.0;
    problem.Minimize(2, par, 2, nullptr, &control, &status);
    EXPECT_LE(status.outcome, lmmin::ConvergedBoth);
    EXPECT_NEAR(par[0], 1.0, 1e-10);
    EXPECT_NEAR(par[1], 1.0, 1e-10);
}

// A straight line fitted by the minimiser: the parameters are the least-
// squares line and the errors the square roots of diag((J^T J)^-1), which
// for a line are known in closed form.
TEST(lmmin, LineFitGivesTheLeastSquaresLineAndItsCovariance)
{
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6};
    const std::vector<double> y = {1.1, 2.9, 5.2, 6.8, 9.1, 11.0, 12.9};
    Problem problem([&](const double* p, int m, double* f, int*, int) {
        for (int i = 0; i < m; ++i)
            f[i] = y[size_t(i)] - (p[0] + p[1] * x[size_t(i)]);
    });
    double par[2] = {0.0, 0.0};
    double err[2] = {0.0, 0.0};
    lm_control_struct control = Control();
    lm_status_struct status{};
    problem.Minimize(2, par, 7, err, &control, &status);
    // An assertion, because the figures below mean nothing if the fit did not converge.
    ASSERT_LE(status.outcome, lmmin::ConvergedBoth);

    double n = 7, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    // Determinant of J^T J = [[n, sx], [sx, sxx]]. Here sx = 21 and sxx = 91, so d = 7 * 91 - 21 *
    // 21 = 196, and the slope is (7 * 202.5 - 21 * 49) / 196, about 1.982.
    const double d = n * sxx - sx * sx;
    EXPECT_NEAR(par[1], (n * sxy - sx * sy) / d, 1e-7);
    EXPECT_NEAR(par[0], (sxx * sy - sx * sxy) / d, 1e-7);
    // The diagonal of the inverse is sxx / d and n / d, giving errors of about 0.681 and 0.189.
    // They are not multiplied by the residual variance.
    EXPECT_NEAR(err[0], std::sqrt(sxx / d), 1e-8);
    EXPECT_NEAR(err[1], std::sqrt(n / d), 1e-8);
    double ssr = 0;
    for (size_t i = 0; i < x.size(); ++i)
        ssr += std::pow(y[i] - par[0] - par[1] * x[i], 2);
    // The reported norm is the root of the sum of squares, not the sum itself; the tolerance is
    // relative to it.
    EXPECT_NEAR(status.fnorm, std::sqrt(ssr), 1e-12 * std::sqrt(ssr));
}

TEST(lmmin, RecoversAnExponentialDecayWithoutScaling)
{
    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        x.push_back(i * 0.1);
        // The samples carry no noise, so the generating values 0.5, 3.0 and 1.7 are the exact
        // solution, in the order offset, amplitude, rate.
        y.push_back(3.0 * std::exp(-1.7 * x.back()) + 0.5);
    }
    Problem problem([&](const double* p, int m, double* f, int*, int) {
        for (int i = 0; i < m; ++i)
            f[i] = y[size_t(i)] - (p[1] * std::exp(-p[2] * x[size_t(i)]) + p[0]);
    });
    for (int scale : {0, 1}) {
        // Declared inside the loop so that the second scaling mode does not start from the first
        // one's solution.
        double par[3] = {0.0, 1.0, 1.0};
        lm_control_struct control = Control();
        control.scale_diag = scale;
        lm_status_struct status{};
        problem.Minimize(3, par, int(x.size()), nullptr, &control, &status);
        EXPECT_LE(status.outcome, lmmin::Orthogonal) << scale;
        EXPECT_NEAR(par[0], 0.5, 1e-9) << scale;
        EXPECT_NEAR(par[1], 3.0, 1e-9) << scale;
        EXPECT_NEAR(par[2], 1.7, 1e-9) << scale;
    }
}

} // namespace
