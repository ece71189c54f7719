#include "Hardware/Macros/NorvaMacroSelect.h"

void NorvaMacroSelect::SelectInput(int index)
{
    if (index >= 0 && index < int(GetInputs().size()))
        m_selectedIndex = index;
}

NorvaMeasurementMacro* NorvaMacroSelect::GetSelectedMacro() const
{
    // The index, not the macro, is kept: the inputs are bound again whenever
    // the sensor orders its macros.
    const std::vector<NorvaMeasurementMacro*>& inputs = GetInputs();
    return m_selectedIndex >= 0 && m_selectedIndex < int(inputs.size()) ? inputs[size_t(m_selectedIndex)]
                                                                        : nullptr;
}

void NorvaMacroSelect::CalcProc(MacroDecodeContext&)
{
    const NorvaMeasurementMacro* selected = GetSelectedMacro();
    m_hasValue = selected && selected->HasValue();
    if (!m_hasValue)
        return;
    m_x = selected->GetX();
    m_y = selected->GetY();
}
