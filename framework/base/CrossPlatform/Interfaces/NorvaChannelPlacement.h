#pragma once

#include "Hardware/INorvaInterfaceHost.h"
#include "HardwareInterfaces/IInterfaceChannel.h"

#include <QVector>

class INorvaDigitalAdapter;
class NorvaInterface;
class NorvaInterfaceChannel;
class NorvaSensor;
class QDomElement;

// Puts sensors on an interface's channels by hand or from a document: finds
// the channels a sensor of several inputs takes, makes room on them, reuses
// a sensor of the id the manager keeps on no channel or makes a new one, and
// binds it to its channels. Also makes and fetches the sensors the device's
// plug detection places. Owned by its interface, whose channels it works on;
// it reports through the interface's host (none: the interface works alone).
// Runs on the thread that drives the hardware manager, like its interface.
class NorvaChannelPlacement
{
public:
    explicit NorvaChannelPlacement(NorvaInterface& owner);
    NorvaChannelPlacement(const NorvaChannelPlacement&) = delete;
    NorvaChannelPlacement& operator=(const NorvaChannelPlacement&) = delete;

    // Places a sensor of the id on the channels (see NorvaInterface::AddSensor);
    // null when nothing was placed.
    NorvaSensor* AddSensor(const Zuzer::InterfaceChannelCollection& channels, int sensorId, bool restoring);
    // Binds the sensor to the first count channels, and a digital adapter's
    // sensor to the digital adapter.
    void Attach(const QVector<NorvaInterfaceChannel*>& channels, NorvaSensor* sensor, int count);
    // Puts the replacement on every channel that held the channel's sensor;
    // the old one is kept aside (keep) or deleted.
    bool Replace(Zuzer::IInterfaceChannel* channel, NorvaSensor* replacement, bool keep);

    // A new sensor of the datasheet, made by the manager's sensor creator
    // (directly without a host); null when it is not a NorvaSensor.
    NorvaSensor* MakeSensor(const QDomElement& datasheet) const;
    // A group-6 sensor on a classic analog channel reads its raw signal in
    // place of its first measurement: the datasheet is changed to say so.
    void AdaptForChannel(const NorvaInterfaceChannel& channel, int sensorId, QDomElement& datasheet) const;
    // A sensor of the id (221: of group 6 with byGroup) that the manager keeps
    // on no channel, taken off its list; one of another class stays listed.
    NorvaSensor* TakeListedSensor(int sensorId, bool byGroup) const;
    // The manager's digital adapter (made when create), or null.
    INorvaDigitalAdapter* GetDigitalAdapter(bool create) const;

private:
    // The channels from the first of working that a sensor of inputs takes;
    // false when a partner is missing or not digital.
    bool TakePartners(QVector<NorvaInterfaceChannel*>& working, int inputs) const;
    // Sensors on the channels go, or back to the manager's list.
    void MakeRoom(const QVector<NorvaInterfaceChannel*>& working);
    // The sensor leaves every channel of the interface for the manager's list.
    void ReturnToList(NorvaSensor* sensor);
    // The period a sensor was given becomes the one asked for, for it and
    // the sensors that share its clock (the sensor last).
    void ResetPeriods(NorvaSensor* sensor);
    void Report(INorvaInterfaceHost::SensorEvent event, Zuzer::ISensor* sensor) const;

    NorvaInterface& m_owner;
};
