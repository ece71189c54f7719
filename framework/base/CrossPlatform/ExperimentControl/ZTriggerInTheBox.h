#pragma once

#include "ExperimentControl/ZTrigger.h"

class ZTriggerManager;

namespace Zuzer {
class IFrameMode;
} // namespace Zuzer

// Carries the trigger settings out in the interface hardware, through the
// hardware manager's trigger state (behaviour, level, one-shot, the lengths
// kept around a trigger, the watched measurement). One exists in the
// process, shared by the trigger managers that use it (the registry counts
// them). Its destructor leaves the trigger state with no behaviour and no
// measurement. GUI thread.
class ZTriggerInTheBox : public ZTrigger
{
public:
    // Takes over the manager's settings.
    explicit ZTriggerInTheBox(ZTriggerManager& manager);
    ~ZTriggerInTheBox() override;

    bool IsValid() const override { return true; }
    // Holds the hardware's sampling while the settings are applied, and resumes it.
    int Start() override;
    int Stop() override;
    int SetActive(bool active) override;
    // 7 (InvalidCondition) when the hardware refuses.
    int SetBehavior(int behavior) override;
    int SetOneShot(bool oneShot) override;
    int SetThreshold(const ZPhysicalQuantity& threshold) override;
    // In seconds; when refused, the raw numbers: accepted then gives 3, refused 7.
    int SetTriggerBuffers(const std::pair<ZDuration, ZDuration>& buffers) override;
    int SetMainBundle(IBundleDetail* bundle, int input) override;
    int AddTriggerBundle(IBundleDetail* bundle) override;
    int SetFrameMode(int mode) override;
    int SetSamplingRate(const SamplingRate& rate) override;
    // The manager's settings through this trigger's own setters.
    void CopyFrom(const ZCondition& other) override;

private:
    static Zuzer::IFrameMode* TriggerState();

    bool m_wasSampling = false;
};
