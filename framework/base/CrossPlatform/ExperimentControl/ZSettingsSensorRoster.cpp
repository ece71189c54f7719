/*
 * Reacts to sensors arriving, leaving, returning or changing readiness by moving their entries
 * between the live and the parked collection of the experiment settings, keyed by sensor id. A
 * parked entry keeps its settings and is bound to the sensor object that comes back. After a move,
 * the common rate, the active sensor and the target sensor are adjusted to the sensors now
 * present. Followers may change or delete things during these steps, so each handler holds a busy
 * scope and entries are looked up again where needed.
 */
#include "ExperimentControl/ZSettingsSensorRoster.h"

#include "ExperimentControl/SamplingRateSelection.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZExperimentSettingsPersistence.h"
#include "ExperimentControl/ZSensorSettings.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDomElement>

using namespace ExperimentControls;

QVector<Zuzer::ISensor*> ZSettingsSensorRoster::InterfaceSensors()
{
    Zuzer::IZuzer* hardware = Zuzer::IZuzer::GetCurrent();
    return hardware ? hardware->GetChannelSensors() : QVector<Zuzer::ISensor*>();
}

QVector<Zuzer::ISensor*> ZSettingsSensorRoster::ReadySensors()
{
    QVector<Zuzer::ISensor*> ready;
    for (Zuzer::ISensor* sensor : InterfaceSensors()) {
        // Null pointers in the hardware's list are passed over, so callers may use the elements
        // without a check.
        if (sensor && sensor->IsReady())
            ready.push_back(sensor);
    }
    return ready;
}

void ZSettingsSensorRoster::OnSensorAdded(Zuzer::ISensor* sensor)
{
    ZExperimentSettings& s = m_settings;
    ZExperimentSettings::BusyScope busy(s);
    if (!sensor) {
        s.Raise(s.SettingsChanged);
        return;
    }
    // Remembered because a returning entry switches the common rate off while it is adopted and
    // the common rate is updated. The flag is put back afterwards, whatever those calls made of
    // it.
    const bool usedCommonRate = s.m_useCommonRate;
    // Parked settings take precedence over those kept from a document, and a returning sensor is
    // not asked again whether it can sample.
    std::unique_ptr<ZSensorSettings> entry = s.m_parkedSensorSettings.Take(sensor->GetEUID());
    if (entry) {
        entry->RebindSensor(*sensor);
        s.m_useCommonRate = false;
    } else if (!SensorRates::CanSample(*sensor)) {
        s.Raise(s.SettingsChanged);
        return;
    } else {
        entry = std::make_unique<ZSensorSettings>(s.m_settingsId, *sensor);
        // A sensor whose settings a document held while it was away takes them now.
        const QDomElement kept = s.m_persistence->TakeUnmatchedSensorSettings(sensor->GetEUID());
        if (!kept.isNull())
            ZExperimentSettingsPersistence::LoadSensorSettings(*entry, kept);
    }
    // Adopt takes the ownership, so from then on this pointer is compared with the collection's
    // entry before it is used.
    ZSensorSettings* added = entry.get();
    // Done before the entry is adopted, so the loop does not meet the newcomer itself. The call is
    // made on the live entry, which makes the newcomer take its rate; with several linked entries
    // the last one decides.
    for (ZSensorSettings* live : s.m_sensorSettings.GetEntries())
        live->LinkIfShared(added);
    s.Adopt(std::move(entry));

    s.UpdateCommonSamplingRate(0, sensor);
    s.m_useCommonRate = usedCommonRate;

    Zuzer::IZuzer* hardware = Zuzer::IZuzer::GetCurrent();
    const QVector<Zuzer::ISensor*> regular =
        hardware ? hardware->GetNonDigitalChannelSensors() : QVector<Zuzer::ISensor*>();
    if (!hardware || hardware->GetAllSensors().isEmpty()) {
        s.m_activeSensor = QUuid();
        s.m_targetSensor = QUuid();
    } else if (regular.size() == 1) {
        // With a single non-digital sensor the sensor's own rate applies; this overrides the flag
        // restored just above.
        s.m_commonRate = SensorRates::DefaultRate(*sensor);
        s.m_useCommonRate = false;
        s.m_activeSensor = sensor->GetEUID();
        s.m_targetSensor = sensor->GetEUID();
    } else if (regular.size() > 1 && s.m_sensorSettings.Find(sensor->GetEUID()) == added) {
        SetRateOfAddedSensor(*added, *sensor);
    }
    s.Raise(s.SettingsChanged);
}

// Gives a newcomer the rate already in use: that of the active sensor, else the common rate, else
// that of the first entry, which then becomes active. With none of these it keeps its own rate.
void ZSettingsSensorRoster::SetRateOfAddedSensor(ZSensorSettings& entry, Zuzer::ISensor& sensor)
{
    ZExperimentSettings& s = m_settings;
    SamplingRate reference;
    if (ISensorSettings* active = s.GetActiveSensorSettings()) {
        reference = active->GetSamplingRate();
    } else if (s.CanUseCommonSamplingRate()) {
        reference = s.m_commonRate;
    } else if (ZSensorSettings* first = s.FirstEntry()) {
        s.SetActiveSensorSettingsById(first->GetSensorId(), false);
        reference = first->GetSamplingRate();
    } else {
        return;
    }
    SamplingRate fastest;
    // A reference of 1000 Hz becomes 100 Hz for a sensor whose fastest rate is 100 Hz, while 10 Hz
    // passes unchanged. The slowest limit is applied later by SetRateClamped.
    if (SensorRates::FastestRate(sensor, true, fastest) && reference.IsFasterThan(fastest))
        reference = fastest;
    // The entry may have gone with a follower of the active-settings change.
    if (s.m_sensorSettings.Find(sensor.GetEUID()) == &entry)
        entry.SetRateClamped(reference);
}

