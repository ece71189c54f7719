#include "Hardware/Macros/NorvaMacroLinearConv.h"

void NorvaMacroLinearConv::CalcProc(MacroDecodeContext&)
{
    if (!NeedInputs(1))
        return;
    CopyInput(0);
    m_y = GetParameter(0) * m_y + GetParameter(1);
}
