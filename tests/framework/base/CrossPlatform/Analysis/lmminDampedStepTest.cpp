// The damped step and the covariance on the factors of a small Jacobian,
// checked against the normal equations solved directly.
#include "Analysis/lmminDampedStep.h"
#include "Analysis/lmminArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace lmminDampedStep;

namespace {

// More rows than columns, so that the rows below R hold only Householder data and the stride kRows
// differs from the order kColumns.
constexpr int kRows = 6;
constexpr int kColumns = 3;

// A is kRows x kColumns, column-major; its columns differ in size so that
// the factorisation pivots.
struct Factored
{
    std::vector<double> a;   // the original matrix
    std::vector<double> b;   // the right-hand side
    std::vector<double> r;   // R (diagonal included) over the Householder vectors
    std::vector<double> qtb; // Q^T b
    std::vector<int> pivot;
};

// Keeps the inputs in a and b for the direct solution, and factors the copies in r and qtb.
Factored Factor(std::vector<double> a, std::vector<double> b)
{
    Factored f{a, b, a, b, std::vector<int>(kColumns)};
    std::vector<double> rdiag(kColumns), acnorm(kColumns), wa(kColumns);
    lmminArithmetic::FactorQR(kRows, kColumns, f.r.data(), f.pivot.data(), rdiag.data(), acnorm.data(),
                              wa.data(), f.qtb.data());
    // Puts the diagonal of R in place of the heads of the Householder vectors, since the functions
    // under test are given r but not rdiag. The reflections can't be replayed from r after this;
    // qtb was formed before.
    for (int j = 0; j < kColumns; ++j)
        f.r[size_t(j) * kRows + size_t(j)] = rdiag[size_t(j)];
    return f;
}

// The column norms are about 3.9, 0.8 and 8.3, so column 2 is the largest and the pivot order
// differs from the original one.
Factored Sample()
{
    return Factor({1.0, 2.0, 0.5, -1.0, 3.0, 0.25,  // column 0
                   0.1, -0.4, 0.3, 0.2, 0.05, -0.6, // column 1, small
                   4.0, 1.0, -2.0, 6.0, 0.5, 3.5},  // column 2, largest
                  {1.0, -2.0, 0.5, 4.0, 1.5, -0.5});
}

// (A^T A + D^2) in the original order.
std::vector<double> Normal(const Factored& f, const std::vector<double>& d)
{
    std::vector<double> g(kColumns * kColumns);
    for (int i = 0; i < kColumns; ++i)
        for (int j = 0; j < kColumns; ++j) {
            // Entry (i, j) is the dot product of columns i and j, and d[i]^2 is added on the
            // diagonal alone. The result is symmetric, so row-major and column-major readings
            // agree.
            double sum = 0.0;
            for (int k = 0; k < kRows; ++k)
                sum += f.a[size_t(i) * kRows + size_t(k)] * f.a[size_t(j) * kRows + size_t(k)];
            g[size_t(i) * kColumns + size_t(j)] = sum + (i == j ? d[size_t(i)] * d[size_t(i)] : 0.0);
        }
    return g;
}

// Solves g x = rhs (n x n, row-major) by elimination with partial pivoting.
std::vector<double> Solve(std::vector<double> g, std::vector<double> rhs)
{
    // Both arguments are copies and serve as workspace. The matrix must be nonsingular, as each
    // pivot is divided by.
    const int n = int(rhs.size());
    for (int k = 0; k < n; ++k) {
        int best = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(g[size_t(i * n + k)]) > std::fabs(g[size_t(best * n + k)]))
                best = i;
        // Whole rows are swapped together with the right-hand side, which keeps the equations
        // intact; when best is k the swap changes nothing.
        for (int j = 0; j < n; ++j)
            std::swap(g[size_t(k * n + j)], g[size_t(best * n + j)]);
        std::swap(rhs[size_t(k)], rhs[size_t(best)]);
        for (int i = k + 1; i < n; ++i) {
            const double factor = g[size_t(i * n + k)] / g[size_t(k * n + k)];
            for (int j = k; j < n; ++j)
                g[size_t(i * n + j)] -= factor * g[size_t(k * n + j)];
            rhs[size_t(i)] -= factor * rhs[size_t(k)];
        }
    }
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = n - 1; i >= 0; --i) {
        double sum = rhs[size_t(i)];
        for (int j = i + 1; j < n; ++j)
            sum -= g[size_t(i * n + j)] * x[size_t(j)];
        x[size_t(i)] = sum / g[size_t(i * n + i)];
    }
    return x;
}

