// NorvaSensor: the sample path (records from the interface stamped with
// their times and handed to the macros) and the run's start.
#include "Hardware/NorvaSensor.h"

#include "Foundation/SleepMilliseconds.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaSensorHost.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"

#include <limits>

bool NorvaSensor::ProcessSampleData(const uchar* bytes, qint64 length, bool rawPass)
{
    if (m_recordSize <= 0)
        return false;
    if (!bytes || length <= 0)
        return true;
    const qint64 count = length / m_recordSize;
    // Records that would carry the sensor's clock past its range are not stamped.
    if (qint64(m_sampleIndex) + count > std::numeric_limits<int>::max())
        return false;
    if (m_decimation == 0) {
        if (count == 0)
            return true;
        m_macros.ProcessSampleBuffer(bytes, count * m_recordSize, m_samplePeriod,
                                     m_sampleIndex * m_samplePeriod + m_startTime, rawPass);
        m_sampleIndex += int(count);
        return true;
    }
    for (qint64 record = 0; record < count; ++record) {
        if (m_decimationPhase == 0) {
            m_macros.ProcessSampleBuffer(bytes + record * m_recordSize, m_recordSize, m_samplePeriod,
                                         m_sampleIndex * m_samplePeriod + m_startTime, rawPass);
            ++m_sampleIndex;
        }
        if (++m_decimationPhase >= m_decimation)
            m_decimationPhase = 0;
    }
    return true;
}

bool NorvaSensor::ProcessDigitalEvent(const NorvaDigitalEvent& event)
{
    m_macros.ProcessDigitalEvent(event);
    return true;
}

void NorvaSensor::ResetMeasurements()
{
    NorvaMeasurement::CaptureNewDataPause(GetSensorHost());
    m_frameComplete = false;
    m_macros.SetRotaryZeroOnReset(m_zeroOnStart);
    m_macros.ResetMacros();
    m_decimationPhase = 0;
    m_sampleIndex = m_firstSampleAtT1 ? 1 : 0;
}

bool NorvaSensor::ClearZero()
{
    m_macros.ClearLinearCalibrations();
    return true;
}

bool NorvaSensor::PrepareStart()
{
    if (!m_interface || m_measurements.empty())
        return false;
    NorvaMeasurement* first = m_measurements.front().get();
    if (m_supportsTareCmd && FirstChannel())
        m_interface->SendSensorControlByte(FirstChannel()->GetChannelID());
    if (m_zeroOnRead) {
        m_interface->ReadInstantValue(first);
        const bool remembered = m_macros.GetRotaryZeroOnReset();
        m_macros.SetRotaryZeroOnReset(true);
        m_macros.ResetMacros();
        m_macros.SetRotaryZeroOnReset(remembered);
    }
    if (!m_hasOffsetZero)
        return true;
    const INorvaSensorHost* host = GetSensorHost();
    if (host && host->IsSampling()) {
        m_macros.TareLinearCalibrations();
        return true;
    }
    m_macros.ResetMacros();
    m_macros.SetRawPass(true);
    m_interface->ReadInstantValue(first);
    if (NeedsSettleDelay())
        SleepMilliseconds(100);
    m_interface->ReadInstantValue(first);
    if (NeedsSettleDelay())
        SleepMilliseconds(100);
    m_macros.TareLinearCalibrations();
    m_macros.ResetMacros();
    m_macros.SetRawPass(false);
    m_sampleIndex = 0;
    return true;
}
