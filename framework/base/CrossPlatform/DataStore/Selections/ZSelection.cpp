/*
 * Holds a selection's bounds twice: begin and end as the caller gave them, low and high in
 * ascending order for comparing and testing. Each setter switches the type and resets the bounds
 * of the other kind, so that values and indices do not mix. Index ranges start unmapped, and
 * MapIndices translates them through the input and marks them as mapped. Save writes just begin
 * and end, and Load derives low and high again.
 */
#include "DataStore/Selections/ZSelection.h"

#include "DataStore/Selections/ISelectionInput.h"
#include "DataStore/Selections/ZSelectionSetKey.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomDocument>
#include <QDomElement>

#include <limits>

namespace {

// Save and Load share these names; a changed name makes Load miss that part of documents already
// saved.
const QString kId = QStringLiteral("SelectionID");
const QString kActive = QStringLiteral("SelectionActive");
const QString kInternal = QStringLiteral("SelectionInternal");
const QString kType = QStringLiteral("SelectionType");
const QString kBeginValue = QStringLiteral("SelectionBeginValue");
const QString kEndValue = QStringLiteral("SelectionEndValue");
const QString kBeginIndex = QStringLiteral("SelectionBeginIndex");
const QString kEndIndex = QStringLiteral("SelectionEndIndex");

// An absent or malformed index reads as 0.
uint32_t ReadIndex(const QDomElement& element, const QString& name)
{
    bool ok = false;
    // An unset index survives a round trip: NoIndex is saved as 4294967295, which still fits
    // toUInt and reads back as NoIndex.
    const uint32_t value = element.attribute(name).trimmed().toUInt(&ok);
    return ok ? value : 0;
}

void SaveValue(QDomElement& element, const QString& name, const ZDataValue& value)
{
    QDomElement child = CreateChildElement(element, name);
    value.SaveAttributes(child);
}

ZDataValue LoadValue(const QDomElement& element, const QString& name)
{
    // Stays a default value when the child element is absent.
    ZDataValue value;
    const QDomElement child = element.firstChildElement(name);
    if (!child.isNull())
        value.LoadAttributes(child);
    return value;
}

} // namespace

ZSelection::ZSelection(const QUuid& id, const ZDataToken& token) : m_id(id), m_token(token), m_active(true) {}

bool ZSelection::IsEmpty() const
{
    switch (m_type) {
    case ValueRange:
        return m_beginValue.IsEmpty() || m_endValue.IsEmpty();
    case IndexRange:
        // Tests begin and end, so an index that MapIndices turns into NoIndex makes the range
        // empty, while SetOrderedIndexRange has no effect here.
        return m_beginIndex == NoIndex || m_endIndex == NoIndex;
    case Everything:
        return false;
    default:
        return true;
    }
}

void ZSelection::SelectAll()
{
    if (m_type == Everything)
        return;
    m_type = Everything;
    m_beginIndex = m_endIndex = m_lowIndex = m_highIndex = NoIndex;
    const double infinity = std::numeric_limits<double>::infinity();
    m_beginValue = m_lowValue = ZDataValue(-infinity);
    m_endValue = m_highValue = ZDataValue(infinity);
}

void ZSelection::SetValueRange(const ZDataValue& begin, const ZDataValue& end)
{
    // One unusable bound leaves the whole selection as it was, its type included.
    if (!IsUsableValue(begin) || !IsUsableValue(end))
        return;
    // Compared in the caller's order, so swapping the two bounds counts as a change.
    if (m_type == ValueRange && begin == m_beginValue && end == m_endValue)
        return;
    m_type = ValueRange;
    m_beginValue = begin;
    m_endValue = end;
    // With begin 7 and end 3, low becomes 3 and high 7, while begin stays 7.
    const bool ascending = begin < end;
    m_lowValue = ascending ? begin : end;
    m_highValue = ascending ? end : begin;
    m_beginIndex = m_endIndex = m_lowIndex = m_highIndex = NoIndex;
}

void ZSelection::SetIndexRange(uint32_t begin, uint32_t end)
{
    // Returning here also keeps the mapped flag and any span set by SetOrderedIndexRange.
    if (m_type == IndexRange && begin == m_beginIndex && end == m_endIndex)
        return;
    m_type = IndexRange;
    m_beginIndex = begin;
    m_endIndex = end;
    m_lowIndex = begin < end ? begin : end;
    m_highIndex = begin < end ? end : begin;
    m_beginValue.Clear();
    m_endValue.Clear();
    m_lowValue.Clear();
    m_highValue.Clear();
    m_indicesMapped = false;
}

