/*
 * Passes what an interface asks or reports on to the hardware manager and its parts: the roster,
 * the sensor placement, the USB managers and the sensor host. Requests are plain forwarding calls
 * that return the manager's answer. Most reports become a small function handed to
 * NorvaPollContext::RaiseOrHold, which builds the event arguments and raises the manager's event
 * either now or later. Logged runs and questions go to the handlers directly, because the caller
 * needs what they leave in the arguments. The object keeps no state beyond its reference to the
 * manager.
 */
#include "Hardware/NorvaInterfaceHost.h"

#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaPollContext.h"
#include "HardwareInterfaces/ChannelEventArgs.h"
#include "HardwareInterfaces/DownloadLoggedDataQueryArgs.h"
#include "HardwareInterfaces/EndLoggedDataRunArgs.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "HardwareInterfaces/MeasurementEventArgs.h"
#include "HardwareInterfaces/OutputChangedEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "HardwareInterfaces/SensorQueryEventArgs.h"
#include "HardwareInterfaces/StartLoggedDataRunArgs.h"
#include "Transports/UsbDriverMgrSet.h"

// ---- what an interface may ask ----

QVector<Zuzer::IInterface*> NorvaInterfaceHost::GetInterfaces() const
{
    return m_hardware.GetInterfaces();
}

QVector<Zuzer::ISensor*> NorvaInterfaceHost::GetAllSensors() const
{
    return m_hardware.GetAllSensors();
}

Zuzer::ISensor* NorvaInterfaceHost::FindSensorByEUID(const QUuid& euid) const
{
    return m_hardware.FindSensorByEUID(euid);
}

INorvaInterface* NorvaInterfaceHost::GetDigitalAdapterInterface(bool addToList)
{
    // addToList also puts the adapter in the roster's list; without it the adapter may be made but
    // stays unlisted. Null when none could be made.
    return m_hardware.Roster().GetDigitalAdapterInterface(addToList);
}

Zuzer::IDigitalInterface* NorvaInterfaceHost::GetDigitalEventInterface()
{
    return m_hardware.GetDigitalEventInterface();
}

NorvaTriggerState& NorvaInterfaceHost::GetNorvaTriggerState()
{
    return m_hardware.GetNorvaTriggerState();
}

QString NorvaInterfaceHost::GetInterfaceString(const QString& key) const
{
    return m_hardware.GetInterfaceString(key);
}

QString NorvaInterfaceHost::GetLocalUsbLabel() const
{
    return m_hardware.GetString3();
}

QString NorvaInterfaceHost::GetNoConnectionLabel() const
{
    return m_hardware.GetString4();
}

bool NorvaInterfaceHost::IsAskBeforeReplace() const
{
    return m_hardware.IsAskBeforeReplace();
}

bool NorvaInterfaceHost::IsDiscardUnplaced() const
{
    return m_hardware.IsDiscardUnplaced();
}

INorvaSensorHost& NorvaInterfaceHost::GetSensorHost()
{
    return m_hardware.GetSensorHost();
}

// ---- the USB devices ----

void NorvaInterfaceHost::GetUsbDrivers(std::vector<UsbDriver*>& drivers) const
{
    m_hardware.GetUsbManagers().GetDrivers(drivers, -1);
}

void NorvaInterfaceHost::ConnectUsbDevice(const QString& deviceName)
{
    m_hardware.GetUsbManagers().ConnectDevice(&m_hardware, deviceName);
}

void NorvaInterfaceHost::CloseUsbDevice(UsbDriver* driver)
{
    m_hardware.GetUsbManagers().CloseDevice(&m_hardware, driver);
}

void NorvaInterfaceHost::SetConnectingInterface(INorvaInterface* hardwareInterface)
{
    m_hardware.Roster().SetConnectingInterface(hardwareInterface);
}

bool NorvaInterfaceHost::IsRebindingInterface() const
{
    // The roster's pointer is the only record of a rebinding, so the answer changes as soon as
    // that pointer is set or cleared.
    return m_hardware.Roster().GetRebindingInterface() != nullptr;
}

// ---- the sensors the manager keeps ----

