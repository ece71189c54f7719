/*
 * Reads and sets sample periods on the hardware sensors, treating the sensor's own answer after a
 * change as the rate that counts. Single and all-sensor requests meet in ApplyRateToSensor, which
 * checks, announces, writes, reads back and announces again. ApplyRateToSensors goes to the
 * hardware directly, without events, state checks or an update of the remembered sensor and rate.
 * Data sources are resolved to sensors through the repository, and stepping only moves the
 * caller's value through the common rates.
 */
#include "ExperimentControl/ZSamplingRateService.h"

#include "ExperimentControl/ExperimentControlCodes.h"

#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Repository/IRepository.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "ExperimentControl/SamplingRateSelection.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZSamplingRateEventArgs.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <cfloat>

using namespace ExperimentControls;

namespace {

// A rate setter is running: events it raises may not set rates again.
int g_applyDepth = 0;

// Ties the depth counter to a scope, so each early return of the setter lowers it again. The
// counter belongs to the file, not to an object, so nested calls through another service instance
// are refused too.
class ApplyGuard
{
public:
    ApplyGuard() { ++g_applyDepth; }
    ~ApplyGuard() { --g_applyDepth; }
    ApplyGuard(const ApplyGuard&) = delete;
    ApplyGuard& operator=(const ApplyGuard&) = delete;
};

// Rates are not changed from outside while a run is taken or played back.
bool RatesAreHeld(RunState state)
{
    return state == WaitingForStart || state == Recording || state == PlayingBack;
}

SamplingRate SlowestRate()
{
    // The largest finite period serves as the start of a search for the fastest rate, so a sensor
    // with a shorter period replaces it.
    return SamplingRate(DBL_MAX, ExperimentControls::SecondsUnit);
}

} // namespace

ZSamplingRateService::ZSamplingRateService(ZExperimentControl& control) : m_control(control) {}

std::vector<SamplingRate> ZSamplingRateService::GetAvailableSamplingRates(const Zuzer::ISensor* sensor) const
{
    if (!sensor)
        return {};
    const bool burst =
        m_control.GetActiveSettings()->GetRecordingMode() == ExperimentControls::RecordingMode::FastMonitor;
    SamplingRate fastest(0.0, ExperimentControls::SecondsUnit);
    SensorRates::FastestRate(*sensor, burst, fastest);
    return StandardRatesBetween(SamplingRate(3600.0, ExperimentControls::SecondsUnit), fastest);
}

Zuzer::ISensor* ZSamplingRateService::FindSensorOfSource(const QUuid& sourceId) const
{
    ZData::IRepository* repository = m_control.Repository();
    ZData::IDataSource* source = repository ? repository->FindSensorMeasurement(sourceId) : nullptr;
    ZData::ISensorMeasurement* column = ZDataSourceKinds::Sensor(source);
    if (!column)
        return nullptr;
    // A measurement attached to the column leads straight to its sensor. The lookup by EUID is
    // used only for a column that has none, and a null id is not looked up.
    if (Zuzer::IMeasurement* measurement = column->GetHardwareMeasurement())
        return measurement->GetSensor();
    Zuzer::IZuzer* hardware = m_control.Hardware();
    const QUuid sensorId = column->GetSensorEUID();
    return hardware && !sensorId.isNull() ? hardware->FindSensorByEUID(sensorId) : nullptr;
}

SamplingRate ZSamplingRateService::GetSensorSamplingRate(const QUuid& sourceId) const
{
    Zuzer::ISensor* sensor = FindSensorOfSource(sourceId);
    return sensor ? SensorRates::CurrentRate(*sensor) : SamplingRate(DBL_MAX, 7936);
}

SamplingRate ZSamplingRateService::GetFastestHardwareRate() const
{
    // Without hardware, or with no sensor listed, this start value of DBL_MAX seconds is what the
    // caller gets.
    SamplingRate fastest = SlowestRate();
    Zuzer::IZuzer* hardware = m_control.Hardware();
    if (!hardware)
        return fastest;
    for (Zuzer::ISensor* sensor : hardware->GetChannelSensors()) {
        if (!sensor)
            continue;
        const SamplingRate rate = SensorRates::CurrentRate(*sensor);
        if (rate.IsFasterThan(fastest))
            fastest = rate;
    }
    return fastest;
}

int ZSamplingRateService::ApplyRateToSensor(Zuzer::ISensor& sensor, const SamplingRate& rate, bool apply,
                                            int value)
{
    // Must be tested before the guard below is created, since the guard itself raises the depth to
    // 1.
    if (g_applyDepth != 0)
        return Error::NotSupported;
    ApplyGuard guard;
    if (RatesAreHeld(m_control.GetState()))
        return Error::Ignored;
    // NaN, imaginary, 0 or unconvertible: nothing a sensor could take.
    const double period = UsablePeriod(rate);
    if (period <= 0.0)
        return Error::InvalidParameterValue;

    const QUuid sensorId = sensor.GetEUID();
    // The reference rate is undefined here because the fastest hardware rate is worked out only
    // after the sensor has been set.
    ZSamplingRateEventArgs changing(sensorId, rate, SamplingRate::Undefined(), value);
    m_control.SamplingRateChanging.Raise(m_control, changing);
    // Leaves before the sensor or the remembered values are touched, so a cancelled change has no
    // SamplingRateChanged after it.
    if (changing.IsCancelled())
        return Error::Ignored;

    SamplingRate newRate = rate;
    bool refused = false;
    // Without apply the sensor keeps its period: both events carry the requested rate, while the
    // remembered rate is still the one read from the sensor.
    if (apply) {
        refused = sensor.SetSamplePeriod(period) != 0;
        // Read back even after a refusal, so the event reports the period in force and not the one
        // asked for.
        newRate = SensorRates::CurrentRate(sensor);
    }
    // Taken after the write, so this sensor's new period counts in the comparison.
    const SamplingRate fastest = GetFastestHardwareRate();
    m_lastSensorId = sensorId;
    m_lastRate = SensorRates::CurrentRate(sensor);

    ZSamplingRateEventArgs changed(sensorId, newRate, fastest, value);
    m_control.SamplingRateChanged.Raise(m_control, changed);
    // The followers heard the period the sensor kept; the caller hears it was refused.
    return refused ? Error::HardwareError : Error::Ok;
}

