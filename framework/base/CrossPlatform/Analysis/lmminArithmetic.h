#pragma once

#include <cfloat>

// The vector arithmetic of lmmin, shared with its tests. The faster forms
// (sums taken side by side, tests over vector registers) give the same bits
// as the plain loops they replace.
namespace lmminArithmetic {

constexpr double kMachinePrecision = DBL_EPSILON;
constexpr double kDwarf = DBL_MIN;

// Euclidean norm of x[0..n) guarded against underflow and overflow of the
// squares: components are summed in three groups by size, each scaled by
// its largest member.
double EuclideanNorm(int n, const double* x);

// norms[j] = EuclideanNorm of column j of the m x count column-major matrix
// a, bit for bit.
void ColumnNorms(int m, int count, double* a, double* norms);

// Householder QR with column pivoting of the m x n column-major matrix a
// (leading dimension m, m >= n). On return the upper triangle holds R
// without its diagonal (rdiag), the lower part the Householder vectors;
// pivot[j] names the original column at position j; acnorm the original
// column norms; wa is n values of work space. b (m values, may be null)
// receives Q^T b, each reflection applied to it as to the columns.
void FactorQR(int m, int n, double* a, int* pivot, double* rdiag, double* acnorm, double* wa, double* b);

// Whether none of values[0..m) is infinite or NaN.
bool AllFinite(int m, const double* values);

} // namespace lmminArithmetic