INorvaSensor* NorvaInterfaceHost::CreateSensorById(int sensorId)
{
    return m_hardware.Placement().CreateSensorById(sensorId);
}

INorvaSensor* NorvaInterfaceHost::CreateSensorFromDatasheet(const QDomElement& datasheet)
{
    return m_hardware.Placement().CreateSensorFromDatasheet(datasheet);
}

void NorvaInterfaceHost::RegisterSensor(INorvaSensor* sensor)
{
    m_hardware.Placement().RegisterSensor(sensor);
}

INorvaSensor* NorvaInterfaceHost::TakeSensorById(int sensorId, bool byGroup)
{
    // byGroup selects the wider search, which accepts a group as well as the exact sensor ID.
    return byGroup ? m_hardware.Placement().TakeSensorByIdOrGroup(sensorId)
                   : m_hardware.Placement().TakeSensorById(sensorId);
}

void NorvaInterfaceHost::AddDetachedSensor(INorvaSensor* sensor,
                                           const Zuzer::InterfaceChannelCollection& channels)
{
    m_hardware.Placement().AddDetachedSensor(sensor, channels);
}

bool NorvaInterfaceHost::RemoveDetachedSensor(INorvaSensor* sensor)
{
    return m_hardware.Placement().RemoveDetachedSensor(sensor);
}

void NorvaInterfaceHost::DisposeSensor(INorvaSensor* sensor)
{
    // Held events can carry a bare sensor pointer, as the roster's SensorListChanged does, so the
    // deletion goes through the poll context instead of a plain delete here.
    NorvaPollContext::DeleteWhenRaised(sensor);
}

// ---- what an interface reports ----

void NorvaInterfaceHost::RefreshSensorTiming()
{
    m_hardware.RefreshSensorTiming();
}

void NorvaInterfaceHost::RemoveIdleInterfaces()
{
    m_hardware.Roster().RemoveIdleInterfaces();
}

// An interface's sensor and measurement reports are held and raised as the
// sensors' own are.
void NorvaInterfaceHost::ReportSensorEvent(SensorEvent event, Zuzer::ISensor* sensor)
{
    m_hardware.GetSensorHost().ReportSensorEvent(event, sensor);
}

void NorvaInterfaceHost::ReportMeasurementEvent(MeasurementEvent event, Zuzer::IMeasurement* measurement)
{
    m_hardware.GetSensorHost().ReportMeasurementEvent(event, measurement);
}

void NorvaInterfaceHost::ReportChannelEvent(ChannelEvent event, Zuzer::IInterfaceChannel* channel)
{
    // The event is a pointer to a member of the manager, and using a null one below would be
    // undefined. A report without a channel is dropped as well.
    if (!event || !channel)
        return;
    // The lambda captures this reference, which binds to the manager itself and not to this host
    // or the stack frame, so it can run after the function has returned. The channel is a bare
    // pointer and must still exist by then.
    NorvaHardware& hardware = m_hardware;
    NorvaPollContext::RaiseOrHold([&hardware, event, channel] {
        Zuzer::ChannelEventArgs args(channel);
        (hardware.*event).Raise(hardware, args);
    });
}

void NorvaInterfaceHost::ReportInterfaceEvent(InterfaceEvent event, Zuzer::IInterface* hardwareInterface)
{
    // Only the event is checked: a null interface is passed on to the handlers in the arguments.
    if (!event)
        return;
    NorvaHardware& hardware = m_hardware;
    NorvaPollContext::RaiseOrHold([&hardware, event, hardwareInterface] {
        Zuzer::InterfaceEventArgs args(hardwareInterface);
        (hardware.*event).Raise(hardware, args);
    });
}

// Changed channels are announced through InterfaceAdded, so its handlers can get an interface they
// already know and must not treat each call as a new one.
void NorvaInterfaceHost::ReportChannelsChanged(Zuzer::IInterface* hardwareInterface)
{
    NorvaHardware& hardware = m_hardware;
    NorvaPollContext::RaiseOrHold([&hardware, hardwareInterface] {
        Zuzer::InterfaceEventArgs args(hardwareInterface);
        hardware.InterfaceAdded.Raise(hardware, args);
    });
}

