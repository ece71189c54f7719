#include "Hardware/Macros/NorvaMacroNone.h"

#include "Foundation/ZByteCursor.h"
#include "Hardware/Macros/MacroDecodeContext.h"

void NorvaMacroNone::CalcProc(MacroDecodeContext& context)
{
    m_hasValue = false;
    if (context.record && GetDataSize() > 0)
        context.record->Skip(GetDataSize());
}
