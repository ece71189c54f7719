#pragma once

#include "DataAdapters/ZDataAdapter.h"

#include <algorithm>

// What the fixed-value previews of a column share: the leading count P1 of
// stored entries, then P2 copies of one fixed entry. The shown count M is
// P1 + P2 while the fixed entry is not empty, else P1. A subclass holds the
// fixed entry, its kind and its reads; it calls UpdateShownCount() once that
// entry is set in its constructor. GUI thread, like the chain.
class ZPreviewDataFixedAdapterBase : public ZDataAdapter
{
public:
    uint32_t GetLeadingCount() const { return m_leading; }
    uint32_t GetFixedCount() const { return m_fixedCount; }
    uint32_t GetShownCount() const { return m_shown; }
    // Stores P1 when it differs; unless quiet, raises a change of the entries
    // from the previous P1 to the last shown one.
    void SetLeadingCount(uint32_t leadingCount, bool quiet);

    // ZDataAdapter
    int GetParameterCount() const override { return 3; }
    void SetParameter1(QVariant value) override;
    void SetParameter2(QVariant value) override;
    void SetUpstreamAdapter(ZDataAdapter* adapter) override;
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override;
    uint32_t GetDataCount() const override { return m_shown; }
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override;

protected:
    ZPreviewDataFixedAdapterBase(uint32_t rank, uint32_t leadingCount, uint32_t fixedCount);

    // Whether the fixed entry is empty, so that only P1 entries show.
    virtual bool IsFixedEmpty() const = 0;
    void UpdateShownCount();
    // After the fixed entry changed (M was oldShown before): raises a change of
    // the fixed entries, old or new, that the upstream holds.
    void RaiseFixedChanged(uint32_t oldShown);
    // Type, rank, P1 and P2 of the descriptor; the caller adds P3.
    void DescribeCounts(ZDataAdapterDescriptor& descriptor) const;

    // One entry: the upstream's below P1, the fixed one up to M.
    template <typename Value, typename ReadUpstream>
    ZData::DataError ReadOne(uint32_t index, Value& value, const Value& fixed,
                             ReadUpstream readUpstream) const
    {
        if (index < m_leading)
            return readUpstream(index, value);
        if (index >= m_shown)
            return ZData::DataError::InvalidIndex;
        value = fixed;
        return ZData::DataError::NoError;
    }

    // A block from first: the upstream's leading entries (a preview-marked one
    // reads as no entry; a failed upstream read leaves empty ones), then the
    // fixed entry, up to M. count is cut to what was read.
    template <typename Value, typename ReadUpstream>
    ZData::DataError ReadBlock(uint32_t first, uint32_t& count, QVector<Value>& values, const Value& fixed,
                               ReadUpstream readUpstream) const
    {
        if (first == 0xFFFFFFFFu || first >= m_shown)
            return ZData::DataError::InvalidIndex;
        const uint32_t wanted = std::min(count, m_shown - first);
        values.clear();
        if (first < m_leading && wanted > 0) {
            const uint32_t lead = std::min(wanted, m_leading - first);
            uint32_t n = lead;
            QVector<Value> leading;
            if (readUpstream(first, n, leading) == ZData::DataError::NoError) {
                for (Value& entry : leading) {
                    if (entry.GetAttributes() & ZDataValue::ProvisionalBit)
                        entry.Clear();
                }
                values = leading;
            }
            values.resize(int(lead));
        }
        while (values.size() < int(wanted))
            values.append(fixed);
        count = wanted;
        return ZData::DataError::NoError;
    }

private:
    uint32_t m_leading = 0;
    uint32_t m_fixedCount = 0;
    uint32_t m_shown = 0;
};
