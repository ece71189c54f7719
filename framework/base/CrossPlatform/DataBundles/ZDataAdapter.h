#pragma once

#include "DataBundles/ZDataAdapterDescriptor.h"
#include "DataStore/DataSet/IDataRead.h"
#include "Foundation/ISavable.h"
#include "Foundation/ZEventHandlerHost.h"

#include <cstdint>
#include <memory>

// One link of the chain through which a bundle input reads a column. The
// chain is a doubly linked list ordered by rank: the source adapter (rank 0)
// at the top reads the data, the bundle input (the largest rank) at the
// bottom is read by the bundle, and the transforming adapters sit between
// them, a lower rank further up. Reads travel up the chain link by link;
// change notices travel down: every adapter relays its upstream's DataChanged
// (and the frame notices DataCollectionStarted and DataCollectionEnded) as
// its own, and a kind overrides a relay to change or hold a notice back.
//
// The chain does not own its links. Whoever takes an adapter out of a chain
// (RemoveFromChain) deletes it when IsRemovable answers true; an adapter must
// be out of its chain before it is destroyed. Destroying an adapter drops its
// subscriptions to its upstream. Links change on the bundle's thread (the GUI
// thread); the base takes no lock.
class ZDataAdapter : public ZData::IDataRead, public ISavable, public ZEventHandlerHost
{
public:
    // The rank of the bundle input, at the bottom of every chain.
    static constexpr uint32_t InputRank = 2147483647u;

    explicit ZDataAdapter(uint32_t rank);
    ZDataAdapter(const ZDataAdapter&) = delete;
    ZDataAdapter& operator=(const ZDataAdapter&) = delete;
    ~ZDataAdapter() override;

    // The frame notices of the chain (a frame started, a frame ended).
    ZEvent<ZDataAdapter&> DataCollectionStarted;
    ZEvent<ZDataAdapter&> DataCollectionEnded;

    // ---- IDataRead: forwarded upstream ----
    // Without an upstream: no data info, counts 0, no index found
    // (0xFFFFFFFF), every other read NoDataConnection.
    ZData::IDataInfo* GetDataInfo() override;
    uint32_t GetDataCount() const override;
    uint32_t GetAcceptedDataCount() const override;
    void GetDataCounts(uint32_t& count, uint32_t& accepted) const override;
    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetStringsAtIndex(uint32_t first, uint32_t& count,
                                       QVector<ZStringValue>& values) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                      ZStringValue& value) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    ZData::DataError GetLastString(ZStringValue& value) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetLastHeldString(ZStringValue& value) const override;
    ZData::DataError GetLastHeldData(ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override;
    uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const override;
    uint32_t FindIndependentValue(const ZDataValue& x) const override;
    ZData::DataError GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const override;

    // ---- the kind ----
    // A new unlinked adapter of the same kind, rank and parameters; null for
    // the kinds that cannot be copied.
    virtual std::unique_ptr<ZDataAdapter> Clone() const = 0;
    virtual int GetAdapterType() const = 0;
    // Action 0, the type code, the rank and the current parameters.
    virtual ZDataAdapterDescriptor GetDescriptor() const = 0;
    // Whoever takes the adapter out of a chain deletes it.
    virtual bool IsRemovable() const { return true; }
    virtual int GetParameterCount() const { return 0; }
    // The values keep the range of their source.
    virtual bool PreservesSourceRange() const { return true; }
    virtual void SetParameter1(QVariant) {}
    virtual void SetParameter2(QVariant) {}
    virtual void SetParameter3(QVariant) {}

    // ---- the chain ----
    // Places the adapter above this one at its rank; an adapter whose rank is
    // not below this one's is refused with a debug message. Null does nothing.
    virtual void AddUpstreamAdapter(ZDataAdapter* adapter);
    // Places the adapter somewhere below this one at its rank.
    virtual void AddDownstreamAdapter(ZDataAdapter* adapter);
    // Takes this adapter out and joins its neighbours.
    virtual void RemoveFromChain();
    // The one primitive that links: this adapter reads `adapter` (or nothing)
    // and relays its notices.
    virtual void SetUpstreamAdapter(ZDataAdapter* adapter);
    // Drops the link to the upstream and the relays; the former upstream's
    // downstream link is left to the caller.
    virtual void DetachUpstream();

    // ---- relays of the upstream's notices ----
    // Raise this adapter's own event (when it has subscribers) with this
    // adapter as sender and the same arguments.
    virtual void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args);
    virtual void RaiseDataCollectionStarted(ZDataAdapter& sender);
    virtual void RaiseDataCollectionEnded(ZDataAdapter& sender);

    uint32_t GetRank() const { return m_rank; }
    // Only while the adapter is not linked.
    void SetRank(uint32_t rank);
    ZDataAdapter* GetUpstream() const { return m_upstream; }
    ZDataAdapter* GetDownstream() const { return m_downstream; }
    // This adapter or the first of that type walking up (or down) the chain; null when none.
    ZDataAdapter* FindAdapterOfType(int type, bool upstream);
    // The last adapter in that direction (this one when it has no neighbour there).
    ZDataAdapter* FindChainEnd(bool upstream);

    // ISavable: the rank as "DataAdapterRank" (read back as 0 when missing).
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

private:
    void OnUpstreamDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args);
    void OnUpstreamCollectionStarted(ZDataAdapter& sender);
    void OnUpstreamCollectionEnded(ZDataAdapter& sender);

    ZDataAdapter* m_upstream = nullptr;
    ZDataAdapter* m_downstream = nullptr;
    uint32_t m_rank;
};
