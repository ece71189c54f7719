#pragma once

#include "Render/CurveFits/ZCurveFitSelections.h"

// A request to add or remove one kind of curve fit on a plot: the fit's
// display type, whether it is added, and the plot's curve-fit menu state as
// it should be afterwards.
struct ZCurveFitUpdate
{
    int curveFitType = 0;
    bool add = false;
    ZCurveFitSelections selections;
};
