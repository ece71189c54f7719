#pragma once

#include "DataAdapters/ZPreviewDataFixedAdapterBase.h"

// The manual-sampling preview of a text column (type 1016, rank 4): the
// leading count P1 of stored texts, then P2 copies of the fixed text T. The
// shown count M is P1 + P2 while T is not empty, else P1. A non-empty T
// carries the preview mark (0x400). Only the text reads change: a reader of
// numbers sees the upstream column unchanged; text searches and the
// independent reads are refused (InvalidOperation). GUI thread, like the chain.
class ZPreviewDataFixedStringValueAdapter : public ZPreviewDataFixedAdapterBase
{
public:
    static constexpr int AdapterType = 1016;
    static constexpr uint32_t PreviewRank = 4;

    ZPreviewDataFixedStringValueAdapter();
    ZPreviewDataFixedStringValueAdapter(uint32_t leadingCount, uint32_t fixedCount, const ZStringValue& text);

    const ZStringValue& GetFixedText() const { return m_text; }
    // As the fixed-value preview's.
    void SetFixedText(const ZStringValue& text);
    // "PreviewFixedStringValue\nValue=<T>,size=<M>".
    QString GetDebugText() const;

    // ZDataAdapter
    ZDataAdapter* Clone() const override;
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    void SetParameter3(QVariant value) override;

    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetStringsAtIndex(uint32_t first, uint32_t& count,
                                       QVector<ZStringValue>& values) const override;
    ZData::DataError GetLastHeldString(ZStringValue& value) const override;
    ZData::DataError GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                      ZStringValue& value) const override;

protected:
    bool IsFixedEmpty() const override { return m_text.GetState() == ZDataValue::Empty; }

private:
    ZStringValue m_text;
};
