#pragma once

// The damped step of the Levenberg-Marquardt iteration, worked on the pivoted
// QR factors of the Jacobian that lmminArithmetic::FactorQR leaves (R in the
// upper triangle of r, leading dimension ldr; pivot[j] the original column at
// position j), and the covariance of the parameters from the same R.
namespace lmminDampedStep {

// Solves min |(A; D) x - (b; 0)| for x, given the factors of A, the
// diagonal D (n values) and qtb = Q^T b. The strict lower triangle of r
// receives the triangular factor S of the damped system (its diagonal in
// sdiag); the upper triangle and its diagonal are kept. wa is n values of
// work space.
void SolveDamped(int n, double* r, int ldr, const int* pivot, const double* diag, const double* qtb,
                 double* x, double* sdiag, double* wa);

// The Levenberg-Marquardt parameter for the trust-region radius delta: par
// is 0 when the Gauss-Newton step x has |D x| <= 1.1 delta, otherwise par > 0
// and the damped step x (the solution of (R^T R + par D^T D) x = R^T qtb, in
// the original order) has |D x| within 10% of delta, or is the closest of
// ten tries. par holds the previous value on entry. sdiag, wa1 and wa2 are n
// values each.
void FindLevenbergParameter(int n, double* r, int ldr, const int* pivot, const double* diag,
                            const double* qtb, double delta, double* par, double* x, double* sdiag,
                            double* wa1, double* wa2);

// Turns the R factor (upper triangle of r) into the covariance (R^T R)^-1 in
// the original order of the columns, in the leading n x n block of r; the
// columns beyond the numerical rank (|R(k,k)| <= tol |R(0,0)|) get zeros. wa
// is n values of work space.
void FormCovariance(int n, double* r, int ldr, const int* pivot, double tol, double* wa);

} // namespace lmminDampedStep
