/*
 * Keeps one set of experiment settings: the common sampling rate, the sensors' own rates,
 * recording mode, playback state and the start and stop conditions. Setters store a value and then
 * tell subscribers through Raise; changes made in a sensor's entry come back through the handlers
 * that Adopt attaches. Rates for sensors go through SetSensorsSamplingRate, which also writes them
 * to the hardware when editing is allowed. Saving, playback and sensors that come and go are left
 * to helper objects working on the set. Control and hardware are looked up on each use, and either
 * may be absent.
 */
#include "ExperimentControl/ZExperimentSettings.h"

#include "ExperimentControl/ExperimentControlCodes.h"

#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/Repository/IRepositoryRunControl.h"
#include "ExperimentControl/SamplingRateSelection.h"
#include "ExperimentControl/ZCommonSamplingRateRangeEventArgs.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentSettingsPersistence.h"
#include "ExperimentControl/ZRunManager.h"
#include "ExperimentControl/ZSettingsPlayback.h"
#include "ExperimentControl/ZSettingsSensorRoster.h"
#include "ExperimentControl/ZStartStopCondition.h"
#include "ExperimentControl/ZTriggerManager.h"
#include "HardwareInterfaces/IFrameMode.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDebug>

#include <cfloat>
#include <limits>

using namespace ExperimentControls;
using Namespaces::ZNumberedObjectID;

namespace {

// The one owner of the default settings. It is a local static, so it exists from its first use
// regardless of initialization order between source files.
std::unique_ptr<ZExperimentSettings>& DefaultSettingsSlot()
{
    static std::unique_ptr<ZExperimentSettings> settings;
    return settings;
}

// The default settings got their common rate from the sensors.
bool& DefaultRateApplied()
{
    static bool applied = false;
    return applied;
}

ZExperimentControl* Control()
{
    return ZExperimentControl::GetCurrent();
}

Zuzer::IZuzer* Hardware()
{
    return Zuzer::IZuzer::GetCurrent();
}

QVector<Zuzer::ISensor*> InterfaceSensors()
{
    Zuzer::IZuzer* hardware = Hardware();
    return hardware ? hardware->GetChannelSensors() : QVector<Zuzer::ISensor*>();
}

// The interface sensors that report ready.
QVector<Zuzer::ISensor*> ReadySensors()
{
    QVector<Zuzer::ISensor*> ready;
    for (Zuzer::ISensor* sensor : InterfaceSensors()) {
        if (sensor && sensor->IsReady())
            ready.push_back(sensor);
    }
    return ready;
}

// Looks at the active set's mode, not at that of the set whose rates are being worked out.
bool IsFastMonitoring()
{
    ZExperimentControl* control = Control();
    return control && control->GetActiveSettings()->GetRecordingMode() == RecordingMode::FastMonitor;
}

} // namespace

// ---- construction ----

ZExperimentSettings::ZExperimentSettings(int settingsId)
    : m_settingsId(settingsId), m_commonRate(DefaultCommonSamplingRate()),
      m_startCondition(std::make_unique<ZStartStopCondition>()),
      m_stopCondition(std::make_unique<ZStartStopCondition>()),
      m_persistence(std::make_unique<ZExperimentSettingsPersistence>(*this))
{
    // A set with an id follows the current run and the hardware, and has its list of common rates
    // from the start.
    FollowControl(true);
    FollowHardware();
    RebuildCommonSamplingRates();
}

// Used for the default settings and for the run copy. Neither follows the current run or the
// hardware. The common rates must not be rebuilt here: that asks for the active settings, which
// with no active set are the default ones, and these are not in their slot until this constructor
// has returned, so construction would start over without end.
ZExperimentSettings::ZExperimentSettings()
    : m_settingsId(0), m_commonRate(DefaultCommonSamplingRate()),
      m_startCondition(std::make_unique<ZStartStopCondition>()),
      m_stopCondition(std::make_unique<ZStartStopCondition>()),
      m_persistence(std::make_unique<ZExperimentSettingsPersistence>(*this))
{
    FollowControl(false);
}

ZExperimentSettings::~ZExperimentSettings() = default;

void ZExperimentSettings::Save(QDomElement& element)
{
    m_persistence->Save(element);
}

void ZExperimentSettings::Load(const QDomElement& element)
{
    BusyScope busy(*this);
    m_persistence->Load(element);
}

int ZExperimentSettings::GetUnmatchedSensorSettingsCount() const
{
    return m_persistence->GetUnmatchedSensorSettingsCount();
}