// The solution of (A^T A + D^2) x = A^T b.
std::vector<double> Expected(const Factored& f, const std::vector<double>& d)
{
    // Starts at zero, as the loop below accumulates into it.
    std::vector<double> atb(kColumns);
    for (int j = 0; j < kColumns; ++j)
        for (int k = 0; k < kRows; ++k)
            atb[size_t(j)] += f.a[size_t(j) * kRows + size_t(k)] * f.b[size_t(k)];
    return Solve(Normal(f, d), atb);
}

// The length of D x, the measure in which the trust radius is given.
double ScaledNorm(const std::vector<double>& d, const std::vector<double>& x)
{
    double sum = 0.0;
    for (size_t j = 0; j < x.size(); ++j)
        sum += d[j] * x[j] * d[j] * x[j];
    return std::sqrt(sum);
}

void ExpectClose(const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    // The sizes must agree before the loop indexes both. A failure here leaves this helper, not
    // the calling test.
    ASSERT_EQ(actual.size(), expected.size());
    // The tolerance is about 1e-11 absolute for small values and 1e-11 relative for large ones, so
    // an expected zero can still be met.
    for (size_t j = 0; j < actual.size(); ++j)
        EXPECT_NEAR(actual[j], expected[j], 1e-11 * (1.0 + std::fabs(expected[j]))) << what << " " << j;
}

TEST(lmminDampedStep, TheDampedSolutionSolvesTheAugmentedNormalEquations)
{
    // No damping, damping of every column, and a column left undamped.
    const std::vector<std::vector<double>> diagonals = {{0.0, 0.0, 0.0}, {0.5, 2.0, 1.0}, {3.0, 0.0, 0.7}};
    for (const auto& d : diagonals) {
        // Factored anew for each diagonal, because SolveDamped may write into the array; the upper
        // triangle is copied first to show that it survives.
        Factored f = Sample();
        const std::vector<double> upper = f.r;
        std::vector<double> x(kColumns), sdiag(kColumns), wa(kColumns);
        // d is indexed by original column, as in Normal; the pivot array links it to the columns
        // of R.
        SolveDamped(kColumns, f.r.data(), kRows, f.pivot.data(), d.data(), f.qtb.data(), x.data(),
                    sdiag.data(), wa.data());
        ExpectClose(x, Expected(f, d), "x");
        // R and its diagonal stay for the next damping.
        for (int j = 0; j < kColumns; ++j)
            for (int i = 0; i <= j; ++i)
                EXPECT_EQ(f.r[size_t(j) * kRows + size_t(i)], upper[size_t(j) * kRows + size_t(i)]) << i << j;
    }
}

TEST(lmminDampedStep, TheParameterIsZeroWhenTheGaussNewtonStepFits)
{
    Factored f = Sample();
    const std::vector<double> d = {1.0, 1.0, 1.0};
    // With no damping the normal equations give the plain least-squares step.
    const std::vector<double> gaussNewton = Expected(f, {0.0, 0.0, 0.0});
    std::vector<double> x(kColumns), sdiag(kColumns), wa1(kColumns), wa2(kColumns);
    double par = 0.3; // a value left from an earlier step
    // The radius is 5 percent longer than the Gauss-Newton step, so no damping is needed and the
    // stale 0.3 must be replaced by exactly zero.
    FindLevenbergParameter(kColumns, f.r.data(), kRows, f.pivot.data(), d.data(), f.qtb.data(),
                           1.05 * ScaledNorm(d, gaussNewton), &par, x.data(), sdiag.data(), wa1.data(),
                           wa2.data());
    EXPECT_EQ(par, 0.0);
    ExpectClose(x, gaussNewton, "x");
}

