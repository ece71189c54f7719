/*
 * Owns the numbered settings sets in a live map and a parked map and moves ownership between them
 * as sets are parked and restored. The active and previous sets are kept as ids and looked up in
 * the live map, with the default settings standing in for id 0. A set that leaves both maps while
 * busy waits in a retired list, which is swept at the start of creating, deleting, restoring and
 * activating, and at the end of clearing. Changes of followed sets reach one handler, which passes
 * on those of the active set.
 */
#include "ExperimentControl/ZSettingsRegistry.h"

#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControl_p.h"
#include "ExperimentControl/ZExperimentSettings.h"

using namespace ExperimentControls;

ZSettingsRegistry::ZSettingsRegistry(ZExperimentControl& control) : m_control(control) {}

// Defined here because the header only forward-declares ZExperimentSettings, and unique_ptr needs
// the complete type to delete it.
ZSettingsRegistry::~ZSettingsRegistry() = default;

void ZSettingsRegistry::Follow(ZExperimentSettings& settings, bool follow, bool settingsChanged)
{
    const auto delegate = MakeDelegate(this, &ZSettingsRegistry::OnSettingsChanged);
    for (auto* event : {&settings.CommonSamplingRateChanged, &settings.SettingsEvent3,
                        &settings.RecordingModeChanged, &settings.SettingsChanged}) {
        // Removal covers all four events, since the caller does not say whether SettingsChanged
        // was followed. New sets are followed without it, restored ones with it.
        if (!follow)
            event->RemoveHandler(delegate);
        else if (event != &settings.SettingsChanged || settingsChanged)
            event->AddHandler(delegate);
    }
}

void ZSettingsRegistry::OnSettingsChanged(IExperimentSettings& sender, ZExperimentSettingsEventArgs&)
{
    // The address is compared as well as the id, because a set kept aside after being replaced can
    // still raise events under the same id.
    if (sender.GetSettingsId() == m_activeSettingsId && FindSettings(m_activeSettingsId) == &sender)
        m_control.RaiseNoRunEvent(m_control.ActiveSettingsChanged);
}

void ZSettingsRegistry::Retire(std::unique_ptr<ZExperimentSettings> settings)
{
    // A set that is not busy stays in the parameter and is freed as the call ends. Null is
    // accepted and ignored.
    if (settings && settings->IsBusy())
        m_retired.push_back(std::move(settings));
}

void ZSettingsRegistry::ReleaseRetired()
{
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        if ((*it)->IsBusy()) {
            ++it;
            continue;
        }
        // Freed outside the list: its destruction may call back in.
        std::unique_ptr<ZExperimentSettings> settings = std::move(*it);
        it = m_retired.erase(it);
        settings.reset();
        // Destroying a set may have changed the list and invalidated iterators, so the scan starts
        // over. It still ends, because each restart follows the removal of one set.
        it = m_retired.begin();
    }
}

ZExperimentSettings* ZSettingsRegistry::CreateSettings(int settingsId, bool copyFromActive)
{
    ReleaseRetired();
    if (m_settings.count(settingsId) != 0) {
        // The answer is the shared default settings and not null, so a caller that goes on to
        // write to it changes those defaults.
        EC_FIRE_ERROR(Error::SettingsIdAlreadyExists);
        return ZExperimentSettings::GetDefaultSettings();
    }
    auto created = std::make_unique<ZExperimentSettings>(settingsId);
    ZExperimentSettings* settings = created.get();
    m_settings[settingsId] = std::move(created);
    if (settingsId != 0)
        Follow(*settings, true, false);

    // With no active set copyFromActive is not consulted. If the previous id is 2, the new set is
    // filled from set 2, or from the default settings when there is no previous set.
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
    ReleaseRetired();
    const auto found = m_settings.find(settingsId);
    if (found == m_settings.end()) {
        EC_FIRE_ERROR(Error::SettingsIdDoenNotExist);
        return;
    }
    // Taken out of the map first, so that lookups made during the rest of the deletion no longer
    // find the set.
    std::unique_ptr<ZExperimentSettings> settings = std::move(found->second);
    m_settings.erase(found);
    Follow(*settings, false, false);
    // Deleting the active set leaves none active; the set is not deactivated and neither
    // active-settings event is raised.
    if (settingsId == m_activeSettingsId)
        m_activeSettingsId = 0;
    // The highest remaining id takes over as previous: with sets 1 and 4 left it becomes 4, with
    // none left 0.
    if (settingsId == m_previousSettingsId)
        m_previousSettingsId = m_settings.empty() ? 0 : m_settings.rbegin()->first;
    // Indexing the parked map enters a null pointer when nothing was parked under the id; Retire
    // ignores it, and the slot is then filled.
    if (park) {
        // A set parked earlier under the id gives way.
        Retire(std::move(m_parkedSettings[settingsId]));
        m_parkedSettings[settingsId] = std::move(settings);
    } else {
        Retire(std::move(settings));
    }
}

