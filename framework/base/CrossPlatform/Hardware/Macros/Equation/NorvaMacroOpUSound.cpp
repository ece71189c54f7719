/*
 * Turns an echo time and a speed of sound into a distance, by one of three paths chosen by the
 * correction flag and the sample period.
 */
#include "Hardware/Macros/Equation/NorvaMacroOpUSound.h"

#include "Hardware/Macros/MacroDecodeContext.h"

bool NorvaMacroOpUSound::Evaluate(const MacroDecodeContext& context)
{
    if (!EvaluateChildren(2, context))
        return false;
    const double echo = ChildY(0) / 1000000.0;
    const double speed = ChildY(1);
    const double childX = ChildX(0);
    const double period = context.equationPeriod;
    if (!m_correction) {
        // Half the echo time is the one-way trip: 6000 µs at 340 m/s gives 1.02 m.
        x = childX + echo * 0.5;
        y = speed * echo * 0.5;
        return true;
    }
    if (period >= 0.5) {
        x = childX;
        y = speed * echo * 0.5;
        return true;
    }
    // The first ping of a run is only stored, as the next step needs its time and echo.
    if (!m_hasPrevious) {
        m_hasPrevious = true;
        m_previousX = childX;
        m_previousEcho = echo;
        return false;
    }
    const double change = echo - m_previousEcho;
    x = m_previousX;
    y = (1.0 - change / (2.0 * period + change)) * (echo * 0.5 * speed);
    m_previousX = childX;
    m_previousEcho = echo;
    return true;
}
