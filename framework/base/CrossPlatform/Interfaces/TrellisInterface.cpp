#include "Interfaces/TrellisInterface.h"

#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/Zuzer/IZuzer.h"
#include "Hardware/Zuzer/InterfaceType.h"
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriver.h"

#include <QtEndian>

#include <cmath>

namespace {

constexpr int kLoggerProductId = 6;
constexpr int kStopQuirkProductId = 8;
constexpr int kNoStart = 0xFFFF;
constexpr int kMaxChannels = 16;

} // namespace

TrellisInterface::TrellisInterface(int type, DatasheetManager* datasheets)
    : NorvaInterface(datasheets), m_presenceMask(type == 16 || type == 25), m_streamBuffer(kStreamBufferSize)
{
    SetInterfaceType(type);
    ReadInterfaceDatasheet(type);
}

TrellisInterface::~TrellisInterface()
{
    // The outputs go off while this class's part still stands.
    Shutdown();
    if (m_driver && GetUsbDriver() && GetUsbDriver()->GetProductId() == kLoggerProductId)
        m_driver->SetHostAttached(0);
    m_driver.reset();
}

void TrellisInterface::RegisterCreators(DatasheetManager* datasheets)
{
    auto create = [datasheets](int type, int) -> std::unique_ptr<INorvaInterface> {
        return std::make_unique<TrellisInterface>(type, datasheets);
    };
    for (int type : {3, 4, 5, 7, 8, 16, 17, 21, 25})
        NorvaInterfaceFactory::Register(type, create);
}

UsbDriver* TrellisInterface::GetUsbDriver() const
{
    return m_driver ? m_driver->GetUsbDriver() : nullptr;
}

bool TrellisInterface::SetDriver(UsbDriver* driver)
{
    if (!driver) {
        if (m_driver && GetUsbDriver() && GetUsbDriver()->GetProductId() == kLoggerProductId)
            m_driver->SetHostAttached(0);
        m_driver.reset();
        return true;
    }
    if (!m_driver)
        m_driver = std::make_unique<TrellisDriver>(true);
    m_driver->SetUsbDriver(driver);
    m_driver->SetFifoCount(GetChannelCount());
    if (driver->GetProductId() == kLoggerProductId)
        m_driver->SetHostAttached(1);
    else if (driver->GetProductId() == kStopQuirkProductId)
        m_driver->ConfigureStopOptions();
    return true;
}

int TrellisInterface::GetBatteryPercent(bool*, bool*) const
{
    return m_batteryPercent;
}

// ---- sensors on the channels ----

int TrellisInterface::ReadSensorId(int position)
{
    uchar header[2] = {};
    int received = 0;
    if (!m_driver->ReadDatasheetMemory(position, header, 2, &received) || received < 2)
        return 0;
    return qFromLittleEndian<quint16>(header);
}

void TrellisInterface::PollForConnections()
{
    if (!m_driver || !GetUsbDriver())
        return;
    quint32 present = 0;
    if (m_presenceMask) {
        if (!m_driver->ReadSensorPresence(&present))
            return;
    } else {
        for (int i = 0; i < GetChannelCount() && i < 32; ++i) {
            TrellisChannelStatus status;
            if (m_driver->ReadChannelStatus(i, &status) && status.sensorPresent)
                present |= 1u << i;
        }
    }
    for (int i = 0; i < GetChannelCount() && i < 32; ++i) {
        NorvaInterfaceChannel* channel = GetChannel(i);
        if (!channel->HasPlugDetection())
            continue;
        const bool plugged = present & (1u << i);
        if (plugged && !channel->IsManualChoice()) {
            channel->SetManualChoice(true);
            const int sensorId = ReadSensorId(i);
            if (sensorId != 0) {
                bool asked = false;
                OnAutoDetectSensorAdded(i, sensorId, asked, false);
                channel->SetDetectedSensorId(sensorId);
            }
        } else if (!plugged && channel->IsManualChoice()) {
            channel->SetManualChoice(false);
            OnSensorUnplugged(i);
        }
    }
}

// ---- periods ----

TrellisInterface::PeriodRequest TrellisInterface::PeriodRequestFor(double seconds)
{
    PeriodRequest request;
    if (seconds >= kLongPeriod) {
        request.value = int(kLongPeriodStep * 1000.0);
        request.decimation = int(std::lround(seconds / kLongPeriodStep));
    } else if (seconds < 0.001) {
        request.value = int(seconds * 1000000.0);
        request.inMilliseconds = false;
    } else {
        request.value = int(seconds * 1000.0);
    }
    return request;
}

