// The minimiser's vector arithmetic: the faster forms give the bits of the
// plain loops, and the factorisation with Q^T b solves least squares.
#include "Analysis/lmminArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace lmminArithmetic;

namespace {

// Copies the value's bytes, so that two results compare equal only when every bit agrees: 0.0 and
// -0.0 differ here, though == calls them equal.
std::uint64_t Bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Column contents that take each of the norm's paths: plain squares, exact
// zeros, components below the underflow guard, above the overflow guard
// (alone and among ordinary ones), squares that overflow, NaN and infinity.
double Component(int pattern, int i, std::mt19937_64& random)
{
    // How many numbers are drawn depends on the pattern (pattern 6 draws none), so a column's
    // content depends on those filled before it; the fixed seed of the caller keeps the whole
    // sequence repeatable.
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    switch (pattern) {
    case 0:
        return u(random);
    case 1:
        return i % 3 == 0 ? 0.0 : u(random);
    case 2:
        return 1e-25 * u(random);
    case 3:
        // 4e18 squares to 1.6e37, which still fits a double: this reaches the guard without an
        // actual overflow.
        return i == 0 ? 4e18 : u(random);
    case 4:
        // Squares reach about 1e320, beyond the largest double of about 1.8e308, so a plain sum of
        // squares would be infinite while the norm itself is representable.
        return 1e160 * u(random);
    case 5:
        return i % 2 ? 1e-30 * u(random) : u(random);
    case 6:
        return 0.0;
    case 7:
        // The NaN sits at index 1, so for m = 1 this column is one ordinary number.
        return i == 1 ? std::numeric_limits<double>::quiet_NaN() : u(random);
    default:
        return i == 0 ? -std::numeric_limits<double>::infinity() : u(random);
    }
}

TEST(lmminArithmetic, ColumnNormsEqualTheGuardedNormBitForBit)
{
    std::mt19937_64 random(61);
    for (int m : {1, 2, 7, 1000, 1001}) {
        // With count columns side by side and the patterns rotated by offset, each pattern comes
        // up at each column position and beside different neighbours. For count 3 and offset 7 the
        // columns take patterns 7, 8 and 0, so a NaN or infinity must not leak into the ordinary
        // column next to it.
        for (int count = 1; count <= 9; ++count) {
            for (int offset = 0; offset < 9; ++offset) {
                std::vector<double> a(size_t(m) * size_t(count));
                for (int j = 0; j < count; ++j)
                    for (int i = 0; i < m; ++i)
                        a[size_t(j) * size_t(m) + size_t(i)] = Component((j + offset) % 9, i, random);
                // A norm cannot be negative, so a column that ColumnNorms skipped would show up as
                // -1.
                std::vector<double> norms(size_t(count), -1.0);
                ColumnNorms(m, count, a.data(), norms.data());
                for (int j = 0; j < count; ++j) {
                    const double expected = EuclideanNorm(m, a.data() + size_t(j) * size_t(m));
                    // NaNs have many bit patterns, so for them only the kind of value is compared;
                    // infinities go through the bit comparison.
                    if (std::isnan(expected))
                        EXPECT_TRUE(std::isnan(norms[size_t(j)])) << m << " " << count << " " << j;
                    else
                        EXPECT_EQ(Bits(norms[size_t(j)]), Bits(expected))
                            << "m " << m << " column " << j << " pattern " << (j + offset) % 9 << ": "
                            << norms[size_t(j)] << " vs " << expected;
                }
            }
        }
    }
}

TEST(lmminArithmetic, AllFiniteFindsEveryInfinityAndNaN)
{
    const double bad[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    // m = 0 must count as finite. The odd and even lengths put the bad value in every position,
    // the last one included.
    for (int m : {0, 1, 2, 3, 8, 9}) {
        // 1e300 is finite but its square is not, so a check that went by squares would wrongly
        // reject these values.
        std::vector<double> values(size_t(m), 1e300);
        EXPECT_TRUE(AllFinite(m, values.data())) << m;
        for (int at = 0; at < m; ++at) {
            for (double b : bad) {
                std::vector<double> v = values;
                v[size_t(at)] = b;
                EXPECT_FALSE(AllFinite(m, v.data())) << m << " at " << at << " " << b;
            }
        }
    }
}

// The reflections that the factorisation applies to b are those the
// classic separate pass applies afterwards, bit for bit; and R with Q^T b
// gives the least-squares solution of the normal equations.
TEST(lmminArithmetic, FactorisationAppliesItsReflectionsToB)
{
    std::mt19937_64 random(6101);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int n : {1, 3, 5, 6, 9}) {
        // More rows than columns for each n, from 47 x 1 up to 103 x 9, so the system is
        // overdetermined.
        const int m = 40 + 7 * n;
        const size_t mm = size_t(m), nn = size_t(n);
        std::vector<double> a(mm * nn), b(mm);
        for (size_t j = 0; j < nn; ++j)
            for (size_t i = 0; i < mm; ++i)
                a[j * mm + i] = normal(random) * double(j + 1); // unequal norms: pivoting
        for (double& v : b)
            v = normal(random);
        // FactorQR overwrites its matrix; the residual check at the end needs the untouched
        // columns.
        const std::vector<double> original = a;

        std::vector<double> fused = a, plain = a, qtb = b;
        std::vector<int> pivot(nn), pivotPlain(nn);
        std::vector<double> rdiag(nn), acnorm(nn), wa(nn), rdiagPlain(nn), acnormPlain(nn);
        FactorQR(m, n, fused.data(), pivot.data(), rdiag.data(), acnorm.data(), wa.data(), qtb.data());
        // A null b asks for the factorisation alone. Pivots, factors and diagonal must not depend
        // on whether b is carried along.
        FactorQR(m, n, plain.data(), pivotPlain.data(), rdiagPlain.data(), acnormPlain.data(), wa.data(),
                 nullptr);
        ASSERT_EQ(pivot, pivotPlain) << n;
        for (size_t k = 0; k < fused.size(); ++k)
            ASSERT_EQ(Bits(fused[k]), Bits(plain[k])) << n << " at " << k;
        for (size_t j = 0; j < nn; ++j)
            ASSERT_EQ(Bits(rdiag[j]), Bits(rdiagPlain[j])) << n << " rdiag " << j;

        // Replays the reflections on a copy of b. Column j of the factored matrix holds its
        // Householder vector from row j down, scaled so that the reflection adds v * (-(v . b) /
        // v[j]).
        std::vector<double> expected = b;
        for (size_t j = 0; j < nn; ++j) {
            const double* v = plain.data() + j * mm;
            // A zero head means that this column has no reflection; going on would divide by zero.
            if (v[j] == 0.0)
                continue;
            double sum = 0.0;
            for (size_t i = j; i < mm; ++i)
                sum += v[i] * expected[i];
            const double t = -sum / v[j];
            for (size_t i = j; i < mm; ++i)
                expected[i] += v[i] * t;
        }
        for (size_t i = 0; i < mm; ++i)
            ASSERT_EQ(Bits(qtb[i]), Bits(expected[i])) << n << " at " << i;

        // Back substitution R z = (Q^T b)[0..n), x[pivot[j]] = z[j].
        std::vector<double> z(nn), x(nn);
        // The strict upper triangle of R lies in the matrix, but its diagonal comes from rdiag,
        // because the matrix diagonal holds the heads of the Householder vectors.
        for (int j = n - 1; j >= 0; --j) {
            double s = qtb[size_t(j)];
            for (int k = j + 1; k < n; ++k)
                s -= fused[size_t(k) * mm + size_t(j)] * z[size_t(k)];
            z[size_t(j)] = s / rdiag[size_t(j)];
        }
        for (size_t j = 0; j < nn; ++j)
            x[size_t(pivot[j])] = z[j];
        // The residual of the solution is orthogonal to every column.
        std::vector<double> r = b;
        for (size_t j = 0; j < nn; ++j)
            for (size_t i = 0; i < mm; ++i)
                r[i] -= original[j * mm + i] * x[j];
        for (size_t j = 0; j < nn; ++j) {
            double dot = 0.0, scale = 0.0;
            for (size_t i = 0; i < mm; ++i) {
                dot += original[j * mm + i] * r[i];
                scale += std::fabs(original[j * mm + i] * r[i]);
            }
            // The bound is relative to the sum of the terms' magnitudes, so the growing column
            // sizes (factor j + 1) cancel out of the check.
            EXPECT_LE(std::fabs(dot), 1e-12 * scale) << n << " column " << j;
        }
    }
}

} // namespace
