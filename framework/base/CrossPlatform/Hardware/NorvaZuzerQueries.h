#pragma once

#include "HardwareInterfaces/IZuzer.h"

#include <QDateTime>
#include <QList>
#include <QVector>

class NorvaInterfaceRoster;
class NorvaSamplingRun;
class NorvaSensorPlacement;

// What the hardware manager answers about its interfaces, channels, sensors
// and run without changing any of them: IZuzer's questions, each answered by
// the part that keeps the answer (the interface roster, the placement's
// census of the sensors, the sampling run). The manager derives from it and
// hands over its parts through the accessors below, which also let the
// interfaces' hosts, the other parts and tests reach one part directly.
//
// Threads: those of the manager's operations.
class NorvaZuzerQueries : public Zuzer::IZuzer
{
public:
    // ---- the manager's parts ----
    // The listed and retired interfaces, the digital adapter, and making,
    // labelling and removing interfaces.
    virtual NorvaInterfaceRoster& Roster() = 0;
    virtual const NorvaInterfaceRoster& Roster() const = 0;
    // The sensors on no channel, the kept sensors and parked outputs, and
    // placing, taking and making sensors.
    virtual NorvaSensorPlacement& Placement() = 0;
    virtual const NorvaSensorPlacement& Placement() const = 0;
    // Starting, polling and stopping sampling.
    virtual NorvaSamplingRun& Run() = 0;
    virtual const NorvaSamplingRun& Run() const = 0;

    // ---- Zuzer::IZuzer: the questions ----
    bool IsSampling() const override;
    QDateTime GetStartTime() const override;
    QVector<Zuzer::IInterface*> GetInterfaces() const override;
    QVector<Zuzer::ISensor*> GetAllSensors() const override;
    bool AreAllSensorsOff() const override;
    QVector<Zuzer::ISensor*> GetChannelSensors() const override;
    QVector<Zuzer::ISensor*> GetAvailableChannelSensors() const override;
    QVector<Zuzer::ISensor*> GetNonDigitalChannelSensors() const override;
    QVector<Zuzer::ISensor*> GetNonDigitalSensors() const override;
    QVector<Zuzer::ISensor*> GetAnalogSensors() const override;
    QVector<Zuzer::ISensor*> GetUnattachedSensors() const override;
    Zuzer::ISensor* FindSensorById(int sensorId) const override;
    Zuzer::ISensor* FindSensorByEUID(const QUuid& euid) const override;
    Zuzer::IOutput* FindOutputByEUID(const QUuid& euid) const override;
    QVector<Zuzer::IMeasurement*> GetAllMeasurements() const override;
    bool HasSeveralChannelSensorsOfId(const int* sensorId) const override;
    bool IsTrellisFamilyHardware() const override;
    Zuzer::IInterfaceChannel* FindFreeChannelOfKind(int kind) const override;
    Zuzer::InterfaceChannelCollection GetChannelsWithSensorId(int sensorId) const override;
    Zuzer::InterfaceChannelCollection GetChannelsOfSensor(Zuzer::ISensor* sensor) const override;
    bool IsAnyExpansionPortActive() const override;
    Zuzer::InterfaceChannelCollection GetChannelsWithCustomTimer(Zuzer::ICustomTimer* timer) const override;
    Zuzer::IInterfaceChannel* FindChannelById(int channelId) const override;
    Zuzer::IInterface* GetOnBoardInterface(QVector<Zuzer::IInterface*>& list) const override;
    bool HasStandardBLEInterface() const override;
    bool HasActiveSpecialChannel() const override;
    bool HasMultipleBluetoothSensors() const override;

    // ---- the manager's own questions ----
    // The values the sensors list, without duplicates, in ascending order.
    virtual QList<double> GetSensorValueList() const;
    // Assigns the interface list to the caller's vector; true.
    bool GetInterfaceList(QVector<Zuzer::IInterface*>& interfaces) const;
};
