#pragma once

#include "DataAdapters/ZDataAdapter.h"

// The manual-sampling preview of a text column (type 1016, rank 4): the
// leading count P1 of stored texts, then P2 copies of the fixed text T. The
// shown count M is P1 + P2 while T is not empty, else P1. A non-empty T
// carries the preview mark (0x400). Only the text reads change: a reader of
// numbers sees the upstream column unchanged; text searches and the
// independent reads are refused (InvalidOperation). GUI thread, like the chain.
class ZPreviewDataFixedStringValueAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1016;
    static constexpr uint32_t PreviewRank = 4;

    ZPreviewDataFixedStringValueAdapter();
    ZPreviewDataFixedStringValueAdapter(uint32_t leadingCount, uint32_t fixedCount, const ZStringValue& text);

    uint32_t GetLeadingCount() const { return m_leading; }
    uint32_t GetFixedCount() const { return m_fixedCount; }
    uint32_t GetShownCount() const { return m_shown; }
    const ZStringValue& GetFixedText() const { return m_text; }
    // As the fixed-value preview's.
    void SetLeadingCount(uint32_t leadingCount, bool quiet);
    void SetFixedText(const ZStringValue& text);
    // "PreviewFixedStringValue\nValue=<T>,size=<M>".
    QString GetDebugText() const;

    // ZDataAdapter
    ZDataAdapter* Clone() const override;
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    int GetParameterCount() const override { return 3; }
    void SetParameter1(QVariant value) override;
    void SetParameter2(QVariant value) override;
    void SetParameter3(QVariant value) override;
    void SetUpstreamAdapter(ZDataAdapter* adapter) override;
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override;

    uint32_t GetDataCount() const override { return m_shown; }
    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetStringsAtIndex(uint32_t first, uint32_t& count,
                                       QVector<ZStringValue>& values) const override;
    ZData::DataError GetLastHeldString(ZStringValue& value) const override;
    ZData::DataError GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                      ZStringValue& value) const override;
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override;

private:
    void UpdateShownCount();

    uint32_t m_leading = 0;
    uint32_t m_fixedCount = 0;
    ZStringValue m_text;
    uint32_t m_shown = 0;
};
