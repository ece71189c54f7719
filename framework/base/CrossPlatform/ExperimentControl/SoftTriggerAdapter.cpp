/*
 * Gates data notices in an adapter chain on the outcome of a condition. RaiseDataChanged first
 * searches the new samples while testing is on, then forwards the notice if the way is open, so
 * the block that fires the trigger is itself passed on.
 */
#include "ExperimentControl/SoftTriggerAdapter.h"

#include "DataStore/DataSet/ZDataSet.h"

#include "ExperimentControl/ConditionTesterAdapter.h"
#include "ExperimentControl/ICondition.h"

namespace {

} // namespace

SoftTriggerAdapter::SoftTriggerAdapter(Conditions::ICondition& trigger)
    : ZDataAdapter(DefaultRank), m_trigger(trigger)
{
}

SoftTriggerAdapter::~SoftTriggerAdapter()
{
    if (Destroyed.GetHandlerCount() > 0)
        Destroyed.Raise(*this);
}

void SoftTriggerAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = static_cast<int>(GetRank());
}

void SoftTriggerAdapter::RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args)
{
    const uint32_t first = args.GetFirstIndex();
    const uint32_t last = args.GetLastIndex();
    // Only the samples the reader holds are looked at.
    const uint32_t available = sender.GetDataCount();
    if (m_testing && last != ZDataSet::NoIndex && first != ZDataSet::NoIndex && first <= last &&
        first < available) {
        // first < available means available is at least 1, so the subtraction cannot wrap. With
        // first 8, last 12 and 10 samples held, indexes 8 and 9 are tested.
        const uint32_t end = last < available ? last : available - 1;
        for (uint32_t index = first; index <= end; ++index) {
            ZDataValue value;
            if (sender.GetDataAtIndex(index, value) != ZData::DataError::NoError ||
                !ConditionTesterAdapter::IsTestable(value) || !m_trigger.Test(value))
                continue;
            // Both flags change before Fire, so a handler that switches testing on again during
            // the call is not overruled afterwards.
            m_testing = false;
            m_passingOn = true;
            ZDataValue time;
            GetIndependentAtIndex(index, time);
            m_trigger.Fire(time.ToDouble());
            break;
        }
    }
    if (m_passingOn)
        ZDataAdapter::RaiseDataChanged(sender, args);
}
