/*
 * Links an owner, the container, to one measurement and to one or all of its data sets, and passes
 * their events on with the association as first argument. AttachToSource subscribes to the
 * measurement and then to the followed data sets; a null m_dataSetId means all of them. Data sets
 * are looked up by id for each attach and detach instead of being kept, so detaching has to happen
 * while the source and the id are still set. The handlers use m_container without a test, so the
 * subscriptions must end before it is cleared.
 */
#include "DataSources/Bases/ZDataAssociation.h"

#include "DataSources/Bases/ZDataAssociationContainer.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IRepositoryMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"

ZDataAssociation::ZDataAssociation(ZDataAssociationContainer* container) : m_container(container) {}

// The shared flag is lowered first: OnSourceDeleted may be waiting in a call to the owner that led
// here, and reads the flag afterwards to learn that the association is gone. The source is left
// before m_container is cleared, because its handlers call through that pointer.
ZDataAssociation::~ZDataAssociation()
{
    *m_alive = false;
    m_idle = true;
    DetachFromSource();
    m_container = nullptr;
}

// ---- the source --------------------------------------------------------------------

void ZDataAssociation::AttachToSource(ZData::IDataMeasurement* source)
{
    // An association keeps its first source; another is ignored until DetachFromSource has run.
    if (!source || m_source)
        return;
    m_source = source;
    // Null if the source does not offer this interface. The source's own events still arrive then,
    // but GetDataSetById finds nothing, so no data set is subscribed to. Both pointers must be set
    // before AttachToFollowed, which works through them.
    m_measurement = dynamic_cast<ZData::IRepositoryMeasurement*>(source);
    source->DataSourceDeleted.AddHandler(MakeDelegate(this, &ZDataAssociation::OnSourceDeleted));
    source->DataSourceUndeleted.AddHandler(MakeDelegate(this, &ZDataAssociation::OnSourceUndeleted));
    source->BaseUnitChanged.AddHandler(MakeDelegate(this, &ZDataAssociation::OnBaseUnitChanged));
    source->UnitChanged.AddHandler(MakeDelegate(this, &ZDataAssociation::OnUnitChanged));
    source->DataSetsTrackRunsChanged.AddHandler(
        MakeDelegate(this, &ZDataAssociation::OnDataSetsTrackRunsChanged));
    source->DataSetAdded.AddHandler(MakeDelegate(this, &ZDataAssociation::OnDataSetAdded));
    source->DataSetDeleted.AddHandler(MakeDelegate(this, &ZDataAssociation::OnDataSetDeleted));
    source->DataSetUndeleted.AddHandler(MakeDelegate(this, &ZDataAssociation::OnDataSetUndeleted));
    AttachToFollowed();
}

void ZDataAssociation::DetachFromSource()
{
    ZData::IDataMeasurement* source = m_source;
    if (!source)
        return;
    source->DataSourceDeleted.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnSourceDeleted));
    source->DataSourceUndeleted.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnSourceUndeleted));
    source->BaseUnitChanged.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnBaseUnitChanged));
    source->UnitChanged.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnUnitChanged));
    source->DataSetsTrackRunsChanged.RemoveHandler(
        MakeDelegate(this, &ZDataAssociation::OnDataSetsTrackRunsChanged));
    source->DataSetAdded.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnDataSetAdded));
    source->DataSetDeleted.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnDataSetDeleted));
    source->DataSetUndeleted.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnDataSetUndeleted));
    // Must come before the pointers are cleared: the ids are listed through m_source and the data
    // sets found through m_measurement.
    DetachFromAllDataSets();
    // With the id gone, a later AttachToSource follows all data sets unless SetDataSetId is called
    // first.
    m_dataSetId = QUuid();
    m_source = nullptr;
    m_measurement = nullptr;
}

// A null id widens the association to all data sets. Without a source only the id is stored, and
// AttachToSource uses it later.
void ZDataAssociation::SetDataSetId(const QUuid& dataSetId)
{
    if (dataSetId == m_dataSetId)
        return;
    // Leaves all listed data sets, not just the old id, because an old null id meant that all were
    // subscribed to.
    DetachFromAllDataSets();
    m_dataSetId = dataSetId;
    AttachToFollowed();
}

// ---- data sets -------------------------------------------------------------------------

