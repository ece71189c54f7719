/*
 * Moves calibrations and a few settings between the sensors' measurements and the device's lasting
 * memory. Records travel through the burst RAM in two steps: reading first has the device copy a
 * tag into the RAM and then fetches it, writing fills the RAM and then has it stored, so the steps
 * cannot be swapped. Single-byte settings go straight through ReadNVR and WriteNVR, and sensors on
 * the port type are reached with commands through BLESensorPort. SaveUserCalsToDevice and
 * RestoreUserCalsFromDevice run the whole set: the channels, then the range, then the selected
 * measurement. Nothing is cached here, so each call talks to the device.
 */
#include "Interfaces/BLEStoredCalibrations.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/HarvestDataProgressEventArgs.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/MeasurementQueryEventArgs.h"
#include "Interfaces/BLEInterface.h"
#include "Interfaces/BLELogImage.h"
#include "Interfaces/BLESensorPort.h"
#include "Interfaces/BLEUserCalRecord.h"
#include "Interfaces/BLEWireless.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/NorvaBLEDriver.h"

#include <QDateTime>
#include <QDebug>
#include <QDomElement>
#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace BLEWireless;

void BLEStoredCalibrations::ReadStoredConstant()
{
    for (int i = 0; i < std::min(m_owner.GetChannelCount(), kStoredChannels); ++i) {
        NorvaSensor* sensor = m_owner.SensorOn(i);
        NorvaMeasurement* constant = sensor && sensor->GetSensorId() == kStoredValueSensor
                                         ? sensor->FindMeasurementByKey(kStoredValueKey)
                                         : nullptr;
        if (!constant)
            continue;
        double value = 0.0;
        if (ReadStoredValue(value) && constant->GetMacro())
            constant->GetMacro()->SetY(value);
        // The search ends at the first matching sensor even when the read failed: the value's tag
        // carries no channel, so there is one constant for the whole device.
        return;
    }
}

// Stores the id of the first ISE measurement that is both visible and switched on. False means
// that nothing was written, be it for want of such a measurement or because the write failed.
bool BLEStoredCalibrations::UpdateStoredSensorProperties()
{
    NorvaSensor* sensor = m_owner.SensorOn(0);
    if (!m_owner.m_driver || m_owner.GetInterfaceType() != kStoredMeasurementType || !sensor)
        return false;
    for (NorvaMeasurement* measurement : sensor->GetDataMeasurementList()) {
        if (!measurement->IsISE() || measurement->IsInternal() || !measurement->IsSwitchedOn())
            continue;
        // One byte is kept, and RestoreSelectedMeasurement compares it with the full id, so only
        // ids from 0 to 255 can be found again.
        const quint8 id = quint8(measurement->GetID());
        if (m_owner.m_driver->WriteNVR(kStoredMeasurementTag, &id, 1))
            return true;
        qDebug("Failed to write the ISE meas ID to the non-volatile storage");
        return false;
    }
    return false;
}

