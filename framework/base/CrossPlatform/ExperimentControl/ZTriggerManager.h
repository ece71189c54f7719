#pragma once

#include "ExperimentControl/ZTrigger.h"
#include "Foundation/Timers/ZTimer.h"

#include <map>
#include <memory>

class ZExperimentSettings;
class ZFrameControl;
class ZSoftTrigger;

namespace Zuzer {
class IZuzer;
} // namespace Zuzer

namespace ExperimentControls {
class IExperimentControl;
class ZRunEventArgs;
} // namespace ExperimentControls

// The trigger of one experiment settings set as the rest of the program sees
// it: it holds the trigger settings, decides which trigger carries them out
// (a soft trigger of its own over the data, or the one shared hardware
// trigger of the interfaces), forwards every setting to it, keeps one frame
// control per run, and stops the experiment after the first completed frame
// when it is one-shot (from the event loop, after the handler that completed
// the frame). The experiment control creates managers for a settings id; the
// trigger-manager registry keeps them.
//
// Setters answer 5 (Ignored) while the manager is withdrawn. The offset is
// not a trigger setting: SetOffset answers 2 and GetOffset 0. GUI thread.
class ZTriggerManager : public ZTrigger
{
public:
    // kind 0 a plain trigger; 1 one whose bundles run in frame mode.
    ZTriggerManager(int kind, int settingsId);
    ~ZTriggerManager() override;

    // "ZTriggerManager".
    static QString GetOwnerDescription();

    // Only while monitoring: 5 when already started, else the carrier starts.
    int Start() override;
    int Stop() override;
    int SetActive(bool active) override;
    int SetFrameMode(int mode) override;
    int SetThreshold(const ZPhysicalQuantity& threshold) override;
    int SetOneShot(bool oneShot) override;
    int SetKeepPreData(bool keep) override;
    ZPhysicalQuantity GetOffset() const override;
    int SetOffset(const ZPhysicalQuantity& offset) override;
    int SetBehavior(int behavior) override;
    int SetTriggerBuffers(const std::pair<ZDuration, ZDuration>& buffers) override;
    int SetSamplingRate(const SamplingRate& rate) override;
    int AddTriggerBundle(IBundleDetail* bundle) override;
    int RemoveTriggerBundle(IBundleDetail* bundle) override;
    int SetMainBundle(IBundleDetail* bundle, int input) override;
    bool Test(const ZDataValue&) override { return true; }
    // Raises ConditionTriggered (nothing disarms).
    void Fire(double value) override;

    // Chooses and creates the carrying trigger: 0 nothing to do, 1 soft,
    // 2 hardware, 3 not applicable (withdrawn, or another settings set runs).
    int UpdateTrigger();
    // The run whose frames are collected; then UpdateTrigger.
    void SetCurrentRun(int runNumber);
    int GetCurrentRun() const { return m_currentRun; }
    // Lets the carrying trigger go (the shared hardware trigger when no other
    // manager uses it) and forgets the further bundles.
    void ReleaseTriggers();

    bool IsStarted() const { return m_started; }
    bool IsDisabled() const { return m_disabled; }
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    int GetKind() const { return m_kind; }
    int GetSettingsId() const { return m_settingsId; }
    ZSoftTrigger* GetOwnTrigger() const { return m_ownTrigger.get(); }
    // The own trigger, else the shared hardware trigger when this manager uses it.
    ZTrigger* GetCarryingTrigger() const;
    ZFrameControl* GetFrameControl(int runNumber) const;

    // The own trigger fired: a one-shot manager stops the experiment.
    void OnOwnTriggerFired(Conditions::ICondition& trigger, Conditions::ZConditionTriggeredEventArgs& args);

private:
    // The setting goes to the carrying trigger; false when the forward is
    // skipped (another settings set samples).
    bool MayForward() const;
    ZTrigger* Carrier();
    void SetFrameModeOnBundles(int mode);
    ZFrameControl* EnsureFrameControl(int runNumber);
    void DropFrameControl(int runNumber);
    void DeriveRateFromChannels();
    // The managers of this settings id that use the shared hardware trigger,
    // and of them the largest pre + post.
    double LargestBuffersOfHardwareUsers(bool& holdsLargest) const;
    void RequestStop();
    void FollowSettings(bool follow);

    void OnRunCreated(ExperimentControls::IExperimentControl& control,
                      ExperimentControls::ZRunEventArgs& args);
    void OnRunDeleted(ExperimentControls::IExperimentControl& control,
                      ExperimentControls::ZRunEventArgs& args);
    void OnCurrentRunChanged(ExperimentControls::IExperimentControl& control,
                             ExperimentControls::ZRunEventArgs& args);
    void OnFrameComplete(ZFrameControl& frameControl);
    void OnHardwareTriggerCompleted(int value);
    void OnStopTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void OnSettingsRateChanging(ExperimentControls::IExperimentControl& control,
                                Conditions::ZSensorSamplingRateEventArgs& args);
    void OnSettingsRateChanged(ExperimentControls::IExperimentControl& control,
                               Conditions::ZSensorSamplingRateEventArgs& args);

    bool m_started = false;
    bool m_disabled = false;
    int m_kind;
    std::unique_ptr<ZSoftTrigger> m_ownTrigger;
    int m_currentRun = 0;
    std::map<int, std::unique_ptr<ZFrameControl>> m_frameControls;
    int m_settingsId;
    int m_updateDepth = 0;
    int m_rateDepth = 0;
    int m_runDepth = 0;
    ZTimer m_stopTimer;
    // What this manager follows, while it lives.
    ExperimentControls::IExperimentControl* m_control = nullptr;
    Zuzer::IZuzer* m_hardware = nullptr;
    ZExperimentSettings* m_settings = nullptr;
};
