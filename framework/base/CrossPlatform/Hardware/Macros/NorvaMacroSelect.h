#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

// Passes one of its inputs through, the one the user picked as the source;
// nothing until one is picked.
class NorvaMacroSelect : public NorvaMeasurementMacro
{
public:
    // Picks input index; an index outside the inputs keeps the selection.
    void SelectInput(int index);
    // -1 while none is picked.
    int GetSelectedIndex() const { return m_selectedIndex; }
    // Null while none is picked.
    NorvaMeasurementMacro* GetSelectedMacro() const;
    void CalcProc(MacroDecodeContext& context) override;

private:
    int m_selectedIndex = -1;
};