ZDataSet* ZDataAssociation::GetDataSetById(const QUuid& dataSetId) const
{
    return m_measurement ? m_measurement->GetDataSet(dataSetId) : nullptr;
}

// Null while all data sets are followed, since there is then no single one to return.
ZDataSet* ZDataAssociation::GetDataSet() const
{
    return m_dataSetId.isNull() ? nullptr : GetDataSetById(m_dataSetId);
}

QList<QUuid> ZDataAssociation::GetDataSetIds(int32_t flags) const
{
    QList<QUuid> ids;
    if (m_source)
        m_source->GetDataSetIDs(ids, flags);
    return ids;
}

// An id that is null or not found is passed over. Nothing here tests for an earlier subscription,
// so a caller must not pass a data set that is still attached.
void ZDataAssociation::AttachToDataSet(const QUuid& dataSetId)
{
    ZDataSet* dataSet = dataSetId.isNull() ? nullptr : GetDataSetById(dataSetId);
    if (!dataSet)
        return;
    // These four handlers are removed in DetachFromDataSet and again in OnDataSetDeleted; a
    // handler added here has to be added in both places.
    dataSet->DataSetChanged.AddHandler(MakeDelegate(this, &ZDataAssociation::OnDataChanged));
    dataSet->DataCleared.AddHandler(MakeDelegate(this, &ZDataAssociation::OnDataRefreshed));
    dataSet->CollectionStarted.AddHandler(MakeDelegate(this, &ZDataAssociation::OnCollectionStarted));
    dataSet->CollectionEnded.AddHandler(MakeDelegate(this, &ZDataAssociation::OnCollectionEnded));
}

void ZDataAssociation::DetachFromDataSet(const QUuid& dataSetId)
{
    // A data set on its way out (already taken from the source's list) is
    // still reachable through the source's parked data sets.
    ZDataSet* dataSet = GetDataSetById(dataSetId);
    if (!dataSet && m_measurement)
        dataSet = m_measurement->GetDeletedDataSet(dataSetId);
    if (!dataSet)
        return;
    dataSet->DataSetChanged.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnDataChanged));
    dataSet->DataCleared.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnDataRefreshed));
    dataSet->CollectionStarted.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnCollectionStarted));
    dataSet->CollectionEnded.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnCollectionEnded));
}

void ZDataAssociation::AttachToFollowed()
{
    if (!m_source)
        return;
    if (!m_dataSetId.isNull()) {
        AttachToDataSet(m_dataSetId);
        return;
    }
    for (const QUuid& id : GetDataSetIds(ZData::IDataMeasurement::AllDataSets))
        AttachToDataSet(id);
}

// Goes by the source's list and not by m_dataSetId, so it also calls RemoveHandler on data sets
// that were never subscribed to.
void ZDataAssociation::DetachFromAllDataSets()
{
    for (const QUuid& id : GetDataSetIds(ZData::IDataMeasurement::AllDataSets))
        DetachFromDataSet(id);
}

// ---- the source's events ------------------------------------------------------------------
// Each handler calls its owner last: the owner may delete the association.

void ZDataAssociation::OnSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args)
{
    // A copy of the shared pointer keeps the flag readable even if the owner deletes the
    // association during the call. Once it reads false, no member may be touched. When the source
    // can be undeleted the subscriptions stay, which is how OnSourceUndeleted can still be
    // reached.
    const std::shared_ptr<bool> alive = m_alive;
    m_container->OnSourceDeleted(*this, sender, args);
    // A source deleted for good is on its way out: nothing of it is kept.
    if (*alive && !args.GetCanUndelete())
        DetachFromSource();
}

void ZDataAssociation::OnSourceUndeleted(ZData::IDataSource& sender,
                                         ZData::ZDataSourceUndeletedEventArgs& args)
{
    m_container->OnSourceUndeleted(*this, sender, args);
}

void ZDataAssociation::OnBaseUnitChanged(ZData::IDataSource& sender, ZData::ZUnitChangedEventArgs& args)
{
    m_container->OnSourceBaseUnitChanged(*this, sender, args);
}

void ZDataAssociation::OnUnitChanged(ZData::IDataSource& sender, ZData::ZUnitChangedEventArgs& args)
{
    m_container->OnSourceUnitChanged(*this, sender, args);
}

