/*
 * Links adapters into a chain by rank, passes reads one link up and passes change notices one link
 * down. A read goes to the upstream adapter's virtual method, so a kind that overrides a read
 * changes what the links below it get. Linking subscribes the lower adapter to three events of the
 * upper one; the private handlers pass these to the virtual Raise methods. The two pointers of a
 * link are set in SetUpstreamAdapter, but DetachUpstream clears just the lower one, so the order
 * of calls matters when links are moved.
 */
#include "DataBundles/ZDataAdapter.h"

#include <QDebug>
#include <QDomElement>

using ZData::DataError;

namespace {

// Answer of the two Find methods without an upstream; 0 would not do, as it is a valid row.
constexpr uint32_t NoIndex = 0xFFFFFFFFu;

} // namespace

ZDataAdapter::ZDataAdapter(uint32_t rank) : m_rank(rank) {}

// The subscriptions on the upstream go with the event-handler host; the
// neighbours' links are the owner's to mend before it deletes a linked adapter.
ZDataAdapter::~ZDataAdapter() = default;

// ---- reads ----

ZData::IDataInfo* ZDataAdapter::GetDataInfo()
{
    return m_upstream ? m_upstream->GetDataInfo() : nullptr;
}

uint32_t ZDataAdapter::GetDataCount() const
{
    return m_upstream ? m_upstream->GetDataCount() : 0;
}

uint32_t ZDataAdapter::GetAcceptedDataCount() const
{
    return m_upstream ? m_upstream->GetAcceptedDataCount() : 0;
}

void ZDataAdapter::GetDataCounts(uint32_t& count, uint32_t& accepted) const
{
    // Set first, so that the caller's variables have defined values when there is no upstream.
    count = 0;
    accepted = 0;
    if (m_upstream)
        m_upstream->GetDataCounts(count, accepted);
}

DataError ZDataAdapter::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    return m_upstream ? m_upstream->GetStringAtIndex(index, value) : DataError::NoDataConnection;
}

DataError ZDataAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    return m_upstream ? m_upstream->GetDataAtIndex(index, value) : DataError::NoDataConnection;
}

DataError ZDataAdapter::GetStringsAtIndex(uint32_t first, uint32_t& count,
                                          QVector<ZStringValue>& values) const
{
    return m_upstream ? m_upstream->GetStringsAtIndex(first, count, values) : DataError::NoDataConnection;
}

DataError ZDataAdapter::GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const
{
    return m_upstream ? m_upstream->GetDataAtIndices(first, count, values) : DataError::NoDataConnection;
}

DataError ZDataAdapter::GetStringAtValue(const ZDataValue& x, uint32_t& index, ZStringValue& value) const
{
    return m_upstream ? m_upstream->GetStringAtValue(x, index, value) : DataError::NoDataConnection;
}

DataError ZDataAdapter::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    return m_upstream ? m_upstream->GetDataAtValue(x, index, value) : DataError::NoDataConnection;
}

DataError ZDataAdapter::GetLastString(ZStringValue& value) const
{
    return m_upstream ? m_upstream->GetLastString(value) : DataError::NoDataConnection;
}

DataError ZDataAdapter::GetLastData(ZDataValue& value) const
{
    return m_upstream ? m_upstream->GetLastData(value) : DataError::NoDataConnection;
}

DataError ZDataAdapter::GetLastHeldString(ZStringValue& value) const
{
    return m_upstream ? m_upstream->GetLastHeldString(value) : DataError::NoDataConnection;
}

DataError ZDataAdapter::GetLastHeldData(ZDataValue& value) const
{
    return m_upstream ? m_upstream->GetLastHeldData(value) : DataError::NoDataConnection;
}

DataError ZDataAdapter::GetIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    return m_upstream ? m_upstream->GetIndependentAtIndex(index, value) : DataError::NoDataConnection;
}

DataError ZDataAdapter::GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                                QVector<ZDataValue>& values) const
{
    return m_upstream ? m_upstream->GetIndependentAtIndices(first, count, values)
                      : DataError::NoDataConnection;
}

uint32_t ZDataAdapter::FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
{
    return m_upstream ? m_upstream->FindIndependentIndex(x, roundUp, mustExist) : NoIndex;
}

uint32_t ZDataAdapter::FindIndependentValue(const ZDataValue& x) const
{
    return m_upstream ? m_upstream->FindIndependentValue(x) : NoIndex;
}

DataError ZDataAdapter::GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    return m_upstream ? m_upstream->GetRawIndependentAtIndex(index, value) : DataError::NoDataConnection;
}

// ---- the chain ----

void ZDataAdapter::AddUpstreamAdapter(ZDataAdapter* adapter)
{
    if (!adapter)
        return;
    // An equal rank is refused as well: the new adapter must have a strictly lower rank than this
    // one.
    if (adapter->m_rank >= m_rank) {
        // The format of this message reads "%ud": each number is followed by a d.
        qDebug().noquote() << QStringLiteral(
                                  "ERROR: ZDataAdapter::AddUpstreamAdapter: my pri = %1d, added pri = %2d")
                                  .arg(m_rank)
                                  .arg(adapter->m_rank);
        return;
    }
    if (!m_upstream) {
        SetUpstreamAdapter(adapter);
        return;
    }
    ZDataAdapter* upstream = m_upstream;
    // The new adapter belongs further up, so the neighbour places it. With ranks 0, 10, 50 and the
    // input, adding 30 at the input passes it to 50; there 30 is not below 10, so it goes between
    // 50 and 10. An equal rank ends up below the one already there.
    if (adapter->m_rank < upstream->m_rank) {
        upstream->AddUpstreamAdapter(adapter);
        return;
    }
    // The first call drops this adapter's link to the old upstream, which the local variable still
    // holds. The second call joins the old upstream to the new adapter and overwrites its
    // downstream pointer, which until then still names this adapter.
    SetUpstreamAdapter(adapter);
    adapter->SetUpstreamAdapter(upstream);
}

