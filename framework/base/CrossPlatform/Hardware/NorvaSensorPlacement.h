#pragma once

#include "Hardware/NorvaSensorCensus.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QUuid>
#include <QVector>

#include <functional>

class INorvaInterface;
class INorvaMeasurement;
class INorvaSensor;
class NorvaHardware;
class QDomElement;

// Where the hardware manager's sensors are: on no channel (owned here), kept
// aside with the channels they occupied, on interface channels (owned by the
// interfaces), or parked as accessory outputs. It makes sensors from their
// datasheets, moves them between those places, remembers the digital
// adapter's ports of the sensors taken off it, answers the queries over all
// sensors and spreads their time offsets at a run's start. A sensor handed
// to an interface may be deleted by it: the operations that hand sensors
// over watch them, and a sensor's destruction nulls what watches it.
//
// Threads: the manager's (see NorvaHardware); it takes no lock of its own.
class NorvaSensorPlacement
{
public:
    explicit NorvaSensorPlacement(NorvaHardware& hardware);
    NorvaSensorPlacement(const NorvaSensorPlacement&) = delete;
    NorvaSensorPlacement& operator=(const NorvaSensorPlacement&) = delete;

    // ---- the sensors kept here ----
    void RegisterSensor(INorvaSensor* sensor);
    // Lists a sensor on no channel without raising SensorListChanged.
    void RegisterSensorQuietly(INorvaSensor* sensor);
    bool RemoveUnattachedSensor(INorvaSensor* sensor);
    void AddDetachedSensor(INorvaSensor* sensor, const Zuzer::InterfaceChannelCollection& channels);
    bool RemoveDetachedSensor(INorvaSensor* sensor);
    bool IsDetachedSensor(const INorvaSensor* sensor) const;
    void QueueDeferredSensor(INorvaSensor* sensor);
    // The sensors queued while the settings loaded; cleared by ClearDeferred.
    const QVector<INorvaSensor*>& GetDeferredSensors() const { return m_deferredSensors; }
    void ClearDeferred() { m_deferredSensors.clear(); }
    INorvaSensor* TakeSensorByIdOrGroup(int sensorId);
    INorvaSensor* TakeSensorById(int sensorId);
    void NoteCreatedSensor(INorvaSensor* sensor);
    void ForgetSensor(INorvaSensor* sensor);
    int IndexOfSensor(const INorvaSensor* sensor) const;
    const QVector<INorvaSensor*>& GetUnattached() const { return m_unattachedSensors; }

    // ---- sensors made from their datasheets ----
    INorvaSensor* CreateSensorById(int sensorId);
    INorvaSensor* CreateSensorFromDatasheet(const QDomElement& datasheet);
    Zuzer::ISensor* AddSensorById(int sensorId);
    Zuzer::ISensor* CreateSensorFromElement(const QDomElement& element);

    // ---- moves ----
    bool WithdrawSensor(Zuzer::ISensor* sensor, bool keep, bool handBack, Zuzer::IInterfaceChannel* value);
    bool DetachSensor(Zuzer::ISensor* sensor, bool keep, Zuzer::IInterfaceChannel* clearedChannel);
    bool TurnOffSensor(Zuzer::ISensor* sensor, bool keep, Zuzer::IInterfaceChannel* clearedChannel);
    bool RemoveSensor(Zuzer::ISensor* sensor, bool keep);
    bool DeleteDetachedSensor(const QUuid& euid);
    bool PlaceSensor(Zuzer::ISensor* sensor, Zuzer::IInterface* hardwareInterface,
                     const Zuzer::InterfaceChannelCollection& channels);
    bool RestoreDetachedSensor(Zuzer::ISensor* sensor);
    void ReleaseInterface(Zuzer::IInterface* hardwareInterface, const Zuzer::SensorChannelMap& sensors,
                          bool keep);
    bool AddDigitalAdapterSensor(const Zuzer::IDigitalSensorRecord& record);
    INorvaSensor* FindInactiveChannelSensor(int sensorId, int* interfaceIndex, int* channelIndex) const;
    Zuzer::IInterfaceChannel* FreeChannel(int interfaceIndex, int channelIndex);
    bool ReleaseFromDigitalAdapter(Zuzer::ISensor* sensor);
    // Takes every sensor off the interface's channels and deletes it once,
    // raising SensorRemoved (after removing its measurements when asked).
    void DeleteChannelSensors(INorvaInterface& hardwareInterface, bool removeMeasurements);
    void DeleteOwnedSensor(INorvaSensor* sensor, bool removeMeasurements);

    // ---- parked accessory outputs ----
    bool RemoveOutput(Zuzer::IOutput* output, bool keep);
    bool DeleteParkedOutput(const QUuid& euid);
    bool RestoreParkedOutput(Zuzer::IOutput* output);

    // ---- clearing ----
    void DeleteUnattachedSensors();
    void DeleteDetachedSensorsAndParkedOutputs();
    void ClearSensor33002();

    // ---- queries ----
    // The queries over all sensors, wherever they are.
    NorvaSensorCensus Census() const;
    // Not owned (see the member).
    INorvaSensor* GetSensor33002() const { return m_sensor33002; }

    // ---- runs ----
    void AssignSensorTimeOffsets();

private:
    // Hands the sensor to each interface whose channels hold it, through
    // the operation, until one of them deleted it.
    void ForEachHolder(INorvaSensor* sensor,
                       const std::function<void(INorvaInterface&, Zuzer::IInterfaceChannel*)>& handOver);
    void RememberAdapterPort(INorvaSensor* adapterSensor);
    void RaiseMeasurementsRestored(INorvaSensor* sensor);
    void ReturnToDigitalAdapter(INorvaSensor* sensor);

    NorvaHardware& m_hardware;
    QVector<INorvaSensor*> m_unattachedSensors;
    QMap<INorvaSensor*, Zuzer::InterfaceChannelCollection> m_detachedSensors;
    QMap<Zuzer::IOutput*, Zuzer::IInterfaceChannel*> m_parkedOutputs;
    QMap<INorvaSensor*, int> m_digitalAdapterPorts;
    QVector<INorvaSensor*> m_deferredSensors;
    // Sensors turned off while they sat on a channel: placing them again
    // announces them connected.
    QSet<INorvaSensor*> m_turnedOffWhilePlaced;
    // Sensors that operations are handing to interfaces, which may delete
    // them; a sensor's destruction nulls its entries.
    QVector<INorvaSensor*> m_watchedSensors;
    // Not owned: whoever holds the sensor deletes it, and its destruction
    // clears this.
    INorvaSensor* m_sensor33002 = nullptr;
};
