#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QUuid>

#include <map>

class ZExperimentSettings;
class ZSensorSettings;

// What an "ExperimentSettings" element of a document holds for one settings
// set: the recording and tool modes (by name), the common rate and whether it
// is used, the target and the active sensor, the playback run with the saved
// position of every run, playback speed and repeat, the start and stop
// conditions, and the settings of every sensor.
//
// Unreadable values fall back (a mode that is no name and no number to None,
// a common rate without units to seconds, a missing tool mode to Record) and
// values no run can use are passed over. The settings of sensors that are not
// connected when a document is read are kept as they were read and written
// back by the next save; when such a sensor connects it takes them.
// GUI thread.
class ZExperimentSettingsPersistence
{
public:
    explicit ZExperimentSettingsPersistence(ZExperimentSettings& settings);
    ZExperimentSettingsPersistence(const ZExperimentSettingsPersistence&) = delete;
    ZExperimentSettingsPersistence& operator=(const ZExperimentSettingsPersistence&) = delete;

    void Save(QDomElement& element) const;
    // Writes the fields directly, raising no settings event of its own.
    void Load(const QDomElement& element);

    // The kept "SensorSettings" element of a sensor that was not connected
    // when the document was read, taken out (null when there is none).
    QDomElement TakeUnmatchedSensorSettings(const QUuid& sensorId);
    int GetUnmatchedSensorSettingsCount() const { return static_cast<int>(m_unmatched.size()); }

    // The attributes of one "SensorSettings" element.
    static void SaveSensorSettings(const ZSensorSettings& entry, QDomElement& element);
    static void LoadSensorSettings(ZSensorSettings& entry, const QDomElement& element);

private:
    void SaveSensorSettingsCollection(QDomElement& parent) const;
    void LoadSensorSettingsCollection(const QDomElement& element);

    ZExperimentSettings& m_settings;
    // The elements of sensors not connected at the last load, by sensor id,
    // held in a document of their own.
    QDomDocument m_unmatchedDocument;
    std::map<QUuid, QDomElement> m_unmatched;
};
