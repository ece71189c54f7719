#pragma once

#include "Foundation/Events/ZEvent.h"
#include "HardwareInterfaces/IInterfaceChannel.h"
#include "HardwareInterfaces/ZuzerError.h"

#include <QString>
#include <QUuid>
#include <QVector>

#include <vector>

class INorvaInterface;
class INorvaSensor;
class INorvaSensorHost;
class NorvaTriggerState;
class QDomElement;
class UsbDriver;

namespace Zuzer {
class DownloadLoggedDataQueryArgs;
class EndLoggedDataRunArgs;
class IDigitalInterface;
class IInterface;
class IMeasurement;
class IOutput;
class ISensor;
class ChannelEventArgs;
class IZuzer;
class InterfaceEventArgs;
class MeasurementEventArgs;
class SensorEventArgs;
class StartLoggedDataRunArgs;
} // namespace Zuzer

// The hardware manager as an interface object sees it: what an interface may
// ask of the manager (the other interfaces, the sensors it keeps on no
// channel, its USB devices, the run's trigger state) and what it reports to
// it (changes of its sensors, outputs and channels, device faults, logged
// runs). The manager hands it to every interface it makes; an interface made
// without one (null) works on its own and reports to nobody.
//
// Reports are the manager's events. The manager raises them at once, except
// while it holds its sampling lock in a poll or a rescan: then they wait, in
// order, until the lock is released, and a sensor handed to DisposeSensor
// lives until the events before it have been raised. Queries (ask the user,
// ask the data store) are answered at once.
//
// Threads: the thread that drives the hardware manager.
class INorvaInterfaceHost
{
public:
    using SensorEvent = ZEvent<Zuzer::IZuzer&, Zuzer::SensorEventArgs&> Zuzer::IZuzer::*;
    using MeasurementEvent = ZEvent<Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&> Zuzer::IZuzer::*;
    using ChannelEvent = ZEvent<Zuzer::IZuzer&, Zuzer::ChannelEventArgs&> Zuzer::IZuzer::*;
    using InterfaceEvent = ZEvent<Zuzer::IZuzer&, Zuzer::InterfaceEventArgs&> Zuzer::IZuzer::*;

    virtual ~INorvaInterfaceHost() = default;

    // ---- what an interface may ask ----
    // The listed interfaces, in the order of arrival.
    virtual QVector<Zuzer::IInterface*> GetInterfaces() const = 0;
    // Every sensor the manager knows: on channels, on none, kept aside.
    virtual QVector<Zuzer::ISensor*> GetAllSensors() const = 0;
    virtual Zuzer::ISensor* FindSensorByEUID(const QUuid& euid) const = 0;
    // The digital adapter (made on first use; addToList also lists it) and
    // the digital event interface.
    virtual INorvaInterface* GetDigitalAdapterInterface(bool addToList) = 0;
    virtual Zuzer::IDigitalInterface* GetDigitalEventInterface() = 0;
    // The run's trigger state.
    virtual NorvaTriggerState& GetNorvaTriggerState() = 0;
    // The names a connection shows: a local USB connection, and none.
    virtual QString GetLocalUsbLabel() const = 0;
    virtual QString GetNoConnectionLabel() const = 0;
    // The localised interface text of the key (an accessory output's name).
    virtual QString GetInterfaceString(const QString& key) const = 0;
    // The document being opened asks before a detected sensor replaces a
    // configured one; and drops digital sensors that want a place.
    virtual bool IsAskBeforeReplace() const = 0;
    virtual bool IsDiscardUnplaced() const = 0;

    // What the sensors, channels and outputs the interface makes may ask of
    // the manager and report to it; the interface hands it to them as it
    // makes them.
    virtual INorvaSensorHost& GetSensorHost() = 0;

    // ---- the USB devices ----
    // The devices the manager's USB layer knows, and opening and closing one
    // with the manager as the one told of its arrival. While an interface
    // connects (SetConnectingInterface) a device of its type that becomes
    // ready is given to it first.
    virtual void GetUsbDrivers(std::vector<UsbDriver*>& drivers) const = 0;
    virtual void ConnectUsbDevice(const QString& deviceName) = 0;
    virtual void CloseUsbDevice(UsbDriver* driver) = 0;
    virtual void SetConnectingInterface(INorvaInterface* hardwareInterface) = 0;
    // The manager is moving an interface to another device: an interface
    // that its device lets go meanwhile stays listed.
    virtual bool IsRebindingInterface() const = 0;