// Reads count blocks of 16 bytes, each giving four values, from the device's own memory or, on the
// port type, from the sensor. Results are appended to values only once they have passed the
// checks, so a failure leaves the caller's list as it was.
bool BLEStoredCalibrations::ReadSensorFactoryCalData(int position, int count, QVector<double>& values)
{
    if (!m_owner.m_driver)
        return false;
    // The port's length byte holds count x 16: more would wrap it.
    if (count < 1 || count > BLEUserCalRecord::kMaxFactoryCalibrations)
        return false;
    if (m_owner.GetInterfaceType() != kPortType) {
        QByteArray record;
        if (!m_owner.m_driver->XferBurstRam(true, NorvaBLEDriver::kBurstRecordLocation,
                                            quint32(kFactoryCalTagBase + position), count * 16)) {
            qDebug("Failed to transfer calibration data from non-volatile storage to burst RAM");
            return false;
        }
        record.resize(count * 16);
        if (!m_owner.m_driver->DoBurstReadTransfer(reinterpret_cast<quint8*>(record.data()), record.size())) {
            qDebug("Failed to read cal data from the burst RAM");
            return false;
        }
        QVector<double> read;
        for (int i = 0; i < count * 16; i += 4) {
            float value = 0.0f;
            // The word is put together as an integer in little-endian order and its bits are then
            // copied into the float, which gives the same value whatever the host's byte order.
            const quint32 bits =
                qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(record.constData()) + i);
            memcpy(&value, &bits, sizeof value);
            read.append(double(value));
        }
        if (!BLEUserCalRecord::AreFactoryPointsValid(read)) {
            qDebug("Invalid calibration values in the factory calibration");
            return false;
        }
        values += read;
        return true;
    }
    QByteArray reply;
    // The third byte is the length to read: a count of 3 asks for 48 bytes, 0x30. A shorter reply
    // is refused, because the conversions below read the full length.
    if (!BLESensorPort(m_owner).PortWrite(position, Bytes({0xCB, 0x01, (count * 16) & 0xFF, 0x00}),
                                          count * 16, &reply) ||
        reply.size() < count * 16) {
        qDebug("Failed to read factory calibration data from the sensor\n");
        return false;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(reply.constData());
    NorvaSensor* sensor = m_owner.SensorOn(position);
    // These two sensors keep a single double instead of point pairs. It takes the first 8 bytes,
    // which are there because count is at least 1, and the point check does not apply to it.
    if (sensor && (sensor->GetSensorId() == 266 || sensor->GetSensorId() == 2055)) {
        values.append(qFromLittleEndian<double>(bytes));
        return true;
    }
    QVector<double> read;
    // Words from the port are signed integers that FactoryWordValue converts, unlike the plain
    // floats of the other route. A count of 2 gives 32 bytes and so 8 values.
    for (int i = 0; i + 4 <= count * 16; i += 4)
        read.append(BLEUserCalRecord::FactoryWordValue(qFromLittleEndian<qint32>(bytes + i)));
    if (!BLEUserCalRecord::AreFactoryPointsValid(read)) {
        qDebug("Invalid calibration values in the sensor's factory calibration");
        return false;
    }
    values += read;
    return true;
}

bool BLEStoredCalibrations::ReadRawUserCalDataFromSensor(int channel, int length, QByteArray& data)
{
    if (!m_owner.m_driver || length < 0 || length > 0xFFFF)
        return false;
    // The length goes out low byte first: 300 is sent as 0x2C, 0x01. That is why it must fit in 16
    // bits.
    if (!BLESensorPort(m_owner).PortWrite(channel, Bytes({0xCB, 0xC5, length & 0xFF, (length >> 8) & 0xFF}),
                                          length, &data)) {
        qDebug("Failed to read user calibration data from the sensor\n");
        return false;
    }
    return true;
}

bool BLEStoredCalibrations::WriteRawUserCalDataToSensor(int channel, const QByteArray& data)
{
    if (!m_owner.m_driver)
        return false;
    if (m_owner.GetInterfaceType() != kPortType) {
        // The device keeps each channel's user calibrations itself: what the
        // sensor's measurements hold now is gathered and saved, whatever the
        // block (its users hand over none).
        return SaveUserCalForChannel(m_owner.PositionOfChannelNumber(channel));
    }
    const int length = data.size();
    // The first write carries the command and the block's length, the second the block itself. The
    // data is not sent when the first one fails.
    if (length > 0xFFFF ||
        !BLESensorPort(m_owner).PortWrite(channel, Bytes({0xC3, 0xC5, length & 0xFF, (length >> 8) & 0xFF})))
        return false;
    if (!BLESensorPort(m_owner).PortWrite(channel, data)) {
        qDebug("Failed to write user calibration data to the sensor\n");
        return false;
    }
    return true;
}

