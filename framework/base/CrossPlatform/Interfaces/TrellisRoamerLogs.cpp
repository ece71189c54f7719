/*
 * Drains a logger's stored files into the application's sensors, in two passes over the driver's
 * numbered files. The first pass reads a sensor id from each datasheet file and resolves it to a
 * sensor object through the host. The second runs after the host's download query is answered yes:
 * it loads each log file whole into memory and gives it to RoamerLogReader, which calls back into
 * the sink. The sink keeps a current sensor between callbacks, so values, calibrations and sample
 * blocks reach whichever sensor was selected last. A failure on one file skips that file and the
 * loop goes on.
 */
#include "Interfaces/TrellisRoamerLogs.h"

#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "HardwareInterfaces/DownloadLoggedDataQueryArgs.h"
#include "HardwareInterfaces/EndLoggedDataRunArgs.h"
#include "HardwareInterfaces/ICalibrationInfo.h"
#include "HardwareInterfaces/StartLoggedDataRunArgs.h"
#include "Interfaces/RoamerLogReader.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/TrellisDriver.h"

#include <QDateTime>
#include <QDebug>
#include <QtEndian>

#include <algorithm>

namespace {

// The log files' numbers: datasheet files, then log files, from 1.
constexpr int kRoamerDatasheetFileBase = 0x1000;
// Log file 3 is 0x2003. Both loops stop at 0xFFF, so the highest datasheet number is 0x1FFF and
// the two ranges cannot overlap.
constexpr int kRoamerLogFileBase = 0x2000;

// Hands what a log file says to the sensors found in the logger's datasheet
// files.
class RoamerRunSink : public RoamerLogReader::Sink
{
public:
    RoamerRunSink(INorvaInterfaceHost& host, const QVector<NorvaSensor*>& sensors, int option)
        : m_host(host), m_sensors(sensors), m_option(option)
    {
    }

