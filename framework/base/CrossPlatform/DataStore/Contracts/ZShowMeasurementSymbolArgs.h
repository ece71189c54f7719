#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// Whether a data source's name is shown with its symbol changed; carries the new value.
class ZShowMeasurementSymbolArgs : public ZEventArgs
{
public:
    explicit ZShowMeasurementSymbolArgs(bool showSymbol) : m_showSymbol(showSymbol) {}
    bool GetShowSymbol() const { return m_showSymbol; }

private:
    bool m_showSymbol;
};

} // namespace ZData