// A null manager is ignored without an event. Otherwise TriggersChanged is raised at once, and
// again whenever the manager's condition changes.
void ZExperimentSettings::AttachTriggerManager(ZTriggerManager* manager)
{
    if (!manager)
        return;
    manager->ConditionChanged.AddHandler(MakeDelegate(this, &ZExperimentSettings::OnTriggerManagerChanged));
    Raise(TriggersChanged);
}

void ZExperimentSettings::DetachTriggerManager(ZTriggerManager* manager)
{
    if (!manager)
        return;
    manager->ConditionChanged.RemoveHandler(
        MakeDelegate(this, &ZExperimentSettings::OnTriggerManagerChanged));
    Raise(TriggersChanged);
}

void ZExperimentSettings::OnTriggerManagerChanged(Conditions::ICondition&, Conditions::ZConditionEventArgs&)
{
    Raise(TriggersChanged);
}

// If there is no control yet, nothing is subscribed and no later attempt is made here, so the
// control has to exist before the set does. withCurrentRun is false for sets built without an id.
void ZExperimentSettings::FollowControl(bool withCurrentRun)
{
    ZExperimentControl* control = Control();
    if (!control)
        return;
    if (withCurrentRun)
        control->CurrentRunChanged.AddHandler(MakeDelegate(this, &ZExperimentSettings::OnCurrentRunChanged));
    control->RunDeleted.AddHandler(MakeDelegate(this, &ZExperimentSettings::OnRunDeleted));
    control->RunRestored.AddHandler(MakeDelegate(this, &ZExperimentSettings::OnRunRestored));
}

void ZExperimentSettings::FollowHardware()
{
    Zuzer::IZuzer* hardware = Hardware();
    if (!hardware)
        return;
    // A newly assigned period goes to the check of the sensor's limits, a changed one to the
    // handler that takes over the sensor's current rate.
    hardware->SensorPeriodAssigned.AddHandler(
        MakeDelegate(this, &ZExperimentSettings::OnSensorLimitsChanged));
    hardware->SensorPeriodChanged.AddHandler(
        MakeDelegate(this, &ZExperimentSettings::OnSensorSamplingRateChanged));
}

// ---- the default settings and the common-rate range ----

ZExperimentSettings* ZExperimentSettings::GetDefaultSettings()
{
    // Built on first request, and again on the first request after DeleteDefaultSettings.
    if (!DefaultSettingsSlot())
        DefaultSettingsSlot().reset(new ZExperimentSettings());
    return DefaultSettingsSlot().get();
}

// Pointers handed out earlier by GetDefaultSettings are invalid after this. The flag is cleared
// too, so that InitStandardRates gives the next default settings their rate again.
void ZExperimentSettings::DeleteDefaultSettings()
{
    DefaultSettingsSlot().reset();
    DefaultRateApplied() = false;
}

void ZExperimentSettings::InitStandardRates()
{
    if (DefaultRateApplied())
        return;
    StandardSamplingRates();
    // Written straight to the field, so CommonSamplingRateChanged is not raised.
    GetDefaultSettings()->m_commonRate = DefaultCommonRate();
    DefaultRateApplied() = true;
}

// The slowest of the sensors' default rates, so that no sensor has to run faster than its own
// default: defaults of 0.1 s and 2 s give 2 s. Without sensors the built-in default is used.
SamplingRate ZExperimentSettings::DefaultCommonRate()
{
    const QVector<Zuzer::ISensor*> sensors = InterfaceSensors();
    if (sensors.isEmpty())
        return DefaultCommonSamplingRate();
    // The start value must be faster than any real rate, so that the first sensor replaces it.
    SamplingRate slowest(DBL_MAX, 7936);
    for (Zuzer::ISensor* sensor : sensors) {
        if (!sensor)
            continue;
        const SamplingRate rate = SensorRates::DefaultRate(*sensor);
        if (rate.IsSlowerThan(slowest))
            slowest = rate;
    }
    return slowest;
}

// Starts at the fast end of the standard rates and lets each ready sensor pull it down. Sensors
// that manage 1000 and 50 samples per second give 50. A sensor without a known limit does not
// count.
SamplingRate ZExperimentSettings::getFastestCommonSamplingRate()
{
    SamplingRate fastest = StandardSamplingRates().back();
    const bool burst = IsFastMonitoring();
    for (Zuzer::ISensor* sensor : ReadySensors()) {
        SamplingRate limit;
        if (SensorRates::FastestRate(*sensor, burst, limit) && limit.IsSlowerThan(fastest))
            fastest = limit;
    }
    return fastest;
}

