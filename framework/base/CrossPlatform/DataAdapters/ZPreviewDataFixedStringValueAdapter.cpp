#include "DataAdapters/ZPreviewDataFixedStringValueAdapter.h"

#include <algorithm>

using ZData::DataError;

namespace {

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

bool IsEmptyText(const ZStringValue& text)
{
    return text.GetState() == ZDataValue::Empty;
}

ZStringValue AsPreview(ZStringValue text)
{
    if (!IsEmptyText(text))
        text.SetFlags(text.GetFlags() | ZDataValue::ProvisionalBit);
    return text;
}

} // namespace

ZPreviewDataFixedStringValueAdapter::ZPreviewDataFixedStringValueAdapter()
    : ZPreviewDataFixedStringValueAdapter(0, 0, ZStringValue())
{
}

ZPreviewDataFixedStringValueAdapter::ZPreviewDataFixedStringValueAdapter(uint32_t leadingCount,
                                                                         uint32_t fixedCount,
                                                                         const ZStringValue& text)
    : ZDataAdapter(PreviewRank), m_leading(leadingCount), m_fixedCount(fixedCount), m_text(AsPreview(text))
{
    UpdateShownCount();
}

void ZPreviewDataFixedStringValueAdapter::UpdateShownCount()
{
    m_shown = IsEmptyText(m_text) ? m_leading : m_leading + m_fixedCount;
}

void ZPreviewDataFixedStringValueAdapter::SetLeadingCount(uint32_t leadingCount, bool quiet)
{
    if (leadingCount == m_leading)
        return;
    const uint32_t previous = m_leading;
    m_leading = leadingCount;
    UpdateShownCount();
    if (!quiet && DataChanged.GetHandlerCount() > 0) {
        ZData::ZDataChangedEventArgs args(previous, m_shown - 1, ZData::DataChangeType::Modified);
        DataChanged.Raise(*this, args);
    }
}

void ZPreviewDataFixedStringValueAdapter::SetFixedText(const ZStringValue& text)
{
    const ZStringValue marked = AsPreview(text);
    if (marked == m_text)
        return;
    const uint32_t oldShown = m_shown;
    m_text = marked;
    UpdateShownCount();
    if (DataChanged.GetHandlerCount() == 0)
        return;
    const uint32_t upstreamLast = ZDataAdapter::GetDataCount() - 1;
    const uint32_t last = std::min(upstreamLast, std::max(oldShown, m_shown) - 1);
    ZData::ZDataChangedEventArgs args(m_leading, last, ZData::DataChangeType::Modified);
    DataChanged.Raise(*this, args);
}

QString ZPreviewDataFixedStringValueAdapter::GetDebugText() const
{
    return QStringLiteral("PreviewFixedStringValue\nValue=%1,size=%2").arg(m_text.Text()).arg(m_shown);
}

ZDataAdapter* ZPreviewDataFixedStringValueAdapter::Clone() const
{
    auto* copy = new ZPreviewDataFixedStringValueAdapter(m_leading, m_fixedCount, m_text);
    copy->SetRank(GetRank());
    return copy;
}

void ZPreviewDataFixedStringValueAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
    descriptor.parameter1 = m_leading;
    descriptor.parameter2 = m_fixedCount;
    descriptor.parameter3 = m_text.Text();
}

void ZPreviewDataFixedStringValueAdapter::SetParameter1(QVariant value)
{
    const uint32_t leading = value.toUInt();
    if (leading == m_leading)
        return;
    m_leading = leading;
    UpdateShownCount();
}

void ZPreviewDataFixedStringValueAdapter::SetParameter2(QVariant value)
{
    m_fixedCount = value.toUInt();
    UpdateShownCount();
}

void ZPreviewDataFixedStringValueAdapter::SetParameter3(QVariant value)
{
    SetFixedText(ZStringValue(value.toString()));
}

void ZPreviewDataFixedStringValueAdapter::SetUpstreamAdapter(ZDataAdapter* adapter)
{
    ZDataAdapter::SetUpstreamAdapter(adapter);
    if (adapter)
        UpdateShownCount();
}

void ZPreviewDataFixedStringValueAdapter::RaiseDataChanged(ZData::IDataRead&,
                                                           ZData::ZDataChangedEventArgs& args)
{
    const uint32_t oldShown = m_shown;
    UpdateShownCount();
    if (DataChanged.GetHandlerCount() == 0)
        return;
    if (args.GetFirstIndex() >= m_leading && !args.GetOwnerFlag())
        return;
    const uint32_t last = (m_shown == oldShown && !args.GetOwnerFlag()) ? args.GetLastIndex() : m_shown - 1;
    ZData::ZDataChangedEventArgs relayed(args.GetFirstIndex(), last, args.GetChangeType(), args.IsSampled(),
                                         args.GetOwnerFlag(), args.IsDependentOnly(), args.IsReplay());
    DataChanged.Raise(*this, relayed);
}

DataError ZPreviewDataFixedStringValueAdapter::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    if (index < m_leading)
        return ZDataAdapter::GetStringAtIndex(index, value);
    if (index >= m_shown)
        return DataError::InvalidIndex;
    value = m_text;
    return DataError::NoError;
}

DataError ZPreviewDataFixedStringValueAdapter::GetStringsAtIndex(uint32_t first, uint32_t& count,
                                                                 QVector<ZStringValue>& values) const
{
    if (first == kNoIndex || first >= m_shown)
        return DataError::InvalidIndex;
    const uint32_t wanted = std::min(count, m_shown - first);
    values.clear();
    if (first < m_leading && wanted > 0) {
        const uint32_t lead = std::min(wanted, m_leading - first);
        uint32_t n = lead;
        QVector<ZStringValue> leading;
        if (ZDataAdapter::GetStringsAtIndex(first, n, leading) == DataError::NoError) {
            for (ZStringValue& text : leading) {
                if (text.GetAttributes() & ZDataValue::ProvisionalBit)
                    text.Clear();
            }
            values = leading;
        }
        values.resize(int(lead));
    }
    while (values.size() < int(wanted))
        values.append(m_text);
    count = wanted;
    return DataError::NoError;
}

DataError ZPreviewDataFixedStringValueAdapter::GetLastHeldString(ZStringValue& value) const
{
    value = m_text;
    return DataError::NoError;
}

DataError ZPreviewDataFixedStringValueAdapter::GetStringAtValue(const ZDataValue&, uint32_t&,
                                                                ZStringValue&) const
{
    return DataError::InvalidOperation;
}

DataError ZPreviewDataFixedStringValueAdapter::GetIndependentAtIndex(uint32_t, ZDataValue&) const
{
    return DataError::InvalidOperation;
}

DataError ZPreviewDataFixedStringValueAdapter::GetIndependentAtIndices(uint32_t, uint32_t&,
                                                                       QVector<ZDataValue>&) const
{
    return DataError::InvalidOperation;
}
