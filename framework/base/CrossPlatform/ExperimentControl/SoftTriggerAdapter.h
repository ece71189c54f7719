#pragma once

#include "DataAdapters/ZDataAdapter.h"

namespace Conditions {
class ICondition;
} // namespace Conditions

// The link of a trigger bundle's chain through which a soft trigger sees new
// samples. While testing is on, each new sample is tested (the same samples
// are skipped as for a start or stop condition); the first that passes turns
// testing off, fires the trigger with its time stamp and opens the way down
// the chain. So the adapter holds back the data below it until its trigger
// fires, and passes on the firing block and every later one. The frame
// control that owns it switches testing on, and on again after each frame.
// GUI thread.
class SoftTriggerAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1009;
    static constexpr uint32_t DefaultRank = 45;

    explicit SoftTriggerAdapter(Conditions::ICondition& trigger);
    ~SoftTriggerAdapter() override;

    // Raised with the adapter when it is destroyed.
    ZEvent<SoftTriggerAdapter&> Destroyed;

    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override;

    void SetTesting(bool testing) { m_testing = testing; }
    bool IsTesting() const { return m_testing; }
    bool IsPassingOn() const { return m_passingOn; }
    Conditions::ICondition& GetTrigger() const { return m_trigger; }

private:
    Conditions::ICondition& m_trigger;
    bool m_testing = false;
    bool m_passingOn = false;
};
