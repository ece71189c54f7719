#pragma once

#include "DataAdapters/ZPreviewDataFixedAdapterBase.h"

// The manual-sampling preview of a numeric column (type 1013, rank 1): the
// leading count P1 of stored values, then P2 copies of the fixed value V, the
// value about to be kept. The shown count M is P1 + P2 while V is not empty,
// else P1. A non-empty V carries the preview mark (0x400); leading values
// that carry it read as no value in block reads. Number searches and the
// independent reads are refused (InvalidOperation). GUI thread, like the chain.
class ZPreviewDataFixedValueAdapter : public ZPreviewDataFixedAdapterBase
{
public:
    static constexpr int AdapterType = 1013;
    static constexpr uint32_t PreviewRank = 1;

    ZPreviewDataFixedValueAdapter();
    ZPreviewDataFixedValueAdapter(uint32_t leadingCount, uint32_t fixedCount, const ZDataValue& value);

    const ZDataValue& GetFixedValue() const { return m_value; }
    // Stores V (marked as a preview) when it differs from the current one and
    // raises a change of the fixed values, old or new, that the upstream holds.
    void SetFixedValue(const ZDataValue& value);
    // "PreviewFixedValue\nValue=<V>,size=<M>".
    QString GetDebugText() const;

    // ZDataAdapter
    ZDataAdapter* Clone() const override;
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    // A real value of the number; NaN or a text that is no number: no value.
    void SetParameter3(QVariant value) override;

    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetLastHeldData(ZDataValue& value) const override;
    ZData::DataError GetLastHeldString(ZStringValue& value) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;

protected:
    bool IsFixedEmpty() const override { return m_value.IsEmpty(); }

private:
    ZDataValue m_value;
};