// The mirror image: starts at the slow end, and a sensor that cannot go that slow moves the limit
// up.
SamplingRate ZExperimentSettings::getSlowestCommonSamplingRate()
{
    SamplingRate slowest = StandardSamplingRates().front();
    for (Zuzer::ISensor* sensor : ReadySensors()) {
        SamplingRate limit;
        if (SensorRates::SlowestRate(*sensor, limit) && slowest.IsSlowerThan(limit))
            slowest = limit;
    }
    return slowest;
}

// ---- simple properties ----

bool ZExperimentSettings::IsActive() const
{
    ZExperimentControl* control = Control();
    // Without a control, only a set with id 0 counts as active.
    return control ? control->GetActiveSettingsId() == m_settingsId : m_settingsId == 0;
}

// The set stays marked busy while the subscribers run. SensorSamplingRateChanged does not come
// through here, since its sender is the control.
void ZExperimentSettings::Raise(ZEvent<IExperimentSettings&, ZExperimentSettingsEventArgs&>& event)
{
    BusyScope busy(*this);
    ZExperimentSettingsEventArgs args(m_settingsId);
    event.Raise(*this, args);
}

// Neither checks the rate against the sensors' limits nor compares it with the old one, so the
// event is raised even for an unchanged rate. Callers limit the rate first.
void ZExperimentSettings::SetCommonSamplingRate(SamplingRate rate)
{
    m_commonRate = rate;
    Raise(CommonSamplingRateChanged);
}

void ZExperimentSettings::SetRecordingMode(int mode)
{
    if (mode == m_recordingMode)
        return;
    Zuzer::IZuzer* hardware = Hardware();
    // The frame mode is switched before the new mode is stored and announced. Without hardware the
    // mode is still stored, and Activate applies it later.
    if (Zuzer::IFrameMode* frameMode = hardware ? hardware->GetTriggerState() : nullptr)
        frameMode->SetBurst(mode == RecordingMode::FastMonitor);
    m_recordingMode = mode;
    Raise(RecordingModeChanged);
}

void ZExperimentSettings::SetNoHardwareFlag(bool flag)
{
    m_noHardware = flag;
    Raise(NoHardwareFlagChanged);
}

// A null id clears the target. An id that is unknown or not selectable leaves the earlier target
// in place, without an error or event.
void ZExperimentSettings::SetTargetSensor(const QUuid& sensorId)
{
    if (!sensorId.isNull()) {
        Zuzer::IZuzer* hardware = Hardware();
        Zuzer::ISensor* sensor = hardware ? hardware->FindSensorByEUID(sensorId) : nullptr;
        if (!sensor || !SensorRates::IsSelectable(*sensor))
            return;
        qDebug().noquote() << QStringLiteral("ZExperimentSettings::SetTargetSensor : ") + sensor->GetName();
    }
    m_targetSensor = sensorId;
}

// Turning the common rate on is refused silently when CanUseCommonSamplingRate says no; turning it
// off always works.
void ZExperimentSettings::SetUseCommonSamplingRate(bool use)
{
    if (use == m_useCommonRate || (use && !CanUseCommonSamplingRate()))
        return;
    m_useCommonRate = use;
    // Both selections belong to the mode being left, so they are cleared in either direction.
    m_targetSensor = QUuid();
    m_activeSensor = QUuid();
    Raise(CommonSamplingRateChanged);
}

std::vector<SamplingRate> ZExperimentSettings::GetStandardSamplingRates() const
{
    return StandardSamplingRates();
}

ISensorSettings* ZExperimentSettings::GetActiveSensorSettings() const
{
    return m_activeSensor.isNull() ? nullptr : m_sensorSettings.Find(m_activeSensor);
}

Zuzer::ISensor* ZExperimentSettings::GetActiveSensor() const
{
    ISensorSettings* entry = GetActiveSensorSettings();
    return entry ? entry->GetSensor() : nullptr;
}

// True when stopped, or when monitoring with the active set. It compares the control's two ids and
// does not look at this set's own id.
bool ZExperimentSettings::CanEdit() const
{
    ZExperimentControl* control = Control();
    if (!control)
        return false;
    if (control->GetState() == Stopped)
        return true;
    return control->GetState() == Monitoring && control->GetRunSettingsId() == control->GetActiveSettingsId();
}

QString ZExperimentSettings::ToString() const
{
    QString text = QStringLiteral("EC::Settings ID = %1, Common SR = %2, UseCommon = %3, Recording mode = %4")
                       .arg(m_settingsId)
                       .arg(m_commonRate.ToString())
                       .arg(m_useCommonRate ? 1 : 0)
                       .arg(RecordingMode::GetName(m_recordingMode));
    if (Zuzer::IZuzer* hardware = Hardware(); hardware && !m_activeSensor.isNull()) {
        if (Zuzer::ISensor* sensor = hardware->FindSensorByEUID(m_activeSensor))
            text += QStringLiteral(", Active Sensor = ") + sensor->GetName();
    }
    return text + QLatin1Char('\n') + m_sensorSettings.ToString();
}

