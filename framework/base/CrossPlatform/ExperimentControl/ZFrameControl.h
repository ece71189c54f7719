#pragma once

#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Timers/ZTimer.h"

#include <QList>
#include <QUuid>

#include <map>
#include <memory>
#include <vector>

class IBundleDetail;
class SoftTriggerAdapter;
class ZAlignmentResetEventArgs;
class ZDataAdapter;
class ZFrameAdapter;

namespace ZData {
class IDataRead;
} // namespace ZData

namespace Conditions {
class ICondition;
class ZConditionTriggeredEventArgs;
} // namespace Conditions

// Cuts the incoming data of one run into frames for a soft trigger: a frame
// starts a pre-trigger length before a trigger and lasts a frame length (or
// a number of samples). It puts a frame adapter on every input of the
// bundles it follows and a soft trigger adapter on the trigger input of the
// trigger bundle; when the trigger fires, every frame adapter starts its
// frame there, and once every frame is full the frame-complete event is
// raised from the event loop (a zero-interval timer) and the trigger may fire
// again. It owns the adapters it places and takes them out again. GUI thread.
class ZFrameControl : public ZEventHandlerHost
{
public:
    ZFrameControl();
    ZFrameControl(const ZFrameControl&) = delete;
    ZFrameControl& operator=(const ZFrameControl&) = delete;
    ~ZFrameControl() override;

    ZEvent<ZFrameControl&> FrameComplete;

    // Disabling takes every adapter out and forgets the trigger bundle, its
    // input and the trigger; enabling places them again when all three are known.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    void AddBundle(IBundleDetail* bundle);
    void RemoveBundle(IBundleDetail* bundle);
    void SetTriggerBundle(IBundleDetail* bundle, int input, Conditions::ICondition* trigger);
    // Frames start `pre` before the trigger and last `length` (samples counts stop).
    void SetTriggerBuffers(double pre, double length);
    // Frames of n samples: n times the trigger bundle's sample period (0: lengths rule).
    void SetFrameSampleCount(int count);
    void SetFrameMode(int mode);
    QList<IBundleDetail*> GetBundles() const;

    double GetPreTriggerLength() const { return m_preTrigger; }
    double GetFrameLength() const { return m_frameLength; }
    int GetFrameMode() const { return m_frameMode; }
    const QUuid& GetTriggerBundleId() const { return m_triggerBundle; }
    int GetTriggerInput() const { return m_triggerInput; }
    SoftTriggerAdapter* GetSoftTriggerAdapter() const { return m_softTriggerAdapter; }
    const std::vector<ZFrameAdapter*>& GetFrameAdapters() const { return m_frameAdapters; }

private:
    void PlaceFrameAdapters(IBundleDetail& bundle);
    void RemoveFrameAdapters(IBundleDetail& bundle);
    void PlaceSoftTriggerAdapter();
    void RemoveSoftTriggerAdapter();
    void ForgetTrigger();
    void ApplyWindow();
    // Frame length from the count and the trigger bundle's period, while a
    // soft trigger adapter is in place.
    void ApplySampleCount(double period);
    IBundleDetail* TriggerBundle() const;
    void TakeOut(ZDataAdapter* adapter);

    void OnBundleDeleted(IBundleDetail& bundle);
    void OnAlignmentReset(IBundleDetail& bundle, ZAlignmentResetEventArgs& args);
    void OnTriggered(Conditions::ICondition& trigger, Conditions::ZConditionTriggeredEventArgs& args);
    void OnFrameEnded(ZData::IDataRead& adapter);
    void OnFrameAdapterGone(ZFrameAdapter& adapter);
    void OnSoftTriggerAdapterGone(SoftTriggerAdapter& adapter);
    void OnTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);

    bool m_enabled = true;
    SoftTriggerAdapter* m_softTriggerAdapter = nullptr;
    std::map<QUuid, IBundleDetail*> m_bundles;
    std::vector<ZFrameAdapter*> m_frameAdapters;
    // The adapters placed here, which this control deletes when it takes them out.
    std::vector<std::unique_ptr<ZDataAdapter>> m_owned;
    QUuid m_triggerBundle;
    int m_triggerInput = -1;
    Conditions::ICondition* m_trigger = nullptr;
    double m_preTrigger = 0.0;
    double m_frameLength = 10.0;
    int m_frameSampleCount = 0;
    int m_frameMode = 0;
    ZTimer m_timer;
};
