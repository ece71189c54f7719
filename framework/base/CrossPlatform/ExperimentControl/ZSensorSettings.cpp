/*
 * Keeps the rate chosen for one sensor together with the list of standard rates between that
 * sensor's slowest and fastest limits. A step takes a neighbour from the list and hands it to the
 * owning experiment settings, which are looked up by id on each call; the setter writes the rate
 * here and in the linked entries. Commands and linking find the sensor by id in the hardware
 * manager, whereas limits and name are read through the stored pointer, which therefore has to be
 * rebound when the sensor returns as another object.
 */
#include "ExperimentControl/ZSensorSettings.h"

#include "ExperimentControl/SamplingRateSelection.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDebug>

#include <cfloat>

using namespace ExperimentControls;

namespace {

// Fast monitoring is the active settings' recording mode.
bool IsFastMonitoring()
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    return control && control->GetActiveSettings()->GetRecordingMode() == RecordingMode::FastMonitor;
}

// The sensor of that id as the hardware manager knows it now, or null.
Zuzer::ISensor* FindSensor(const QUuid& sensorId)
{
    Zuzer::IZuzer* hardware = Zuzer::IZuzer::GetCurrent();
    return hardware ? hardware->FindSensorByEUID(sensorId) : nullptr;
}

} // namespace

ZSensorSettings::ZSensorSettings(int settingsId, Zuzer::ISensor& sensor)
    : m_rate(SensorRates::DefaultRate(sensor)), m_trueRate(SamplingRate::Undefined()), m_sensor(&sensor),
      m_sensorId(sensor.GetEUID()), m_settingsId(settingsId)
{
    RebuildAvailableRates();
}

ZSensorSettings::~ZSensorSettings()
{
    // Linked entries hold plain pointers to this object, so a link left behind would let their
    // next rate change write into freed memory.
    UnlinkAll();
}

std::unique_ptr<ZSensorSettings> ZSensorSettings::Clone(int settingsId) const
{
    auto clone = std::make_unique<ZSensorSettings>(settingsId, *m_sensor);
    clone->m_sensorFlag = m_sensorFlag;
    clone->m_rate = m_rate;
    clone->m_trueRate = m_trueRate;
    clone->RebuildAvailableRates();
    return clone;
}

bool ZSensorSettings::GetSensorFlag() const
{
    return m_sensor->QueryFlag();
}

void ZSensorSettings::SetSamplingRate(SamplingRate rate, bool)
{
    // A call that arrives while an update runs is dropped, not queued, so the outer call's rate
    // stands.
    if (m_updateDepth != 0)
        return;
    m_updateDepth = 1;
    m_rate = rate;
    // The linked entries' fields are written directly instead of through their setters. The rate
    // thus travels one link: an entry linked to a partner but not to this one is not reached.
    for (ZSensorSettings* linked : m_linked) {
        linked->m_rate = rate;
        linked->RebuildAvailableRates();
    }
    RebuildAvailableRates();
    if (rate.ToDouble() == 0.0)
        qDebug().noquote() << QStringLiteral("ZSensorSettings::SetSamplingRate") << __FILE__ << __LINE__;
    m_updateDepth = 0;
}

bool ZSensorSettings::CanRunSensorCommand() const
{
    Zuzer::ISensor* sensor = FindSensor(m_sensorId);
    return sensor && sensor->IsCommandAvailable();
}

void ZSensorSettings::RunSensorCommand()
{
    if (!CanRunSensorCommand())
        return;
    if (Zuzer::ISensor* sensor = FindSensor(m_sensorId))
        sensor->RunCommand();
}

ZExperimentSettings* ZSensorSettings::ChangeableOwner() const
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    ZExperimentSettings* owner = control ? control->FindSettings(m_settingsId) : nullptr;
    if (!owner || !owner->CanChangeSamplingRate())
        return nullptr;
    // The settings of a recording or playback in progress stay as they are.
    const RunState state = control->GetState();
    if (control->GetActiveSettingsId() == control->GetRunSettingsId() &&
        (state == WaitingForStart || state == Recording || state == PlayingBack))
        return nullptr;
    return owner;
}