// ---- the common rate ----

bool ZExperimentSettings::CanUseCommonSamplingRate() const
{
    ZExperimentControl* control = Control();
    if (!control)
        return false;
    // With the control's settings flag set, a single ready sensor has no use for a common rate.
    if (control->GetSettingsFlag() && ReadySensors().size() == 1)
        return false;
    const RunState state = control->GetState();
    // Exactly one sensor entry rules the common rate out, but a set with no entries still passes.
    return (state == Stopped || state == Recording || state == Monitoring) && !m_commonRates.empty() &&
           m_sensorSettings.GetCount() != 1;
}

// When stopped only the active set may change; when monitoring any set may, unless one of its
// triggers has started. In the other states the rate is fixed.
bool ZExperimentSettings::CanChangeSamplingRate() const
{
    ZExperimentControl* control = Control();
    if (!control)
        return false;
    switch (control->GetState()) {
    case Stopped:
        return IsActive();
    case Monitoring:
        // Not while a trigger of these settings runs.
        for (ZTriggerManager* manager : control->GetTriggerManagers(m_settingsId)) {
            if (manager->IsStarted())
                return false;
        }
        return true;
    default:
        return false;
    }
}

// Does nothing while the active set is the one in use by a run that waits, records or plays back.
void ZExperimentSettings::IncreaseCommonSamplingRate()
{
    ZExperimentControl* control = Control();
    if (control && control->GetActiveSettingsId() == control->GetRunSettingsId() &&
        (control->GetState() == WaitingForStart || control->GetState() == Recording ||
         control->GetState() == PlayingBack))
        return;
    // Steps a copy. At the end of the list StepFaster fails, and then nothing is stored or raised.
    SamplingRate rate = m_commonRate;
    if (StepFaster(m_commonRates, rate))
        SetCommonSamplingRate(rate);
}

void ZExperimentSettings::DecreaseCommonSamplingRate()
{
    ZExperimentControl* control = Control();
    if (control && control->GetActiveSettingsId() == control->GetRunSettingsId() &&
        (control->GetState() == WaitingForStart || control->GetState() == Recording ||
         control->GetState() == PlayingBack))
        return;
    SamplingRate rate = m_commonRate;
    if (StepSlower(m_commonRates, rate))
        SetCommonSamplingRate(rate);
}

bool ZExperimentSettings::CanIncreaseCommonSamplingRate() const
{
    // A trial step on a copy; the stored rate does not change.
    SamplingRate rate = m_commonRate;
    return CanChangeSamplingRate() && StepFaster(m_commonRates, rate);
}

bool ZExperimentSettings::CanDecreaseCommonSamplingRate() const
{
    SamplingRate rate = m_commonRate;
    return CanChangeSamplingRate() && StepSlower(m_commonRates, rate);
}

void ZExperimentSettings::RebuildCommonSamplingRates()
{
    // The list depends on which sensors are ready and on the active recording mode, so it is stale
    // once either changes.
    m_commonRates = StandardRatesBetween(getSlowestCommonSamplingRate(), getFastestCommonSamplingRate());
}

