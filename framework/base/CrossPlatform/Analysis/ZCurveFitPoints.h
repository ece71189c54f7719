#pragma once

#include <vector>

// The points that enter one curve fit, with the figures the initial guesses
// and the line fit use: extremes, means and mid-ranges, the sample standard
// deviation of x, the smallest non-zero y error. Filled on the GUI thread,
// then handed to the fit's worker as a copy.
class ZCurveFitPoints
{
public:
    ZCurveFitPoints() { Clear(); }

    void Clear();
    // A point; yError is kept only when the points carry errors (a weighted
    // line). Non-finite coordinates are the caller's to skip.
    void Add(double x, double y, double yError = 0.0);
    // Means, mid-ranges and, when asked, the standard deviation of x.
    void Finish(bool withStdDevX);

    int Count() const { return int(x.size()); }

    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> yError;
    bool withErrors = false;
    double smallestYError;
    double minX, maxX, minY, maxY;
    double meanX = 0.0, meanY = 0.0;
    double midX = 0.0, midY = 0.0;
    double stdDevX = 0.0;
};