bool ZSensorSettings::CanStep(bool faster) const
{
    if (!ChangeableOwner())
        return false;
    SamplingRate rate = m_rate;
    // The step is tried on a copy, so asking leaves the chosen rate as it is.
    if (!(faster ? StepFaster(m_availableRates, rate) : StepSlower(m_availableRates, rate)))
        return false;
    // A step that succeeds but does not land strictly beyond the current rate in the wanted
    // direction counts as no step.
    return faster ? rate.IsFasterThan(m_rate) : rate.IsSlowerThan(m_rate);
}

void ZSensorSettings::Step(bool faster)
{
    if (!CanStep(faster))
        return;
    ZExperimentSettings* owner = ChangeableOwner();
    SamplingRate rate = m_rate;
    // The rate goes to the owner and m_rate is not written here, because the owner is the one that
    // announces changes and deals with the hardware.
    if (faster ? StepFaster(m_availableRates, rate) : StepSlower(m_availableRates, rate))
        owner->SetSensorSamplingRate(m_sensor, rate);
}

void ZSensorSettings::IncreaseSamplingRate()
{
    Step(true);
}

void ZSensorSettings::DecreaseSamplingRate()
{
    Step(false);
}

bool ZSensorSettings::CanIncreaseSamplingRate() const
{
    return CanStep(true);
}

bool ZSensorSettings::CanDecreaseSamplingRate() const
{
    return CanStep(false);
}

// Applies at most one limit, the slowest first, and skips a limit the sensor does not report. With
// limits of 1 Hz and 100 Hz, 500 Hz passes the first test and becomes 100 Hz in the second. The
// burst limit is used whatever the recording mode, and the answer is true whether or not the rate
// changed.
bool ZSensorSettings::ClampToSensor(SamplingRate& rate) const
{
    SamplingRate limit;
    if (SensorRates::SlowestRate(*m_sensor, limit) && rate.IsSlowerThan(limit))
        rate = limit;
    else if (SensorRates::FastestRate(*m_sensor, true, limit) && limit.IsSlowerThan(rate))
        rate = limit;
    return true;
}

QString ZSensorSettings::ToString() const
{
    return QStringLiteral("[") + m_sensor->GetName() + QStringLiteral("], SR = ") + m_rate.ToString();
}

void ZSensorSettings::RebindSensor(Zuzer::ISensor& sensor)
{
    // The stored id is not refreshed, so the new object must carry the same id; links and lookups
    // are keyed by it.
    m_sensor = &sensor;
}

void ZSensorSettings::RebuildAvailableRates()
{
    // The results of both limit queries are ignored, so these starting values remain the bounds
    // wherever a query leaves its argument untouched.
    SamplingRate slowest(DBL_MAX, 256);
    SensorRates::SlowestRate(*m_sensor, slowest);
    SamplingRate fastest(0.0, 256);
    SensorRates::FastestRate(*m_sensor, IsFastMonitoring(), fastest);
    m_availableRates = StandardRatesBetween(slowest, fastest);
}

void ZSensorSettings::SetRateClamped(SamplingRate rate)
{
    ClampToSensor(rate);
    m_rate = rate;
}

void ZSensorSettings::LinkIfShared(ZSensorSettings* other)
{
    if (!other || other == this)
        return;
    Zuzer::ISensor* mine = FindSensor(m_sensorId);
    Zuzer::ISensor* theirs = FindSensor(other->m_sensorId);
    if (!mine || !theirs || !mine->GetRateLinkedSensors().contains(theirs))
        return;
    // The map is keyed by sensor id, so a later object for the same sensor replaces the earlier
    // one. The rate flows from this entry to the other, which makes it matter on which of the two
    // the call is made.
    m_linked.insert(other->m_sensorId, other);
    other->m_linked.insert(m_sensorId, this);
    other->m_rate = m_rate;
}

void ZSensorSettings::UnlinkAll()
{
    for (ZSensorSettings* linked : m_linked) {
        // The partner may by now hold a newer object under the same sensor id; that link has to
        // survive, so only a link to this very object is removed.
        if (linked->m_linked.value(m_sensorId) == this)
            linked->m_linked.remove(m_sensorId);
    }
    m_linked.clear();
}

bool ZSensorSettings::IsLinkedWith(const ZSensorSettings& other) const
{
    // A missing key yields null, which never equals an address, and another object with the same
    // sensor id does not count as linked.
    return m_linked.value(other.m_sensorId) == &other;
}
