#pragma once

#include "DataStore/Selections/ZSelection.h"
#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// Arguments of the selection events of a scope: the selection concerned and a
// second record whose meaning depends on the event.
class ZSelectionEventArgs : public ZEventArgs
{
public:
    ZSelectionEventArgs(const ZSelection& selection, const ZSelection& second)
        : m_selection(selection), m_second(second)
    {
    }
    const ZSelection& GetSelection() const { return m_selection; }
    const ZSelection& GetSecondSelection() const { return m_second; }

private:
    ZSelection m_selection;
    ZSelection m_second;
};

} // namespace ZData