// Rebuilds the list of common rates and fits the common rate to the ready sensors. How it is
// fitted depends on the number of ready sensors and on the reason. Both the rate and the range
// events are raised even if nothing changed.
void ZExperimentSettings::UpdateCommonSamplingRate(int reason, Zuzer::ISensor* sensor)
{
    BusyScope busy(*this);
    RebuildCommonSamplingRates();
    SamplingRate common = m_commonRate;
    const SamplingRate fastest = getFastestCommonSamplingRate();
    const SamplingRate slowest = getSlowestCommonSamplingRate();

    const QVector<Zuzer::ISensor*> ready = ReadySensors();
    // The list has been rebuilt by now, but the rate stays and no event is raised.
    if (ready.isEmpty())
        return;
    if (ready.size() == 1) {
        // Without a sensor named, the one ready sensor gives its default.
        Zuzer::ISensor* defaultsFrom = sensor ? sensor : ready.front();
        // Compares periods, so the slowest rate has the longest. With limits of 10 s and 0.01 s, a
        // common period of 1 s is kept, while 20 s is replaced by the sensor's default rather than
        // by the nearest limit.
        const bool within = slowest.ComparePeriod(common) >= 0 && common.ComparePeriod(fastest) >= 0;
        if (!within)
            common = SensorRates::DefaultRate(*defaultsFrom);
    } else if (reason == 2) {
        // Reason 2 starts from the named sensor's own rate and then limits it to the range of all
        // ready sensors: 100 samples per second in a range of 1 to 50 becomes 50.
        if (ZSensorSettings* entry = sensor ? m_sensorSettings.Find(sensor->GetEUID()) : nullptr)
            common = entry->GetSamplingRate();
        if (common.IsSlowerThan(slowest))
            common = slowest;
        if (fastest.IsSlowerThan(common))
            common = fastest;
    } else if (sensor && (reason == 0 || reason == 3 || reason == 4)) {
        // Here only the named sensor's limits count. For other reasons, or without a sensor, the
        // common rate stays as it was.
        SamplingRate limit;
        if (SensorRates::FastestRate(*sensor, true, limit) && limit.IsSlowerThan(common))
            common = limit;
        if (SensorRates::SlowestRate(*sensor, limit) && limit.ComparePeriod(common) < 0)
            common = limit;
    }
    SetCommonSamplingRate(common);
    if (ZExperimentControl* control = Control()) {
        ZCommonSamplingRateRangeEventArgs args(slowest, fastest);
        control->CommonSamplingRateRangeChanged.Raise(*control, args);
    }
}

// Fewer than two entries do not count as sharing. The output is written only on success, so the
// caller's value survives a false result.
bool ZExperimentSettings::AllSensorsShareRate(SamplingRate& rate) const
{
    const std::vector<ZSensorSettings*> entries = m_sensorSettings.GetEntries();
    if (entries.size() < 2)
        return false;
    const SamplingRate first = entries.front()->GetSamplingRate();
    for (const ZSensorSettings* entry : entries) {
        if (!entry->GetSamplingRate().IsSamePeriod(first))
            return false;
    }
    rate = first;
    return true;
}

// A null id goes back to the common rate, while an id without an entry is ignored.
void ZExperimentSettings::SetActiveSensorSettingsById(const QUuid& sensorId, bool apply)
{
    if (sensorId.isNull()) {
        SetActiveSensorSettings(nullptr, apply);
        return;
    }
    if (ZSensorSettings* entry = m_sensorSettings.Find(sensorId))
        SetActiveSensorSettings(entry, apply);
}

// An entry makes its sensor the active one and turns the common rate off; null does the reverse.
// apply carries rates across the switch: the common rate to every sensor on the way in, a rate all
// sensors share to the common rate on the way out.
void ZExperimentSettings::SetActiveSensorSettings(ISensorSettings* entry, bool apply)
{
    BusyScope busy(*this);
    if (entry) {
        Zuzer::ISensor* sensor = entry->GetSensor();
        const QUuid sensorId = sensor ? sensor->GetEUID() : QUuid();
        // Only an entry held by this very set is accepted, so one from another set is ignored even
        // if it is for the same sensor. Choosing the active sensor again has no effect and raises
        // nothing.
        if (sensorId.isNull() || sensorId == m_activeSensor || m_sensorSettings.Find(sensorId) != entry)
            return;
        m_activeSensor = sensorId;
        m_useCommonRate = false;
        if (apply) {
            for (ZSensorSettings* each : m_sensorSettings.GetEntries())
                each->SetSamplingRate(m_commonRate, false);
        }
        Raise(ActiveSensorSettingsChanged);
        return;
    }
    SamplingRate shared;
    if (apply && AllSensorsShareRate(shared)) {
        m_commonRate = shared;
    } else if (ZSensorSettings* active =
                   m_activeSensor.isNull() ? nullptr : m_sensorSettings.Find(m_activeSensor)) {
        // Without a shared rate, the sensor that was active supplies the common rate, limited to
        // what all ready sensors can do.
        UpdateCommonSamplingRate(2, active->GetSensor());
    }
    m_activeSensor = QUuid();
    m_useCommonRate = true;
    // The common rate must be final at this point, because each entry now takes its rate from it.
    for (ZSensorSettings* each : m_sensorSettings.GetEntries())
        each->SetRateClamped(m_commonRate);
    Raise(ActiveSensorSettingsChanged);
}

// ---- sensor rates ----

void ZExperimentSettings::SetSensorSamplingRate(Zuzer::ISensor* sensor, SamplingRate rate)
{
    // The rate is a copy here, so the caller does not learn which period the hardware took.
    SetSensorsSamplingRate(QVector<Zuzer::ISensor*>{sensor}, rate);
}

