/*
 * Sends a sensor its settings for a run and brings the matching sensor objects to a fresh state.
 * Prepare goes through the channels in order, switches inactive ones off and passes active ones to
 * PrepareChannel, which sets size, period, zeroing and trigger before it ends with the gains.
 * Plug-in sensors behind a port type are reached through BLESensorPort, the rest through driver
 * commands. A refused command ends the whole preparation, while the object state changed up to
 * then stays changed.
 */
#include "Interfaces/BLERunPreparation.h"

#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaSensor.h"
#include "Interfaces/BLEInterface.h"
#include "Interfaces/BLESamplingPlan.h"
#include "Interfaces/BLESensorPort.h"
#include "Interfaces/BLEWireless.h"
#include "Interfaces/MotionAdapterPacing.h"
#include "Transports/NorvaBLEDriver.h"

#include <QtEndian>

#include <algorithm>

using namespace BLEWireless;

namespace {

// The motion adapter, whose period is that of the sensor it carries.
// Rotary-motion sensors an adapter may carry.
// The plug-in sensor that takes a gain per input.
constexpr int kTwoInputGainSensor = 243;
// Port commands of plug-in sensors.
constexpr int kPortGain = 0x09;
constexpr int kPortMeasurementSelect = 0x41;
constexpr int kSelectZero = 0x05;

} // namespace

bool BLERunPreparation::Prepare()
{
    NorvaBLEDriver* driver = m_owner.m_driver.get();
    if (!driver)
        return false;
    if (m_owner.m_accessoryChannel > 0)
        m_owner.UpdateRunOutputs(m_owner.m_accessoryChannel, m_owner.m_accessoryChannel, true);
    // Cleared for the whole interface first; each active channel raises it again.
    m_owner.m_anyChannelSampling = false;
    for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
        NorvaSensor* sensor = m_owner.SensorOn(i);
        if (!sensor)
            continue;
        if (!sensor->IsActive()) {
            // Period 0 switches the channel off; without it the device would keep the period of an
            // earlier run. A channel without a sensor object is sent nothing.
            if (!driver->SetSamplePeriod(i, 0, 2, false))
                return false;
            continue;
        }
        if (!PrepareChannel(i, *sensor))
            return false;
    }
    m_owner.m_syncOffset = driver->GetTimeSyncOffset();
    return true;
}

// Order matters here: the measurements and the decimation are reset before the new settings, and
// the trigger comes after the period because it may replace it.
bool BLERunPreparation::PrepareChannel(int position, NorvaSensor& sensor)
{
    NorvaBLEDriver& driver = *m_owner.m_driver;
    BLESensorPort port(m_owner);
    const int type = m_owner.GetInterfaceType();
    if (sensor.IsDigitalAdapterSensor())
        sensor.SetSamplePeriod(sensor.GetSamplePeriod(true));
    m_owner.m_anyChannelSampling = true;
    const int recordSize = sensor.GetRecordSize();
    double period = sensor.GetSamplePeriod(true);
    // A motion adapter streams at the pace of the sensor on its first input.
    if (NorvaSensor* followed = MotionAdapterPacing::PacingSensor(m_owner.GetHost(), &sensor)) {
        // The adapter takes over the period only; the carried sensor is prepared for zeroing by
        // its own flag, apart from the adapter's below.
        period = followed->GetSamplePeriod(true);
        if (followed->GetZeroOnStart())
            followed->PrepareStart();
    }
    if (sensor.GetZeroOnStart()) {
        if (type == kPortType && sensor.HasMeasurementSelect() &&
            !port.PortWrite(position, Bytes({kPortMeasurementSelect, kSelectZero, 0, 0, 0})))
            return false;
        sensor.PrepareStart();
    }
    sensor.ResetMeasurements();
    // Drops the step count of an earlier run; only the long-period branch below sets a new one.
    sensor.SetDecimation(0);
    if (type == kPortType && !driver.SetSampleSize(position, recordSize))
        return false;
    // A period of 0.05 s gives 50000 microseconds, fast and without decimation. One of 120 s gives
    // the 10 s step and decimation 12, so the sensor object keeps one record in twelve.
    const BLESamplingPlan::PeriodSetting setting = BLESamplingPlan::PeriodSettingFor(period);
    if (setting.decimation > 0) {
        if (!driver.SetSamplePeriod(position, setting.microseconds, recordSize, false))
            return false;
        sensor.SetDecimation(setting.decimation);
    } else {
        if (!driver.SetSamplePeriod(position, setting.microseconds, recordSize, sensor.GetSendResetCmd()))
            return false;
        if (!driver.SetCompression(position, setting.fast, 0))
            return false;
    }
    if (type == kZeroFlagType || type == kAccessoryType) {
        if (!driver.SendCommand(0, kCommandDevice, Bytes({0x01, sensor.GetZeroOnStart() ? 1 : 0}), kWaitMs))
            return false;
    }
    // The value read is thrown away, since the read is made for its effect on the sensor. Its
    // result is not checked, so a failure here does not end the preparation.
    if (sensor.IsZeroOnRead() && sensor.GetZeroOnStart()) {
        quint8 discard[kMaxSingleRead];
        if (type == kPortType)
            m_owner.ReadSensorMemoryCommand(position, std::min(recordSize, kMaxSingleRead), discard);
        else
            driver.ReadOneSample(position, discard, 16);
    }
    if (sensor.HasMeasurementSelect() && period > 0.0) {
        // The sensor's own rate: whole samples a second.
        QByteArray rate = Bytes({kPortMeasurementSelect});
        rate.resize(5);
        // One command byte is followed by a 4-byte little-endian integer: 0.02 s gives 50, and 0.3
        // s gives 3 because the fraction is cut. The cap keeps a tiny period within the integer's
        // range.
        qToLittleEndian<qint32>(qint32(std::min(1.0 / period, 2147483647.0)), rate.data() + 1);
        if (!port.PortWrite(position, rate))
            return false;
    }
    // Must follow the period commands: for a port type PrepareTrigger can set a period of its own,
    // which a later period command would overwrite.
    if (!port.PrepareTrigger(position, &sensor, period))
        return false;
    if (type != kPortType)
        m_owner.ResendRange(position);
    return WriteGains(position, sensor);
}

bool BLERunPreparation::WriteGains(int position, NorvaSensor& sensor)
{
    if (!sensor.SupportsGain())
        return true;
    const QVector<int> gains = sensor.GetGainList();
    const int first = sensor.GetGainIndex();
    // An index outside the list counts as no gain chosen: nothing is written and the run goes on.
    if (first < 0 || first >= gains.size())
        return true;
    if (!WriteGain(position, sensor, gains[first], 0))
        return false;
    const int second = sensor.GetSecondGainIndex();
    if (sensor.GetGainInputCount() > 1 && second >= 0 && second < gains.size() &&
        !WriteGain(position, sensor, gains[second], 1))
        return false;
    // Reached only when the gain writes have succeeded, so a refused gain leaves the old names.
    sensor.UpdateVoltageRangeNames();
    return true;
}

bool BLERunPreparation::WriteGain(int position, const NorvaSensor& sensor, int value, int input)
{
    if (!m_owner.m_driver || !m_owner.FindChannelEntry(&sensor))
        return false;
    // These sensors get the value alone; the two-input sensor below also needs the input number as
    // a third byte.
    if (sensor.CheckGroup6Channel())
        return BLESensorPort(m_owner).PortWrite(position, Bytes({kPortGain, value}));
    if (sensor.GetSensorId() == kTwoInputGainSensor)
        return BLESensorPort(m_owner).PortWrite(position, Bytes({kPortGain, value, input}));
    return true;
}
