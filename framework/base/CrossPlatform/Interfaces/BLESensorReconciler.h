#pragma once

class BLEInterface;

// The sensors of a wireless interface's channels against the ids the device
// (or its datasheet) names: placing, unplugging and re-plugging them, and
// the announcement of a newly connected device with its sensors. Also the
// two readings of a connection that change the interface itself: the
// subtype of type 1029 and its accessory port. A view of the interface it
// serves, made for each call; GUI thread.
class BLESensorReconciler
{
public:
    explicit BLESensorReconciler(BLEInterface& owner) : m_owner(owner) {}

    // Channel by channel, the sensor present against the one wanted (221:
    // any sensor of group 4).
    void UpdateSensors();
    // InterfaceConnected, then SensorConnected for each channel's sensor;
    // the stored settings and user calibrations are read back.
    void Announce();
    // The user declined a device holding logged data: its sensors go and so
    // does the driver.
    void Decline();
    // Type 1024: command 8 on each channel in order.
    void RequestSensorIds();
    void CheckSubtype();
    void ReadAccessoryPort();

private:
    BLEInterface& m_owner;
};
