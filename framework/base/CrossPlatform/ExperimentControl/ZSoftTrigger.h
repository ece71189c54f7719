#pragma once

#include "DataStore/Contracts/IDataBundleOwner.h"
#include "ExperimentControl/ZTrigger.h"

#include <memory>

class ConditionTester;
class ZFrameControl;
class ZTriggerManager;

// Carries a trigger manager's settings out in software: its frame control
// puts a soft trigger adapter on the trigger bundle's input, which tests each
// new sample with this trigger's tester and fires it at the first that
// passes. Firing raises ConditionTriggered (the frame control places its
// frames, the manager stops a one-shot run) and primes an edge test again; a
// one-shot trigger then lets its tester go and passes nothing more until its
// behaviour is set again. An inactive trigger passes every sample. GUI thread.
class ZSoftTrigger : public ZTrigger, public ZData::IDataBundleOwner
{
public:
    // ZData::IDataBundleOwner (and the description below)
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return true; }

    // Takes over the manager's settings and bundles.
    ZSoftTrigger(ZTriggerManager& manager, ZFrameControl* frameControl);
    ~ZSoftTrigger() override;

    // "Soft trigger( <address> )".
    QString GetOwnerDescription() const override;

    bool IsValid() const override { return true; }
    // A new tester for the behaviour with the threshold as it is (Immediate,
    // Equals and codes without a name keep the tester there is).
    int SetBehavior(int behavior) override;
    int SetThreshold(const ZPhysicalQuantity& threshold) override;
    bool Test(const ZDataValue& value) override;
    void Fire(double value) override;
    void Arm() override {}
    void Disarm() override;
    int SetFrameMode(int mode) override;
    // The two numbers go to the frame control as they are.
    int SetTriggerBuffers(const std::pair<ZDuration, ZDuration>& buffers) override;
    // The frame control follows the bundle and takes it as its trigger bundle.
    int SetMainBundle(IBundleDetail* bundle, int input) override;
    int AddTriggerBundle(IBundleDetail* bundle) override;
    int RemoveTriggerBundle(IBundleDetail* bundle) override;
    // Applies the rate to the sensors of this trigger's channels through the
    // active settings, and keeps it.
    int SetSamplingRate(const SamplingRate& rate) override;

    ZFrameControl* GetFrameControl() const { return m_frameControl; }
    bool HasTester() const { return m_tester != nullptr; }

private:
    ZFrameControl* m_frameControl;
    std::unique_ptr<ConditionTester> m_tester;
    [[maybe_unused]] ZTriggerManager& m_manager;
};
