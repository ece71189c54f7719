/*
 * Shows a column's leading texts followed by copies of one marked text. The base class decides
 * which rows come from upstream, and this class supplies the text and the upstream string reads. A
 * new text goes through SetFixedText(), which marks it, updates the shown count and then reports
 * the affected rows.
 */
#include "DataAdapters/ZPreviewDataFixedStringValueAdapter.h"

using ZData::DataError;

namespace {

// An empty text stays unmarked. Marking twice sets the same bit again, so a stored text can be
// passed back in, as Clone() does.
ZStringValue AsPreview(ZStringValue text)
{
    if (text.GetState() != ZDataValue::Empty)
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
    : ZPreviewDataFixedAdapterBase(PreviewRank, leadingCount, fixedCount), m_text(AsPreview(text))
{
    // The count is set here because it calls the virtual IsFixedEmpty(), which is still pure while
    // the base constructor runs and needs m_text to exist.
    UpdateShownCount();
}

void ZPreviewDataFixedStringValueAdapter::SetFixedText(const ZStringValue& text)
{
    const ZStringValue marked = AsPreview(text);
    if (marked == m_text)
        return;
    // Taken before the text changes, so that rows which disappear are reported too. With P1 4 and
    // P2 2, clearing the text drops the count from 6 to 4, and rows 4 and 5 still need a change
    // event.
    const uint32_t oldShown = GetShownCount();
    m_text = marked;
    UpdateShownCount();
    RaiseFixedChanged(oldShown);
}

QString ZPreviewDataFixedStringValueAdapter::GetDebugText() const
{
    return QStringLiteral("PreviewFixedStringValue\nValue=%1,size=%2")
        .arg(m_text.Text())
        .arg(GetShownCount());
}

ZDataAdapter* ZPreviewDataFixedStringValueAdapter::Clone() const
{
    auto* copy = new ZPreviewDataFixedStringValueAdapter(GetLeadingCount(), GetFixedCount(), m_text);
    // The constructor sets PreviewRank, so a rank changed later has to be carried over.
    copy->SetRank(GetRank());
    return copy;
}

void ZPreviewDataFixedStringValueAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    DescribeCounts(descriptor);
    // The plain text goes out without its mark; SetParameter3() marks it again on the way in.
    descriptor.parameter3 = m_text.Text();
}

void ZPreviewDataFixedStringValueAdapter::SetParameter3(QVariant value)
{
    SetFixedText(ZStringValue(value.toString()));
}

DataError ZPreviewDataFixedStringValueAdapter::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    // The qualified call reaches the base class read; an unqualified one would come back to this
    // override without end.
    return ReadOne(index, value, m_text,
                   [this](uint32_t i, ZStringValue& v) { return ZDataAdapter::GetStringAtIndex(i, v); });
}

DataError ZPreviewDataFixedStringValueAdapter::GetStringsAtIndex(uint32_t first, uint32_t& count,
                                                                 QVector<ZStringValue>& values) const
{
    return ReadBlock(first, count, values, m_text, [this](uint32_t f, uint32_t& n, QVector<ZStringValue>& v) {
        return ZDataAdapter::GetStringsAtIndex(f, n, v);
    });
}

DataError ZPreviewDataFixedStringValueAdapter::GetLastHeldString(ZStringValue& value) const
{
    // The fixed text is the answer even when it is empty, and the result is still NoError.
    value = m_text;
    return DataError::NoError;
}

DataError ZPreviewDataFixedStringValueAdapter::GetStringAtValue(const ZDataValue&, uint32_t&,
                                                                ZStringValue&) const
{
    return DataError::InvalidOperation;
}
