#include "DataAdapters/ZPreviewDataFixedValueAdapter.h"

#include <algorithm>
#include <cmath>

using ZData::DataError;

namespace {

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

ZDataValue AsPreview(ZDataValue value)
{
    if (!value.IsEmpty())
        value.AddAttributes(ZDataValue::ProvisionalBit);
    return value;
}

} // namespace

ZPreviewDataFixedValueAdapter::ZPreviewDataFixedValueAdapter()
    : ZPreviewDataFixedValueAdapter(0, 0, ZDataValue())
{
}

ZPreviewDataFixedValueAdapter::ZPreviewDataFixedValueAdapter(uint32_t leadingCount, uint32_t fixedCount,
                                                             const ZDataValue& value)
    : ZDataAdapter(PreviewRank), m_leading(leadingCount), m_fixedCount(fixedCount), m_value(AsPreview(value))
{
    UpdateShownCount();
}

void ZPreviewDataFixedValueAdapter::UpdateShownCount()
{
    m_shown = m_value.IsEmpty() ? m_leading : m_leading + m_fixedCount;
}

void ZPreviewDataFixedValueAdapter::SetLeadingCount(uint32_t leadingCount, bool quiet)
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

void ZPreviewDataFixedValueAdapter::SetFixedValue(const ZDataValue& value)
{
    const ZDataValue marked = AsPreview(value);
    if (marked == m_value && marked.GetFlags() == m_value.GetFlags())
        return;
    const uint32_t oldShown = m_shown;
    m_value = marked;
    UpdateShownCount();
    if (DataChanged.GetHandlerCount() == 0)
        return;
    const uint32_t upstreamLast = ZDataAdapter::GetDataCount() - 1;
    const uint32_t last = std::min(upstreamLast, std::max(oldShown, m_shown) - 1);
    ZData::ZDataChangedEventArgs args(m_leading, last, ZData::DataChangeType::Modified);
    DataChanged.Raise(*this, args);
}

QString ZPreviewDataFixedValueAdapter::GetDebugText() const
{
    return QStringLiteral("PreviewFixedValue\nValue=%1,size=%2").arg(m_value.ToDouble()).arg(m_shown);
}

ZDataAdapter* ZPreviewDataFixedValueAdapter::Clone() const
{
    auto* copy = new ZPreviewDataFixedValueAdapter(m_leading, m_fixedCount, m_value);
    copy->SetRank(GetRank());
    return copy;
}

void ZPreviewDataFixedValueAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
    descriptor.parameter1 = m_leading;
    descriptor.parameter2 = m_fixedCount;
    descriptor.parameter3 = m_value.ToDouble();
}

void ZPreviewDataFixedValueAdapter::SetParameter1(QVariant value)
{
    const uint32_t leading = value.toUInt();
    if (leading == m_leading)
        return;
    m_leading = leading;
    UpdateShownCount();
}

void ZPreviewDataFixedValueAdapter::SetParameter2(QVariant value)
{
    m_fixedCount = value.toUInt();
    UpdateShownCount();
}

void ZPreviewDataFixedValueAdapter::SetParameter3(QVariant value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    SetFixedValue(ok && !std::isnan(number) ? ZDataValue(number) : ZDataValue());
}

void ZPreviewDataFixedValueAdapter::SetUpstreamAdapter(ZDataAdapter* adapter)
{
    ZDataAdapter::SetUpstreamAdapter(adapter);
    if (adapter)
        UpdateShownCount();
}

void ZPreviewDataFixedValueAdapter::RaiseDataChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs& args)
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

DataError ZPreviewDataFixedValueAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    value.Clear();
    if (index < m_leading)
        return ZDataAdapter::GetDataAtIndex(index, value);
    if (index >= m_shown)
        return DataError::InvalidIndex;
    value = m_value;
    return DataError::NoError;
}

DataError ZPreviewDataFixedValueAdapter::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    if (index < m_leading)
        return ZDataAdapter::GetStringAtIndex(index, value);
    if (index >= m_shown)
        return DataError::InvalidIndex;
    value = ZStringValue::FromValue(m_value);
    return DataError::NoError;
}

DataError ZPreviewDataFixedValueAdapter::GetDataAtIndices(uint32_t first, uint32_t& count,
                                                          QVector<ZDataValue>& values) const
{
    if (first == kNoIndex || first >= m_shown)
        return DataError::InvalidIndex;
    const uint32_t wanted = std::min(count, m_shown - first);
    values.clear();
    if (first < m_leading && wanted > 0) {
        const uint32_t lead = std::min(wanted, m_leading - first);
        uint32_t n = lead;
        QVector<ZDataValue> leading;
        if (ZDataAdapter::GetDataAtIndices(first, n, leading) == DataError::NoError) {
            for (ZDataValue& value : leading) {
                if (value.HasAttributes(ZDataValue::ProvisionalBit))
                    value.Clear();
            }
            values = leading;
        }
        values.resize(int(lead));
    }
    while (values.size() < int(wanted))
        values.append(m_value);
    count = wanted;
    return DataError::NoError;
}

DataError ZPreviewDataFixedValueAdapter::GetLastHeldData(ZDataValue& value) const
{
    value = m_value;
    return DataError::NoError;
}

DataError ZPreviewDataFixedValueAdapter::GetLastHeldString(ZStringValue& value) const
{
    value = ZStringValue::FromValue(m_value);
    return DataError::NoError;
}

DataError ZPreviewDataFixedValueAdapter::GetDataAtValue(const ZDataValue&, uint32_t&, ZDataValue&) const
{
    return DataError::InvalidOperation;
}

DataError ZPreviewDataFixedValueAdapter::GetIndependentAtIndex(uint32_t, ZDataValue&) const
{
    return DataError::InvalidOperation;
}

DataError ZPreviewDataFixedValueAdapter::GetIndependentAtIndices(uint32_t, uint32_t&,
                                                                 QVector<ZDataValue>&) const
{
    return DataError::InvalidOperation;
}