// Gives the sensors one rate, and hands back through the reference the rate that was really set.
// If the change is refused, the caller's value is untouched.
void ZExperimentSettings::SetSensorsSamplingRate(const QVector<Zuzer::ISensor*>& sensors, SamplingRate& rate)
{
    // The depth stops re-entry: setting periods and raising events below can lead back here
    // through subscribers.
    if (!CanChangeSamplingRate() || m_rateUpdateDepth != 0)
        return;
    SamplingRate chosen = rate;
    // In common mode the rate must suit all the given sensors before any of them gets it.
    if (m_useCommonRate)
        ClampToSensors(sensors, chosen);
    // NaN, imaginary or no period at all: nothing to give a sensor or keep.
    if (UsablePeriod(chosen) <= 0.0)
        return;
    rate = chosen;
    BusyScope busy(*this);
    m_rateUpdateDepth = 1;

    Zuzer::IZuzer* hardware = Hardware();
    const bool sampling = hardware && hardware->IsSampling();
    const bool editable = CanEdit();
    // Sampling is paused while the periods change and resumed after the last sensor. Both steps
    // test the same two values, taken once, so a stop is matched by a start.
    if (sampling && editable)
        hardware->StopSampling(false, true);
    ZExperimentControl* control = Control();
    for (Zuzer::ISensor* sensor : sensors) {
        ZSensorSettings* entry = sensor ? m_sensorSettings.Find(sensor->GetEUID()) : nullptr;
        if (!entry)
            continue;
        // Not editable here means monitoring with a run set other than the active one. Then only
        // the stored entry changes and the hardware is left alone.
        if (editable) {
            // The period taken by one sensor is carried on to the next. If 0.1 s is asked for and
            // the first sensor takes 0.125 s, the second is asked for 0.125 s, and the caller gets
            // the last result.
            sensor->SetSamplePeriod(UsablePeriod(rate));
            // The rate becomes the period the hardware took, when it reports one.
            if (const SamplingRate taken = SensorRates::CurrentRate(*sensor); UsablePeriod(taken) > 0.0)
                rate = taken;
            if (sampling && control && control->RunControl())
                control->RunControl()->NotifySamplingRateChanged();
        }
        entry->SetSamplingRate(rate, false);
    }
    if (sampling && editable)
        hardware->StartSampling(true);

    // The null id stands for the whole group, and the new rate is passed as the old one too. The
    // depth is reset only after both events, so subscribers cannot start another change from
    // inside them.
    RaiseSensorSamplingRateChanged(QUuid(), rate, rate);
    Raise(SettingsChanged);
    m_rateUpdateDepth = 0;
}

// The control is the sender, so without one there is no event; the set itself travels in the
// arguments.
void ZExperimentSettings::RaiseSensorSamplingRateChanged(const QUuid& sensorId, const SamplingRate& oldRate,
                                                         const SamplingRate& newRate)
{
    ZExperimentControl* control = Control();
    if (!control)
        return;
    BusyScope busy(*this);
    Conditions::ZSensorSamplingRateEventArgs args(sensorId, oldRate, newRate, this);
    SensorSamplingRateChanged.Raise(*control, args);
}

void ZExperimentSettings::OnSensorLimitsChanged(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor || !SensorRates::CanSample(*sensor))
        return;
    BusyScope busy(*this);
    if (ZSensorSettings* entry = m_sensorSettings.Find(sensor->GetEUID())) {
        SamplingRate fastest;
        // An entry faster than the sensor's fastest rate drops to that rate, for example from 100
        // to 50 samples per second. Otherwise the rate stays and only the choices are rebuilt.
        if (!SensorRates::FastestRate(*sensor, true, fastest) ||
            !entry->GetSamplingRate().IsFasterThan(fastest))
            entry->RebuildAvailableRates();
        else
            entry->SetSamplingRate(fastest, false);
    }
    Raise(SettingsChanged);
}

void ZExperimentSettings::OnSensorSamplingRateChanged(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    // Only the active set follows the hardware; the others keep the rates stored in them.
    if (!IsActive())
        return;
    BusyScope busy(*this);
    if (ZSensorSettings* entry = sensor ? m_sensorSettings.Find(sensor->GetEUID()) : nullptr) {
        SamplingRate rate = SensorRates::CurrentRate(*sensor);
        // The entry keeps its own unit, so a period reported by the hardware does not change how
        // the rate is expressed.
        rate.ConvertTo(entry->GetSamplingRate().GetUnit());
        entry->SetSamplingRate(rate, false);
    }
    Raise(SettingsChanged);
}

