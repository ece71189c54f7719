#pragma once

#include "DataStore/Repository/ZManualSamplingTarget.h"
#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// The manual-sampling target list changed: copies of the list before and after.
class ManualSamplingTargetsChangedEventArgs : public ZEventArgs
{
public:
    ManualSamplingTargetsChangedEventArgs(ZManualSamplingTargets previous, ZManualSamplingTargets current)
        : m_previous(std::move(previous)), m_current(std::move(current))
    {
    }

    const ZManualSamplingTargets& GetPreviousTargets() const { return m_previous; }
    const ZManualSamplingTargets& GetTargets() const { return m_current; }

private:
    ZManualSamplingTargets m_previous;
    ZManualSamplingTargets m_current;
};

} // namespace ZData
