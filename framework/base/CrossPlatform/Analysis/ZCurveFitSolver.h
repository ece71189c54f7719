#pragma once

#include "Analysis/lmmin.h"
#include "DataStore/Contracts/CurveFitParams.h"

#include <QVector>

#include <atomic>

namespace ZData {
class IDataCurveFitFunction;
}
class ZCurveFitPoints;

// How one fit ended.
struct ZCurveFitOutcome
{
    // 0-11 and 13 as the minimiser's outcomes (13: the residuals were not
    // finite at the start or in the Jacobian); 3 when no parameter was free; for a
    // closed-form line 0, or 10 when it cannot be solved.
    int status = 10;
    // Sum of squared residuals / points summed; NaN when none was summed.
    double meanSquaredResidual = 0.0;
    // Of a closed-form line; 0 after any other fit.
    double correlation = 0.0;
    // Residual evaluations (0 for a closed-form line).
    int evaluations = 0;
};

// The arithmetic of one curve fit, on the caller's copies of the model's
// parameters and the points: a straight line with both parameters free in
// closed form (on centred sums, so x near 1e6 keeps its digits), every other
// case with the Levenberg-Marquardt minimiser, then the parameter errors
// scaled by the residual spread and judged. Runs on the fit's worker thread;
// the model must not change meanwhile. A cleared running flag stops it at
// the next residual (status 11).
class ZCurveFitSolver : public lmmin
{
public:
    ZCurveFitSolver(const ZData::IDataCurveFitFunction& model, const ZCurveFitPoints& points,
                    const std::atomic<bool>& running);

    // params holds the model's parameter count of records: the start values
    // in, the fitted values and errors out. linear: the model is a two-term
    // polynomial; weighted: fit the line with the points' y errors.
    ZCurveFitOutcome Run(QVector<ZData::CurveFit::Params>& params, bool linear, bool weighted, int patience);

    // The least-squares line y = intercept + slope x through the points,
    // weighted by 1/error^2 when asked. Returns 0, or 10 for fewer than two
    // points or no spread in x (slope and intercept 0).
    static int FitLine(const ZCurveFitPoints& points, bool weighted, double& intercept, double& slope,
                       double& interceptError, double& slopeError, double& correlation);

    // Errors larger than ten times the leading digit of their value, zero or
    // NaN are not trustworthy: such a free parameter's error becomes NaN.
    // Each parameter is judged alone.
    static void JudgeErrors(QVector<ZData::CurveFit::Params>& params);

    void Evaluate(const double* par, int m, double* fvec, int* info, int iter) override;
    void Printout(int, const double*, int, const double*, int, int, int, int) override {}

private:
    const ZData::IDataCurveFitFunction& m_model;
    const ZCurveFitPoints& m_points;
    const std::atomic<bool>& m_running;
    QVector<ZData::CurveFit::Params>* m_params = nullptr;
    QVector<int> m_free;
};
