#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

#include <cmath>

// "windchill(air temperature °C, wind speed m/s)": the felt temperature in
// °C; above 10 °C or below 3 mph of wind, the air temperature itself.
class NorvaMacroOpWindChill : public NorvaMacroOperation
{
public:
    NorvaMacroOpWindChill() : NorvaMacroOperation(2) {}
    bool Evaluate(const MacroDecodeContext& context) override
    {
        if (!EvaluateChildren(2, context))
            return false;
        const double temperature = ChildY(0);
        const double speed = ChildY(1);
        const double mph = speed * 2.237;
        const double fahrenheit = temperature * 9.0 / 5.0 + 32.0;
        double felt = fahrenheit;
        if (mph >= 3.0 && fahrenheit <= 50.0) {
            const double v = std::pow(mph, 0.16);
            felt = 35.74 + 0.6215 * fahrenheit - 35.75 * v + 0.4275 * fahrenheit * v;
        }
        y = (felt - 32.0) * 5.0 / 9.0;
        return true;
    }
};
