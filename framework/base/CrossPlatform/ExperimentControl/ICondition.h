#pragma once

#include "DataStore/Values/SamplingRate.h"
#include "DataStore/Values/ZDuration.h"
#include "DataStore/Values/ZPhysicalQuantity.h"
#include "ExperimentControl/ZConditionChangingEventArgs.h"
#include "ExperimentControl/ZConditionEventArgs.h"
#include "ExperimentControl/ZConditionTriggeredEventArgs.h"
#include "ExperimentControl/ZSensorSamplingRateEventArgs.h"
#include "ExperimentControl/ZTriggerBehaviorEventArgs.h"
#include "ExperimentControl/ZTriggerBuffersEventArgs.h"
#include "ExperimentControl/ZTriggerFrameModeEventArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Xml/ISavable.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <utility>

class IBundleDetail;

namespace ExperimentControls {
class IExperimentControl;
} // namespace ExperimentControls

namespace Conditions {

// Whatever watches data and decides when something happens in a run: the
// start and stop conditions of a recording, the trigger manager and the
// triggers that carry its settings out. Its settings: whether it takes part
// (active), the test it runs (behaviour, threshold, offset), the watched data
// source, one-shot, the lengths kept before and after a trigger, the frame
// mode and the rate a trigger asks for; triggers also watch the columns of
// trigger bundles. Setters answer an ExperimentControls::Error code: 0 Ok,
// 2 NotSupported, 3 InvalidParameterValue, 4 ItemDoesNotExist, 5 Ignored
// (also when nothing changes), 7 InvalidCondition. GUI thread.
class ICondition : public ISavable
{
public:
    ICondition() = default;
    ICondition(const ICondition&) = delete;
    ICondition& operator=(const ICondition&) = delete;
    ~ICondition() override = default;

    // ---- events, in this order ----
    // Not raised by this system.
    ZEvent<ICondition&, ZConditionChangingEventArgs&> ConditionChanging;
    // After every setter that changed something.
    ZEvent<ICondition&, ZConditionEventArgs&> ConditionChanged;
    // The condition fired, with the trigger value.
    ZEvent<ICondition&, ZConditionTriggeredEventArgs&> ConditionTriggered;
    // A trigger manager passing on the rate events of its settings.
    ZEvent<ExperimentControls::IExperimentControl&, ZSensorSamplingRateEventArgs&> SensorSamplingRateChanging;
    ZEvent<ExperimentControls::IExperimentControl&, ZSensorSamplingRateEventArgs&> SensorSamplingRateChanged;
    ZEvent<ExperimentControls::IExperimentControl&, ZTriggerFrameModeEventArgs&> TriggerFrameModeChanged;
    ZEvent<ExperimentControls::IExperimentControl&, ZTriggerBehaviorEventArgs&> TriggerBehaviorChanged;
    ZEvent<ExperimentControls::IExperimentControl&, ZTriggerBuffersEventArgs&> TriggerBuffersChanged;

    virtual bool IsValid() const = 0;
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual int SetActive(bool active) = 0;
    virtual int SetOneShot(bool oneShot) = 0;
    virtual bool IsOneShot() const = 0;
    virtual int SetFrameMode(int mode) = 0;
    virtual int GetFrameMode() const = 0;
    virtual ZPhysicalQuantity GetThreshold() const = 0;
    virtual int SetThreshold(const ZPhysicalQuantity& threshold) = 0;
    virtual ZPhysicalQuantity GetOffset() const = 0;
    virtual int SetOffset(const ZPhysicalQuantity& offset) = 0;
    virtual int GetBehavior() const = 0;
    virtual int SetBehavior(int behavior) = 0;
    virtual QUuid GetDataSource() const = 0;
    virtual int SetDataSource(const QUuid& sourceId) = 0;
    virtual int AddTriggerBundle(IBundleDetail* bundle) = 0;
    virtual int RemoveTriggerBundle(IBundleDetail* bundle) = 0;
    virtual int SetMainBundle(IBundleDetail* bundle, int input) = 0;
    // The main bundle (when set) followed by the further bundles.
    virtual QList<IBundleDetail*> GetTriggerBundles() const = 0;
    virtual int GetMainBundle(IBundleDetail*& bundle, int& input) const = 0;
    virtual int SetSamplingRate(const SamplingRate& rate) = 0;
    virtual SamplingRate GetSamplingRate() const = 0;
    // Whether the sample passes the condition's test.
    virtual bool Test(const ZDataValue& value) = 0;
    virtual bool GetKeepPreData() const = 0;
    virtual int SetKeepPreData(bool keep) = 0;
    // (pre-trigger length, post-trigger length).
    virtual int SetTriggerBuffers(const std::pair<ZDuration, ZDuration>& buffers) = 0;
    virtual std::pair<ZDuration, ZDuration> GetTriggerBuffers() const = 0;
    // The condition fires at the trigger value.
    virtual void Fire(double value) = 0;
    virtual QString ToString() const = 0;
};

} // namespace Conditions
