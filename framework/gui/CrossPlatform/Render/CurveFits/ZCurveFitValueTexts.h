#pragma once

#include <QString>

class ICurveFitControls;

// The texts of a fit's outcome, each in the number format the fit keeps for
// it (GetNumberFormatter): a fitted parameter in the results format, its
// uncertainty in the errors format, the regression "r" in its own format and
// the error measures in the RMS format. Whoever shows a fit (its label, its
// editor) takes them from here. GUI thread.
class ZCurveFitValueTexts
{
public:
    // The formatter kinds of GetNumberFormatter.
    static constexpr int ValueFormat = 0;
    static constexpr int ErrorFormat = 1;
    static constexpr int RegressionFormat = 2;
    static constexpr int RmsFormat = 3;

    // The rows of parameters the fit shows: its parameters up to the first
    // that no description reaches.
    static int ParameterRows(const ICurveFitControls& fit);
    // The fitted value of parameter row i; empty while the fit runs, when it
    // did not succeed or for a row that is no parameter.
    static QString FittedValue(const ICurveFitControls& fit, int i);
    // Its uncertainty; empty as FittedValue is, and for a locked parameter,
    // which is not fitted.
    static QString Uncertainty(const ICurveFitControls& fit, int i);
    // The value of result j in its format; empty while the fit runs or when
    // the result is not valid.
    static QString ResultValue(const ICurveFitControls& fit, int j);
};