// Fetches a record whose length is not known beforehand. The caller must have checked the driver,
// and most bounds what is accepted.
bool BLEStoredCalibrations::ReadBurstRecord(int tag, int most, QByteArray& record, int* length)
{
    int moved = 0;
    if (!m_owner.m_driver->XferBurstRam(true, NorvaBLEDriver::kBurstRecordLocation, quint32(tag), most,
                                        &moved))
        return false;
    // Handed over before the range check, so that after a failure the caller can tell a bad length
    // from a failed transfer. If the move itself fails, length keeps the caller's value.
    if (length)
        *length = moved;
    if (moved < 1 || moved > most)
        return false;
    record.resize(moved);
    return m_owner.m_driver->DoBurstReadTransfer(reinterpret_cast<quint8*>(record.data()), moved);
}

// The burst RAM must hold the record before the device is told to store it under the tag. The
// caller checks the driver and supplies the message for each step.
bool BLEStoredCalibrations::WriteBurstRecord(int tag, const QByteArray& record, const char* writeFailure,
                                             const char* moveFailure)
{
    if (!m_owner.m_driver->DoBurstWriteTransfer(reinterpret_cast<const quint8*>(record.constData()),
                                                record.size())) {
        qDebug("%s", writeFailure);
        return false;
    }
    if (!m_owner.m_driver->XferBurstRam(false, NorvaBLEDriver::kBurstRecordLocation, quint32(tag),
                                        record.size())) {
        qDebug("%s", moveFailure);
        return false;
    }
    return true;
}

bool BLEStoredCalibrations::SaveUserCalForChannel(int channel)
{
    if (!m_owner.m_driver || channel < 0 || channel >= m_owner.GetChannelCount())
        return false;
    NorvaSensor* sensor = m_owner.SensorOn(channel);
    // An empty channel has nothing to save, which counts as success.
    if (!sensor)
        return true;
    QVector<BLEUserCalRecord::Entry> entries;
    for (NorvaMeasurement* measurement : sensor->GetDataMeasurementList()) {
        auto* calibration = dynamic_cast<Zuzer::ICalibration*>(measurement->GetCalibration());
        double x1 = 0.0;
        double y1 = 0.0;
        double x2 = 0.0;
        double y2 = 0.0;
        // A calibration is saved only if its type has one of the bits of 0x187 and both points can
        // be read. Type 0x04 passes, type 0x08 does not.
        if (calibration && (calibration->GetCalibrationType() & 0x187) && calibration->GetPoint1(x1, y1) &&
            calibration->GetPoint2(x2, y2)) {
            BLEUserCalRecord::Entry entry;
            entry.type = BLEUserCalRecord::kTwoPointType;
            entry.measurementId = measurement->GetID();
            entry.raw1 = float(x1);
            entry.calibrated1 = float(y1);
            entry.raw2 = float(x2);
            entry.calibrated2 = float(y2);
            entries.append(entry);
        }
        // Independent of the points above, so one measurement can add two entries.
        if (measurement->IsOffsetZero()) {
            BLEUserCalRecord::Entry entry;
            entry.type = BLEUserCalRecord::kOffsetType;
            entry.measurementId = measurement->GetID();
            entry.offset = float(measurement->GetOffsetValue());
            entries.append(entry);
        }
    }
    const QByteArray record = BLEUserCalRecord::Encode(entries);
    // With no entries nothing is written, and whatever the device holds under the tag stays.
    if (record.isEmpty())
        return true;
    return WriteBurstRecord(kUserCalTagBase + channel, record,
                            "Failed to write user cal data to the burst RAM",
                            "Failed to transfer user calibration data to the non-volatile storage");
}

