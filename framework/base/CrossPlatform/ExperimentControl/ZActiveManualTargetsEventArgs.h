#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Foundation/ZEventArgs.h"

#include <vector>

namespace ExperimentControls {

// The manual sampling targets changed: the previous and the new list.
class ZActiveManualTargetsEventArgs : public ZEventArgs
{
public:
    ZActiveManualTargetsEventArgs(const std::vector<ZDataToken>& previous,
                                  const std::vector<ZDataToken>& current)
        : m_previous(previous), m_current(current)
    {
    }

    const std::vector<ZDataToken>& GetPreviousTargets() const { return m_previous; }
    const std::vector<ZDataToken>& GetTargets() const { return m_current; }

private:
    std::vector<ZDataToken> m_previous;
    std::vector<ZDataToken> m_current;
};

} // namespace ExperimentControls