void ZExperimentSettings::OnSensorSamplingRateChanging(IExperimentControl&,
                                                       Conditions::ZSensorSamplingRateEventArgs& args)
{
    ZExperimentControl* control = Control();
    const RunState state = control ? control->GetState() : Stopped;
    const bool changingState = control && control->IsChangingState();
    // A rate change is vetoed while a run using this set waits or records. During a state
    // transition it is let through, since the transition may have to set rates itself.
    if ((state == WaitingForStart || state == Recording) && !changingState &&
        control->GetRunSettingsId() == m_settingsId) {
        args.SetVeto(true);
        return;
    }
    Raise(SettingsChanged);
    args.SetSecondFlag(state != Monitoring && !changingState);
}

void ZExperimentSettings::OnSensorSettingsEvent(ISensorSettings&, ZExperimentSensorSettingsEventArgs&)
{
    Raise(SettingsChanged);
}

void ZExperimentSettings::OnSensorSamplingRateChangedEvent(IExperimentControl&,
                                                           Conditions::ZSensorSamplingRateEventArgs& args)
{
    Raise(SettingsChanged);
    RaiseSensorSamplingRateChanged(args.GetSensorId(), args.GetOldRate(), args.GetNewRate());
}

// ---- sensors that come and go ----

void ZExperimentSettings::Adopt(std::unique_ptr<ZSensorSettings> entry)
{
    // Each entry in the set carries these two handlers and Release takes the same two off, so an
    // entry that has left can no longer call back into this set.
    entry->SensorSettingsChanged.AddHandler(MakeDelegate(this, &ZExperimentSettings::OnSensorSettingsEvent));
    entry->SensorSamplingRateChanged.AddHandler(
        MakeDelegate(this, &ZExperimentSettings::OnSensorSamplingRateChangedEvent));
    // The one it replaces, if any, goes.
    m_sensorSettings.Insert(std::move(entry));
}

// Ownership passes to the caller, and the entry is destroyed if the result is dropped. An id
// without an entry gives null.
std::unique_ptr<ZSensorSettings> ZExperimentSettings::Release(const QUuid& sensorId)
{
    std::unique_ptr<ZSensorSettings> entry = m_sensorSettings.Take(sensorId);
    if (entry) {
        entry->SensorSettingsChanged.RemoveHandler(
            MakeDelegate(this, &ZExperimentSettings::OnSensorSettingsEvent));
        entry->SensorSamplingRateChanged.RemoveHandler(
            MakeDelegate(this, &ZExperimentSettings::OnSensorSamplingRateChangedEvent));
    }
    return entry;
}

ZSensorSettings* ZExperimentSettings::FirstEntry() const
{
    const std::vector<ZSensorSettings*> entries = m_sensorSettings.GetEntries();
    return entries.empty() ? nullptr : entries.front();
}

ZSensorSettings* ZExperimentSettings::LastEntry() const
{
    const std::vector<ZSensorSettings*> entries = m_sensorSettings.GetEntries();
    return entries.empty() ? nullptr : entries.back();
}

void ZExperimentSettings::OnSensorAdded(Zuzer::ISensor* sensor)
{
    // The roster is built for this one call, so whatever must outlast the event has to be kept in
    // the set.
    ZSettingsSensorRoster(*this).OnSensorAdded(sensor);
}

void ZExperimentSettings::OnSensorDetached(Zuzer::ISensor* sensor)
{
    ZSettingsSensorRoster(*this).OnSensorDetached(sensor);
}

void ZExperimentSettings::OnSensorAttachedAgain(Zuzer::ISensor* sensor)
{
    ZSettingsSensorRoster(*this).OnSensorAttachedAgain(sensor);
}

void ZExperimentSettings::OnReadinessChanged(Zuzer::ISensor* sensor, bool ready)
{
    ZSettingsSensorRoster(*this).OnReadinessChanged(sensor, ready);
}

void ZExperimentSettings::OnInterfacesChanged()
{
    ZSettingsSensorRoster(*this).OnInterfacesChanged();
}

void ZExperimentSettings::OnHardwareNotice()
{
    Raise(SettingsChanged);
}

// ---- copying and activation ----

