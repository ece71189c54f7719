#include "ExperimentControl/ConditionTesterAdapter.h"

#include "ExperimentControl/ZStartStopCondition.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t NoIndex = 0xFFFFFFFFu;
constexpr uint32_t ExcludedFlag = 0x20000u;
constexpr uint32_t HighFlags = 0xF0000000u;

} // namespace

ConditionTesterAdapter::ConditionTesterAdapter(ZStartStopCondition& condition)
    : ZDataAdapter(DefaultRank), m_condition(condition)
{
}

bool ConditionTesterAdapter::IsTestable(const ZDataValue& value)
{
    const uint32_t flags = value.GetFlags();
    const uint32_t state = value.GetState();
    return (flags & (ExcludedFlag | HighFlags)) == 0 && !std::isnan(value.GetRawValue()) &&
           state != ZDataValue::Empty && state != ZDataValue::Imaginary;
}

ZDataAdapterDescriptor ConditionTesterAdapter::GetDescriptor() const
{
    ZDataAdapterDescriptor descriptor;
    descriptor.type = AdapterType;
    descriptor.rank = static_cast<int>(GetRank());
    return descriptor;
}

void ConditionTesterAdapter::RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args)
{
    if (args.GetChangeType() == ZData::DataChangeType::Deleted || !m_condition.IsActive())
        return;
    const uint32_t first = args.GetFirstIndex();
    uint32_t last = args.GetLastIndex();
    // A change without a range, or an inverted one, holds no samples to test.
    if (first == NoIndex || last == NoIndex || first > last)
        return;
    // Never more than the reader holds.
    const uint32_t available = sender.GetDataCount();
    if (available == 0 || first >= available)
        return;
    last = std::min(last, available - 1);

    uint32_t count = last - first + 1;
    QVector<ZDataValue> values;
    if (sender.GetDataAtIndices(first, count, values) != ZData::DataError::NoError)
        return;
    const uint32_t delivered = std::min(count, static_cast<uint32_t>(values.size()));
    for (uint32_t i = 0; i < delivered; ++i) {
        const ZDataValue& value = values.at(static_cast<int>(i));
        if (!IsTestable(value) || !m_condition.Test(value))
            continue;
        ZDataValue time;
        sender.GetIndependentAtIndex(first + i, time);
        m_condition.Fire(time.ToDouble());
        return;
    }
}