bool BLEStoredCalibrations::RestoreUserCalForChannel(int channel)
{
    NorvaSensor* sensor = m_owner.SensorOn(channel);
    if (!m_owner.m_driver || !sensor)
        return false;
    QByteArray record;
    int length = 0;
    // The read accepts up to kMostRecordBytes, but a record longer than kMaxRecordSize is still
    // refused here, since Decode would not take it.
    if (!ReadBurstRecord(kUserCalTagBase + channel, kMostRecordBytes, record, &length) ||
        length > BLEUserCalRecord::kMaxRecordSize) {
        // A valid length means that the move worked and the transfer failed. A length of 0 or one
        // that is too long ends in the other message.
        if (length >= 1 && length <= BLEUserCalRecord::kMaxRecordSize)
            qDebug("Failed to read user cal data from the burst RAM");
        else
            qDebug("Failed to Read burst RAM");
        return false;
    }
    QVector<BLEUserCalRecord::Entry> entries;
    // The status is looked at only after the loop: entries decoded ahead of a damaged one are
    // still applied.
    const BLEUserCalRecord::Status status = BLEUserCalRecord::Decode(record, entries);
    for (const BLEUserCalRecord::Entry& entry : entries) {
        NorvaMeasurement* measurement = sensor->FindMeasurementById(entry.measurementId);
        if (!measurement) {
            qDebug("Warning: Unexpected user cal measurement restore ID: chan=%d, id=%d", channel,
                   entry.measurementId);
            // Stops at the first unknown id. Entries applied before it stay in force although the
            // result is false.
            return false;
        }
        if (entry.type == BLEUserCalRecord::kTwoPointType) {
            Zuzer::ICalibration* calibration = measurement->GetCalibration();
            if (calibration) {
                calibration->SetPoint1(entry.raw1, entry.calibrated1);
                calibration->SetPoint2(entry.raw2, entry.calibrated2);
            }
        } else {
            measurement->SetOffsetValue(entry.offset);
        }
    }
    if (status != BLEUserCalRecord::Status::Ok) {
        // The number of good entries is also the index of the bad one: after two good entries the
        // message says entry=2.
        const int at = int(entries.size());
        qDebug("Warning: Unexpected user cal data restore: chan=%d, entry=%d", channel, at);
        return false;
    }
    return true;
}

bool BLEStoredCalibrations::SaveUserCalsToDevice()
{
    if (!m_owner.m_driver)
        return false;
    // The results are not collected, so a channel that fails does not keep the others or the
    // settings below from being saved. The return value speaks only for the settings.
    for (int i = 0; i < std::min(m_owner.GetChannelCount(), kStoredChannels); ++i)
        SaveUserCalForChannel(i);
    const int range = m_owner.ReadRange(0);
    // A negative range means there is none to store.
    if (range >= 0) {
        const quint8 byte = quint8(range);
        if (!m_owner.m_driver->WriteNVR(kRangeTag, &byte, 1)) {
            qDebug("Failed to write the current range to the non-volatile storage");
            return false;
        }
    }
    if (m_owner.GetInterfaceType() == kStoredMeasurementType && m_owner.SensorOn(0)) {
        int id = -1;
        // There is no break, so the last visible ISE measurement supplies the id. If none is
        // found, id stays -1 and the check below prevents the write; as a byte it would be 255.
        for (NorvaMeasurement* measurement : m_owner.SensorOn(0)->GetDataMeasurementList()) {
            if (measurement->IsISE() && !measurement->IsInternal())
                id = measurement->GetID();
        }
        const quint8 byte = quint8(id);
        if (id >= 0 && !m_owner.m_driver->WriteNVR(kStoredMeasurementTag, &byte, 1)) {
            qDebug("Failed to write the ISE meas ID to the non-volatile storage");
            return false;
        }
    }
    return true;
}

// True means only that there was a driver. Channels, range and selection are each tried in turn,
// and a failure in one does not stop the next.
bool BLEStoredCalibrations::RestoreUserCalsFromDevice()
{
    if (!m_owner.m_driver)
        return false;
    for (int i = 0; i < std::min(m_owner.GetChannelCount(), kStoredChannels); ++i)
        RestoreUserCalForChannel(i);
    quint8 range = 0;
    int got = 0;
    if (m_owner.m_driver->ReadNVR(kRangeTag, &range, 1, got) && got == 1)
        m_owner.SetRange(0, range);
    else
        qDebug("Warning: Failed to read the current range from the non-volatile storage");
    RestoreSelectedMeasurement();
    return true;
}

