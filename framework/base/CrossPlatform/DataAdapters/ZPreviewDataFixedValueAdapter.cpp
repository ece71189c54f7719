/*
 * Shows a column's leading numbers followed by copies of one marked value. Number and text reads
 * share the base class's row split, and text reads convert the fixed value on the way out.
 * SetFixedValue() is the path for later changes, including those made through SetParameter3(), so
 * that the shown count and the event stay in step with the value.
 */
#include "DataAdapters/ZPreviewDataFixedValueAdapter.h"

#include <cmath>

using ZData::DataError;

namespace {

// An empty value gets no mark and stays empty, which is what makes the base class hide the fixed
// rows.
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
    : ZPreviewDataFixedAdapterBase(PreviewRank, leadingCount, fixedCount), m_value(AsPreview(value))
{
    // Has to wait until m_value is built, because the count depends on IsFixedEmpty(), which this
    // class overrides.
    UpdateShownCount();
}

void ZPreviewDataFixedValueAdapter::SetFixedValue(const ZDataValue& value)
{
    const ZDataValue marked = AsPreview(value);
    // Flags are compared as well, so an equal number with different flags still replaces the
    // stored value and raises a change.
    if (marked == m_value && marked.GetFlags() == m_value.GetFlags())
        return;
    // The old count lets RaiseFixedChanged() cover rows that vanish when the new value is empty.
    const uint32_t oldShown = GetShownCount();
    m_value = marked;
    UpdateShownCount();
    RaiseFixedChanged(oldShown);
}

QString ZPreviewDataFixedValueAdapter::GetDebugText() const
{
    return QStringLiteral("PreviewFixedValue\nValue=%1,size=%2").arg(m_value.ToDouble()).arg(GetShownCount());
}

ZDataAdapter* ZPreviewDataFixedValueAdapter::Clone() const
{
    auto* copy = new ZPreviewDataFixedValueAdapter(GetLeadingCount(), GetFixedCount(), m_value);
    // Restores a rank that differs from the PreviewRank given by the constructor.
    copy->SetRank(GetRank());
    return copy;
}

void ZPreviewDataFixedValueAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    DescribeCounts(descriptor);
    descriptor.parameter3 = m_value.ToDouble();
}

void ZPreviewDataFixedValueAdapter::SetParameter3(QVariant value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // The text "2.5" becomes the value 2.5, while "abc" fails the conversion and gives an empty
    // value, which cuts the shown count to P1.
    SetFixedValue(ok && !std::isnan(number) ? ZDataValue(number) : ZDataValue());
}

DataError ZPreviewDataFixedValueAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    // ReadOne() leaves the value untouched for an index past the shown rows, so clearing it first
    // keeps a caller's old number from surviving an InvalidIndex.
    value.Clear();
    return ReadOne(index, value, m_value,
                   [this](uint32_t i, ZDataValue& v) { return ZDataAdapter::GetDataAtIndex(i, v); });
}

DataError ZPreviewDataFixedValueAdapter::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    return ReadOne(index, value, ZStringValue::FromValue(m_value),
                   [this](uint32_t i, ZStringValue& v) { return ZDataAdapter::GetStringAtIndex(i, v); });
}

DataError ZPreviewDataFixedValueAdapter::GetDataAtIndices(uint32_t first, uint32_t& count,
                                                          QVector<ZDataValue>& values) const
{
    // With P1 2 and P2 3, a request for 10 rows from row 1 is cut to 4: one upstream row, then
    // three copies of the fixed value, and count returns 4.
    return ReadBlock(first, count, values, m_value, [this](uint32_t f, uint32_t& n, QVector<ZDataValue>& v) {
        return ZDataAdapter::GetDataAtIndices(f, n, v);
    });
}

DataError ZPreviewDataFixedValueAdapter::GetLastHeldData(ZDataValue& value) const
{
    // Reports the fixed value whatever the upstream holds; an empty one also returns NoError.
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
