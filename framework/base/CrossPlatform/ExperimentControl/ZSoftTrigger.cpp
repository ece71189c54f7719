/*
 * Turns a manager's settings into a tester for samples and a set-up of the frame control. The
 * constructor loads everything through the setters below; after that Test judges samples and Fire
 * reports the one that passed. The frame control is optional, and without it the setters still
 * answer and the tester still works.
 */
#include "ExperimentControl/ZSoftTrigger.h"

#include "DataBundles/IBundleDetail.h"
#include "ExperimentControl/ConditionTester.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/NoTest.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZFrameControl.h"
#include "ExperimentControl/ZTriggerManager.h"
#include "HardwareInterfaces/IMeasurement.h"

namespace Error = ExperimentControls::Error;

// The NoTest is a placeholder, so that SetThreshold has a tester to write to before the real one
// is chosen below.
ZSoftTrigger::ZSoftTrigger(ZTriggerManager& manager, ZFrameControl* frameControl)
    : m_frameControl(frameControl), m_tester(std::make_unique<NoTest>(ZDataValue(0.0))), m_manager(manager)
{
    ZCondition::CopyFrom(manager);
    ZCondition::SetOneShot(manager.IsOneShot());
    SetThreshold(manager.GetThreshold());
    SetTriggerBuffers(manager.GetTriggerBuffers());
    SetFrameMode(manager.GetFrameMode());
    IBundleDetail* main = nullptr;
    int input = 1;
    manager.GetMainBundle(main, input);
    if (main)
        SetMainBundle(main, 1);
    const QList<IBundleDetail*> bundles = manager.GetTriggerBundles();
    for (IBundleDetail* bundle : bundles) {
        // SetMainBundle has already added the main bundle to the frame control, so it is left out
        // here and not added twice.
        if (bundle != main)
            AddTriggerBundle(bundle);
    }
    // An inactive manager's trigger fires at once.
    const int behavior =
        manager.IsActive() ? manager.GetBehavior() : Conditions::ConditionBehavior::Immediate;
    m_tester = ConditionTester::CreateForTrigger(behavior, GetThreshold());
    // Some behaviours, such as Equals, get no tester from the factory; a NoTest with the threshold
    // then stands in.
    if (!m_tester && behavior != Conditions::ConditionBehavior::Immediate)
        m_tester = std::make_unique<NoTest>(GetThreshold());
    // The base is called directly because this class's SetBehavior would build a tester a second
    // time.
    ZCondition::SetBehavior(behavior);
    SetChannels(manager.GetChannels());
    ConditionTriggered.AddHandler(MakeDelegate(&manager, &ZTriggerManager::OnOwnTriggerFired));
}

ZSoftTrigger::~ZSoftTrigger()
{
    // The frame control was given a pointer to this trigger in SetMainBundle; clearing it keeps
    // that pointer from outliving the trigger.
    if (m_frameControl)
        m_frameControl->SetTriggerBundle(nullptr, -1, nullptr);
}

QString ZSoftTrigger::GetOwnerDescription() const
{
    return QStringLiteral("Soft trigger( %1 )").arg(reinterpret_cast<quintptr>(this), 0, 16);
}

int ZSoftTrigger::SetBehavior(int behavior)
{
    ZCondition::SetBehavior(behavior);
    // A null answer leaves m_tester alone: going from a rising test to Equals keeps the rising
    // test. Where a tester is made, this also revives a one-shot trigger that Fire disarmed.
    if (std::unique_ptr<ConditionTester> tester = ConditionTester::CreateForTrigger(behavior, GetThreshold()))
        m_tester = std::move(tester);
    return Error::Ok;
}

int ZSoftTrigger::SetThreshold(const ZPhysicalQuantity& threshold)
{
    ZCondition::SetThreshold(threshold);
    if (m_tester)
        m_tester->SetThreshold(threshold);
    return Error::Ok;
}

bool ZSoftTrigger::Test(const ZDataValue& value)
{
    // Checked before the tester, so an inactive trigger passes samples even after Disarm has
    // dropped it.
    if (!IsActive())
        return true;
    return m_tester && m_tester->Test(value);
}

void ZSoftTrigger::Fire(double value)
{
    // The event goes out first, while the tester still stands. The reset and the one-shot drop
    // follow, so the null check has to come after the handlers have run.
    ZCondition::Fire(value);
    if (m_tester)
        m_tester->Reset();
    if (IsOneShot())
        Disarm();
}

void ZSoftTrigger::Disarm()
{
    m_tester.reset();
}

int ZSoftTrigger::SetFrameMode(int mode)
{
    ZCondition::SetFrameMode(mode);
    if (m_frameControl)
        m_frameControl->SetFrameMode(mode);
    return Error::Ok;
}

int ZSoftTrigger::SetTriggerBuffers(const std::pair<ZDuration, ZDuration>& buffers)
{
    ZCondition::SetTriggerBuffers(buffers);
    if (m_frameControl)
        m_frameControl->SetTriggerBuffers(buffers.first.ToDouble(), buffers.second.ToDouble());
    return Error::Ok;
}

int ZSoftTrigger::SetMainBundle(IBundleDetail* bundle, int input)
{
    if (!bundle)
        return Error::Ignored;
    if (m_frameControl) {
        m_frameControl->AddBundle(bundle);
        m_frameControl->SetTriggerBundle(bundle, input, this);
    }
    return Error::Ok;
}

int ZSoftTrigger::AddTriggerBundle(IBundleDetail* bundle)
{
    if (m_frameControl)
        m_frameControl->AddBundle(bundle);
    return Error::Ok;
}

int ZSoftTrigger::RemoveTriggerBundle(IBundleDetail* bundle)
{
    if (m_frameControl)
        m_frameControl->RemoveBundle(bundle);
    return Error::Ok;
}

int ZSoftTrigger::SetSamplingRate(const SamplingRate& rate)
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    if (ZExperimentSettings* active = control ? control->GetActiveSettingsOrNull() : nullptr) {
        QVector<Zuzer::ISensor*> sensors;
        // Sensors are gathered per channel and not made unique: three channels, two on one sensor
        // and one without a sensor, give two entries for the same sensor.
        for (Zuzer::IMeasurement* channel : GetChannels()) {
            if (Zuzer::ISensor* sensor = channel ? channel->GetSensor() : nullptr)
                sensors.append(sensor);
        }
        // A copy goes to the settings, so the base below keeps the rate as it was asked for.
        SamplingRate applied = rate;
        if (!sensors.isEmpty())
            active->SetSensorsSamplingRate(sensors, applied);
    }
    ZCondition::SetSamplingRate(rate);
    return Error::Ok;
}