void ZSettingsSensorRoster::OnSensorDetached(Zuzer::ISensor* sensor)
{
    ZExperimentSettings& s = m_settings;
    ZExperimentSettings::BusyScope busy(s);
    if (sensor) {
        if (std::unique_ptr<ZSensorSettings> entry = s.Release(sensor->GetEUID())) {
            // Unlinked before parking, so that rate changes of the sensors still present no longer
            // reach the parked entry.
            entry->UnlinkAll();
            s.m_parkedSensorSettings.Insert(std::move(entry));
            s.UpdateCommonSamplingRate(1, sensor);
            for (ZSensorSettings* each : s.m_sensorSettings.GetEntries())
                each->RebuildAvailableRates();
        }
    }
    // With no channel sensor left the common rate takes over and no sensor is active. Otherwise
    // the last remaining entry becomes both active and target sensor.
    if (InterfaceSensors().isEmpty()) {
        s.m_useCommonRate = true;
        s.SetActiveSensorSettingsById(QUuid(), true);
    } else {
        s.m_useCommonRate = false;
        if (ZSensorSettings* last = s.LastEntry()) {
            // The id is copied first, because a follower of the active-settings change may remove
            // the entry that last points to.
            const QUuid lastId = last->GetSensorId();
            s.SetActiveSensorSettingsById(lastId, false);
            s.m_targetSensor = lastId;
        }
    }
    s.Raise(s.SettingsChanged);
}

void ZSettingsSensorRoster::OnSensorAttachedAgain(Zuzer::ISensor* sensor)
{
    ZExperimentSettings& s = m_settings;
    ZExperimentSettings::BusyScope busy(s);
    // Without a sensor or a parked entry nothing is moved, and only the final announcement is
    // made.
    std::unique_ptr<ZSensorSettings> entry =
        sensor ? s.m_parkedSensorSettings.Take(sensor->GetEUID()) : nullptr;
    if (entry) {
        entry->RebindSensor(*sensor);
        s.Adopt(std::move(entry));
        // With two or more channel sensors the active sensor and the common-rate flag stay as they
        // are here.
        const int interfaceSensors = InterfaceSensors().size();
        if (interfaceSensors == 0) {
            s.m_useCommonRate = true;
            s.SetActiveSensorSettingsById(QUuid(), true);
        } else if (interfaceSensors == 1) {
            s.m_useCommonRate = false;
            if (ZSensorSettings* last = s.LastEntry())
                s.SetActiveSensorSettingsById(last->GetSensorId(), false);
        }
        s.UpdateCommonSamplingRate(1, sensor);
        for (ZSensorSettings* each : s.m_sensorSettings.GetEntries())
            each->RebuildAvailableRates();
    }
    s.Raise(s.SettingsChanged);
}

void ZSettingsSensorRoster::OnReadinessChanged(Zuzer::ISensor* sensor, bool ready)
{
    ZExperimentSettings& s = m_settings;
    ZExperimentSettings::BusyScope busy(s);
    Zuzer::IZuzer* hardware = Zuzer::IZuzer::GetCurrent();
    if (ready && sensor && hardware) {
        Zuzer::ISensor* target =
            s.m_targetSensor.isNull() ? nullptr : hardware->FindSensorByEUID(s.m_targetSensor);
        // The target moves to the newly ready sensor only if the present target is known to the
        // hardware but cannot be selected. An unset or unknown target is left alone.
        if (target && !SensorRates::IsSelectable(*target))
            s.m_targetSensor = sensor->GetEUID();
    }
    s.Raise(s.SettingsChanged);
    s.UpdateCommonSamplingRate(ready ? 3 : 4, sensor);
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    // Collected after the announcement and the common-rate update, so it reflects what they
    // changed.
    const QVector<Zuzer::ISensor*> readySensors = ReadySensors();
    // Applies whether a sensor became ready or stopped being so: when one of two ready sensors
    // drops out, the remaining one becomes active with its own rate.
    if (control && control->GetSettingsFlag() && readySensors.size() == 1) {
        s.SetUseCommonSamplingRate(false);
        s.SetActiveSensorSettingsById(readySensors.front()->GetEUID(), false);
    }
}

void ZSettingsSensorRoster::OnInterfacesChanged()
{
    ZExperimentSettings& s = m_settings;
    ZExperimentSettings::BusyScope busy(s);
    Zuzer::IZuzer* hardware = Zuzer::IZuzer::GetCurrent();
    // Acts only once no interface is left; other changes are ignored, and SettingsChanged is not
    // raised directly here.
    if (!hardware || hardware->GetInterfaces().isEmpty())
        s.SetActiveSensorSettingsById(QUuid(), true);
}
