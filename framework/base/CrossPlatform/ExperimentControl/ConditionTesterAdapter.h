#pragma once

#include "DataAdapters/ZDataAdapter.h"

class ZStartStopCondition;

// The link of a watch bundle's chain through which a start or stop condition
// sees new samples. Each change of the column (except a removal) is tested
// sample by sample, in index order, while the condition is active; samples
// that are flagged (0x20000 or any of bits 28-31), empty, imaginary or NaN are
// skipped. The first sample that passes fires the condition with its time
// stamp and the rest of the block is not looked at. Changes are not passed
// on. GUI thread.
class ConditionTesterAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1008;
    static constexpr uint32_t DefaultRank = 45;

    explicit ConditionTesterAdapter(ZStartStopCondition& condition);

    // Whether a sample reaches a condition's test at all.
    static bool IsTestable(const ZDataValue& value);

    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override;

private:
    ZStartStopCondition& m_condition;
    QVector<ZDataValue> m_values;
};
