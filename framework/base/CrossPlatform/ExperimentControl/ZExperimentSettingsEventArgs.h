#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ExperimentControls {

// Something of an experiment settings set changed: the set's id.
class ZExperimentSettingsEventArgs : public ZEventArgs
{
public:
    explicit ZExperimentSettingsEventArgs(int settingsId) : m_settingsId(settingsId) {}

    int GetSettingsId() const { return m_settingsId; }

private:
    int m_settingsId;
};

} // namespace ExperimentControls
