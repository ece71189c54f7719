/*
 * Runs a sensor's stand-alone logging through the driver and brings the recorded data back into
 * the sensor objects. Starting sets the channel periods, saves the calibrations, writes a marker
 * record and then starts the log; stopping ends it and deletes that marker. The download copies
 * the log memory in chunks into one image and lets BLELogImage feed its periods and records to the
 * sensors. The link's pending error is the shared stop signal: a failed transfer or a listener's
 * cancel sets it, and both the copy loop and the decoder check it.
 */
#include "Interfaces/BLELoggedData.h"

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
#include "Interfaces/BLEInterface.h"
#include "Interfaces/BLELogImage.h"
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

// Gives the seconds until the memory is full: the bytes per second of all channels are added up
// and the memory is divided by the sum. Each record is counted with 2 bytes on top of its size. A
// 2-byte record every 0.1 s takes 4 / 0.1 = 40 bytes a second, so 4000 bytes last 100 s.
qint64 BLELoggedData::LoggingCapacity(qint64 memory, const QVector<QPair<int, double>>& recordsAndPeriods)
{
    double rate = 0.0;
    for (const auto& channel : recordsAndPeriods) {
        // A channel without a period logs nothing: it must not divide.
        if (channel.second > 0.0 && std::isfinite(channel.second))
            rate += double(channel.first + 2) / channel.second;
    }
    if (!(rate > 0.0) || memory <= 0)
        return 0;
    return qint64(double(memory) / rate);
}

qint64 BLELoggedData::EstimateLoggingCapacity(const QVector<double>& periods) const
{
    QVector<QPair<int, double>> channels;
    for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
        NorvaSensor* sensor = m_owner.SensorOn(i);
        if (!sensor || !sensor->IsUserTurnedOn())
            continue;
        // An empty list means the sensors' own periods. In a list that is too short the remaining
        // channels get 0.0, which LoggingCapacity leaves out of the sum.
        const double period = periods.isEmpty() ? sensor->GetSamplePeriod(true) : periods.value(i, 0.0);
        channels.append(qMakePair(sensor->GetRecordSize(), period));
    }
    return LoggingCapacity(m_owner.m_logMemorySize, channels);
}

bool BLELoggedData::StopDataLogging()
{
    if (!m_owner.m_driver)
        return false;
    m_owner.m_driver->StopLogging();
    // Cleared before the marker is deleted, so the flag is down even when the deletion fails; the
    // result tells only about the deletion.
    m_owner.m_holdingLoggedData = false;
    return m_owner.m_driver->DeleteNVR(NorvaBLEDriver::kNewLoggedDataTag);
}

bool BLELoggedData::StartDataLogging(const QVector<double>& periods, bool flag)
{
    if (!m_owner.m_driver)
        return false;
    // Converts seconds to whole microseconds, rounded by the added 0.5: 0.02 s gives 20000. A
    // result of 0 switches the channel off, and the form of the test sends NaN there too. The cap
    // keeps the value within 32 bits, as converting a larger double would be undefined.
    auto periodOf = [this](int i, double seconds) -> quint32 {
        NorvaSensor* sensor = m_owner.SensorOn(i);
        if (!sensor || !sensor->IsActive() || !(seconds > 0.0))
            return 0;
        return quint32(std::min(seconds * 1000000.0 + 0.5, 4294967295.0));
    };
    bool sent = true;
    if (periods.isEmpty()) {
        // Without a list only channel 0 is set: 10000 microseconds when no sensor is known there,
        // 0 when the sensor is inactive.
        NorvaSensor* sensor = m_owner.SensorOn(0);
        const quint32 us = !sensor ? 10000 : periodOf(0, sensor->GetSamplePeriod(true));
        sent = m_owner.GetChannelCount() > 0 && m_owner.m_driver->SetSamplePeriod(0, us, 2, false);
    } else {
        // The periods come in seconds, as the capacity estimate reads them;
        // the device takes microseconds.
        for (int i = 0; i < std::min(m_owner.GetChannelCount(), int(periods.size())) && sent; ++i)
            sent = m_owner.m_driver->SetSamplePeriod(i, periodOf(i, periods[i]), 2, false);
    }
    if (!sent) {
        qDebug("StartDataLogging:Failed to set sample rate");
        return false;
    }
    // Everything the log needs later is stored before logging starts, and each failure returns
    // before the holding flag is raised.
    if (!m_owner.SaveUserCalsToDevice()) {
        qDebug("StartDataLogging: Failed to save calibration info");
        return false;
    }
    const quint8 one = 1;
    if (!m_owner.m_driver->WriteNVR(NorvaBLEDriver::kNewLoggedDataTag, &one, 1)) {
        qDebug("StartDataLogging: Failed to indicate new logged data");
        return false;
    }
    if (!m_owner.m_driver->StartLogging(QDateTime::currentMSecsSinceEpoch(), flag)) {
        qDebug("StartDataLogging: Failed to start logging");
        return false;
    }
    m_owner.m_holdingLoggedData = true;
    return true;
}

