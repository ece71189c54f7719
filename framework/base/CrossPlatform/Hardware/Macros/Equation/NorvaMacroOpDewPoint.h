/*
 * Works out a vapour pressure from temperature and humidity, then y from its logarithm.
 */
#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

#include <cmath>

// "dewpoint(temperature °C, relative humidity %)": the dew point in °C.
class NorvaMacroOpDewPoint : public NorvaMacroOperation
{
public:
    NorvaMacroOpDewPoint() : NorvaMacroOperation(2) {}
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(2, context))
            return false;
        const double a = ChildY(0);
        const double b = ChildY(1);
        // Vapour pressure in hPa: at 20 °C and 50 % it is about 23.3 * 0.5 = 11.7.
        const double e = 6.11 * std::pow(10.0, 7.5 * a / (237.7 + a)) * b / 100.0;
        const double l = std::log(e);
        y = (237.7 * l - 443.22) / (19.08 - l);
        return true;
    }
};
