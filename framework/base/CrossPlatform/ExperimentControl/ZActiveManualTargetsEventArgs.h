/*
 * Carries the target lists from before and after a change to the event's handlers. The getters
 * return references to members of the event object, so a handler that needs a list after the event
 * is gone must copy it.
 */
#pragma once

#include "DataStore/Repository/ZManualSamplingTarget.h"
#include "Foundation/Events/ZEventArgs.h"

#include <vector>

namespace ExperimentControls {

// The manual sampling targets changed: the previous and the new list.
class ZActiveManualTargetsEventArgs : public ZEventArgs
{
public:
    ZActiveManualTargetsEventArgs(const ZData::ZManualSamplingTargets& previous,
                                  const ZData::ZManualSamplingTargets& current)
        : m_previous(previous), m_current(current)
    {
    }

    const ZData::ZManualSamplingTargets& GetPreviousTargets() const { return m_previous; }
    const ZData::ZManualSamplingTargets& GetTargets() const { return m_current; }

private:
    ZData::ZManualSamplingTargets m_previous;
    ZData::ZManualSamplingTargets m_current;
};

} // namespace ExperimentControls
