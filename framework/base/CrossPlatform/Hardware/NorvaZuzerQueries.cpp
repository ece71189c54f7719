/*
 * Answers questions about the hardware by passing each one to the manager's part that holds the
 * data, and keeps no state of its own. Questions about sensors, outputs and measurements go
 * through the placement to its census, most about interfaces and channels go to the roster, and
 * those about sampling go to the run. The parts are fetched anew through virtual accessors on each
 * call, so nothing here can go stale. Those accessors are pure virtual in this class, so no
 * question may be asked from its constructor or destructor.
 */
#include "Hardware/NorvaZuzerQueries.h"

#include "Hardware/NorvaInterfaceRoster.h"
#include "Hardware/NorvaSamplingRun.h"
#include "Hardware/NorvaSensorCensus.h"
#include "Hardware/NorvaSensorPlacement.h"
#include "HardwareInterfaces/ISensor.h"

bool NorvaZuzerQueries::IsSampling() const
{
    return Run().IsSampling();
}

QDateTime NorvaZuzerQueries::GetStartTime() const
{
    return Run().GetStartTime();
}

QVector<Zuzer::IInterface*> NorvaZuzerQueries::GetInterfaces() const
{
    return Roster().GetInterfaces();
}

QVector<Zuzer::ISensor*> NorvaZuzerQueries::GetAllSensors() const
{
    return Placement().Census().GetAllSensors();
}

bool NorvaZuzerQueries::AreAllSensorsOff() const
{
    return Placement().Census().AreAllSensorsOff();
}

QVector<Zuzer::ISensor*> NorvaZuzerQueries::GetChannelSensors() const
{
    return Placement().Census().GetChannelSensors();
}

QVector<Zuzer::ISensor*> NorvaZuzerQueries::GetAvailableChannelSensors() const
{
    return Placement().Census().GetAvailableChannelSensors();
}

QVector<Zuzer::ISensor*> NorvaZuzerQueries::GetNonDigitalChannelSensors() const
{
    return Placement().Census().GetNonDigitalChannelSensors();
}

QVector<Zuzer::ISensor*> NorvaZuzerQueries::GetNonDigitalSensors() const
{
    return Placement().Census().GetNonDigitalSensors();
}

QVector<Zuzer::ISensor*> NorvaZuzerQueries::GetAnalogSensors() const
{
    return Placement().Census().GetAnalogSensors();
}

QVector<Zuzer::ISensor*> NorvaZuzerQueries::GetUnattachedSensors() const
{
    return Placement().Census().GetUnattachedSensors();
}

Zuzer::ISensor* NorvaZuzerQueries::FindSensorById(int sensorId) const
{
    return Placement().Census().FindSensorById(sensorId);
}

Zuzer::ISensor* NorvaZuzerQueries::FindSensorByEUID(const QUuid& euid) const
{
    return Placement().Census().FindSensorByEUID(euid);
}

Zuzer::IOutput* NorvaZuzerQueries::FindOutputByEUID(const QUuid& euid) const
{
    return Placement().Census().FindOutputByEUID(euid);
}

QVector<Zuzer::IMeasurement*> NorvaZuzerQueries::GetAllMeasurements() const
{
    return Placement().Census().GetAllMeasurements();
}

// A null id means there is nothing to look for and gives false. Otherwise the sensors on channels
// are counted until a second match settles the answer; for id 5 among 5, 7, 5 the count reaches 2
// at the third sensor.
bool NorvaZuzerQueries::HasSeveralChannelSensorsOfId(const int* sensorId) const
{
    if (!sensorId)
        return false;
    int found = 0;
    for (const Zuzer::ISensor* sensor : GetChannelSensors()) {
        // The order of the operands matters: the count is raised only after the id has matched, so
        // other sensors do not add to it.
        if (sensor->GetSensorId() == *sensorId && ++found == 2)
            return true;
    }
    return false;
}

// The family test is a static function of the roster class, applied to the hardware type that the
// roster reports at this moment.
bool NorvaZuzerQueries::IsTrellisFamilyHardware() const
{
    return NorvaInterfaceRoster::IsTrellisFamilyType(Roster().GetHardwareType());
}

Zuzer::IInterfaceChannel* NorvaZuzerQueries::FindFreeChannelOfKind(int kind) const
{
    return Roster().FindFreeChannelOfKind(kind);
}

Zuzer::InterfaceChannelCollection NorvaZuzerQueries::GetChannelsWithSensorId(int sensorId) const
{
    return Roster().GetChannelsWithSensorId(sensorId);
}

Zuzer::InterfaceChannelCollection NorvaZuzerQueries::GetChannelsOfSensor(Zuzer::ISensor* sensor) const
{
    return Roster().GetChannelsOfSensor(sensor);
}

bool NorvaZuzerQueries::IsAnyExpansionPortActive() const
{
    return Roster().IsAnyExpansionPortActive();
}

// Unlike the other channel lookups, this one is answered by the census and not by the roster.
Zuzer::InterfaceChannelCollection
NorvaZuzerQueries::GetChannelsWithCustomTimer(Zuzer::ICustomTimer* timer) const
{
    return Placement().Census().GetChannelsWithCustomTimer(timer);
}

Zuzer::IInterfaceChannel* NorvaZuzerQueries::FindChannelById(int channelId) const
{
    return Roster().FindChannelById(channelId);
}

// The caller's list is emptied and nothing is put into it, so whatever it held is lost and the
// answer is the returned pointer alone.
Zuzer::IInterface* NorvaZuzerQueries::GetOnBoardInterface(QVector<Zuzer::IInterface*>& list) const
{
    list.clear();
    return Roster().GetOnBoardInterface();
}

bool NorvaZuzerQueries::HasStandardBLEInterface() const
{
    return Roster().HasStandardBLEInterface();
}

bool NorvaZuzerQueries::HasActiveSpecialChannel() const
{
    return Roster().HasActiveSpecialChannel();
}

bool NorvaZuzerQueries::HasMultipleBluetoothSensors() const
{
    return Roster().HasMultipleBluetoothSensors();
}

QList<double> NorvaZuzerQueries::GetSensorValueList() const
{
    return Placement().Census().GetSensorValueList();
}

// Replaces whatever the vector held. The result is true even when no interface is listed, so
// callers must look at the vector itself to learn that.
bool NorvaZuzerQueries::GetInterfaceList(QVector<Zuzer::IInterface*>& interfaces) const
{
    interfaces = GetInterfaces();
    return true;
}
