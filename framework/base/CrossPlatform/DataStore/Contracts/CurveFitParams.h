#pragma once

// One parameter of a curve fit as the fit engine and its models exchange them
// (a QVector of them, indexed by parameter number). The value comes first:
// the calculator reads fit parameters as the leading double of each record.

namespace ZData {
namespace CurveFit {

struct Params
{
    double value = 0.0; // the initial value before a fit, the fitted value after it
    double error = 0.0; // the uncertainty after a fit; NaN when none can be trusted
    bool locked = false;
    bool estimateInitialGuess = true;
};

} // namespace CurveFit
} // namespace ZData