// Reports -1 when a download begins, 0 to 50 while copying, 50 to 100 while decoding. A cancel
// leaves an error that is already pending as it is, so the first cause is kept.
void BLELoggedData::RaiseHarvestProgress(int progress, bool finished, bool failed)
{
    INorvaInterfaceHost* host = m_owner.GetHost();
    if (!host)
        return;
    Zuzer::IZuzer& manager = host->GetManager();
    Zuzer::HarvestDataProgressEventArgs args(&m_owner, progress, finished, failed);
    manager.HarvestDataProgress.Raise(manager, args);
    // A listener that cancels stops the download.
    if (args.GetCancel() && m_owner.m_link.GetPendingError() == 0)
        m_owner.m_link.SetPendingError(Zuzer::ZuzerError::DataReadError);
}

// With metaOnly the log is not stopped, no calibration is restored, no progress is raised and one
// chunk is read. The full form stops the log first, then clears the sensors and fills them from
// the image.
bool BLELoggedData::ExportLoggedData(bool metaOnly)
{
    if (!m_owner.m_driver)
        return false;
    const bool full = !metaOnly;
    if (full) {
        m_owner.m_driver->StopLogging();
        if (!m_owner.RestoreUserCalsFromDevice()) {
            qDebug("ExportLoggedData: Failed to restore calibration info");
            return false;
        }
    }
    NorvaBLEDriver::LogStatus status;
    m_owner.m_driver->GetLogStatus(status);
    if (status.memory > 0)
        m_owner.m_logMemorySize = status.memory;
    if (full)
        RaiseHarvestProgress(-1, false, false);
    const int length = status.count;
    // The smallest block is 3 bytes: tag, length and one data byte. A length outside the range
    // skips the download, and the call still succeeds unless an error is pending.
    if (length >= 3 && length <= m_owner.m_logMemorySize) {
        QByteArray image(length, '\0');
        const int chunk = m_owner.m_driver->GetMaxTransferSize(true);
        QElapsedTimer elapsed;
        elapsed.start();
        for (int offset = 0; offset < length && m_owner.m_link.GetPendingError() == 0;) {
            const int n = std::min(chunk, length - offset);
            // A chunk takes two steps: the first names the place in the log, the second brings the
            // bytes to the same offset of the image, and it runs only when the first succeeded.
            bool ok = m_owner.m_driver->XferBurstRam(true, NorvaBLEDriver::kBurstLogLocation, quint32(offset), n);
            if (!ok)
                qDebug("Failed to copy burst of %d bytes of data to flash addr 0x%06d", n, offset);
            else if (!(ok = m_owner.m_driver->DoBurstReadTransfer(reinterpret_cast<quint8*>(image.data()) + offset, n)))
                qDebug("Failed to send burst of %d bytes of data to RAM", n);
            if (!ok) {
                if (full)
                    RaiseHarvestProgress(0, true, true);
                m_owner.m_link.SetPendingError(Zuzer::ZuzerError::DataReadError);
                break;
            }
            offset += n;
            if (metaOnly) {
                // The image was made at full length and filled with zeros; without the cut, Decode
                // would walk those zeros as blocks.
                image.truncate(offset);
                break;
            }
            // At 1000 of 4000 bytes this reports 12. The 64-bit product keeps a large offset times
            // 50 from overflowing.
            RaiseHarvestProgress(int(qint64(offset) * 50 / length), false, false);
        }
        qDebug("***** Download time: %d ms", int(elapsed.elapsed()));
        QVector<int> sizes;
        for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
            NorvaSensor* sensor = m_owner.SensorOn(i);
            // An empty channel still gets an entry, so that index and channel number stay the
            // same.
            sizes.append(sensor ? sensor->GetRecordSize() : 2);
            if (full && sensor)
                sensor->ResetMeasurements();
        }
        BLELogImage log(sizes);
        // After a failed copy the stop callback is true before the first block, so nothing of a
        // partial image reaches the sensors.
        log.Decode(
            image, full,
            [this](int channel, quint32 periodUs) {
                NorvaSensor* sensor = channel < m_owner.GetChannelCount() ? m_owner.SensorOn(channel) : nullptr;
                if (!sensor)
                    return;
                // A zero period turns the sensor off but leaves its former period in place.
                if (periodUs != 0) {
                    sensor->SetSamplePeriod(double(periodUs) / 1000000.0);
                    sensor->SetDecimation(1);
                }
                sensor->SetUserTurnedOn(periodUs != 0);
            },
            [this, length](int channel, const quint8* bytes, int count, int offset) {
                // The channel needs no range check here, as Decode hands over only channels that
                // have an entry in sizes.
                NorvaSensor* sensor = m_owner.SensorOn(channel);
                if (!sensor)
                    return;
                // A block at 3000 of 4000 reports 50 + 37 = 87. If a listener cancels here, the
                // records at hand are still processed and decoding stops before the next block.
                RaiseHarvestProgress(50 + int(qint64(offset) * 50 / length), false, false);
                sensor->ProcessSampleData(bytes, count, false);
            },
            [this] { return m_owner.m_link.GetPendingError() != 0; });
        m_owner.m_loggedStart = log.GetStartTime();
        m_owner.m_loggedOffset = log.GetOffset();
    }
    // A download that failed has said so: no "finished" after it.
    if (full && m_owner.m_link.GetPendingError() == 0)
        RaiseHarvestProgress(100, true, false);
    return m_owner.m_link.GetPendingError() == 0;
}
