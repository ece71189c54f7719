/*
 * Gathers a fit's points one by one while tracking the extremes, then derives the means and
 * mid-ranges in a closing pass. Call Clear, then Add per point, then Finish; withErrors must be
 * set before the first Add, and Clear leaves it as it was.
 */
#include "Analysis/ZCurveFitPoints.h"

#include <cfloat>
#include <cmath>

void ZCurveFitPoints::Clear()
{
    x.clear();
    y.clear();
    yError.clear();
    smallestYError = DBL_MAX;
    minX = minY = DBL_MAX;
    maxX = maxY = -DBL_MAX;
    meanX = meanY = midX = midY = stdDevX = 0.0;
}

void ZCurveFitPoints::Add(double px, double py, double error)
{
    x.push_back(px);
    y.push_back(py);
    if (withErrors) {
        // A non-finite error is stored as 0 so yError stays aligned with x. Zeros are kept out of
        // smallestYError, which FitLine divides to weight them.
        const double e = std::isfinite(error) ? std::fabs(error) : 0.0;
        yError.push_back(e);
        if (e != 0.0 && e < smallestYError)
            smallestYError = e;
    }
    if (px < minX)
        minX = px;
    if (px > maxX)
        maxX = px;
    if (py < minY)
        minY = py;
    if (py > maxY)
        maxY = py;
}

void ZCurveFitPoints::Finish(bool withStdDevX)
{
    const int n = Count();
    meanX = meanY = midX = midY = stdDevX = 0.0;
    if (n == 0)
        return;
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; ++i) {
        sx += x[size_t(i)];
        sy += y[size_t(i)];
    }
    meanX = sx / n;
    meanY = sy / n;
    midX = (maxX - minX) * 0.5 + minX;
    midY = (maxY - minY) * 0.5 + minY;
    if (withStdDevX && n >= 2) {
        double squares = 0.0;
        for (int i = 0; i < n; ++i)
            squares += (x[size_t(i)] - meanX) * (x[size_t(i)] - meanX);
        stdDevX = std::sqrt(squares / (n - 1));
    }
}