void ZDataAdapter::AddDownstreamAdapter(ZDataAdapter* adapter)
{
    if (!adapter)
        return;
    if (!m_downstream) {
        adapter->SetUpstreamAdapter(this);
        return;
    }
    // The rank is compared with the adapters below, not with this one, so the caller starts from
    // an adapter that belongs above the new one. A neighbour of higher rank takes it on its
    // upstream side, which puts it between the two; otherwise the search moves one link down.
    ZDataAdapter* downstream = m_downstream;
    if (adapter->m_rank < downstream->m_rank)
        downstream->AddUpstreamAdapter(adapter);
    else
        downstream->AddDownstreamAdapter(adapter);
}

void ZDataAdapter::RemoveFromChain()
{
    // The neighbours are joined first: the downstream adapter drops its handlers on this one and
    // becomes the upstream's new downstream. DetachUpstream then takes off this adapter's own
    // handlers and leaves that new link alone.
    ZDataAdapter* upstream = m_upstream;
    if (ZDataAdapter* downstream = m_downstream)
        downstream->SetUpstreamAdapter(upstream);
    m_downstream = nullptr;
    DetachUpstream();
}

void ZDataAdapter::SetUpstreamAdapter(ZDataAdapter* adapter)
{
    // The old subscriptions go first. Without this, notices of the former upstream would still
    // arrive, and linking the same adapter again would deliver each notice twice.
    if (m_upstream)
        DetachUpstream();
    m_upstream = adapter;
    if (!adapter)
        return;
    adapter->DataChanged.AddHandler(MakeDelegate(this, &ZDataAdapter::OnUpstreamDataChanged));
    adapter->DataCollectionStarted.AddHandler(MakeDelegate(this, &ZDataAdapter::OnUpstreamCollectionStarted));
    adapter->DataCollectionEnded.AddHandler(MakeDelegate(this, &ZDataAdapter::OnUpstreamCollectionEnded));
    adapter->m_downstream = this;
}

void ZDataAdapter::DetachUpstream()
{
    if (!m_upstream)
        return;
    // These delegates must match the ones added in SetUpstreamAdapter; an event added there needs
    // its removal here.
    m_upstream->DataChanged.RemoveHandler(MakeDelegate(this, &ZDataAdapter::OnUpstreamDataChanged));
    m_upstream->DataCollectionStarted.RemoveHandler(
        MakeDelegate(this, &ZDataAdapter::OnUpstreamCollectionStarted));
    m_upstream->DataCollectionEnded.RemoveHandler(
        MakeDelegate(this, &ZDataAdapter::OnUpstreamCollectionEnded));
    m_upstream = nullptr;
}

void ZDataAdapter::SetRank(uint32_t rank)
{
    // The rank is compared only while an adapter is being placed, so changing it inside a chain
    // would break the order without moving the link.
    if (!m_upstream && !m_downstream)
        m_rank = rank;
}

ZDataAdapter* ZDataAdapter::FindAdapterOfType(int type, bool upstream)
{
    for (ZDataAdapter* adapter = this; adapter;
         adapter = upstream ? adapter->m_upstream : adapter->m_downstream) {
        if (adapter->GetAdapterType() == type)
            return adapter;
    }
    return nullptr;
}

ZDataAdapter* ZDataAdapter::FindChainEnd(bool upstream)
{
    ZDataAdapter* end = this;
    while (ZDataAdapter* next = upstream ? end->m_upstream : end->m_downstream)
        end = next;
    return end;
}

// ---- relays ----

void ZDataAdapter::RaiseDataChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs& args)
{
    // The event names this adapter as its sender, not the one the notice came from, so a
    // subscriber sees the link it subscribed to.
    if (DataChanged.GetHandlerCount() > 0)
        DataChanged.Raise(*this, args);
}

void ZDataAdapter::RaiseDataCollectionStarted(ZDataAdapter&)
{
    if (DataCollectionStarted.GetHandlerCount() > 0)
        DataCollectionStarted.Raise(*this);
}

void ZDataAdapter::RaiseDataCollectionEnded(ZDataAdapter&)
{
    if (DataCollectionEnded.GetHandlerCount() > 0)
        DataCollectionEnded.Raise(*this);
}

void ZDataAdapter::OnUpstreamDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args)
{
    // The subscription is to this private method, and the virtual call lets a derived kind hold
    // back or change the notice for the whole chain below it.
    RaiseDataChanged(sender, args);
}

void ZDataAdapter::OnUpstreamCollectionStarted(ZDataAdapter& sender)
{
    RaiseDataCollectionStarted(sender);
}

void ZDataAdapter::OnUpstreamCollectionEnded(ZDataAdapter& sender)
{
    RaiseDataCollectionEnded(sender);
}

// ---- persistence ----

void ZDataAdapter::Save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("DataAdapterRank"), QString::number(m_rank));
}

void ZDataAdapter::Load(const QDomElement& element)
{
    bool ok = false;
    // Missing or unreadable text gives rank 0: "12" is read as 12, "abc" as 0. The value is
    // written without SetRank's test for links, so loading belongs before the adapter is placed in
    // a chain.
    const uint32_t rank = element.attribute(QStringLiteral("DataAdapterRank")).toUInt(&ok, 10);
    m_rank = ok ? rank : 0;
}
