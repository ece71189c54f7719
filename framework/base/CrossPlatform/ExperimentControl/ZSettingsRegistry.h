#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class ZExperimentControl;
class ZExperimentSettings;

namespace ExperimentControls {
class IExperimentSettings;
class ZExperimentSettingsEventArgs;
} // namespace ExperimentControls

// The experiment control's numbered experiment settings sets: creating,
// deleting, parking and restoring them, and which one is active (id 0: none,
// the process-wide default settings stand in). Errors are logged through the
// control (SettingsIdAlreadyExists, SettingsIdDoenNotExist); the events around
// a change of the active id are the control's, with the control as sender.
// A missing id is looked up, never entered. A set deleted while one of its
// own operations raises events is kept aside until that operation is over.
// It relays the rate and recording-mode changes of the active set as the
// control's ActiveSettingsChanged. GUI thread.
class ZSettingsRegistry : public ZEventHandlerHost
{
public:
    explicit ZSettingsRegistry(ZExperimentControl& control);
    ZSettingsRegistry(const ZSettingsRegistry&) = delete;
    ZSettingsRegistry& operator=(const ZSettingsRegistry&) = delete;
    ~ZSettingsRegistry() override;

    // A new set under the id, filled from the previous set (or the default
    // settings) while none is active, else from the active set when asked.
    // A taken id logs SettingsIdAlreadyExists and answers the default settings.
    ZExperimentSettings* CreateSettings(int settingsId, bool copyFromActive);
    // Deletes the set, or parks it for RestoreSettings.
    void DeleteSettings(int settingsId, bool park);
    // DeleteSettings for every id, ascending.
    void DeleteAllSettings(bool park);
    // Brings a parked set back; a set created under its id meanwhile gives way.
    void RestoreSettings(int settingsId);
    // Every set of both maps goes; the active and previous ids become 0.
    void Clear();

    // The set of the id, or null.
    ZExperimentSettings* FindSettings(int settingsId) const;
    // The set of a non-zero id, else the default settings.
    ZExperimentSettings* GetSettings(int settingsId) const;
    ZExperimentSettings* GetActiveSettings() const;
    // As GetActiveSettings, but null when the active id names no set.
    ZExperimentSettings* GetActiveSettingsOrNull() const;
    int GetActiveSettingsId() const { return m_activeSettingsId; }
    // Deactivates the active set, raises ActiveSettingsChanging, activates the
    // new one and raises ActiveSettingsChanged; nothing for the same id.
    void SetActiveSettingsId(int settingsId);
    // Makes the id active without deactivating, activating or announcing
    // anything (a document being read); an id that names no set is refused.
    bool AdoptActiveSettingsId(int settingsId);
    // The ids of the sets, ascending.
    std::vector<int> GetSettingsIds() const;
    // Each set's text, in the order of the ids, with a line end after each.
    QString Describe() const;

private:
    // Follows (or leaves) the changes of a set that the control relays; with
    // the general change too when asked.
    void Follow(ZExperimentSettings& settings, bool follow, bool settingsChanged);
    void OnSettingsChanged(ExperimentControls::IExperimentSettings& sender,
                           ExperimentControls::ZExperimentSettingsEventArgs& args);
    // Frees the sets kept aside whose operations are over.
    void ReleaseRetired();
    void Retire(std::unique_ptr<ZExperimentSettings> settings);

    ZExperimentControl& m_control;
    std::map<int, std::unique_ptr<ZExperimentSettings>> m_settings;
    std::map<int, std::unique_ptr<ZExperimentSettings>> m_parkedSettings;
    int m_activeSettingsId = 0;
    int m_previousSettingsId = 0;
    std::vector<std::unique_ptr<ZExperimentSettings>> m_retired;
};
