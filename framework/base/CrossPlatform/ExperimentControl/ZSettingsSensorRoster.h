#pragma once

#include <QVector>

class ZExperimentSettings;
class ZSensorSettings;

namespace Zuzer {
class ISensor;
} // namespace Zuzer

// Keeps a set of experiment settings in step with the sensors present: a
// sensor that comes gets its sensor settings (those it had before it went,
// those a document held for it, or new ones at the active rate within its
// limits; none for a sensor that takes no rate), a sensor that goes has its
// settings parked until it returns, and the active and target sensors and
// the use of the common rate follow: the only sensor becomes active, no
// sensor means the common rate. Each change raises SettingsChanged. GUI
// thread.
class ZSettingsSensorRoster
{
public:
    explicit ZSettingsSensorRoster(ZExperimentSettings& settings) : m_settings(settings) {}

    // Each takes a null sensor.
    void OnSensorAdded(Zuzer::ISensor* sensor);
    void OnSensorDetached(Zuzer::ISensor* sensor);
    void OnSensorAttachedAgain(Zuzer::ISensor* sensor);
    void OnReadinessChanged(Zuzer::ISensor* sensor, bool ready);
    // Without interfaces no sensor settings are active.
    void OnInterfacesChanged();

private:
    static QVector<Zuzer::ISensor*> InterfaceSensors();
    static QVector<Zuzer::ISensor*> ReadySensors();
    void SetRateOfAddedSensor(ZSensorSettings& entry, Zuzer::ISensor& sensor);

    ZExperimentSettings& m_settings;
};