TEST(lmminDampedStep, AShortRadiusGivesTheDampedStepOfThatLength)
{
    const std::vector<double> d = {2.0, 0.5, 1.0};
    // Each fraction is below one, so the full step is too long; the smallest ones call for very
    // strong damping.
    for (double fraction : {0.9, 0.5, 0.25, 0.1, 1e-2, 1e-3, 1e-5}) {
        Factored f = Sample();
        const double delta = fraction * ScaledNorm(d, Expected(f, {0.0, 0.0, 0.0}));
        std::vector<double> x(kColumns), sdiag(kColumns), wa1(kColumns), wa2(kColumns);
        double par = 0.0;
        FindLevenbergParameter(kColumns, f.r.data(), kRows, f.pivot.data(), d.data(), f.qtb.data(), delta,
                               &par, x.data(), sdiag.data(), wa1.data(), wa2.data());
        // Stops here if par is not positive, since its square root is taken below.
        ASSERT_GT(par, 0.0) << fraction;
        // The step length has to meet the radius to within 10 percent, not exactly; the check
        // after it is strict about the step for the par returned.
        EXPECT_NEAR(ScaledNorm(d, x), delta, 0.1 * delta) << fraction;
        // Normal squares its diagonal, so par * D^2 is passed as sqrt(par) * D. With par = 4 and d
        // = 0.5 the damping is 1, and 1 * 1 = 4 * 0.25 is added.
        std::vector<double> damping(kColumns);
        for (int j = 0; j < kColumns; ++j)
            damping[size_t(j)] = std::sqrt(par) * d[size_t(j)];
        ExpectClose(x, Expected(f, damping), "x");
    }
}

TEST(lmminDampedStep, TheCovarianceIsTheInverseOfTheNormalMatrix)
{
    Factored f = Sample();
    std::vector<double> wa(kColumns);
    // Replaces R by the covariance in the original column order, so it compares with the
    // unpermuted normal matrix; 1e-14 is the relative tolerance for the rank.
    FormCovariance(kColumns, f.r.data(), kRows, f.pivot.data(), 1e-14, wa.data());
    const std::vector<double> normal = Normal(f, {0.0, 0.0, 0.0});
    for (int j = 0; j < kColumns; ++j) {
        // Column j of the inverse is the solution for the j-th unit vector.
        std::vector<double> unit(kColumns);
        unit[size_t(j)] = 1.0;
        const std::vector<double> column = Solve(normal, unit);
        for (int i = 0; i < kColumns; ++i)
            EXPECT_NEAR(f.r[size_t(j) * kRows + size_t(i)], column[size_t(i)],
                        1e-11 * std::fabs(column[size_t(i)]))
                << i << " " << j;
    }
}

TEST(lmminDampedStep, ADependentColumnGetsNoCovariance)
{
    // Column 1 is twice column 0: the rank is 2, and the column that the
    // factorisation leaves last has no variance and no covariance.
    Factored f =
        Factor({1.0, 2.0, 0.5, -1.0, 3.0, 0.25, 2.0, 4.0, 1.0, -2.0, 6.0, 0.5, 4.0, 1.0, -2.0, 6.0, 0.5, 3.5},
               {1.0, -2.0, 0.5, 4.0, 1.5, -0.5});
    std::vector<double> wa(kColumns);
    const int last = f.pivot[kColumns - 1];
    // Column 2 is independent of the pair, so the column left over must be 0 or 1; the choice of
    // kept below relies on it.
    ASSERT_NE(last, 2);
    FormCovariance(kColumns, f.r.data(), kRows, f.pivot.data(), 1e-14, wa.data());
    // Checks the column and the row, so both triangles of the stored covariance must hold exact
    // zeros.
    for (int i = 0; i < kColumns; ++i) {
        EXPECT_EQ(f.r[size_t(last) * kRows + size_t(i)], 0.0) << i;
        EXPECT_EQ(f.r[size_t(i) * kRows + size_t(last)], 0.0) << i;
    }
    // The other two are those of a fit without the dependent column.
    const int kept = 1 - last; // 0 or 1: the independent one of the pair
    // The 2 x 2 normal matrix of the kept columns. If last is 0, kept is 1 and the columns are 1
    // and 2.
    std::vector<double> g(4);
    const int columns[2] = {kept, 2};
    for (int p = 0; p < 2; ++p)
        for (int q = 0; q < 2; ++q)
            for (int k = 0; k < kRows; ++k)
                g[size_t(p * 2 + q)] +=
                    f.a[size_t(columns[p]) * kRows + size_t(k)] * f.a[size_t(columns[q]) * kRows + size_t(k)];
    for (int q = 0; q < 2; ++q) {
        std::vector<double> unit(2);
        unit[size_t(q)] = 1.0;
        const std::vector<double> column = Solve(g, unit);
        // p and q count within the reduced problem; columns[] turns them into positions in the
        // full covariance.
        for (int p = 0; p < 2; ++p)
            EXPECT_NEAR(f.r[size_t(columns[q]) * kRows + size_t(columns[p])], column[size_t(p)],
                        1e-9 * std::fabs(column[size_t(p)]))
                << p << " " << q;
    }
}

} // namespace
