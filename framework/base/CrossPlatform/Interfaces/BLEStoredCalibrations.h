#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

class BLEInterface;
class NorvaPollContext;
class NorvaSensor;

namespace Zuzer {
class IMeasurement;
class ISensor;
} // namespace Zuzer

// The calibrations and settings a wireless sensor keeps in its own memory:
// factory calibrations, user calibrations per channel, the selected range,
// the selected measurement of type 1026 and one stored constant. A view of
// the interface it serves, made for each call; GUI thread.
class BLEStoredCalibrations
{
public:
    explicit BLEStoredCalibrations(BLEInterface& owner) : m_owner(owner) {}

    // The stored constant of the first channel's sensor 2033 becomes its
    // measurement's value.
    void ReadStoredConstant();
    bool UpdateStoredSensorProperties();
    bool ReadSensorFactoryCalData(int position, int count, QVector<double>& values);
    bool ReadRawUserCalDataFromSensor(int channel, int length, QByteArray& data);
    bool WriteRawUserCalDataToSensor(int channel, const QByteArray& data);
    bool SaveUserCalForChannel(int channel);
    bool RestoreUserCalForChannel(int channel);
    bool SaveUserCalsToDevice();
    bool RestoreUserCalsFromDevice();
    // Type 1026: the measurement the device keeps as selected (tag 29) is
    // the one shown; the others are hidden, kept for a user who still
    // needs one (the manager's MeasurementQuery answers false).
    void RestoreSelectedMeasurement();
    bool ReadStoredValue(double& value);
    bool WriteStoredValue(int channel, double value);
    bool EraseStoredValue(int channel);
    // A record of the burst memory (location 3, at the tag) and back;
    // length: the record's length as the device reports it.
    bool ReadBurstRecord(int tag, int most, QByteArray& record, int* length);
    bool WriteBurstRecord(int tag, const QByteArray& record, const char* writeFailure, const char* moveFailure);

private:
    BLEInterface& m_owner;
};
