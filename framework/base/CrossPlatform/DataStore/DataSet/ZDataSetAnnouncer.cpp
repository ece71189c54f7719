/*
 * Turns a finished edit into at most two events that share one argument object. Publish drops
 * failed edits and those without a kind, then hands the rest to Announce, which checks for
 * listeners itself because it can also be called directly.
 */
#include "DataStore/DataSet/ZDataSetAnnouncer.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/DataSet/ZDataSetOwnerLink.h"

using ZData::DataChangeType;
using ZData::DataError;

ZDataSetAnnouncer::ZDataSetAnnouncer(ZDataSet& sender, ZDataSetOwnerLink& owner)
    : m_sender(sender), m_owner(owner)
{
}

bool ZDataSetAnnouncer::HasListeners() const
{
    return m_sender.DataSetChanged.GetHandlerCount() != 0 || m_sender.DataChanged.GetHandlerCount() != 0;
}

void ZDataSetAnnouncer::Announce(uint32_t first, uint32_t last, DataChangeType kind, bool sampled,
                                 bool dependentOnly, bool replay, bool ownerFlag, bool reset)
{
    if (!HasListeners())
        return;
    ZData::ZDataChangedEventArgs args(first, last, kind, sampled, ownerFlag, dependentOnly, replay);
    args.SetResetMark(reset);
    // The copied pointer keeps the flag readable even if a handler of the first event destroys
    // this object along with the sender. Reading m_alive after that Raise would then touch freed
    // memory.
    const std::shared_ptr<bool> alive = m_alive;
    m_sender.DataSetChanged.Raise(m_sender, args);
    if (*alive)
        m_sender.DataChanged.Raise(static_cast<ZData::IDataRead&>(m_sender), args);
}

DataError ZDataSetAnnouncer::Publish(const ZDataSetEditor::Change& change, bool reportFailure)
{
    // The error is tested before the kind, so a failed edit raises no event even if its range is
    // filled in.
    if (Failed(change.error)) {
        if (reportFailure)
            m_owner.ReportStorageFailure(change.error);
        return change.error;
    }
    // Nothing listening: neither the owner's state nor the event arguments are needed.
    if (change.kind != DataChangeType::Undefined && HasListeners())
        Announce(change.first, change.last, change.kind, change.sampled, change.dependentOnly, false,
                 change.withOwnerState && m_owner.GetState());
    return change.error;
}
