/*
 * Fits a model to a set of points and reports how the fit ended. Run sends a straight line with
 * both parameters free to the closed form in FitLine; other cases go to the minimiser, which calls
 * back into Evaluate for residuals. Afterwards Run sums the squared residuals at the final
 * parameters, and for non-linear models scales the errors by their spread and passes them to
 * JudgeErrors. The member m_free links the minimiser's packed vector to the model's parameter
 * records.
 */
#include "Analysis/ZCurveFitSolver.h"

#include "Analysis/IDataCurveFitFunction.h"
#include "Analysis/ZCurveFitPoints.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kTiny = 2.220446049250313e-16; // 2^-52
constexpr double kRelativeFlat = 1.1102230246251565e-15;

} // namespace

ZCurveFitSolver::ZCurveFitSolver(const ZData::IDataCurveFitFunction& model, const ZCurveFitPoints& points,
                                 const std::atomic<bool>& running)
    : m_model(model), m_points(points), m_running(running)
{
}

// Works in two passes: the weighted means first, then sums of deviations from those means, from
// which slope, intercept, correlation and errors follow. The outputs are zeroed up front, so a
// return of 10 leaves them defined.
int ZCurveFitSolver::FitLine(const ZCurveFitPoints& points, bool weighted, double& intercept, double& slope,
                             double& interceptError, double& slopeError, double& correlation)
{
    intercept = slope = interceptError = slopeError = correlation = 0.0;
    const int n = points.Count();
    if (n < 2)
        return 10;
    std::vector<double> weight(size_t(n), 1.0);
    if (weighted) {
        // A point without a usable error counts as a thousand times more precise than the best
        // one. With a smallest error of 0.02 the fallback is 0.00002, so its weight is a million
        // times that of the best measured point. If there is no non-zero error, the points all get
        // the same weight.
        const double fallback = points.smallestYError < DBL_MAX ? points.smallestYError / 1000.0 : kTiny;
        for (int i = 0; i < n; ++i) {
            const double e = size_t(i) < points.yError.size() ? points.yError[size_t(i)] : 0.0;
            const double s = e != 0.0 ? e : fallback;
            weight[size_t(i)] = 1.0 / (s * s);
        }
    }
    double sw = 0.0, swx = 0.0, swy = 0.0;
    for (int i = 0; i < n; ++i) {
        sw += weight[size_t(i)];
        swx += weight[size_t(i)] * points.x[size_t(i)];
        swy += weight[size_t(i)] * points.y[size_t(i)];
    }
    const double xm = swx / sw;
    const double ym = swy / sw;
    double sxx = 0.0, syy = 0.0, sxy = 0.0, rawXX = 0.0, rawYY = 0.0;
    for (int i = 0; i < n; ++i) {
        const double w = weight[size_t(i)];
        const double dx = points.x[size_t(i)] - xm;
        const double dy = points.y[size_t(i)] - ym;
        sxx += w * dx * dx;
        syy += w * dy * dy;
        sxy += w * dx * dy;
        rawXX += w * points.x[size_t(i)] * points.x[size_t(i)];
        rawYY += w * points.y[size_t(i)] * points.y[size_t(i)];
    }
    // Written as a negation so that a NaN sum is refused too. Dividing by a zero spread would give
    // an infinite or undefined slope.
    if (!(sxx > 0.0) || !std::isfinite(sxx))
        return 10;
    slope = sxy / sxx;
    intercept = ym - slope * xm;

    // A spread this small against the raw sums is rounding noise, and the quotient below could be
    // 0/0. The correlation then takes the sign of the slope; a perfectly flat line gets 1.
    if (sxx <= kRelativeFlat * rawXX || syy <= kRelativeFlat * rawYY || !(sxx * syy > 0.0))
        correlation = slope >= 0.0 ? 1.0 : -1.0;
    else
        correlation = sxy / std::sqrt(sxx * syy);

    // Two points fix the line exactly and leave n - 2 = 0 degrees of freedom, so their errors stay
    // 0.
    if (n > 2) {
        if (weighted) {
            slopeError = std::sqrt(1.0 / sxx);
            interceptError = std::sqrt(1.0 / sw + xm * xm / sxx);
        } else {
            double residuals = 0.0;
            for (int i = 0; i < n; ++i) {
                const double r = points.y[size_t(i)] - intercept - slope * points.x[size_t(i)];
                residuals += r * r;
            }
            const double s = std::sqrt(residuals / (n - 2));
            slopeError = s / std::sqrt(sxx);
            interceptError = s * std::sqrt(1.0 / n + xm * xm / sxx);
        }
    }
    return 0;
}

// Scales the value to one leading digit v with k decimal shifts, then rebuilds the limit from
// them. For 0.034, k is 2 and v is 3.4, so the limit is 0.01 * 3 * 10 = 0.3; for 250 it is 100 * 2
// * 10 = 2000. A value of 0 gives a limit of 0, so its error becomes NaN.
void ZCurveFitSolver::JudgeErrors(QVector<ZData::CurveFit::Params>& params)
{
    for (ZData::CurveFit::Params& p : params) {
        if (std::isnan(p.error))
            continue;
        if (p.locked)
            continue;
        double v = std::fabs(p.value);
        int k = 0;
        if (v > kTiny && std::isfinite(v)) {
            while (v >= 10.0 - kTiny) {
                v /= 10.0;
                --k;
            }
            while (v < 1.0 - kTiny) {
                v *= 10.0;
                ++k;
            }
        }
        const double limit = std::pow(10.0, -k) * double(int(v + kTiny)) * 10.0;
        const double error = std::fabs(p.error);
        if (!std::isfinite(limit) || error >= limit - kTiny || error <= kTiny)
            p.error = std::numeric_limits<double>::quiet_NaN();
    }
}