    void OnRunStart(double start, double end) override
    {
        // Run times count seconds from the start of 2000 in local time, kept to the millisecond:
        // 86400.5 becomes 2 January 2000, 00:00:00.500.
        const QDateTime base(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
        Zuzer::StartLoggedDataRunArgs args(base.addMSecs(qint64(start * 1000.0)),
                                           base.addMSecs(qint64(end * 1000.0)), m_option);
        m_host.ReportLoggedRunStart(args);
    }
    void OnSelectSensor(int sensorId) override
    {
        // Cleared before the search, so that after an id not in the list the records that follow
        // are dropped instead of landing on the previously selected sensor.
        m_current = nullptr;
        for (NorvaSensor* sensor : m_sensors) {
            if (sensor->GetSensorId() == sensorId) {
                m_current = sensor;
                break;
            }
        }
    }
    void OnValue(int measurementId, double time, double value) override
    {
        NorvaMeasurement* measurement = m_current ? m_current->FindMeasurementById(measurementId) : nullptr;
        if (!measurement)
            return;
        const double pair[2] = {time, value};
        measurement->RaiseNewData(pair, 1);
    }
    void OnCalibration(int measurementId, const QVector<double>& coefficients) override
    {
        NorvaMeasurement* measurement = m_current ? m_current->FindMeasurementById(measurementId) : nullptr;
        // Coefficient i becomes macro parameter i. A measurement without a macro, or with
        // calibration type 0, keeps what it has.
        if (!measurement || !measurement->GetMacro() ||
            measurement->GetCalibrationInfo()->GetCalibrationType() == 0)
            return;
        for (int i = 0; i < coefficients.size(); ++i)
            measurement->GetMacro()->SetParameter(i, coefficients[i]);
    }
    void OnSampleData(const uchar* bytes, qint64 length, double period) override
    {
        // Sample blocks for two-input adapters are dropped here; their single values still pass
        // through OnValue.
        if (!m_current ||
            NorvaSensorProfiles::Has(m_current->GetSensorId(), NorvaSensorProfiles::TwoInputAdapter))
            return;
        // The period goes in first because each block brings its own, and the bytes are processed
        // after it.
        m_current->SetSamplePeriod(period);
        m_current->ProcessSampleData(bytes, length, false);
    }

private:
    INorvaInterfaceHost& m_host;
    QVector<NorvaSensor*> m_sensors;
    NorvaSensor* m_current = nullptr;
    int m_option;
};

} // namespace

TrellisRoamerLogs::TrellisRoamerLogs(TrellisInterface& owner) : m_owner(owner) {}

bool TrellisRoamerLogs::Retrieve()
{
    INorvaInterfaceHost* hardware = m_owner.GetHost();
    TrellisDriver* driver = m_owner.GetTrellisDriver();
    if (!driver || !hardware)
        return false;
    quint16 counts[2] = {};
    int received = 0;
    // The first count is datasheet files, the second log files; both must be nonzero, since runs
    // need sensors to go to.
    if (!driver->ReadLogFileList(counts, 2, &received) || received < 2 || counts[0] == 0 || counts[1] == 0)
        return false;
    QVector<NorvaSensor*> sensors;
    for (int k = 1; k <= counts[0] && k <= 0xFFF; ++k) {
        const int file = kRoamerDatasheetFileBase + k;
        if (!driver->SetLogFilePosition(file, 0)) {
            qDebug().noquote()
                << QStringLiteral(
                       "RetrieveLoggedRoamerData: failed to set file position for datasheet file %1")
                       .arg(file);
            continue;
        }
        uchar id[2] = {};
        if (!driver->ReadLogFile(file, id, 2, &received) || received < 2) {
            qDebug().noquote()
                << QStringLiteral("RetrieveLoggedRoamerData: Failed to read sensor ID from datasheet file %1")
                       .arg(file);
            continue;
        }
        // The id is stored low byte first: bytes 0x34 0x12 give 0x1234. Zero names no sensor and
        // is skipped.
        const int sensorId = qFromLittleEndian<quint16>(id);
        if (sensorId == 0)
            continue;
        INorvaSensor* found = hardware->TakeSensorById(sensorId, false);
        if (!found) {
            found = hardware->CreateSensorById(sensorId);
            if (found) {
                found->InitSensorOptions();
                hardware->RegisterSensor(found);
                found->AnnounceSensor();
            }
        } else {
            // Taken to be used: it stays the manager's, on its list.
            hardware->RegisterSensor(found);
        }
        // A null result from both the lookup and the creation also fails this cast, so the list
        // holds no null pointers.
        if (auto* sensor = dynamic_cast<NorvaSensor*>(found))
            sensors.append(sensor);
    }
    if (sensors.isEmpty()) {
        qDebug().noquote() << QStringLiteral("RetrieveLoggedRoamerData: No valid sensors were found");
        return false;
    }
    // Asked only once there is a sensor to receive data; the host's answer is read back from the
    // same object.
    Zuzer::DownloadLoggedDataQueryArgs query;
    hardware->QueryDownloadLoggedData(query);
    if (!query.mDownloadData)
        return false;
    RoamerRunSink sink(*hardware, sensors, query.mSecondAnswer ? 1 : 0);
    for (int k = 1; k <= counts[1] && k <= 0xFFF; ++k) {
        const int file = kRoamerLogFileBase + k;
        quint32 size = 0;
        // The size limit is checked before the casts to int and the allocation below; exactly
        // 131072 bytes is still accepted.
        if (!driver->ReadLogFileSize(file, &size) || size > quint32(kMaxLogFileSize)) {
            qDebug().noquote() << QStringLiteral("RetrieveLoggedRoamerData: Failed to get log file size");
            continue;
        }
        if (!driver->SetLogFilePosition(file, 0)) {
            qDebug().noquote() << QStringLiteral("RetrieveLoggedRoamerData: Failed to set log file position");
            continue;
        }
        QByteArray contents(int(size), '\0');
        bool complete = true;
        // A 10000-byte file is read as 4096, 4096 and 1808 bytes. A short piece counts as failure,
        // so the reader is not given a partly filled buffer.
        for (int offset = 0; offset < int(size);) {
            const int piece = std::min(kLogReadPiece, int(size) - offset);
            if (!driver->ReadLogFile(file, contents.data() + offset, piece, &received) || received != piece) {
                qDebug().noquote() << QStringLiteral(
                    "RetrieveLoggedRoamerData: Failed to read log file data");
                complete = false;
                break;
            }
            offset += piece;
        }
        if (!complete || contents.isEmpty())
            continue;
        RoamerLogReader::Read(contents, sink);
        Zuzer::EndLoggedDataRunArgs end;
        // Sent once per file handed to the reader; files skipped above get no end report.
        hardware->ReportLoggedRunEnd(end);
    }
    // Reached even when every log file was skipped, so true does not promise that a run was
    // delivered.
    return true;
}
