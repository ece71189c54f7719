/*
 * Turns the numbers of a fit into display texts by checking the fit's state first and then using
 * the fit's own formatter for that kind of number; an empty text means there is nothing to show.
 */
#include "Render/CurveFits/ZCurveFitValueTexts.h"

#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Render/Contracts/ICurveFitControls.h"

namespace {

bool HasOutcome(const ICurveFitControls& fit)
{
    return fit.IsFitSuccessful() && !fit.IsFitRunning();
}

QString Formatted(const ICurveFitControls& fit, int kind, double value)
{
    return fit.GetNumberFormatter(kind).FormatValue(value);
}

} // namespace

int ZCurveFitValueTexts::ParameterRows(const ICurveFitControls& fit)
{
    int rows = 0;
    // The count is tested first, so no index past the end is asked about. With validity true,
    // true, false, true the result is 2.
    while (rows < fit.GetParameterCount() && fit.IsParameterValid(rows))
        ++rows;
    return rows;
}

QString ZCurveFitValueTexts::FittedValue(const ICurveFitControls& fit, int i)
{
    if (!fit.IsParameterValid(i) || !HasOutcome(fit))
        return QString();
    return Formatted(fit, ValueFormat, fit.GetParameterFitValue(i));
}

QString ZCurveFitValueTexts::Uncertainty(const ICurveFitControls& fit, int i)
{
    if (!fit.IsParameterValid(i) || !HasOutcome(fit) || fit.IsParameterLocked(i))
        return QString();
    return Formatted(fit, ErrorFormat, fit.GetParameterUncertainty(i));
}

QString ZCurveFitValueTexts::ResultValue(const ICurveFitControls& fit, int j)
{
    // Unlike the parameter texts, this does not ask whether the fit succeeded, only whether this
    // result is valid.
    if (!fit.IsResultValid(j) || fit.IsFitRunning())
        return QString();
    const int kind = fit.GetResultAbbreviation(j) == QLatin1String("r") ? RegressionFormat : RmsFormat;
    return Formatted(fit, kind, fit.GetResultValue(j));
}