void BLEStoredCalibrations::RestoreSelectedMeasurement()
{
    NorvaSensor* sensor = m_owner.SensorOn(0);
    if (!m_owner.m_driver || m_owner.GetInterfaceType() != kStoredMeasurementType || !sensor)
        return;
    quint8 stored = 0;
    int got = 0;
    if (!m_owner.m_driver->ReadNVR(kStoredMeasurementTag, &stored, 1, got) || got < 1)
        return;
    const int storedId = stored;
    // Collected first, so that the loop changing the measurements' states does not run over the
    // sensor's own list.
    std::vector<NorvaMeasurement*> ise;
    for (NorvaMeasurement* measurement : sensor->GetDataMeasurementList()) {
        if (measurement->IsISE())
            ise.push_back(measurement);
    }
    INorvaInterfaceHost* host = m_owner.GetHost();
    Zuzer::IZuzer* manager = host ? &host->GetManager() : nullptr;
    bool anySelected = false;
    for (NorvaMeasurement* measurement : ise) {
        Zuzer::MeasurementQueryEventArgs query(measurement, true);
        if (manager)
            manager->MeasurementQuery.Raise(*manager, query);
        const bool selected = measurement->GetID() == storedId;
        anySelected = anySelected || selected;
        // Acts when either the switch or the visibility differs from what is wanted. A selected
        // measurement that is on but internal gives false != true in the second test and is
        // therefore updated.
        if (measurement->IsSwitchedOn() != selected || !measurement->IsInternal() != selected) {
            // The selected one is announced; one that goes is kept while a
            // user still needs it.
            const bool announceOrKeep = selected || !query.GetAnswer();
            sensor->SetMeasurementState(measurement->GetID(), selected, selected, announceOrKeep,
                                        announceOrKeep);
        }
    }
    // The stored id fits none of the measurements, so the first one is shown rather than leaving
    // the sensor with none.
    if (!anySelected && !ise.empty()) {
        NorvaMeasurement* first = ise.front();
        if (!first->IsSwitchedOn() || first->IsInternal())
            sensor->SetMeasurementState(first->GetID(), true, true, true, true);
    }
    // The default mark is moved only when the selected measurement is not the first. The list has
    // a front here because anySelected can be true only if it has an entry.
    if (anySelected && ise.front()->GetID() != storedId) {
        for (Zuzer::IMeasurement* shown : sensor->GetMeasurements()) {
            if (auto* measurement = dynamic_cast<NorvaMeasurement*>(shown))
                measurement->SetDefaultMeas(measurement->GetID() == storedId);
        }
    }
}

// The record is one little-endian double of 8 bytes, as WriteStoredValue lays it out. The caller's
// value changes only when both steps succeed.
bool BLEStoredCalibrations::ReadStoredValue(double& value)
{
    if (!m_owner.m_driver)
        return false;
    QByteArray record;
    if (!m_owner.m_driver->XferBurstRam(true, NorvaBLEDriver::kBurstRecordLocation, kStoredValueTag, 8))
        return false;
    record.resize(8);
    if (!m_owner.m_driver->DoBurstReadTransfer(reinterpret_cast<quint8*>(record.data()), 8))
        return false;
    value = qFromLittleEndian<double>(reinterpret_cast<const uchar*>(record.constData()));
    return true;
}

bool BLEStoredCalibrations::WriteStoredValue(int channel, double value)
{
    // The device keeps a single value under one tag, so the channel makes no difference, here or
    // in EraseStoredValue.
    Q_UNUSED(channel);
    if (!m_owner.m_driver)
        return false;
    QByteArray record(8, '\0');
    qToLittleEndian(value, reinterpret_cast<uchar*>(record.data()));
    return WriteBurstRecord(kStoredValueTag, record, "Failed to write the stored value to the burst RAM",
                            "Failed to transfer the stored value to the non-volatile storage");
}

bool BLEStoredCalibrations::EraseStoredValue(int channel)
{
    Q_UNUSED(channel);
    return m_owner.m_driver && m_owner.m_driver->DeleteNVR(kStoredValueTag);
}
