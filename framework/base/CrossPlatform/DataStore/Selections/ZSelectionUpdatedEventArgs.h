#pragma once

#include "DataStore/Selections/ZSelectionEventArgs.h"
#include "DataStore/Selections/ZSelectionResult.h"

namespace ZData {

// Arguments of a selection update: the selection records and the summary of
// the scan that caused the update (a default summary for other updates).
class ZSelectionUpdatedEventArgs : public ZSelectionEventArgs
{
public:
    ZSelectionUpdatedEventArgs(const ZSelection& selection, const ZSelection& second,
                               const ZSelectionResult& result)
        : ZSelectionEventArgs(selection, second), m_result(result)
    {
    }
    const ZSelectionResult& GetResult() const { return m_result; }

private:
    ZSelectionResult m_result;
};

} // namespace ZData
