/*
 * Turns the raw records of a sensor into decoded samples and prepares the sensor for a run. Time
 * is not read from the records: it follows from the sample index, the sample period and the start
 * time. The sample index and the decimation phase live in the sensor and carry on from block to
 * block until ResetMeasurements sets them back. PrepareStart takes readings before sampling to set
 * zero offsets, and the macros do the decoding throughout.
 */
#include "Hardware/NorvaSensorSamplePath.h"

#include "Foundation/Timers/SleepMilliseconds.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaSensorHost.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"

#include <limits>

bool NorvaSensorSamplePath::ProcessSampleData(NorvaSensor& sensor, const uchar* bytes, qint64 length,
                                              bool rawPass)
{
    if (sensor.m_recordSize <= 0)
        return false;
    if (!bytes || length <= 0)
        return true;
    // Whole records only: 17 bytes with records of 7 give 2, and the 3 bytes left over are not
    // kept for the next call.
    const qint64 count = length / sensor.m_recordSize;
    // Records that would carry the sensor's clock past its range are not stamped.
    if (qint64(sensor.m_sampleIndex) + count > std::numeric_limits<int>::max())
        return false;
    // Without decimation the whole block goes to the macros in one call, stamped with the time of
    // its first record. With index 10, period 0.1 s and start 0, that is 1.0 s.
    if (sensor.m_decimation == 0) {
        if (count == 0)
            return true;
        sensor.m_macros.ProcessSampleBuffer(bytes, count * sensor.m_recordSize, sensor.m_samplePeriod,
                                            sensor.m_sampleIndex * sensor.m_samplePeriod + sensor.m_startTime,
                                            rawPass);
        sensor.m_sampleIndex += int(count);
        return true;
    }
    // The phase counts records since the last kept one and outlives the call, so block borders do
    // not disturb the spacing. With a decimation of 3 and phase 0, a block of 7 keeps records 0, 3
    // and 6 and leaves the phase at 1, so the next block skips two records first.
    for (qint64 record = 0; record < count; ++record) {
        if (sensor.m_decimationPhase == 0) {
            sensor.m_macros.ProcessSampleBuffer(
                bytes + record * sensor.m_recordSize, sensor.m_recordSize, sensor.m_samplePeriod,
                sensor.m_sampleIndex * sensor.m_samplePeriod + sensor.m_startTime, rawPass);
            // Only kept records advance the index, so kept samples lie one sample period apart.
            ++sensor.m_sampleIndex;
        }
        if (++sensor.m_decimationPhase >= sensor.m_decimation)
            sensor.m_decimationPhase = 0;
    }
    return true;
}

bool NorvaSensorSamplePath::ProcessDigitalEvent(NorvaSensor& sensor, const NorvaDigitalEvent& event)
{
    sensor.m_macros.ProcessDigitalEvent(event, sensor.GetSamplePeriod(true));
    return true;
}

void NorvaSensorSamplePath::ResetMeasurements(NorvaSensor& sensor)
{
    NorvaMeasurement::CaptureNewDataPause(sensor.GetSensorHost());
    sensor.m_frameComplete = false;
    // Set before ResetMacros, so that this reset already runs with the sensor's setting.
    sensor.m_macros.SetRotaryZeroOnReset(sensor.m_zeroOnStart);
    sensor.m_macros.ResetMacros();
    sensor.m_decimationPhase = 0;
    sensor.m_sampleIndex = sensor.m_firstSampleAtT1 ? 1 : 0;
}

bool NorvaSensorSamplePath::ClearZero(NorvaSensor& sensor)
{
    sensor.m_macros.ClearLinearCalibrations();
    return true;
}

bool NorvaSensorSamplePath::PrepareStart(NorvaSensor& sensor)
{
    if (!sensor.m_interface || sensor.m_measurements.empty())
        return false;
    NorvaMeasurement* first = sensor.m_measurements.front().get();
    if (sensor.m_supportsTareCmd && sensor.FirstChannel())
        sensor.m_interface->SendSensorControlByte(sensor.FirstChannel()->GetChannelID());
    if (sensor.m_zeroOnRead) {
        sensor.m_interface->ReadInstantValue(first);
        // The rotary zero is forced for this one reset only; the remembered setting is put back
        // for later resets.
        const bool remembered = sensor.m_macros.GetRotaryZeroOnReset();
        sensor.m_macros.SetRotaryZeroOnReset(true);
        sensor.m_macros.ResetMacros();
        sensor.m_macros.SetRotaryZeroOnReset(remembered);
    }
    if (!sensor.m_hasOffsetZero)
        return true;
    const INorvaSensorHost* host = sensor.GetSensorHost();
    // During a run the tare uses what the macros already hold; taking readings or resetting the
    // macros would disturb the running data.
    if (host && host->IsSampling()) {
        sensor.m_macros.TareLinearCalibrations();
        return true;
    }
    sensor.m_macros.ResetMacros();
    // Raw pass stays on for both readings and must be switched off again below, so no return may
    // be added in between.
    sensor.m_macros.SetRawPass(true);
    sensor.m_interface->ReadInstantValue(first);
    if (sensor.NeedsSettleDelay())
        SleepMilliseconds(100);
    sensor.m_interface->ReadInstantValue(first);
    if (sensor.NeedsSettleDelay())
        SleepMilliseconds(100);
    // The tare comes before the reset, on the state the two readings left in the macros.
    sensor.m_macros.TareLinearCalibrations();
    sensor.m_macros.ResetMacros();
    sensor.m_macros.SetRawPass(false);
    // The run's clock does not count the priming readings.
    sensor.m_sampleIndex = 0;
    return true;
}