void ZExperimentSettings::CopyFrom(const ZExperimentSettings& source)
{
    // Copying a set onto itself would clear the very entries that are to be cloned.
    if (&source == this)
        return;
    BusyScope busy(*this);
    m_rateUpdateDepth = 0;
    RebuildCommonSamplingRates();
    m_recordingMode = source.m_recordingMode;
    // Fields are written directly, so no rate or mode event is raised and the hardware's frame
    // mode stays as it is. The common rate is taken over without limiting it to the list just
    // rebuilt. The id, target sensor and no-hardware flag are not copied.
    m_commonRate = source.m_commonRate;
    m_useCommonRate = source.m_useCommonRate;
    m_playbackRun = source.m_playbackRun;
    m_activeSensor = source.m_activeSensor;

    ClearSensorSettings();
    // Clones get this set's id and this set's handlers, so changes to them are reported here and
    // not to the source.
    for (const ZSensorSettings* entry : source.m_sensorSettings.GetEntries())
        Adopt(entry->Clone(m_settingsId));
    const std::vector<ZSensorSettings*> copies = m_sensorSettings.GetEntries();
    // Linking needs both partners, so it waits until all clones exist. Each pair is tried once:
    // three copies give 0-1, 0-2 and 1-2.
    for (size_t i = 0; i < copies.size(); ++i) {
        for (size_t j = i + 1; j < copies.size(); ++j)
            copies[i]->LinkIfShared(copies[j]);
    }
    m_startCondition->CopyFrom(*source.m_startCondition);
    m_stopCondition->CopyFrom(*source.m_stopCondition);
    // Only the run numbers are taken over; each starts without a position. Positions this set
    // holds for other runs remain.
    for (auto it = source.m_playbackPositions.cbegin(); it != source.m_playbackPositions.cend(); ++it)
        m_playbackPositions.insert(it.key(), ExperimentControls::NoPlaybackPosition);
}

void ZExperimentSettings::ClearSensorSettings()
{
    for (ZSensorSettings* entry : m_sensorSettings.GetEntries())
        Release(entry->GetSensorId());
}

void ZExperimentSettings::Activate()
{
    BusyScope busy(*this);
    ZSettingsPlayback(*this).Resume();
    Zuzer::IZuzer* hardware = Hardware();
    // The hardware may still have the mode of the set active before, and SetRecordingMode writes
    // it only on a change, so it is applied here again.
    if (Zuzer::IFrameMode* frameMode = hardware ? hardware->GetTriggerState() : nullptr)
        frameMode->SetBurst(m_recordingMode == RecordingMode::FastMonitor);
}

void ZExperimentSettings::Deactivate()
{
    BusyScope busy(*this);
    ZSettingsPlayback(*this).Leave();
}

// ---- playback ----

void ZExperimentSettings::SetToolMode(int mode)
{
    ZSettingsPlayback(*this).SetToolMode(mode);
}

void ZExperimentSettings::SetPlaybackRun(const ZNumberedObjectID& run)
{
    ZSettingsPlayback(*this).SetPlaybackRun(run);
}

void ZExperimentSettings::SetPlaybackPosition(int runNumber, double seconds)
{
    // While the flag is set, reported positions are dropped and the stored ones survive.
    if (!m_suppressPositionStore)
        m_playbackPositions.insert(runNumber, seconds);
}

// A run never stored and a run copied without a position give the same answer.
double ZExperimentSettings::GetPlaybackPosition(int runNumber) const
{
    return m_playbackPositions.value(runNumber, ExperimentControls::NoPlaybackPosition);
}

// Returns how many entries were removed: 1 if the run had one, otherwise 0.
int ZExperimentSettings::RemovePlaybackPosition(int runNumber)
{
    return m_playbackPositions.remove(runNumber);
}

void ZExperimentSettings::SetPlaybackSpeed(int speed)
{
    ZSettingsPlayback(*this).SetPlaybackSpeed(speed);
}

void ZExperimentSettings::SetPlaybackRepeat(bool repeat)
{
    ZSettingsPlayback(*this).SetPlaybackRepeat(repeat);
}

int ZExperimentSettings::EnterPlayback()
{
    return ZSettingsPlayback(*this).EnterPlayback();
}

void ZExperimentSettings::OnCurrentRunChanged(IExperimentControl&, ZRunEventArgs& args)
{
    ZSettingsPlayback(*this).OnCurrentRunChanged(args.GetRunNumber());
}

// FollowControl connects this to RunDeleted only; a restorable deletion raises
// RunDeletedRestorable instead. The number can be 0 when the event comes from RaiseRunsEvent.
void ZExperimentSettings::OnRunDeleted(IExperimentControl&, ZRunEventArgs& args)
{
    ZSettingsPlayback(*this).OnRunDeleted(args.GetRunNumber());
}

// The run returns under the number it had before it was hidden, so anything kept by run number
// fits it again.
void ZExperimentSettings::OnRunRestored(IExperimentControl&, ZRunEventArgs& args)
{
    ZSettingsPlayback(*this).OnRunRestored(args.GetRunNumber());
}
