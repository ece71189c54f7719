#include "Hardware/Macros/Equation/NorvaMacroOpBPResult.h"

#include "Hardware/Macros/Equation/NorvaMacroCalc.h"
#include "Hardware/Macros/Equation/NorvaMacroOpBloodPressure.h"
#include "Hardware/Macros/Equation/NorvaMacroOpInput.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"

const BloodPressureAnalysis* NorvaMacroOpBPResult::Analysis() const
{
    // Looked up at every step: a new ordering of the sensor's macros may
    // rebuild or drop the equation reported on.
    const auto* input = dynamic_cast<const NorvaMacroOpInput*>(GetChild(0));
    const NorvaMeasurementMacro* macro = input ? input->GetMacro() : nullptr;
    const auto* calc = macro ? dynamic_cast<const NorvaMacroCalc*>(macro->GetEquation()) : nullptr;
    const auto* node = calc ? dynamic_cast<const NorvaMacroOpBloodPressure*>(calc->GetRoot()) : nullptr;
    return node ? &node->GetAnalysis() : nullptr;
}

bool NorvaMacroOpBPResult::YieldOnce(double time, double value)
{
    if (m_done || value == 0.0)
        return false;
    m_done = true;
    x = time;
    y = value;
    return true;
}
