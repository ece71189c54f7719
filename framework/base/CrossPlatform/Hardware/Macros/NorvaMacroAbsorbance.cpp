/*
 * Turns transmittance into absorbance on a logarithmic scale; limiting the reading first keeps
 * zero and negatives out of the logarithm, so 0.1 gives 3 and 100 gives 0.
 */
#include "Hardware/Macros/NorvaMacroAbsorbance.h"

#include <cmath>

void NorvaMacroAbsorbance::CalcProc(MacroDecodeContext&)
{
    if (!NeedInputs(1))
        return;
    CopyInput(0);
    double transmittance = m_y;
    if (transmittance < 0.1)
        transmittance = 0.1;
    else if (transmittance > 100.0)
        transmittance = 100.0;
    m_y = 2.0 - std::log10(transmittance);
}