ZCurveFitOutcome ZCurveFitSolver::Run(QVector<ZData::CurveFit::Params>& params, bool linear, bool weighted,
                                      int patience)
{
    ZCurveFitOutcome outcome;
    if (params.size() != m_model.GetParameterCount())
        return outcome;
    // Locking either parameter rules out the closed form, which solves for both at once.
    const bool bothFree = linear && params.size() == 2 && !params[0].locked && !params[1].locked;
    int status = 10;
    if (bothFree) {
        double intercept, slope, interceptError, slopeError, correlation;
        status = FitLine(m_points, weighted && m_model.IsWeighted(), intercept, slope, interceptError,
                         slopeError, correlation);
        params[0].value = intercept;
        params[1].value = slope;
        params[0].error = interceptError;
        params[1].error = slopeError;
        outcome.correlation = correlation;
    } else {
        // Packs the free parameters for the minimiser. With the first of three locked, m_free is
        // {1, 2} and values[0] stands for params[1]. Evaluate reads the same list, so it must not
        // change during Minimize.
        m_free.clear();
        for (int i = 0; i < params.size(); ++i)
            if (!params[i].locked)
                m_free.append(i);
        if (m_free.isEmpty()) {
            status = 3;
        } else {
            std::vector<double> values(size_t(m_free.size())), errors(size_t(m_free.size()), 0.0);
            for (int j = 0; j < m_free.size(); ++j)
                values[size_t(j)] = params[m_free[j]].value;
            const double tolerance = 30.0 * DBL_EPSILON;
            const lm_control_struct control{tolerance, tolerance, tolerance, tolerance,
                                            100.0,     patience,  1,         0};
            lm_status_struct result{};
            // Evaluate writes its trial values through this pointer. It is set just for the
            // duration of Minimize, and Evaluate asks for a stop when it is null.
            m_params = &params;
            Minimize(m_free.size(), values.data(), m_points.Count(), errors.data(), &control, &result);
            m_params = nullptr;
            // The records may still hold the trial values of the last evaluation, so the
            // minimiser's final values are copied back over them.
            for (int j = 0; j < m_free.size(); ++j) {
                params[m_free[j]].value = values[size_t(j)];
                params[m_free[j]].error = errors[size_t(j)];
            }
            status = result.outcome;
            outcome.evaluations = result.nfev;
        }
    }

    double sum = 0.0;
    int summed = 0;
    for (int i = 0; i < m_points.Count(); ++i) {
        // A stop ends the sum early; dividing by summed rather than by the point count keeps the
        // mean right for the points covered.
        if (!m_running.load(std::memory_order_relaxed) || params.size() != m_model.GetParameterCount())
            break;
        const double r = m_model.Evaluate(m_points.x[size_t(i)], params) - m_points.y[size_t(i)];
        sum += r * r;
        ++summed;
    }

    if (!linear && status != lmmin::Stopped) {
        const int freeCount = m_free.size();
        // Fewer points than free parameters leave no degrees of freedom: the
        // errors mean nothing.
        const double scale = summed > freeCount ? std::sqrt(sum / double(summed - freeCount))
                                                : std::numeric_limits<double>::quiet_NaN();
        // With 12 points, 2 free parameters and a residual sum of 40, the scale is sqrt(40 / 10) =
        // 2.
        for (ZData::CurveFit::Params& p : params)
            p.error *= scale;
        // An exact fit scales finite errors to 0, which JudgeErrors would turn into NaN, so it is
        // left unjudged.
        if (sum != 0.0)
            JudgeErrors(params);
    }

    outcome.status = status;
    outcome.meanSquaredResidual = summed > 0 ? sum / summed : std::numeric_limits<double>::quiet_NaN();
    return outcome;
}

// Called back by the minimiser with a trial vector: copies it into the free slots of the records,
// then fills fvec with data minus model. Setting info to -1 asks the minimiser to stop, and the
// rest of fvec is then left unwritten.
void ZCurveFitSolver::Evaluate(const double* par, int m, double* fvec, int* info, int)
{
    if (!m_running.load(std::memory_order_relaxed) || m_params == nullptr) {
        *info = -1;
        return;
    }
    QVector<ZData::CurveFit::Params>& params = *m_params;
    for (int j = 0; j < m_free.size(); ++j)
        params[m_free[j]].value = par[j];
    // A stop takes effect within one evaluation of the model, not one pass
    // over every point: a new Start waits for the stop. The point arrays and
    // the model are held in locals, which the model's call leaves alone.
    const double* xs = m_points.x.data();
    const double* ys = m_points.y.data();
    const ZData::IDataCurveFitFunction& model = m_model;
    const std::atomic<bool>& running = m_running;
    for (int j = 0; j < m; ++j) {
        fvec[j] = ys[j] - model.Evaluate(xs[j], params);
        if (!running.load(std::memory_order_relaxed)) {
            *info = -1;
            return;
        }
    }
}
