/*
 * Feeds the current pair of a bound macro into an equation tree.
 */
#include "Hardware/Macros/Equation/NorvaMacroOpInput.h"

#include "Hardware/Macros/NorvaMacroConstant.h"

bool NorvaMacroOpInput::Evaluate(const MacroDecodeContext&)
{
    if (!m_macro)
        return false;
    x = m_macro->GetX();
    y = m_macro->GetY();
    return m_macro->HasValue();
}

void NorvaMacroOpInput::Bind(const NorvaMeasurementMacro* macro)
{
    m_macro = macro;
    // A constant must not overwrite the time that other operands pass up.
    m_carriesTime = !dynamic_cast<const NorvaMacroConstant*>(macro);
}
