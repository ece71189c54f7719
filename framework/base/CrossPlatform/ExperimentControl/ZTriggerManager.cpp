/*
 * Holds the trigger settings of one settings id and has a second trigger carry them out. The
 * setters store a value in the ZCondition base, then pass it on when MayForward agrees, mostly
 * through Carrier, which calls UpdateTrigger when no carrying trigger exists yet. That choice
 * depends on the run state, the recording mode, the main bundle and the other managers in the
 * registry, which owns the shared hardware trigger. Completed frames and firings of the own
 * trigger end a one-shot run through a timer, while the hardware's completion event stops it
 * directly. Depth counters cut off calls that come back in while a trigger, run or rate is being
 * set.
 */
#include "ExperimentControl/ZTriggerManager.h"

#include "DataBundles/IBundleDetail.h"
#include "DataStore/Contracts/IDataSource.h"
#include "ExperimentControl/ConditionSourceAccess.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZFrameControl.h"
#include "ExperimentControl/ZSoftTrigger.h"
#include "ExperimentControl/ZTriggerInTheBox.h"
#include "ExperimentControl/ZTriggerManagerRegistry.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <cfloat>
#include <cmath>

using namespace ExperimentControls;
namespace Error = ExperimentControls::Error;

namespace {

// The source type that lets UpdateTrigger consider the hardware when no shared trigger exists yet;
// other types get a soft trigger.
constexpr int SensorType = 1000;

ZExperimentControl* Control()
{
    return ZExperimentControl::GetCurrent();
}

// A missing control counts as Stopped, so a caller that has seen Recording or Monitoring knows
// that Control() is not null.
RunState StateOfControl()
{
    ZExperimentControl* control = Control();
    return control ? control->GetState() : Stopped;
}

// Counts a value down again however its scope is left.
class DepthGuard
{
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

ZTriggerManager::ZTriggerManager(int kind, int settingsId)
    : m_kind(kind), m_settingsId(settingsId), m_stopTimer(ZTimer::SingleShot)
{
    m_stopTimer.SetInterval(0);
    m_stopTimer.Elapsed.AddHandler(MakeDelegate(this, &ZTriggerManager::OnStopTimer));
    if (Zuzer::IZuzer* hardware = Zuzer::IZuzer::GetCurrent()) {
        hardware->TriggerCompleted.AddHandler(
            MakeDelegate(this, &ZTriggerManager::OnHardwareTriggerCompleted));
        // Kept for comparison in the destructor, which unsubscribes only when this is still the
        // current instance and so does not touch a replaced one.
        m_hardware = hardware;
    }
    if (ZExperimentControl* control = Control()) {
        control->RunCreated.AddHandler(MakeDelegate(this, &ZTriggerManager::OnRunCreated));
        control->RunDeleted.AddHandler(MakeDelegate(this, &ZTriggerManager::OnRunDeleted));
        control->CurrentRunChanged.AddHandler(MakeDelegate(this, &ZTriggerManager::OnCurrentRunChanged));
        m_control = control;
    }
    FollowSettings(true);
}

ZTriggerManager::~ZTriggerManager()
{
    m_stopTimer.Stop();
    FollowSettings(false);
    if (m_hardware && m_hardware == Zuzer::IZuzer::GetCurrent())
        m_hardware->TriggerCompleted.RemoveHandler(
            MakeDelegate(this, &ZTriggerManager::OnHardwareTriggerCompleted));
    if (m_control && m_control == Control()) {
        m_control->RunCreated.RemoveHandler(MakeDelegate(this, &ZTriggerManager::OnRunCreated));
        m_control->RunDeleted.RemoveHandler(MakeDelegate(this, &ZTriggerManager::OnRunDeleted));
        m_control->CurrentRunChanged.RemoveHandler(MakeDelegate(this, &ZTriggerManager::OnCurrentRunChanged));
    }
    // The soft trigger was built on a frame control from m_frameControls, so it has to go first.
    // Left to the member order, the map, declared later, would be destroyed before the trigger.
    // Forget then gives up this manager's share in the hardware trigger and its places in the
    // registry's lists.
    m_ownTrigger.reset();
    ZTriggerManagerRegistry::Instance().Forget(this);
    m_frameControls.clear();
}

QString ZTriggerManager::GetOwnerDescription()
{
    return QStringLiteral("ZTriggerManager");
}

// Unsubscribes before it subscribes, so calling it again with true does not attach the handlers
// twice. The old settings pointer is used only if the control still finds that same object under
// the id; otherwise it is just dropped.
void ZTriggerManager::FollowSettings(bool follow)
{
    ZExperimentControl* control = Control();
    if (m_settings && control && control->FindSettings(m_settingsId) == m_settings) {
        m_settings->SensorSamplingRateChanging.RemoveHandler(
            MakeDelegate(this, &ZTriggerManager::OnSettingsRateChanging));
        m_settings->SensorSamplingRateChanged.RemoveHandler(
            MakeDelegate(this, &ZTriggerManager::OnSettingsRateChanged));
    }
    m_settings = nullptr;
    if (!follow || !control)
        return;
    if (ZExperimentSettings* settings = control->FindSettings(m_settingsId)) {
        settings->SensorSamplingRateChanging.AddHandler(
            MakeDelegate(this, &ZTriggerManager::OnSettingsRateChanging));
        settings->SensorSamplingRateChanged.AddHandler(
            MakeDelegate(this, &ZTriggerManager::OnSettingsRateChanged));
        m_settings = settings;
    }
}

void ZTriggerManager::OnSettingsRateChanging(IExperimentControl& control,
                                             Conditions::ZSensorSamplingRateEventArgs& args)
{
    SensorSamplingRateChanging.Raise(control, args);
}

void ZTriggerManager::OnSettingsRateChanged(IExperimentControl& control,
                                            Conditions::ZSensorSamplingRateEventArgs& args)
{
    // The rate is already in force in the settings, so only the stored value follows. The
    // manager's own SetSamplingRate would send it on to the carrier or the sensors again.
    ZCondition::SetSamplingRate(args.GetNewRate());
    SensorSamplingRateChanged.Raise(control, args);
}

// ---- the carrying trigger ----

ZTrigger* ZTriggerManager::GetCarryingTrigger() const
{
    if (m_ownTrigger)
        return m_ownTrigger.get();
    ZTriggerManagerRegistry& registry = ZTriggerManagerRegistry::Instance();
    return registry.UsesHardwareTrigger(*this) ? registry.GetHardwareTrigger() : nullptr;
}

// May still give null after UpdateTrigger, for instance without a main bundle or while another
// settings id is the run's, so callers have to check. Paths that must not create a trigger use
// GetCarryingTrigger instead.
ZTrigger* ZTriggerManager::Carrier()
{
    if (ZTrigger* carrier = GetCarryingTrigger())
        return carrier;
    UpdateTrigger();
    return GetCarryingTrigger();
}

// With nothing sampling, a setting may go to the carrier. While id 2 is both active and running, a
// manager of id 1 gets false: its setters keep the value in ZCondition and leave the carrier
// alone.
bool ZTriggerManager::MayForward() const
{
    ZExperimentControl* control = Control();
    if (!control || !control->IsSampling())
        return true;
    return control->GetActiveSettingsId() == m_settingsId || control->GetRunSettingsId() == m_settingsId;
}

int ZTriggerManager::UpdateTrigger()
{
    ZExperimentControl* control = Control();
    if (m_disabled || !control || control->GetRunSettingsId() != m_settingsId)
        return 3;
    // Creating a trigger copies settings and switches bundle modes, which may lead back here; the
    // inner call then answers 0 and leaves the choice to the outer one.
    if (m_updateDepth != 0)
        return 0;
    DepthGuard guard(m_updateDepth);
    if (!MainBundle())
        return 0;
    ZTriggerManagerRegistry& registry = ZTriggerManagerRegistry::Instance();
    // An existing carrier is kept whatever the state is now. Moving from the hardware trigger to a
    // soft one, say from monitoring to recording, therefore takes a ReleaseTriggers first.
    if (m_ownTrigger || registry.UsesHardwareTrigger(*this))
        return 0;

    const RunState state = control->GetState();
    // Two managers of kind 0 on one settings id cannot both be given the shared trigger here, so
    // with more than one the choice is soft in any state, even Stopped. With one or none, Stopped
    // leaves the choice at 0 and nothing is created.
    int plainManagers = 0;
    for (ZTriggerManager* manager : registry.GetManagers(m_settingsId))
        plainManagers += manager->GetKind() == 0 ? 1 : 0;
    int choice = 0;
    if (state == Recording || state == WaitingForStart || plainManagers > 1) {
        choice = 1;
    } else if (state == Monitoring) {
        // An existing hardware trigger watches one channel. This manager joins it only if its own
        // main input resolves to the same, non-null channel, and otherwise gets a soft trigger.
        Zuzer::IMeasurement* channel = ChannelOf(MainBundle(), MainInput());
        if (ZTriggerInTheBox* shared = registry.GetHardwareTrigger()) {
            IBundleDetail* sharedBundle = nullptr;
            int sharedInput = 1;
            shared->GetMainBundle(sharedBundle, sharedInput);
            choice = channel && channel == ChannelOf(sharedBundle, sharedInput) ? 2 : 1;
        } else {
            // With no shared trigger yet, a sensor source that has a hardware channel goes to the
            // hardware. A sensor source without one gives 0, so no carrier is made and a later
            // call can choose again. Calculated or missing sources get a soft trigger.
            ZData::IDataSource* source = MainBundle()->GetInputDataSource(1);
            if (source && ConditionSourceAccess::SourceType(*source) == SensorType)
                choice = ConditionSourceAccess::HardwareChannel(source) ? 2 : 0;
            else
                choice = 1;
        }
    } else if (state == PlayingBack) {
        choice = 1;
    }

    if (choice == 2) {
        // Has to be read before AcquireHardwareTrigger, which creates the trigger when there is
        // none. A new one takes this manager's settings in its constructor; an existing one is
        // overwritten by a manager of kind 0 only, so kind 1 joins without changing what the
        // others set.
        const bool existed = registry.GetHardwareTrigger() != nullptr;
        if (!existed && m_kind == 1)
            SetFrameModeOnBundles(1);
        ZTriggerInTheBox* shared = registry.AcquireHardwareTrigger(*this);
        if (existed && m_kind == 0)
            shared->CopyFrom(*this);
        return 2;
    }
    if (choice != 1)
        return 0;
    // In continuous recording a manager of kind 1 gets no soft trigger: its bundles go to mode 0,
    // the frame control of the current run is dropped and the answer is 3. In other recording
    // modes the bundles also go to mode 0, but the soft trigger is made.
    const bool continuous = control->GetRunSettings()->GetRecordingMode() == RecordingMode::Continuous;
    if (m_kind == 1 && continuous) {
        SetFrameModeOnBundles(0);
        DropFrameControl(m_currentRun);
        return 3;
    }
    if (m_kind == 1)
        SetFrameModeOnBundles(0);
    ZFrameControl* frameControl = EnsureFrameControl(m_currentRun);
    m_ownTrigger = std::make_unique<ZSoftTrigger>(*this, frameControl);
    return 1;
}

// A call that arrives during another one is dropped whole: its run number is not stored either.
void ZTriggerManager::SetCurrentRun(int runNumber)
{
    if (m_runDepth != 0)
        return;
    DepthGuard guard(m_runDepth);
    m_currentRun = runNumber;
    UpdateTrigger();
}

// The bundles have to leave the frame control before the loop below forgets them, since
// FurtherBundles is what names them here. The frame control itself stays in the map until its run
// is deleted or the manager goes.
void ZTriggerManager::ReleaseTriggers()
{
    if (ZFrameControl* frameControl = GetFrameControl(m_currentRun)) {
        frameControl->SetTriggerBundle(nullptr, -1, nullptr);
        if (IBundleDetail* main = MainBundle())
            frameControl->RemoveBundle(main);
        for (IBundleDetail* bundle : FurtherBundles())
            frameControl->RemoveBundle(bundle);
        frameControl->FrameComplete.RemoveHandler(MakeDelegate(this, &ZTriggerManager::OnFrameComplete));
    }
    m_ownTrigger.reset();
    ZTriggerManagerRegistry::Instance().ReleaseHardwareTrigger(*this);
    // Takes the first bundle each time because each removal shortens the list. The base version is
    // called on purpose: the override refuses on a disabled manager, and the loop would then never
    // end.
    while (!FurtherBundles().empty())
        ZCondition::RemoveTriggerBundle(FurtherBundles().front());
    m_started = false;
}

// ---- frame controls ----

ZFrameControl* ZTriggerManager::GetFrameControl(int runNumber) const
{
    const auto found = m_frameControls.find(runNumber);
    return found == m_frameControls.end() ? nullptr : found->second.get();
}

// The map owns the frame control, so the returned pointer holds until DropFrameControl for that
// run or the manager's destruction. A second call for the same run gives the same object and adds
// no second handler.
ZFrameControl* ZTriggerManager::EnsureFrameControl(int runNumber)
{
    if (ZFrameControl* existing = GetFrameControl(runNumber))
        return existing;
    auto frameControl = std::make_unique<ZFrameControl>();
    frameControl->FrameComplete.AddHandler(MakeDelegate(this, &ZTriggerManager::OnFrameComplete));
    ZFrameControl* made = frameControl.get();
    m_frameControls.emplace(runNumber, std::move(frameControl));
    return made;
}

void ZTriggerManager::DropFrameControl(int runNumber)
{
    const auto found = m_frameControls.find(runNumber);
    if (found == m_frameControls.end())
        return;
    // Taken out of the map first, so GetFrameControl no longer finds it while the rest is undone.
    // The local owner keeps it alive until the end, long enough to compare it with the own
    // trigger's and to destroy that trigger before its frame control.
    std::unique_ptr<ZFrameControl> frameControl = std::move(found->second);
    m_frameControls.erase(found);
    frameControl->FrameComplete.RemoveHandler(MakeDelegate(this, &ZTriggerManager::OnFrameComplete));
    if (m_ownTrigger && m_ownTrigger->GetFrameControl() == frameControl.get())
        m_ownTrigger.reset();
    frameControl->SetEnabled(false);
}

// Makes the frame control at once but chooses no trigger; that waits for SetCurrentRun or for a
// setter that needs a carrier.
void ZTriggerManager::OnRunCreated(IExperimentControl&, ZRunEventArgs& args)
{
    m_currentRun = args.GetRunNumber();
    EnsureFrameControl(m_currentRun);
}

void ZTriggerManager::OnRunDeleted(IExperimentControl&, ZRunEventArgs& args)
{
    DropFrameControl(args.GetRunNumber());
}

void ZTriggerManager::OnCurrentRunChanged(IExperimentControl&, ZRunEventArgs& args)
{
    m_currentRun = args.GetRunNumber();
}

// ---- one-shot stop ----

void ZTriggerManager::RequestStop()
{
    if (IsOneShot())
        m_stopTimer.Start();
}

void ZTriggerManager::OnFrameComplete(ZFrameControl&)
{
    RequestStop();
}

void ZTriggerManager::OnOwnTriggerFired(Conditions::ICondition&, Conditions::ZConditionTriggeredEventArgs&)
{
    RequestStop();
}

void ZTriggerManager::OnStopTimer(ZTimer& timer, ZTimerElapsedEventArgs&)
{
    timer.Stop();
    // Looked up again because the control may have gone between the start of the timer and this
    // call.
    if (ZExperimentControl* control = Control())
        control->Stop();
}

void ZTriggerManager::OnHardwareTriggerCompleted(int)
{
    const RunState state = StateOfControl();
    // Control() needs no check here, because StateOfControl gives these two states only when there
    // is a control. Unlike RequestStop, this stops at once and not through the timer.
    if (IsOneShot() && (state == Recording || state == Monitoring))
        Control()->Stop();
}

// ---- settings ----

int ZTriggerManager::Start()
{
    if (m_disabled || m_started || StateOfControl() != Monitoring)
        return Error::Ignored;
    // Set before the carrier starts, so a Start coming back during that call is ignored. The
    // carrier's own answer is not passed on, and Ok is also returned when there is no carrier.
    m_started = true;
    if (ZTrigger* carrier = Carrier())
        carrier->Start();
    return Error::Ok;
}

int ZTriggerManager::Stop()
{
    if (m_disabled || !m_started || StateOfControl() != Monitoring)
        return Error::Ignored;
    if (ZTrigger* carrier = Carrier())
        carrier->Stop();
    m_started = false;
    return Error::Ok;
}

int ZTriggerManager::SetActive(bool active)
{
    ZTriggerManagerRegistry& registry = ZTriggerManagerRegistry::Instance();
    // Only a registered manager of kind 0 can be switched; kind 1 answers 5 and keeps its stored
    // value.
    if (m_disabled || m_kind != 0 || !registry.IsRegistered(this))
        return Error::Ignored;
    ZCondition::SetActive(active);
    if (MayForward()) {
        if (ZTrigger* carrier = Carrier())
            carrier->SetActive(active);
    }
    return Error::Ok;
}

void ZTriggerManager::SetFrameModeOnBundles(int mode)
{
    for (IBundleDetail* bundle : GetTriggerBundles())
        bundle->SetBurstMode(mode);
}

int ZTriggerManager::SetFrameMode(int mode)
{
    if (m_disabled)
        return Error::Ignored;
    // As soon as a settings id has several managers, an active one of kind 0 blocks the change for
    // all of them, itself included. Example: an active kind 0 next to a kind 1 gives 5 for both,
    // while the same kind 0 alone is let through.
    const QList<ZTriggerManager*> managers = ZTriggerManagerRegistry::Instance().GetManagers(m_settingsId);
    if (managers.size() > 1) {
        for (ZTriggerManager* manager : managers) {
            if (manager->GetKind() == 0 && manager->IsActive())
                return Error::Ignored;
        }
    }
    ZCondition::SetFrameMode(mode);
    if (m_kind == 1)
        SetFrameModeOnBundles(mode);
    if (MayForward()) {
        if (ZTrigger* carrier = Carrier())
            carrier->SetFrameMode(mode);
    }
    if (ZExperimentControl* control = Control()) {
        Conditions::ZTriggerFrameModeEventArgs args(mode);
        TriggerFrameModeChanged.Raise(*control, args);
    }
    return Error::Ok;
}

int ZTriggerManager::SetThreshold(const ZPhysicalQuantity& threshold)
{
    if (m_disabled)
        return Error::Ignored;
    // Stored before the carrier is asked, so the new threshold stays here even when the carrier's
    // answer, which is returned, is an error.
    ZCondition::SetThreshold(threshold);
    if (!MayForward())
        return Error::Ok;
    ZTrigger* carrier = Carrier();
    return carrier ? carrier->SetThreshold(threshold) : Error::Ok;
}

int ZTriggerManager::SetOneShot(bool oneShot)
{
    if (m_disabled)
        return Error::Ignored;
    ZCondition::SetOneShot(oneShot);
    if (!MayForward())
        return Error::Ok;
    ZTrigger* carrier = Carrier();
    return carrier ? carrier->SetOneShot(oneShot) : Error::Ok;
}

int ZTriggerManager::SetKeepPreData(bool keep)
{
    if (m_disabled)
        return Error::Ignored;
    ZCondition::SetKeepPreData(keep);
    if (!MayForward())
        return Error::Ok;
    ZTrigger* carrier = Carrier();
    return carrier ? carrier->SetKeepPreData(keep) : Error::Ok;
}

ZPhysicalQuantity ZTriggerManager::GetOffset() const
{
    return ZPhysicalQuantity(0.0, 0);
}

int ZTriggerManager::SetOffset(const ZPhysicalQuantity&)
{
    return Error::NotSupported;
}

int ZTriggerManager::SetBehavior(int behavior)
{
    if (m_disabled)
        return Error::Ignored;
    // Counts the managers of all settings ids, not just this one's as SetFrameMode does. A manager
    // of kind 1 can therefore set its behaviour only while no second manager is registered.
    if (ZTriggerManagerRegistry::Instance().GetManagers().size() > 1 && m_kind != 0)
        return Error::Ignored;
    ZCondition::SetBehavior(behavior);
    int result = Error::Ok;
    if (MayForward()) {
        if (ZTrigger* carrier = Carrier())
            result = carrier->SetBehavior(behavior);
    }
    // The event goes out even when the carrier refused or was skipped, because the stored
    // behaviour has changed; the refusal shows only in the return value.
    if (ZExperimentControl* control = Control()) {
        Conditions::ZTriggerBehaviorEventArgs args(behavior);
        TriggerBehaviorChanged.Raise(*control, args);
    }
    return result;
}

double ZTriggerManager::LargestBuffersOfHardwareUsers(bool& holdsLargest) const
{
    ZTriggerManagerRegistry& registry = ZTriggerManagerRegistry::Instance();
    // This start value survives only when no manager of the id uses the hardware trigger, and
    // SetTriggerBuffers tests for exactly that. Since the comparison is strict, of two equal sums
    // the manager registered first counts as the holder.
    double largest = -DBL_MAX;
    const ZTriggerManager* holder = nullptr;
    for (ZTriggerManager* manager : registry.GetManagers(m_settingsId)) {
        if (!registry.UsesHardwareTrigger(*manager))
            continue;
        const auto buffers = manager->GetTriggerBuffers();
        const double sum = buffers.first.ToDouble() + buffers.second.ToDouble();
        if (sum > largest) {
            largest = sum;
            holder = manager;
        }
    }
    holdsLargest = holder == this;
    return largest;
}

int ZTriggerManager::SetTriggerBuffers(const std::pair<ZDuration, ZDuration>& buffers)
{
    if (m_disabled)
        return Error::Ignored;
    const double sum = buffers.first.ToDouble() + buffers.second.ToDouble();
    bool holdsLargest = false;
    const double largest = LargestBuffersOfHardwareUsers(holdsLargest);
    const bool hardware =
        ZTriggerManagerRegistry::Instance().GetHardwareTrigger() != nullptr && largest > -DBL_MAX;
    // On shared hardware the largest request rules. If another manager holds 5 s in total, 4 s and
    // 5 s are refused and 6 s is accepted, while the holder itself may go down to 4 s. Without
    // hardware users any positive sum will do. The NaN test is needed for the holder, which would
    // otherwise pass whatever the sum is.
    const bool accepted = hardware ? (sum > largest || holdsLargest) : sum > 0.0;
    if (!accepted || std::isnan(sum))
        return Error::Ignored;
    ZCondition::SetTriggerBuffers(buffers);
    int result = Error::Ok;
    if (MayForward()) {
        if (ZTrigger* carrier = Carrier())
            result = carrier->SetTriggerBuffers(buffers);
    }
    if (ZExperimentControl* control = Control()) {
        Conditions::ZTriggerBuffersEventArgs args(buffers.first, buffers.second);
        TriggerBuffersChanged.Raise(*control, args);
    }
    return result;
}

int ZTriggerManager::SetSamplingRate(const SamplingRate& rate)
{
    if (m_disabled)
        return Error::Ignored;
    // Applying a rate raises change events whose handlers may ask for a rate again; the inner call
    // answers Ok without doing anything.
    if (m_rateDepth != 0)
        return Error::Ok;
    DepthGuard guard(m_rateDepth);
    const SamplingRate asked = SamplingRate::InSeconds(rate);
    // Written as a negation so that NaN, which fails every comparison, is refused along with
    // DBL_MAX and infinity.
    if (!(asked.ToDouble() < DBL_MAX))
        return Error::Ignored;
    ZTriggerManagerRegistry& registry = ZTriggerManagerRegistry::Instance();
    if (registry.GetHardwareTrigger()) {
        // The shared hardware runs at the fastest rate its users ask for.
        ZExperimentControl* control = Control();
        // When stopped, only users with the active settings id are compared, and when monitoring
        // only those with the run's id. In the other states settingsId stays -1 and all hardware
        // users count.
        const RunState state = StateOfControl();
        int settingsId = -1;
        if (control && state == Stopped)
            settingsId = control->GetActiveSettingsId();
        else if (control && state == Monitoring)
            settingsId = control->GetRunSettingsId();
        // The value is a period, so DBL_MAX is the slowest start and any finite rate beats it.
        // Example: if another user holds 0.01 s, asking for 0.1 s or 0.01 s is refused and 0.001 s
        // is accepted; the holder itself may slow down to 0.1 s.
        SamplingRate fastest(DBL_MAX, 256);
        const ZTriggerManager* holder = nullptr;
        for (ZTriggerManager* manager : registry.GetManagers()) {
            if (!registry.UsesHardwareTrigger(*manager) ||
                (settingsId >= 0 && manager->GetSettingsId() != settingsId))
                continue;
            const SamplingRate theirs = SamplingRate::InSeconds(manager->GetSamplingRate());
            if (theirs.GetUnit() == 256 && theirs.IsFasterThan(fastest)) {
                fastest = theirs;
                holder = manager;
            }
        }
        if (holder != this && !asked.IsFasterThan(fastest))
            return Error::Ignored;
    }
    // Uses the carrier only if there is one already; none is created for a rate. Without a carrier
    // the rate goes straight to the sensors behind the channels, through the experiment settings.
    if (ZTrigger* carrier = GetCarryingTrigger()) {
        carrier->SetSamplingRate(rate);
        ZCondition::SetSamplingRate(rate);
        return Error::Ok;
    }
    ZExperimentControl* control = Control();
    if (ZExperimentSettings* settings = control ? control->FindSettings(m_settingsId) : nullptr) {
        QVector<Zuzer::ISensor*> sensors;
        for (Zuzer::IMeasurement* channel : GetChannels()) {
            if (Zuzer::ISensor* sensor = channel ? channel->GetSensor() : nullptr)
                sensors.append(sensor);
        }
        SamplingRate applied = rate;
        if (!sensors.isEmpty())
            settings->SetSensorsSamplingRate(sensors, applied);
    }
    ZCondition::SetSamplingRate(rate);
    return Error::Ok;
}

// Starts from the first sensor's current period and pulls it into the range of each further sensor
// in turn, so the order of the channels matters. Example: at 0.1 s, a second sensor whose longest
// period is 0.05 s brings it to 0.05 s; one whose shortest is 0.2 s brings it to 0.2 s. With fewer
// than two channels, or no sensor on the first, nothing is changed.
void ZTriggerManager::DeriveRateFromChannels()
{
    const std::vector<Zuzer::IMeasurement*>& channels = GetChannels();
    if (channels.size() < 2)
        return;
    Zuzer::ISensor* first = channels.front() ? channels.front()->GetSensor() : nullptr;
    if (!first)
        return;
    double period = first->GetSamplePeriod(true);
    bool changed = false;
    for (size_t i = 1; i < channels.size(); ++i) {
        Zuzer::ISensor* sensor = channels[i] ? channels[i]->GetSensor() : nullptr;
        if (!sensor)
            continue;
        const double longest = sensor->GetMinRatePeriod();
        const double shortest = sensor->GetMaxRatePeriod(true, false);
        if (longest > 0.0 && longest < period) {
            period = longest;
            changed = true;
        }
        if (shortest > period) {
            period = shortest;
            changed = true;
        }
        // Even when the period fits, a sensor running at another one has to be brought in line:
        // with 0.1 s derived and this sensor at 0.5 s, the rate is set to 0.1 s.
        if (std::fabs(sensor->GetSamplePeriod(true) - period) >= DBL_EPSILON)
            changed = true;
    }
    // Goes through the full setter, so a faster user of the shared hardware can still cause a
    // refusal, which is not reported.
    if (changed)
        SetSamplingRate(SamplingRate(period, 256));
}

int ZTriggerManager::AddTriggerBundle(IBundleDetail* bundle)
{
    if (m_disabled)
        return Error::Ignored;
    // ZCondition decides first; a bundle it turns down never reaches the carrier or the rate.
    const int result = ZCondition::AddTriggerBundle(bundle);
    if (result != Error::Ok)
        return result;
    if (m_kind == 1)
        bundle->SetBurstMode(0);
    if (MayForward()) {
        if (ZTrigger* carrier = Carrier())
            carrier->AddTriggerBundle(bundle);
    }
    DeriveRateFromChannels();
    return Error::Ok;
}

int ZTriggerManager::RemoveTriggerBundle(IBundleDetail* bundle)
{
    if (m_disabled)
        return Error::Ignored;
    const int result = ZCondition::RemoveTriggerBundle(bundle);
    if (result != Error::Ok)
        return result;
    if (MayForward()) {
        // Not Carrier(), since there is no point in creating a trigger just to take a bundle from
        // it.
        if (ZTrigger* carrier = GetCarryingTrigger())
            carrier->RemoveTriggerBundle(bundle);
    }
    DeriveRateFromChannels();
    return Error::Ok;
}

int ZTriggerManager::SetMainBundle(IBundleDetail* bundle, int input)
{
    if (m_disabled)
        return Error::Ignored;
    const int result = ZCondition::SetMainBundle(bundle, input);
    if (result != Error::Ok)
        return result;
    // UpdateTrigger makes the same switch to mode 0, but it returns early once a carrier exists,
    // so a bundle set later needs it here.
    ZExperimentControl* control = Control();
    if (m_kind == 1 && control && control->GetRunSettings()->GetRecordingMode() == RecordingMode::Continuous)
        bundle->SetBurstMode(0);
    if (MayForward()) {
        // UpdateTrigger makes nothing without a main bundle, so this can be the call that first
        // creates the carrier.
        if (ZTrigger* carrier = Carrier())
            carrier->SetMainBundle(bundle, input);
    }
    return Error::Ok;
}

void ZTriggerManager::Fire(double value)
{
    ZCondition::Fire(value);
}
