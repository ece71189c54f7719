#pragma once

#include "HardwareInterfaces/IZuzer.h"

#include <QList>
#include <QUuid>
#include <QVector>

class INorvaMeasurement;
class INorvaSensor;
class NorvaInterfaceRoster;
class NorvaSensorPlacement;

// The queries over all the hardware manager's sensors, wherever they are: on
// no channel (the placement's), on the listed interfaces' channels, and the
// digital event interface's sensor of custom timers. It changes nothing; a
// view over the placement and the roster, made when asked.
//
// Threads: the manager's (see NorvaHardware); it takes no lock of its own.
class NorvaSensorCensus
{
public:
    NorvaSensorCensus(const NorvaSensorPlacement& placement, const NorvaInterfaceRoster& roster);

    // ---- what a run takes part in ----
    // The sensors on no channel, then interface by interface those on the
    // channels.
    QVector<INorvaSensor*> CollectSensors() const;
    QVector<INorvaSensor*> CollectChannelSensors() const;
    // The measurements of those sensors (and of the digital event interface's
    // sensor when asked) that the hardware layer drives.
    QVector<INorvaMeasurement*> CollectMeasurements(bool withDigitalEvents) const;
    INorvaSensor* GetDigitalEventsSensor() const;

    // ---- the manager's sensor queries ----
    QVector<Zuzer::ISensor*> GetAllSensors() const;
    bool AreAllSensorsOff() const;
    QVector<Zuzer::ISensor*> GetChannelSensors() const;
    QVector<Zuzer::ISensor*> GetAvailableChannelSensors() const;
    QVector<Zuzer::ISensor*> GetNonDigitalChannelSensors() const;
    QVector<Zuzer::ISensor*> GetNonDigitalSensors() const;
    QVector<Zuzer::ISensor*> GetAnalogSensors() const;
    QVector<Zuzer::ISensor*> GetUnattachedSensors() const;
    Zuzer::ISensor* FindSensorById(int sensorId) const;
    Zuzer::ISensor* FindSensorByEUID(const QUuid& euid) const;
    Zuzer::IOutput* FindOutputByEUID(const QUuid& euid) const;
    QVector<Zuzer::IMeasurement*> GetAllMeasurements() const;
    // The gate spacing of a photogate on the first two inputs of a digital
    // adapter's port, for a measurement its datasheet marks as the spacing;
    // true when the spacing was left as it was.
    bool GetPhotogateSpacing(const Zuzer::InterfaceChannelCollection& channels, int datasheetId,
                             int measurementId, double* spacing) const;
    // Each channel once for every time it holds the timer.
    Zuzer::InterfaceChannelCollection GetChannelsWithCustomTimer(Zuzer::ICustomTimer* timer) const;
    // The values the sensors list, without duplicates, in ascending order.
    QList<double> GetSensorValueList() const;
    // Asks each interface of the sensors once; false at the first refusal.
    bool ExportSensorsLoggedData(const QVector<Zuzer::ISensor*>& sensors, bool value) const;

private:
    const NorvaSensorPlacement& m_placement;
    const NorvaInterfaceRoster& m_roster;
};
