// The experiment control's registry of experiment settings sets.

#include "ExperimentControl/ZExperimentControl.h"

#include "ExperimentControl/ZExperimentControl_p.h"

using namespace ExperimentControls;

// Registers a new set, which the map owns; the returned pointer is only borrowed. For an id
// already in use the caller gets the default settings, not the existing set.
ZExperimentSettings* ZExperimentControl::CreateSettings(int settingsId, bool copyFromActive)
{
    if (m_settings.count(settingsId) != 0) {
        EC_FIRE_ERROR(Error::SettingsIdAlreadyExists);
        return ZExperimentSettings::GetDefaultSettings();
    }
    auto created = std::make_unique<ZExperimentSettings>(settingsId);
    ZExperimentSettings* settings = created.get();
    m_settings[settingsId] = std::move(created);

    // With no active set, the new one always starts from the previous set or the defaults,
    // whatever copyFromActive says. With an active set and copyFromActive false, it stays as
    // constructed.
    if (m_activeSettingsId == 0) {
        ZExperimentSettings* previous =
            m_previousSettingsId != 0 ? FindSettings(m_previousSettingsId) : nullptr;
        settings->CopyFrom(previous ? *previous : *ZExperimentSettings::GetDefaultSettings());
    } else if (copyFromActive) {
        settings->CopyFrom(*GetActiveSettings());
    }
    return settings;
}

void ZExperimentControl::DeleteSettings(int settingsId, bool park)
{
    const auto found = m_settings.find(settingsId);
    if (found == m_settings.end()) {
        EC_FIRE_ERROR(Error::SettingsIdDoenNotExist);
        return;
    }
    // Ownership moves out before the erase, which would otherwise destroy the set. A set that is
    // not parked dies when this function returns.
    std::unique_ptr<ZExperimentSettings> settings = std::move(found->second);
    m_settings.erase(found);
    if (park)
        m_parkedSettings[settingsId] = std::move(settings);
    if (settingsId == m_activeSettingsId)
        m_activeSettingsId = 0;
    // The map is ordered, so the highest id left becomes the previous one: with sets 1, 2 and 3,
    // deleting previous set 2 selects 3.
    if (settingsId == m_previousSettingsId)
        m_previousSettingsId = m_settings.empty() ? 0 : m_settings.rbegin()->first;
}

void ZExperimentControl::DeleteAllSettings(bool park)
{
    // The ids are collected first because DeleteSettings erases from the map being walked.
    std::vector<int> ids;
    for (const auto& entry : m_settings)
        ids.push_back(entry.first);
    for (int settingsId : ids)
        DeleteSettings(settingsId, park);
}

void ZExperimentControl::RestoreSettings(int settingsId)
{
    const auto found = m_parkedSettings.find(settingsId);
    if (found == m_parkedSettings.end()) {
        EC_FIRE_ERROR(Error::SettingsIdDoenNotExist);
        return;
    }
    // A set created under the same id meanwhile gives way to the restored one.
    m_settings[settingsId] = std::move(found->second);
    m_parkedSettings.erase(found);
}

ZExperimentSettings* ZExperimentControl::FindSettings(int settingsId) const
{
    const auto found = m_settings.find(settingsId);
    return found != m_settings.end() ? found->second.get() : nullptr;
}

// Never returns null: id 0 and unknown ids both give the default settings.
ZExperimentSettings* ZExperimentControl::GetSettings(int settingsId)
{
    ZExperimentSettings* settings = settingsId != 0 ? FindSettings(settingsId) : nullptr;
    return settings ? settings : ZExperimentSettings::GetDefaultSettings();
}

ZExperimentSettings* ZExperimentControl::GetActiveSettings()
{
    return GetSettings(m_activeSettingsId);
}

// Differs from GetActiveSettings when the active id has no set: the result is then null instead of
// the default settings.
ZExperimentSettings* ZExperimentControl::GetActiveSettingsOrNull() const
{
    if (m_activeSettingsId == 0)
        return ZExperimentSettings::GetDefaultSettings();
    return FindSettings(m_activeSettingsId);
}

// Looks up the registered set by id; this is not the private copy made by
// CopyActiveSettingsToRunCopy.
ZExperimentSettings* ZExperimentControl::GetRunSettings()
{
    return GetSettings(m_runSettingsId);
}

void ZExperimentControl::SetActiveSettingsId(int settingsId)
{
    if (settingsId != 0 && !FindSettings(settingsId)) {
        EC_FIRE_ERROR(Error::SettingsIdDoenNotExist);
        return;
    }
    if (settingsId == m_activeSettingsId)
        return;
    // Id 0 is never remembered. Going from set 1 to 0 and then to 2 leaves 1 as the previous set,
    // which CreateSettings can copy from while nothing is active.
    if (m_activeSettingsId != 0)
        m_previousSettingsId = m_activeSettingsId;
    // While ActiveSettingsChanging is raised no set is active, so subscribers asking for the
    // active settings get the defaults.
    m_activeSettingsId = 0;
    RaiseNoRunEvent(ActiveSettingsChanging);
    m_activeSettingsId = settingsId;
    RaiseNoRunEvent(ActiveSettingsChanged);
}

void ZExperimentControl::CopyActiveSettingsToRunCopy()
{
    // A missing active set is never created here: the default settings stand in.
    if (!m_runSettings)
        m_runSettings = std::make_unique<ZExperimentSettings>();
    // A copy by value, so later edits of the active set do not reach it.
    m_runSettings->CopyFrom(*GetActiveSettings());
}
