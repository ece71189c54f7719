#pragma once

class NorvaMeasurement;
class NorvaSensor;
class QString;

// Which of a sensor's measurements the rest of the system sees and which
// deliver data: measurements hidden, shown again or removed, custom timers
// added, availability following the channels' plug state and the device's
// measurement mask, and the measurements a timing configuration shows. Every
// change is reported through the sensor's host. Owned by its sensor, whose
// measurements and macro list it works on.
class NorvaSensorMeasurementSet
{
public:
    explicit NorvaSensorMeasurementSet(NorvaSensor& sensor);
    NorvaSensorMeasurementSet(const NorvaSensorMeasurementSet&) = delete;
    NorvaSensorMeasurementSet& operator=(const NorvaSensorMeasurementSet&) = delete;

    // Hides (hideOnly) or deletes one of the sensor's measurements; false
    // for any other.
    bool Remove(NorvaMeasurement* measurement, bool hideOnly);
    // Shows a hidden measurement again; false for one not the sensor's.
    bool Show(NorvaMeasurement* measurement);
    // A new custom-timer measurement after the others (see
    // NorvaSensor::AddCustomTimerMeasurement).
    NorvaMeasurement* AddCustomTimer(const QString& name, bool announce);
    // Every measurement is available when no channel of the sensor detects
    // plugs, or every such channel has its manual choice set.
    void UpdateAvailability();
    // Forgets the active mask and reads it anew: every measurement is
    // announced again.
    void Refresh();
    // Reads the device's measurement mask; measurements that appeared become
    // available, those that went (with what derives from them) unavailable.
    void Update();
    // Shows or hides the measurement of the id; false when there is none.
    bool SetState(int id, bool shown, bool visible, bool announce, bool keep);
    // Shows the measurements whose "UKTimingMask" has the type's bit and whose
    // kind (time 1, speed 2, acceleration 4) the mask holds; hides the rest.
    void SetTimingConfiguration(int type, int mask);

private:
    // The macro list reads the measurements' macros again.
    void RebindMacros();

    NorvaSensor& m_sensor;
};