    // ---- the sensors the manager keeps ----
    // A new sensor, not registered; null when the datasheet does not make one.
    virtual INorvaSensor* CreateSensorById(int sensorId) = 0;
    virtual INorvaSensor* CreateSensorFromDatasheet(const QDomElement& datasheet) = 0;
    // Hands a sensor that sits on no channel to the manager.
    virtual void RegisterSensor(INorvaSensor* sensor) = 0;
    // Takes the first sensor on no channel of the id out of the list (with
    // byGroup, 221 also takes one of group 6); null when none.
    virtual INorvaSensor* TakeSensorById(int sensorId, bool byGroup) = 0;
    // Keeps a sensor taken off its channels, with them; and lets it go again.
    virtual void AddDetachedSensor(INorvaSensor* sensor,
                                   const Zuzer::InterfaceChannelCollection& channels) = 0;
    virtual bool RemoveDetachedSensor(INorvaSensor* sensor) = 0;
    // Deletes a sensor the interface took off its channels and reported
    // removed: at once, or once the events reported before it are raised.
    virtual void DisposeSensor(INorvaSensor* sensor) = 0;

    // ---- what an interface reports ----
    // Its sensors changed: the time offsets and every interface's refresh.
    virtual void RefreshSensorTiming() = 0;
    // Its sensors moved elsewhere: interfaces left with nothing go.
    virtual void RemoveIdleInterfaces() = 0;
    virtual void ReportSensorEvent(SensorEvent event, Zuzer::ISensor* sensor) = 0;
    virtual void ReportMeasurementEvent(MeasurementEvent event, Zuzer::IMeasurement* measurement) = 0;
    virtual void ReportChannelEvent(ChannelEvent event, Zuzer::IInterfaceChannel* channel) = 0;
    // Its device connected or went away (InterfaceConnected,
    // InterfaceDisconnected).
    virtual void ReportInterfaceEvent(InterfaceEvent event, Zuzer::IInterface* hardwareInterface) = 0;
    // Its channels changed (InterfaceAdded: listeners take them again).
    virtual void ReportChannelsChanged(Zuzer::IInterface* hardwareInterface) = 0;
    // An output channel was restored from a document (OutputAttached).
    virtual void ReportOutputAttached(Zuzer::IOutput* output, Zuzer::IInterface* hardwareInterface) = 0;
    // A digital input of the interface saw an edge (DigitalInput).
    virtual void ReportDigitalInput(Zuzer::IInterface* hardwareInterface, int inputIndex, int value) = 0;
    // The interface's expansion port was switched (ExpansionPortActivated)
    // or restored from a document (ExpansionPortLoaded).
    virtual void ReportExpansionPort(Zuzer::IInterface* hardwareInterface, bool active, bool restored) = 0;
    // A device fault met outside a poll (HardwareError).
    virtual void ReportError(Zuzer::ZuzerError::Enum code) = 0;
    // A logged run read back from the device begins and ends.
    virtual void ReportLoggedRunStart(Zuzer::StartLoggedDataRunArgs& args) = 0;
    virtual void ReportLoggedRunEnd(Zuzer::EndLoggedDataRunArgs& args) = 0;
    // Asks whether to download the device's logged data; the handlers answer
    // in the arguments.
    virtual void QueryDownloadLoggedData(Zuzer::DownloadLoggedDataQueryArgs& args) = 0;
    // Asks whether the detected sensor may replace the configured one.
    virtual bool QuerySensorReplace(Zuzer::ISensor* sensor) = 0;
    // The manager itself, for an interface that raises the manager's
    // interface-wide events (connected, battery, the connect-and-harvest
    // question) and asks it to remove the interface; such an interface raises
    // through NorvaPollContext::RaiseOrHold.
    virtual Zuzer::IZuzer& GetManager() = 0;
    // The manager's SensorTurnedOn event, for an interface that switches its
    // other sensors off.
    virtual ZEvent<Zuzer::IZuzer&, Zuzer::SensorEventArgs&>& SensorTurnedOnEvent() = 0;
    // Its SensorTurnedOff event, for an interface that lets a source go with
    // the sensor it feeds.
    virtual ZEvent<Zuzer::IZuzer&, Zuzer::SensorEventArgs&>& SensorTurnedOffEvent() = 0;
};