void ZDataAssociation::OnDataSetsTrackRunsChanged(ZData::IDataMeasurement& sender,
                                                  ZData::ZDataSetsTrackRunsChangedEventArgs& args)
{
    m_container->OnSourceDataSetsTrackRunsChanged(*this, sender, args);
}

void ZDataAssociation::OnDataSetAdded(ZData::IDataMeasurement& sender, ZData::ZDataSetAddedEventArgs& args)
{
    const QUuid id = args.GetDataSetID();
    // A data set already covered by what is followed is simply joined, and the run test below is
    // not reached.
    if (Follows(id)) {
        AttachToDataSet(id);
        m_container->OnAssociatedDataSetAdded(*this, sender, args);
        return;
    }
    // A run number of 0 turns this off. With run 3 followed through data set A, a new data set B
    // of group 3 takes A's place, and the owner hears of a replacement, not of an addition.
    if (m_followedRunNumber != 0 && args.GetDataGroupNumber() == m_followedRunNumber) {
        // The new data set of the run takes the followed one's place; the
        // one followed so far is left.
        DetachFromDataSet(m_dataSetId);
        AttachToDataSet(id);
        // Changed only after the detach above, which needs the old id, and before the owner is
        // called, so that GetDataSet already returns the new data set.
        m_dataSetId = id;
        m_container->OnAssociatedDataSetReplaced(*this, sender, args);
    }
}

void ZDataAssociation::OnDataSetDeleted(ZData::IDataMeasurement& sender,
                                        ZData::ZDataSetDeletedEventArgs& args)
{
    // Detached before the owner hears of it: the owner may delete the
    // association, and a data set deleted for good goes right after.
    if (ZDataSet* dataSet = args.GetDataSet()) {
        // Works on the pointer from the event, so it does not depend on whether the source still
        // lists the data set. m_dataSetId is left as it is, so the id is still known if the data
        // set is undeleted.
        dataSet->DataSetChanged.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnDataChanged));
        dataSet->DataCleared.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnDataRefreshed));
        dataSet->CollectionStarted.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnCollectionStarted));
        dataSet->CollectionEnded.RemoveHandler(MakeDelegate(this, &ZDataAssociation::OnCollectionEnded));
    }
    m_container->OnAssociatedDataSetDeleted(*this, sender, args);
}

void ZDataAssociation::OnDataSetUndeleted(ZData::IDataMeasurement& sender,
                                          ZData::ZDataSetUndeletedEventArgs& args)
{
    if (!Follows(args.GetDataSetID()))
        return;
    // Subscribes again, because OnDataSetDeleted removed the handlers.
    AttachToDataSet(args.GetDataSetID());
    m_container->OnAssociatedDataSetUndeleted(*this, sender, args);
}

// ---- the followed data sets' events ------------------------------------------------------------

void ZDataAssociation::OnDataChanged(ZDataSet& sender, ZData::ZDataChangedEventArgs& args)
{
    // The changes that accept or discard preview values reach the owner only
    // when it asks for every change.
    if (m_forwardEveryChange || !args.IsSampled())
        m_container->OnAssociatedDataChanged(*this, sender, args);
}

// Bound to DataCleared, so emptying a data set reaches the owner as a refresh and not as a data
// change. The IsSampled filter of OnDataChanged does not apply here.
void ZDataAssociation::OnDataRefreshed(ZDataSet& sender, ZData::ZDataChangedEventArgs& args)
{
    if (Follows(sender.GetDataSetID()))
        m_container->OnAssociatedDataSetRefreshed(*this, sender, args);
}

void ZDataAssociation::OnCollectionStarted(ZDataSet& sender)
{
    if (!Follows(sender.GetDataSetID()))
        return;
    // Set before the owner is called, so that the owner finds the association already busy during
    // its callback.
    m_idle = false;
    m_container->OnAssociatedCollectionStarted(*this, sender);
}

void ZDataAssociation::OnCollectionEnded(ZDataSet& sender)
{
    if (!Follows(sender.GetDataSetID()))
        return;
    // Idle again before the owner is told, and nothing follows the call, since the owner may
    // delete the association in it.
    m_idle = true;
    m_container->OnAssociatedCollectionEnded(*this, sender);
}
