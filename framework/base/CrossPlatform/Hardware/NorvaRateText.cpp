/*
 * Turns a number with a unit suffix into a period in seconds, inverting frequencies: "20Hz" gives
 * 1 / (20 * 1) = 0.05 and "5ms" gives 0.005. Suffixes match by exact case, and a text without a
 * known one gives the fallback.
 */
#include "Hardware/NorvaRateText.h"

#include "Foundation/Xml/ZXmlHelpers.h"

#include <QString>

#include <cmath>

double NorvaRateText::PeriodOf(const QString& text, double fallback)
{
    struct Unit
    {
        const char* suffix;
        bool frequency;
        double scale;
    };
    // Longer suffixes first: "ms" before "s", "kHz" before "Hz".
    static const Unit kUnits[] = {{"kHz", true, 1000.0}, {"Hz", true, 1.0},    {"ms", false, 1e-3},
                                  {"us", false, 1e-6},   {"min", false, 60.0}, {"s", false, 1.0}};
    const QString trimmed = text.trimmed();
    for (const Unit& unit : kUnits) {
        const QLatin1String suffix(unit.suffix);
        if (!trimmed.endsWith(suffix) || trimmed.size() == suffix.size())
            continue;
        double number = 0.0;
        if (!StoredTextToDouble(trimmed.left(trimmed.size() - suffix.size()).trimmed(), number) ||
            !std::isfinite(number) || number <= 0.0)
            return fallback;
        // A finite number can still give an infinite or zero period, so the result is checked
        // again.
        const double period = unit.frequency ? 1.0 / (number * unit.scale) : number * unit.scale;
        return std::isfinite(period) && period > 0.0 ? period : fallback;
    }
    return fallback;
}
