/*
 * Feeds newly arrived samples to a start or stop condition. A change notice is cut down to the
 * rows the reader really holds, those rows are read in one block, and the condition searches the
 * block for its first passing sample. Only that sample's time is then fetched, and the condition
 * fires at most once per notice.
 */
#include "ExperimentControl/ConditionTesterAdapter.h"

#include "DataStore/DataSet/ZDataSet.h"

#include "ExperimentControl/ConditionTester.h"
#include "ExperimentControl/ZStartStopCondition.h"

#include <algorithm>
#include <cmath>

namespace {

} // namespace

ConditionTesterAdapter::ConditionTesterAdapter(ZStartStopCondition& condition)
    : ZDataAdapter(DefaultRank), m_condition(condition)
{
}

bool ConditionTesterAdapter::IsTestable(const ZDataValue& value)
{
    return ConditionTester::IsTestable(value);
}

void ConditionTesterAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = static_cast<int>(GetRank());
}

void ConditionTesterAdapter::RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args)
{
    if (args.GetChangeType() == ZData::DataChangeType::Deleted || !m_condition.IsActive())
        return;
    const uint32_t first = args.GetFirstIndex();
    uint32_t last = args.GetLastIndex();
    // A change without a range, or an inverted one, holds no samples to test.
    if (first == ZDataSet::NoIndex || last == ZDataSet::NoIndex || first > last)
        return;
    // Never more than the reader holds.
    const uint32_t available = sender.GetDataCount();
    // Rules out an empty reader, for which available - 1 below would wrap round, and keeps first
    // from passing last.
    if (available == 0 || first >= available)
        return;
    // With 12 rows held, a change of 8 to 20 is cut to 8 to 11, a count of 4.
    last = std::min(last, available - 1);

    uint32_t count = last - first + 1;
    // The buffer stays between blocks; only its contents are new.
    if (sender.GetDataAtIndices(first, count, m_values) != ZData::DataError::NoError)
        return;
    // Bounds the scan by both the rows asked for and the buffer's size, so it never runs past
    // either.
    const uint32_t delivered = std::min(count, static_cast<uint32_t>(m_values.size()));
    const int passing = m_condition.FindFirstPassing(m_values.constData(), static_cast<int>(delivered));
    if (passing < 0)
        return;
    ZDataValue time;
    // The passing index counts from the block's start: first 8 and passing 2 mean row 10.
    sender.GetIndependentAtIndex(first + static_cast<uint32_t>(passing), time);
    m_condition.Fire(time.ToDouble());
}
