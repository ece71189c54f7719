#pragma once

#include "DataStore/Contracts/CurveFitParams.h"

#include <QVector>

class ZCurveFitPoints;

// Start values of a fit taken from its points, for the parameters whose
// estimateInitialGuess flag is set: offsets, amplitudes, centres and widths,
// and for the periodic models a frequency and a phase from a scan of the data
// (period, extremum, mid-level crossing) and from the amplitude spectrum.
// GUI thread; pure apart from the parameters it is given.
class ZCurveFitGuesses
{
public:
    // Sets the guesses of the model type into params (at least as long as
    // the model's parameter count; a shorter vector gets no guesses).
    static void Apply(int type, const ZCurveFitPoints& points, QVector<ZData::CurveFit::Params>& params);

    // The angular frequency (radians per unit of x) of the strongest bin of
    // the amplitude spectrum of the first N values (N the largest power of
    // two not above count, at most 4096) with samples dx apart; 0 when none.
    static double EstimateAngularFrequency(const double* y, int count, double dx);

    // Scans the points for the phase of a sinusoid y = A sin(w x + phase) + c
    // and, when frequency is 0 on input, for its angular frequency. Some
    // early returns write neither output: callers set both first.
    static void EstimatePhase(const double* x, const double* y, int n, double smallestX, double largestX,
                              double midY, double& phase, double& frequency);
};
