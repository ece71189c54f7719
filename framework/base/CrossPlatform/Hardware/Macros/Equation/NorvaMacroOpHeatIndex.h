/*
 * Adds to the air temperature a share of the vapour pressure above 10 hPa.
 */
#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

#include <cmath>

// "heatindex(temperature °C, relative humidity %)": the felt temperature in °C.
class NorvaMacroOpHeatIndex : public NorvaMacroOperation
{
public:
    NorvaMacroOpHeatIndex() : NorvaMacroOperation(2) {}
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(2, context))
            return false;
        const double a = ChildY(0);
        const double b = ChildY(1);
        const double e = 6.11 * std::pow(10.0, 7.5 * a / (237.7 + a)) * b / 100.0;
        // At 30 °C and 70 %, e is about 29.6 and y about 40.9; with e below 10, y falls below the
        // air temperature.
        y = (e - 10.0) * 0.55555 + a;
        return true;
    }
};
