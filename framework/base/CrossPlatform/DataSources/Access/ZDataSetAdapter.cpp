/*
 * Puts a data set at the head of an adapter chain: its events go down the chain and reads come
 * back through a selectable view. The constructor subscribes to the data set and makes the live
 * view; SetReadAccessKind adds other views on demand and moves m_current among them. The views
 * belong to m_accesses, and m_current only borrows one. When the data set reports its deletion, or
 * the adapter is destroyed, ForgetDataSet drops the subscriptions and clears the address held by
 * the adapter, the edit link and the views.
 */
#include "DataSources/Access/ZDataSetAdapter.h"

#include "DataSources/Access/ZCompletedBufferAccess.h"
#include "DataSources/Access/ZDataSetReadAccess.h"
#include "DataSources/Access/ZFullReplayDataAccess.h"
#include "DataStore/DataSet/ZDataSet.h"

using ZData::DataError;

ZDataSetAdapter::ZDataSetAdapter(ZDataSet* dataSet) : ZDataAdapter(0), m_dataSet(dataSet)
{
    if (m_dataSet) {
        m_dataSet->DataSetChanged.AddHandler(MakeDelegate(this, &ZDataSetAdapter::OnDataChanged));
        m_dataSet->DataCleared.AddHandler(MakeDelegate(this, &ZDataSetAdapter::OnDataChanged));
        m_dataSet->CollectionStarted.AddHandler(MakeDelegate(this, &ZDataSetAdapter::OnCollectionStarted));
        m_dataSet->CollectionEnded.AddHandler(MakeDelegate(this, &ZDataSetAdapter::OnCollectionEnded));
        m_dataSet->Deleted.AddHandler(MakeDelegate(this, &ZDataSetAdapter::OnDataSetDeleted));
        // The base's edit forwarding serves: edits go to the data set.
        SetUpstreamEdit(m_dataSet);
    }
    // Made even for a null data set, so m_current is set from the start and reads reach a view
    // that answers NoDataConnection.
    auto live = std::make_unique<ZDataSetReadAccess>(m_dataSet);
    m_current = live.get();
    m_accesses.emplace(ZDataSetReadAccess::Kind, std::move(live));
}

ZDataSetAdapter::~ZDataSetAdapter()
{
    ForgetDataSet();
    m_current = nullptr;
    m_accesses.clear();
}

// Can run twice, on deletion and again in the destructor; the second time m_dataSet is null and
// the handlers are skipped. Each handler added in the constructor needs its counterpart here, or
// the data set would go on calling a destroyed adapter.
void ZDataSetAdapter::ForgetDataSet()
{
    if (m_dataSet) {
        m_dataSet->DataSetChanged.RemoveHandler(MakeDelegate(this, &ZDataSetAdapter::OnDataChanged));
        m_dataSet->DataCleared.RemoveHandler(MakeDelegate(this, &ZDataSetAdapter::OnDataChanged));
        m_dataSet->CollectionStarted.RemoveHandler(MakeDelegate(this, &ZDataSetAdapter::OnCollectionStarted));
        m_dataSet->CollectionEnded.RemoveHandler(MakeDelegate(this, &ZDataSetAdapter::OnCollectionEnded));
        m_dataSet->Deleted.RemoveHandler(MakeDelegate(this, &ZDataSetAdapter::OnDataSetDeleted));
    }
    m_dataSet = nullptr;
    SetUpstreamEdit(nullptr);
    // The views must not keep the address of a data set that is gone.
    for (auto& entry : m_accesses)
        entry.second->ForgetDataSet();
}

// Views stay in the map for the adapter's life, so going back to an earlier kind reuses its view:
// choosing 2 and then 0 creates one view, not two. A view first made after the data set was
// forgotten is built with null. The switch itself raises no event.
void ZDataSetAdapter::SetReadAccessKind(int kind)
{
    if (m_current && m_current->GetAccessKind() == kind)
        return;
    auto found = m_accesses.find(kind);
    if (found != m_accesses.end()) {
        m_current = found->second.get();
        return;
    }
    std::unique_ptr<ZDataSetReadAccess> access;
    switch (kind) {
    case ZDataSetReadAccess::Kind:
        access = std::make_unique<ZDataSetReadAccess>(m_dataSet);
        break;
    case ZCompletedBufferAccess::Kind:
        access = std::make_unique<ZCompletedBufferAccess>(m_dataSet);
        break;
    case ZFullReplayDataAccess::Kind:
        access = std::make_unique<ZFullReplayDataAccess>(m_dataSet);
        break;
    default:
        m_current = nullptr;
        return;
    }
    m_current = access.get();
    m_accesses.emplace(kind, std::move(access));
}

// ---- the data set's events ---------------------------------------------------------

void ZDataSetAdapter::OnDataChanged(ZDataSet&, ZData::ZDataChangedEventArgs& args)
{
    // Serves DataSetChanged and DataCleared alike, and names the adapter as the sender in place of
    // the data set.
    RaiseDataChanged(*this, args);
}

void ZDataSetAdapter::OnCollectionStarted(ZDataSet&)
{
    RaiseDataCollectionStarted(*this);
}

void ZDataSetAdapter::OnCollectionEnded(ZDataSet&)
{
    RaiseDataCollectionEnded(*this);
}

void ZDataSetAdapter::OnDataSetDeleted(ZDataSet&, ZData::ZDataSetDeletedEventArgs&)
{
    ForgetDataSet();
}

// ---- the chain -----------------------------------------------------------------------

void ZDataSetAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.action = ZDataAdapterDescriptor::NoChange;
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
}

void ZDataSetAdapter::RemoveFromChain()
{
    if (ZDataAdapter* downstream = GetDownstreamAdapter())
        downstream->DetachUpstream();
    SetDownstreamLink(nullptr);
}

// ---- reads -----------------------------------------------------------------------------

bool ZDataSetAdapter::ReadLanes(uint32_t first, uint32_t& count, double* numbers, uint32_t* flags,
                                DataError& error) const
{
    ZDataSet* dataSet = m_current ? m_current->GetDataSet() : nullptr;
    // The other views read different samples, so only the live one may go straight to the data
    // set. False leaves count and error untouched; true means only that the read was tried, with
    // its outcome in error.
    if (!dataSet || m_current->GetAccessKind() != ZDataSetReadAccess::Kind)
        return false;
    // Split straight out of the stored records: each record is read once,
    // with no copy of the records in between.
    bool plain = false;
    error = dataSet->ReadDataSplitInto(first, count, numbers, flags, plain);
    return true;
}

ZData::IDataRead* ZDataSetAdapter::GetReadTarget() const
{
    return m_current;
}

void ZDataSetAdapter::GetDataCounts(uint32_t& count, uint32_t& accepted) const
{
    if (m_current)
        m_current->GetDataCounts(count, accepted);
}

DataError ZDataSetAdapter::EvaluateAt(const ZDataValue& x, ZDataValue& value) const
{
    // Asks m_dataSet and not the view, so it still evaluates when an unknown kind has left
    // m_current null.
    if (!m_dataSet) {
        value.Clear();
        return DataError::NoDataConnection;
    }
    return m_dataSet->EvaluateAt(x, value);
}
