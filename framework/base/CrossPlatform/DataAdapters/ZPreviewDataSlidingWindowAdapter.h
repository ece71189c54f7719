#pragma once

#include "DataAdapters/ZDataAdapter.h"

// The live preview of a column as a window of its newest values (type 1015,
// rank 3): the leading count P1 of values from index 0 on, then the window of
// P2 values past the stored count, ending at the newest value. The window
// (its end E = P2 + stored count and the skip K of upstream values before it)
// is refreshed at construction, when linked, when a parameter is set and at
// each data change from upstream. Counts, the stored count, text ranges and the last
// values describe the upstream, not the window. GUI thread, like the chain.
class ZPreviewDataSlidingWindowAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1015;
    static constexpr uint32_t PreviewRank = 3;

    ZPreviewDataSlidingWindowAdapter();
    ZPreviewDataSlidingWindowAdapter(uint32_t leadingCount, uint32_t windowSize);

    uint32_t GetLeadingCount() const { return m_leading; }
    uint32_t GetWindowSize() const { return m_windowSize; }
    uint32_t GetStoredCount() const { return m_stored; }
    uint32_t GetWindowEnd() const { return m_end; }
    uint32_t GetSkip() const { return m_skip; }
    // "PreviewSlidingWindow\nOffset=<skip>,size=<window end>".
    QString GetDebugText() const;

    // ZDataAdapter
    ZDataAdapter* Clone() const override;
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    int GetParameterCount() const override { return 2; }
    void SetParameter1(QVariant value) override;
    void SetParameter2(QVariant value) override;
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override;
    // Also refreshes the window over the new upstream: a window linked
    // below a full column shows its newest values at once.
    void SetUpstreamAdapter(ZDataAdapter* adapter) override;

    uint32_t GetDataCount() const override;
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override;
    // A value found before the window answers ValueNotFound with index 0xFFFFFFFF.
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    ZData::DataError GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                      ZStringValue& value) const override;

private:
    void Refresh();
    // The upstream index a shown index reads.
    uint32_t ToUpstream(uint32_t index) const { return index < m_leading ? index : index + m_skip; }
    ZData::DataError ReadRange(uint32_t first, uint32_t& count, QVector<ZDataValue>& values,
                               bool independent) const;

    uint32_t m_leading = 0;
    uint32_t m_windowSize = 0;
    uint32_t m_stored = 0;
    uint32_t m_end = 0;
    uint32_t m_skip = 0;
};
