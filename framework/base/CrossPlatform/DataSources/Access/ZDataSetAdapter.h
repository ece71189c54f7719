#pragma once

#include "DataAdapters/ZDataAdapter.h"

#include <map>
#include <memory>

class ZDataSet;
class ZDataSetReadAccess;

namespace ZData {
class ZDataSetDeletedEventArgs;
}

// The head of every adapter chain over a measurement's data set (type 1000,
// rank 0): it exposes the data set through the adapter interface, passes the
// data set's change and collection notices down the chain and reads through
// one of three views that the bundle input chooses: 0 the live reads, 1 the
// completed buffer, 2 every sample whatever a replay hides. Edits go to the
// data set through the base's forwarding. Once the data set is deleted every read and edit answers
// NoDataConnection and the counts 0. Nothing is ever placed above it.
class ZDataSetAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1000;

    explicit ZDataSetAdapter(ZDataSet* dataSet);
    ~ZDataSetAdapter() override;

    // Makes the view of the kind current, creating it once; any other kind
    // leaves no view, so that every read answers as without a data set.
    void SetReadAccessKind(int kind);
    // The current view; null after an unknown kind was chosen.
    const ZDataSetReadAccess* GetReadAccess() const { return m_current; }
    ZDataSet* GetDataSet() const { return m_dataSet; }

    // ZDataAdapter
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    void SetParameter1(QVariant) override {}
    void SetParameter2(QVariant) override {}
    void SetParameter3(QVariant) override {}
    void AddUpstreamAdapter(ZDataAdapter*) override {}
    // The adapter below loses its upstream link; there is none to join it to.
    void RemoveFromChain() override;

    // IDataRead: every read goes through the current view
    // (ZForwardedDataRead) but EvaluateAt, which asks the data set itself,
    // and the pair of counts, which stays as it was without a view.
    void GetDataCounts(uint32_t& count, uint32_t& accepted) const override;
    ZData::DataError EvaluateAt(const ZDataValue& x, ZDataValue& value) const override;
    // The live reads (view 0) read lanes straight from the data set.
    bool ReadLanes(uint32_t first, uint32_t& count, double* numbers, uint32_t* flags,
                   ZData::DataError& error) const override;

protected:
    // The current view; null after an unknown kind was chosen.
    ZData::IDataRead* GetReadTarget() const override;

private:
    // The data set's events.
    void OnDataChanged(ZDataSet& sender, ZData::ZDataChangedEventArgs& args);
    void OnCollectionStarted(ZDataSet& sender);
    void OnCollectionEnded(ZDataSet& sender);
    void OnDataSetDeleted(ZDataSet& sender, ZData::ZDataSetDeletedEventArgs& args);
    // Unsubscribes from the data set and forgets it, in every view too.
    void ForgetDataSet();

    ZDataSet* m_dataSet;
    ZDataSetReadAccess* m_current = nullptr;
    std::map<int, std::unique_ptr<ZDataSetReadAccess>> m_accesses;
};