// Leaves the type, begin and end alone and does not sort, so the caller must pass low <= high.
void ZSelection::SetOrderedIndexRange(uint32_t low, uint32_t high)
{
    m_lowIndex = low;
    m_highIndex = high;
}

// Does not test the mapped flag: a second call would map indices that are mapped already, so
// callers check AreIndicesMapped first.
void ZSelection::MapIndices(const ZData::ISelectionInput& input)
{
    m_beginIndex = input.MapIndex(m_beginIndex, true);
    m_lowIndex = input.MapIndex(m_lowIndex, true);
    m_endIndex = input.MapIndex(m_endIndex, false);
    m_highIndex = input.MapIndex(m_highIndex, false);
    m_indicesMapped = true;
}

bool ZSelection::ContainsValue(const ZDataValue& x) const
{
    // An Everything selection answers false despite its infinite bounds; callers must handle that
    // type themselves.
    return m_type == ValueRange && m_lowValue <= x && x <= m_highValue;
}

// Ignores direction, so 3..7 equals 7..3, and ignores the active and internal flags.
bool ZSelection::operator==(const ZSelection& other) const
{
    if (m_id != other.m_id || m_type != other.m_type)
        return false;
    switch (m_type) {
    case ValueRange:
        return m_lowValue == other.m_lowValue && m_highValue == other.m_highValue;
    case IndexRange:
        // Mapped and unmapped indices count in different numberings and cannot be compared.
        // Equality is therefore not transitive: unmapped 1..2 and unmapped 3..4 both equal mapped
        // 5..6, but not each other.
        if (m_indicesMapped != other.m_indicesMapped)
            return true;
        return m_lowIndex == other.m_lowIndex && m_highIndex == other.m_highIndex;
    default:
        return true;
    }
}

void ZSelection::Save(QDomElement& element)
{
    if (element.isNull())
        return;
    element.setAttribute(kId, m_id.toString());
    element.setAttribute(ZSelectionSetKey::TokenAttribute(), ZSelectionSetKey::TokenToText(m_token));
    WriteBoolAttribute(element, kActive, m_active);
    WriteBoolAttribute(element, kInternal, m_internal);
    element.setAttribute(kType, QString::number(m_type));
    SaveValue(element, kBeginValue, m_beginValue);
    SaveValue(element, kEndValue, m_endValue);
    element.setAttribute(kBeginIndex, QString::number(m_beginIndex));
    element.setAttribute(kEndIndex, QString::number(m_endIndex));
}

// Starts from an empty record, so what Save leaves out (parent id, excluded point, owning bundle)
// ends up at its default rather than keeping an earlier value.
void ZSelection::Load(const QDomElement& element)
{
    *this = ZSelection();
    if (element.isNull())
        return;
    m_id = QUuid(element.attribute(kId));
    m_token = ZSelectionSetKey::TextToToken(element.attribute(ZSelectionSetKey::TokenAttribute()));
    ReadBoolAttribute(element, kActive, m_active);
    ReadBoolAttribute(element, kInternal, m_internal);
    qint32 type = None;
    ReadIntAttribute(element, kType, type);
    // A type this program does not know selects nothing.
    m_type = (type >= None && type <= Everything) ? type : None;
    m_beginValue = LoadValue(element, kBeginValue);
    m_endValue = LoadValue(element, kEndValue);
    // The same ordering as in SetValueRange, but without its check for unusable values.
    const bool ascending = m_beginValue < m_endValue;
    m_lowValue = ascending ? m_beginValue : m_endValue;
    m_highValue = ascending ? m_endValue : m_beginValue;
    m_beginIndex = ReadIndex(element, kBeginIndex);
    m_endIndex = ReadIndex(element, kEndIndex);
    m_lowIndex = m_beginIndex < m_endIndex ? m_beginIndex : m_endIndex;
    m_highIndex = m_beginIndex < m_endIndex ? m_endIndex : m_beginIndex;
    // The element does not record the flag; loaded indices count as mapped whatever it was when
    // they were saved.
    m_indicesMapped = true;
}
