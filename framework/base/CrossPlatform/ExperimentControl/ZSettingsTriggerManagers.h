#pragma once

#include <QList>

#include <functional>

class ZExperimentSettings;
class ZTriggerManager;

// The trigger managers of the experiment settings sets, as the experiment
// control hands them out: made, withdrawn and restored in the process-wide
// registry, and attached to the settings set they belong to while they are
// registered, so that the set follows their changes. The sets are found
// through the lookup it is given (a set that does not exist is skipped).
// Answers are ExperimentControls::Error codes. GUI thread.
class ZSettingsTriggerManagers
{
public:
    using SettingsLookup = std::function<ZExperimentSettings*(int settingsId)>;

    explicit ZSettingsTriggerManagers(SettingsLookup findSettings);

    // A new registered manager for the settings id; 0.
    int Create(int settingsId, ZTriggerManager*& manager);
    // Withdraws a registered manager, kept for a restore when value is 0,
    // else deleted; 3 (InvalidParameterValue) for one that is not registered.
    int Withdraw(ZTriggerManager* manager, int value);
    // Registers a withdrawn manager again; 20 (TriggerDoesNotExist) for one
    // that was not withdrawn.
    int Restore(ZTriggerManager* manager);
    // The registered managers of the settings id, in registration order.
    QList<ZTriggerManager*> GetManagers(int settingsId) const;

private:
    SettingsLookup m_findSettings;
};
