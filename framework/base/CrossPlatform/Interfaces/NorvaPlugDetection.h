#pragma once

#include "Hardware/INorvaInterfaceHost.h"

class NorvaChannelPlacement;
class NorvaInterface;
class NorvaSensor;
class QDomDocument;
class QDomElement;

// What an interface does when its device reports a sensor plugged into a
// channel or pulled out: the same sensor plugged back in is reconnected, a
// sensor of the id on another channel moves here, one the manager keeps on
// no channel comes back, else a new one is made from the datasheet (the
// manager's, else the one stored in the sensor) and its factory calibrations
// are read. A sensor pulled out goes unless something holds it. Owned by its
// interface; makes its sensors through the interface's placement. Runs on
// the thread that drives the hardware manager, like its interface.
class NorvaPlugDetection
{
public:
    NorvaPlugDetection(NorvaInterface& owner, NorvaChannelPlacement& placement);
    NorvaPlugDetection(const NorvaPlugDetection&) = delete;
    NorvaPlugDetection& operator=(const NorvaPlugDetection&) = delete;

    // A sensor of the id reported on the channel at the position (see
    // NorvaInterface::OnAutoDetectSensorAdded).
    void OnSensorPlugged(int position, int sensorId, bool& asked, bool create);
    // Ids from 1 that the channel at the position accepts.
    bool AcceptsPluggedSensor(int position, int sensorId) const;
    // The channel at the position was reported empty.
    void OnSensorUnplugged(int position);
    // A sensor pushed off its channel: back to the manager's list when in
    // use (or while the manager asks before replacing), else kept aside;
    // deleted when the interface has no manager.
    void ReleaseSensor(NorvaSensor* sensor, bool clearInterface);
    // Reads the factory calibrations of the sensor at the position into it;
    // true when it has none.
    bool UpdateFactoryCalData(int position);

private:
    // The same sensor or one from elsewhere takes the channel; true when
    // one did (nothing more to do).
    bool Reconnect(int position, int sensorId);
    // A sensor of the id on a channel of any interface moves here.
    bool MoveFromAnotherChannel(int position, int sensorId, NorvaSensor* current);
    // A fresh "Sensor" element with the datasheet of the id (installed, else
    // read from the sensor).
    bool ReadDatasheetFor(int position, int sensorId, QDomDocument& document, QDomElement& datasheet);
    // The sensor leaves every channel of the interface.
    void ClearFromChannels(const NorvaSensor* sensor);
    void Report(INorvaInterfaceHost::SensorEvent event, Zuzer::ISensor* sensor) const;
    void RefreshTiming() const;

    NorvaInterface& m_owner;
    NorvaChannelPlacement& m_placement;
};
