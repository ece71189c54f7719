/*
 * Yields nothing, but still takes the macro's bytes from the record.
 */
#include "Hardware/Macros/NorvaMacroNone.h"

#include "Hardware/Macros/MacroDecodeContext.h"

void NorvaMacroNone::CalcProc(MacroDecodeContext& context)
{
    m_hasValue = false;
    context.Take(GetDataSize());
}
