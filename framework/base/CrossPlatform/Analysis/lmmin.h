#pragma once

// Least-squares minimisation of m residuals over n parameters by the
// Levenberg-Marquardt method: a trust-region iteration on a forward-difference
// Jacobian with a pivoted QR factorisation. A subclass supplies the residuals
// (Evaluate) and may replace the progress printout. Minimize runs on the
// caller's thread and keeps no state between calls.

// Tolerances and limits of one minimisation.
struct lm_control_struct
{
    double ftol;      // relative reduction of the sum of squares
    double xtol;      // relative change of the parameters
    double gtol;      // orthogonality of residuals and Jacobian columns
    double epsilon;   // relative step of the difference Jacobian
    double stepbound; // factor of the initial step bound
    int patience;     // at most patience * (n + 1) evaluations
    int scale_diag;   // 1: scale by the Jacobian's column norms; 0: no scaling
    int printflags;   // bit set of the progress printout; 0 prints nothing
};

// How a minimisation ended.
struct lm_status_struct
{
    double fnorm; // Euclidean norm of the final residuals
    int nfev;     // residual evaluations
    int outcome;  // see lmmin::Outcome
};

class lmmin
{
public:
    enum Outcome
    {
        FoundZero = 0,
        ConvergedF = 1,
        ConvergedX = 2,
        ConvergedBoth = 3,
        Orthogonal = 4,
        Exhausted = 5,
        FtolTooSmall = 6,
        XtolTooSmall = 7,
        GtolTooSmall = 8,
        OutOfMemory = 9,
        ImproperInput = 10,
        Stopped = 11,
        // The residuals at the start point, or in a column of the
        // difference Jacobian, hold an infinity or a NaN: there is no slope
        // to follow. (12 is the fit engine's "running".)
        NotFinite = 13
    };

    virtual ~lmmin() = default;

    // Progress report: iflag 0 after the first evaluation, 1 after each
    // Jacobian column, 2 after each trial step, -1 once at the end. Writes to
    // standard output as printflags asks.
    virtual void Printout(int n, const double* par, int m, const double* fvec, int printflags, int iflag,
                          int iter, int nfev);
    // The m residuals at par into fvec. Setting *info negative stops the
    // minimisation (outcome Stopped). iter is the outer iteration number.
    virtual void Evaluate(const double* par, int m, double* fvec, int* info, int iter) = 0;

    // par: n start values in, the result out. parerr (may be null): the n
    // standard errors sqrt(diag((J^T J)^-1)) without the residual variance,
    // for outcomes 0-3 after a factorisation; 0 otherwise. A trial step whose
    // residuals are not all finite counts as a failed step: the trust region
    // shrinks and a shorter step is tried. Residuals that are not finite at
    // the start point or in the Jacobian (or a difference quotient that
    // overflows) end the minimisation with outcome NotFinite, told apart
    // from a stop asked by Evaluate (Stopped).
    void Minimize(int n, double* par, int m, double* parerr, const lm_control_struct* control,
                  lm_status_struct* status);

    // Debugging aid: logs an m x n column-major matrix.
    static void PrintJacobian(int m, int n, const double* matrix);
};