void NorvaInterfaceHost::ReportOutputAttached(Zuzer::IOutput* output, Zuzer::IInterface* hardwareInterface)
{
    // The output is the sender of the event and is dereferenced when it is raised, so a null one
    // has to be stopped here. The interface travels only in the arguments and may be null.
    if (!output)
        return;
    NorvaHardware& hardware = m_hardware;
    NorvaPollContext::RaiseOrHold([&hardware, output, hardwareInterface] {
        Zuzer::OutputChangedEventArgs args(hardwareInterface, true);
        hardware.OutputAttached.Raise(*output, args);
    });
}

void NorvaInterfaceHost::ReportDigitalInput(Zuzer::IInterface* hardwareInterface, int inputIndex, int value)
{
    NorvaHardware& hardware = m_hardware;
    // Index and value are copied into the function, so a held event reports the input as it was
    // when reported, even if it has changed since.
    NorvaPollContext::RaiseOrHold([&hardware, hardwareInterface, inputIndex, value] {
        Zuzer::DigitalEventArgs args(hardwareInterface, inputIndex, value);
        hardware.DigitalInput.Raise(hardware, args);
    });
}

void NorvaInterfaceHost::ReportExpansionPort(Zuzer::IInterface* hardwareInterface, bool active, bool restored)
{
    NorvaHardware& hardware = m_hardware;
    // restored only chooses which of the two events is raised; the arguments are the same for
    // both, and active is passed on in either case.
    NorvaPollContext::RaiseOrHold([&hardware, hardwareInterface, active, restored] {
        Zuzer::ExpansionPortActivatedEventArgs args(hardwareInterface, active);
        (restored ? hardware.ExpansionPortLoaded : hardware.ExpansionPortActivated).Raise(hardware, args);
    });
}

void NorvaInterfaceHost::ReportError(Zuzer::ZuzerError::Enum code)
{
    NorvaHardware& hardware = m_hardware;
    // The arguments are built when the event is raised, from the copied code, so nothing of the
    // caller's has to outlive this call.
    NorvaPollContext::RaiseOrHold([&hardware, code] {
        Zuzer::ErrorEventArgs args(code);
        hardware.HardwareError.Raise(hardware, args);
    });
}

// The logged runs and the questions are raised at once: their handlers
// answer in the arguments, or take the run's values as they come.

void NorvaInterfaceHost::ReportLoggedRunStart(Zuzer::StartLoggedDataRunArgs& args)
{
    // Handlers get the caller's own object, so what they write is there on return. The call does
    // not go through the poll context: made inside a poll, it runs the handlers inside that poll
    // too.
    m_hardware.StartLoggedDataRun.Raise(m_hardware, args);
}

void NorvaInterfaceHost::ReportLoggedRunEnd(Zuzer::EndLoggedDataRunArgs& args)
{
    m_hardware.EndLoggedDataRun.Raise(m_hardware, args);
}

void NorvaInterfaceHost::QueryDownloadLoggedData(Zuzer::DownloadLoggedDataQueryArgs& args)
{
    // The caller reads the handlers' answer from args once this returns, which a held event could
    // not offer.
    m_hardware.DownloadLoggedDataQuery.Raise(m_hardware, args);
}

bool NorvaInterfaceHost::QuerySensorReplace(Zuzer::ISensor* sensor)
{
    // The query lives on this stack frame and is shared by the handlers. Its answer is read after
    // Raise has returned, so this event must not be turned into a held one.
    Zuzer::SensorQueryEventArgs query(sensor, true);
    m_hardware.SensorReplaceQuery.Raise(m_hardware, query);
    return query.GetAnswer();
}

ZEvent<Zuzer::IZuzer&, Zuzer::SensorEventArgs&>& NorvaInterfaceHost::SensorTurnedOnEvent()
{
    // Returns the manager's event itself and not a copy, so a handler added through it is added to
    // the manager.
    return m_hardware.SensorTurnedOn;
}

ZEvent<Zuzer::IZuzer&, Zuzer::SensorEventArgs&>& NorvaInterfaceHost::SensorTurnedOffEvent()
{
    return m_hardware.SensorTurnedOff;
}

Zuzer::IZuzer& NorvaInterfaceHost::GetManager()
{
    return m_hardware;
}