double TrellisInterface::DevicePeriod(double seconds)
{
    // Records of a long period are stamped k × period: the period must be a
    // whole number of the device's 10 s steps, or the stamps drift from
    // the samples.
    if (seconds >= kLongPeriod)
        return std::round(seconds / kLongPeriodStep) * kLongPeriodStep;
    const double ms = std::floor(seconds * 1000.0 + 0.001) / 1000.0;
    return ms < 0.001 ? 0.001 : ms;
}

double TrellisInterface::RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const
{
    if (!FindChannelEntry(sensor))
        return 0.0;
    if (burst) {
        static const int kSteps[] = {10,    20,    25,     40,     50,     100,    200,    250,    400,
                                     500,   1000,  2000,   2500,   4000,   5000,   10000,  20000,  25000,
                                     40000, 50000, 100000, 200000, 250000, 400000, 500000, 1000000};
        auto* own = dynamic_cast<const NorvaSensor*>(sensor);
        if (own && own->SupportsTrigger()) {
            const double wanted = std::max(own->GetMaxRatePeriod(false, true), period);
            const qint64 units = qint64(wanted * 10000000.0 + 0.001);
            for (int step : kSteps) {
                if (step >= units)
                    return step / 10000000.0;
            }
            return 0.1;
        }
    }
    if (GetInterfaceType() == ZData::Pelica) {
        const double steps = std::floor(period * 20000.0 + 0.001) / 20000.0;
        const double floor = sensor && sensor->GetSensorId() == 2001 ? 2e-5 : 5e-5;
        return std::max(steps, floor);
    }
    return DevicePeriod(period);
}

// ---- runs ----

bool TrellisInterface::PrepareSampling()
{
    if (!m_driver)
        return false;
    m_runConfigured = false;
    for (int i = 0; i < GetChannelCount(); ++i) {
        NorvaInterfaceChannel* channel = GetChannel(i);
        auto* sensor = dynamic_cast<NorvaSensor*>(channel->GetSensor());
        if (!sensor || !channel->IsManualChoice())
            continue;
        m_runConfigured = true;
        sensor->ResetMeasurements();
        const PeriodRequest request = PeriodRequestFor(sensor->GetSamplePeriod(true));
        sensor->SetDecimation(request.decimation);
        if (!m_driver->SetSamplePeriod(i, request.value, sensor->GetRecordSize(), 0, 0,
                                       request.inMilliseconds ? 1 : 0, 0))
            return false;
    }
    return true;
}

bool TrellisInterface::StartSampling(int startCode)
{
    if (!m_driver)
        return false;
    QVector<qint16> codes(std::min(GetChannelCount(), kMaxChannels), qint16(kNoStart));
    bool any = false;
    for (int i = 0; i < codes.size(); ++i) {
        NorvaInterfaceChannel* channel = GetChannel(i);
        auto* sensor = dynamic_cast<NorvaSensor*>(channel->GetSensor());
        if (!sensor || !channel->IsManualChoice() || !sensor->IsActive())
            continue;
        const int code = startCode == kNoStartCode
                             ? startCode
                             : (startCode + int(sensor->GetStartTime() * 1000.0)) & 0x7FF;
        codes[i] = qint16(code);
        any = true;
    }
    m_errorRaised = false;
    if (m_runConfigured && any)
        return m_driver->StartStreaming(codes);
    return true;
}

bool TrellisInterface::StopSampling()
{
    if (!m_driver)
        return false;
    for (int i = 0; i < GetChannelCount(); ++i) {
        if (GetInterfaceType() == ZData::FlintVesk && !GetChannel(i)->GetSensor())
            continue;
        m_driver->StopStreaming(i, 0);
    }
    return NorvaInterface::StopSampling();
}

void TrellisInterface::PollForData()
{
    if (!m_driver || !m_runConfigured)
        return;
    NorvaHardware* hardware = NorvaHardware::Instance();
    for (int i = 0; i < GetChannelCount(); ++i) {
        auto* sensor = dynamic_cast<NorvaSensor*>(GetChannel(i)->GetSensor());
        if (!sensor || !sensor->IsActive())
            continue;
        const int recordSize = sensor->GetRecordSize();
        if (recordSize <= 0)
            continue;
        int received = 0;
        if (!m_driver->ReadStream(i, m_streamBuffer.data(), kStreamBufferSize, recordSize, &received)) {
            if (!m_errorRaised && hardware) {
                const int error = m_driver->GetStreamError();
                const Zuzer::ZuzerError::Enum code = error == TrellisDriver::StreamHardwareOverflow ||
                                                             error == TrellisDriver::StreamFifoOverflow
                                                         ? Zuzer::ZuzerError::DataOverflowError
                                                         : Zuzer::ZuzerError::DataReadError;
                m_errorRaised = true;
                Zuzer::ErrorEventArgs args(code);
                hardware->HardwareError.Raise(*hardware, args);
            }
            continue;
        }
        if (received > 0)
            sensor->ProcessSampleData(m_streamBuffer.data(), received, false);
    }
}
