#pragma once

#include "Foundation/Events/ZEventArgs.h"
#include "Foundation/Process/ZDataSymbol.h"

namespace ZData {

// The data symbol of a column or file set changed; carries a copy of the new symbol.
class ZDataSymbolChangedEventArgs : public ZEventArgs
{
public:
    explicit ZDataSymbolChangedEventArgs(const ZDataSymbol& symbol) : m_symbol(symbol) {}
    const ZDataSymbol& GetSymbol() const { return m_symbol; }

private:
    ZDataSymbol m_symbol;
};

} // namespace ZData
