#include "ExperimentControl/ZSettingsRegistry.h"

#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControl_p.h"
#include "ExperimentControl/ZExperimentSettings.h"

using namespace ExperimentControls;

ZSettingsRegistry::ZSettingsRegistry(ZExperimentControl& control) : m_control(control) {}

ZSettingsRegistry::~ZSettingsRegistry() = default;

ZExperimentSettings* ZSettingsRegistry::CreateSettings(int settingsId, bool copyFromActive)
{
    if (m_settings.count(settingsId) != 0) {
        EC_FIRE_ERROR(Error::SettingsIdAlreadyExists);
        return ZExperimentSettings::GetDefaultSettings();
    }
    auto created = std::make_unique<ZExperimentSettings>(settingsId);
    ZExperimentSettings* settings = created.get();
    m_settings[settingsId] = std::move(created);

    if (m_activeSettingsId == 0) {
        ZExperimentSettings* previous =
            m_previousSettingsId != 0 ? FindSettings(m_previousSettingsId) : nullptr;
        settings->CopyFrom(previous ? *previous : *ZExperimentSettings::GetDefaultSettings());
    } else if (copyFromActive) {
        settings->CopyFrom(*GetActiveSettings());
    }
    return settings;
}

void ZSettingsRegistry::DeleteSettings(int settingsId, bool park)
{
    const auto found = m_settings.find(settingsId);
    if (found == m_settings.end()) {
        EC_FIRE_ERROR(Error::SettingsIdDoenNotExist);
        return;
    }
    std::unique_ptr<ZExperimentSettings> settings = std::move(found->second);
    m_settings.erase(found);
    if (park)
        m_parkedSettings[settingsId] = std::move(settings);
    if (settingsId == m_activeSettingsId)
        m_activeSettingsId = 0;
    if (settingsId == m_previousSettingsId)
        m_previousSettingsId = m_settings.empty() ? 0 : m_settings.rbegin()->first;
}

void ZSettingsRegistry::DeleteAllSettings(bool park)
{
    for (int settingsId : GetSettingsIds())
        DeleteSettings(settingsId, park);
}

void ZSettingsRegistry::RestoreSettings(int settingsId)
{
    const auto found = m_parkedSettings.find(settingsId);
    if (found == m_parkedSettings.end()) {
        EC_FIRE_ERROR(Error::SettingsIdDoenNotExist);
        return;
    }
    m_settings[settingsId] = std::move(found->second);
    m_parkedSettings.erase(found);
}

void ZSettingsRegistry::Clear()
{
    m_previousSettingsId = 0;
    m_settings.clear();
    m_parkedSettings.clear();
    m_activeSettingsId = 0;
}

ZExperimentSettings* ZSettingsRegistry::FindSettings(int settingsId) const
{
    const auto found = m_settings.find(settingsId);
    return found != m_settings.end() ? found->second.get() : nullptr;
}

ZExperimentSettings* ZSettingsRegistry::GetSettings(int settingsId) const
{
    ZExperimentSettings* settings = settingsId != 0 ? FindSettings(settingsId) : nullptr;
    return settings ? settings : ZExperimentSettings::GetDefaultSettings();
}

ZExperimentSettings* ZSettingsRegistry::GetActiveSettings() const
{
    return GetSettings(m_activeSettingsId);
}

ZExperimentSettings* ZSettingsRegistry::GetActiveSettingsOrNull() const
{
    if (m_activeSettingsId == 0)
        return ZExperimentSettings::GetDefaultSettings();
    return FindSettings(m_activeSettingsId);
}

void ZSettingsRegistry::SetActiveSettingsId(int settingsId)
{
    if (settingsId != 0 && !FindSettings(settingsId)) {
        EC_FIRE_ERROR(Error::SettingsIdDoenNotExist);
        return;
    }
    if (settingsId == m_activeSettingsId)
        return;
    if (m_activeSettingsId != 0)
        m_previousSettingsId = m_activeSettingsId;
    m_activeSettingsId = 0;
    m_control.RaiseNoRunEvent(m_control.ActiveSettingsChanging);
    m_activeSettingsId = settingsId;
    m_control.RaiseNoRunEvent(m_control.ActiveSettingsChanged);
}

std::vector<int> ZSettingsRegistry::GetSettingsIds() const
{
    std::vector<int> ids;
    ids.reserve(m_settings.size());
    for (const auto& entry : m_settings)
        ids.push_back(entry.first);
    return ids;
}