void ZSettingsRegistry::DeleteAllSettings(bool park)
{
    // Runs over a copy of the ids, because each deletion erases from the map.
    for (int settingsId : GetSettingsIds())
        DeleteSettings(settingsId, park);
}

void ZSettingsRegistry::RestoreSettings(int settingsId)
{
    ReleaseRetired();
    const auto found = m_parkedSettings.find(settingsId);
    if (found == m_parkedSettings.end()) {
        EC_FIRE_ERROR(Error::SettingsIdDoenNotExist);
        return;
    }
    std::unique_ptr<ZExperimentSettings> restored = std::move(found->second);
    m_parkedSettings.erase(found);
    // A set created under the same id meanwhile gives way to the restored one.
    if (const auto present = m_settings.find(settingsId); present != m_settings.end())
        Retire(std::move(present->second));
    // The reference stays valid across the move below, which transfers the pointer and not the
    // object.
    ZExperimentSettings& settings = *restored;
    m_settings[settingsId] = std::move(restored);
    if (m_activeSettingsId != 0)
        Follow(settings, true, true);
}

void ZSettingsRegistry::Clear()
{
    m_previousSettingsId = 0;
    m_activeSettingsId = 0;
    // Both maps are moved into locals, so anything called back while sets are destroyed sees an
    // empty registry. They are cleared as well because a moved-from map has no guaranteed content.
    auto settings = std::move(m_settings);
    auto parked = std::move(m_parkedSettings);
    m_settings.clear();
    m_parkedSettings.clear();
    for (auto& entry : settings)
        Retire(std::move(entry.second));
    for (auto& entry : parked)
        Retire(std::move(entry.second));
    ReleaseRetired();
}

ZExperimentSettings* ZSettingsRegistry::FindSettings(int settingsId) const
{
    const auto found = m_settings.find(settingsId);
    return found != m_settings.end() ? found->second.get() : nullptr;
}

ZExperimentSettings* ZSettingsRegistry::GetSettings(int settingsId) const
{
    ZExperimentSettings* settings = settingsId != 0 ? FindSettings(settingsId) : nullptr;
    // An unknown id gets the default settings without an error being logged; FindSettings is the
    // way to tell the two cases apart.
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
    ReleaseRetired();
    if (settingsId != 0 && !FindSettings(settingsId)) {
        EC_FIRE_ERROR(Error::SettingsIdDoenNotExist);
        return;
    }
    if (settingsId == m_activeSettingsId)
        return;
    if (ZExperimentSettings* active = FindSettings(m_activeSettingsId))
        active->Deactivate();
    if (m_activeSettingsId != 0)
        m_previousSettingsId = m_activeSettingsId;
    // No set is active during the announcement, so handlers get the default settings. Going from 2
    // to 3 deactivates 2, keeps 2 as previous, announces with id 0, then makes 3 active and
    // activates it. A set created by a handler in between is filled from set 2.
    m_activeSettingsId = 0;
    m_control.RaiseNoRunEvent(m_control.ActiveSettingsChanging);
    // A follower of the announcement may have deleted the set meanwhile.
    if (settingsId != 0 && !FindSettings(settingsId))
        return;
    // If the set vanished during the announcement, the return above leaves id 0 active and
    // ActiveSettingsChanged unraised. Otherwise the id is set before Activate, so that code called
    // from there finds the new set as the active one.
    m_activeSettingsId = settingsId;
    if (ZExperimentSettings* active = FindSettings(settingsId))
        active->Activate();
    m_control.RaiseNoRunEvent(m_control.ActiveSettingsChanged);
}

bool ZSettingsRegistry::AdoptActiveSettingsId(int settingsId)
{
    if (settingsId != 0 && !FindSettings(settingsId))
        return false;
    // The previous id is left alone too, unlike in SetActiveSettingsId.
    m_activeSettingsId = settingsId;
    return true;
}

QString ZSettingsRegistry::Describe() const
{
    QString text;
    for (int settingsId : GetSettingsIds()) {
        if (ZExperimentSettings* settings = FindSettings(settingsId))
            text += settings->ToString() + QLatin1Char('\n');
    }
    return text;
}

std::vector<int> ZSettingsRegistry::GetSettingsIds() const
{
    std::vector<int> ids;
    ids.reserve(m_settings.size());
    // std::map iterates in key order, which is what makes the ids ascending.
    for (const auto& entry : m_settings)
        ids.push_back(entry.first);
    return ids;
}
