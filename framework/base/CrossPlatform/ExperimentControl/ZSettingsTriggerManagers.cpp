/*
 * Keeps the process-wide registry and the settings sets in step. The registry holds the managers,
 * while this class holds only the lookup. A manager is therefore registered before it is attached
 * to its set, and detached before it is withdrawn. When the lookup finds no set, only the attach
 * or detach step is left out and the answer stays the same.
 */
#include "ExperimentControl/ZSettingsTriggerManagers.h"

#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZTriggerManager.h"
#include "ExperimentControl/ZTriggerManagerRegistry.h"

namespace Error = ExperimentControls::Error;

ZSettingsTriggerManagers::ZSettingsTriggerManagers(SettingsLookup findSettings)
    : m_findSettings(std::move(findSettings))
{
}

int ZSettingsTriggerManagers::Create(int settingsId, ZTriggerManager*& manager)
{
    manager = ZTriggerManagerRegistry::Instance().Add(std::make_unique<ZTriggerManager>(0, settingsId));
    if (ZExperimentSettings* settings = m_findSettings(settingsId))
        settings->AttachTriggerManager(manager);
    return Error::Ok;
}

int ZSettingsTriggerManagers::Withdraw(ZTriggerManager* manager, int value)
{
    ZTriggerManagerRegistry& registry = ZTriggerManagerRegistry::Instance();
    if (!manager || !registry.IsRegistered(manager))
        return Error::InvalidParameterValue;
    // Detach before the registry call: with a value such as 1 the manager is deleted there, and
    // its settings id could no longer be read.
    if (ZExperimentSettings* settings = m_findSettings(manager->GetSettingsId()))
        settings->DetachTriggerManager(manager);
    return registry.Withdraw(manager, value == 0) ? Error::Ok : Error::InvalidParameterValue;
}

int ZSettingsTriggerManagers::Restore(ZTriggerManager* manager)
{
    ZTriggerManagerRegistry& registry = ZTriggerManagerRegistry::Instance();
    if (!manager || !registry.Restore(manager))
        return Error::TriggerDoesNotExist;
    if (ZExperimentSettings* settings = m_findSettings(manager->GetSettingsId()))
        settings->AttachTriggerManager(manager);
    return Error::Ok;
}

QList<ZTriggerManager*> ZSettingsTriggerManagers::GetManagers(int settingsId) const
{
    return ZTriggerManagerRegistry::Instance().GetManagers(settingsId);
}