int ZSamplingRateService::SetAllSamplingRates(SamplingRate rate, bool apply)
{
    if (RatesAreHeld(m_control.GetState()))
        return Error::Ignored;
    rate.ConvertTo(ExperimentControls::SecondsUnit);
    int result = Error::Ok;
    Zuzer::IZuzer* hardware = m_control.Hardware();
    const QVector<Zuzer::ISensor*> sensors =
        hardware ? hardware->GetChannelSensors() : QVector<Zuzer::ISensor*>();
    for (Zuzer::ISensor* sensor : sensors) {
        if (!sensor)
            continue;
        // A failure does not end the loop. If the second of three sensors refuses its period, the
        // third is still tried and HardwareError is returned at the end.
        const int applied = ApplyRateToSensor(*sensor, rate, apply, 0);
        if (applied == Error::Ok) {
            m_lastSensorId = sensor->GetEUID();
            m_lastRate = SensorRates::CurrentRate(*sensor);
        } else if (result == Error::Ok) {
            result = applied;
        }
    }
    // With no sensor remembered, GetLastSamplingRate returns the stored rate instead of asking one
    // sensor of the group.
    m_lastSensorId = QUuid();
    return result;
}

int ZSamplingRateService::SetSensorSamplingRate(const QUuid& sourceId, SamplingRate rate, bool apply)
{
    const RunState state = m_control.GetState();
    // Stricter than the check in ApplyRateToSensor: a call while waiting, recording or playing
    // back ends here with NotSupported, not Ignored.
    if (state != Stopped && state != Monitoring)
        return Error::NotSupported;
    Zuzer::ISensor* sensor = FindSensorOfSource(sourceId);
    if (!sensor)
        return Error::NotSupported;
    // A cancel (5), a nested call (2) and a refused period (13) reach the
    // caller as they are.
    return ApplyRateToSensor(*sensor, rate, apply, 0);
}

int ZSamplingRateService::GetLastSamplingRate(SamplingRate& rate) const
{
    Zuzer::IZuzer* hardware = m_control.Hardware();
    Zuzer::ISensor* sensor =
        hardware && !m_lastSensorId.isNull() ? hardware->FindSensorByEUID(m_lastSensorId) : nullptr;
    // A remembered sensor that the hardware still finds is asked again, so a period changed since
    // then by another path is seen.
    rate = sensor ? SensorRates::CurrentRate(*sensor) : m_lastRate;
    return Error::Ok;
}

int ZSamplingRateService::ApplyRateToSensors(SamplingRate& rate)
{
    Zuzer::IZuzer* hardware = m_control.Hardware();
    // Computed once before the loop, because the loop overwrites the rate; each sensor is thus
    // asked for the same period.
    const double period = UsablePeriod(rate);
    if (!hardware || period <= 0.0)
        return Error::Ok;
    const ZData::UnitType unit = rate.GetUnit();
    for (Zuzer::ISensor* sensor : hardware->GetChannelSensors()) {
        // A sensor that refuses the period is left out.
        if (!sensor || sensor->SetSamplePeriod(period) != 0)
            continue;
        SamplingRate actual = SensorRates::CurrentRate(*sensor);
        // Returns the result in the caller's unit: 10 Hz is requested as 0.1 s, and a sensor that
        // settles on 0.125 s gives back 8 Hz.
        actual.ConvertTo(unit);
        rate = actual;
    }
    return Error::Ok;
}

int ZSamplingRateService::StepToFasterCommonRate(SamplingRate& rate) const
{
    return StepCommonRate(rate, true);
}

int ZSamplingRateService::StepToSlowerCommonRate(SamplingRate& rate) const
{
    return StepCommonRate(rate, false);
}

int ZSamplingRateService::StepCommonRate(SamplingRate& rate, bool faster) const
{
    ZExperimentSettings* active = m_control.GetActiveSettingsOrNull();
    if (!active)
        return Error::ItemDoesNotExist;
    // The step is made on a copy, so the caller's rate stays as it was when no move is possible.
    SamplingRate stepped = rate;
    const SamplingRates rates = active->GetCommonSamplingRates();
    const bool moved = faster ? NextFasterRate(rates, stepped) : NextSlowerRate(rates, stepped);
    // A step that lands on an equal period, perhaps written in another unit, counts as no move.
    if (!moved || stepped.IsSamePeriod(rate))
        return Error::Ignored;
    rate = stepped;
    return Error::Ok;
}
