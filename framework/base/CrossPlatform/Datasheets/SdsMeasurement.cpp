/*
 * Holds one measurement's fields and moves them between a binary record and XML. Read and Write
 * use the same field order, with the macro between the units and the flags, and put numbers
 * through ReadValue and WriteValue, which the macro uses for its parameters too. The datasheet
 * decides both the number form and the layout of the flags byte, so it must be set before reading
 * or writing. SaveToXml writes resolved texts under "Name" and "Units", whereas LoadFromXml looks
 * texts up from tags such as "NameTag" and "UnitType", so the two are not inverses.
 */
#include "Datasheets/SdsMeasurement.h"

#include "Datasheets/SdsDatasheet.h"
#include "Datasheets/SdsXmlReading.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Bytes/ZByteCursor.h"

#include <QDomElement>
#include <QRegularExpression>

namespace {

// The index is the stored display value, so the order must not change.
const char* const kDisplayNames[] = {"None", "Digits", "Graph", "Table", "Meter"};

QString FlagText(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

// The text with its lowest-numbered place marker replaced by the ordinal.
QString WithOrdinal(const QString& text, int ordinal)
{
    static const QRegularExpression marker(QStringLiteral("%[0-9]"));
    // Without a marker arg would log a warning, so such a text is returned as it is. "Temp %1"
    // with ordinal 2 becomes "Temp 2".
    return text.contains(marker) ? text.arg(ordinal) : text;
}

} // namespace

// The macro keeps a pointer to this object, so the measurement must stay at its address for as
// long as the macro is used.
SdsMeasurement::SdsMeasurement(const SdsDatasheet* datasheet) : m_datasheet(datasheet), m_macro(this) {}

// The datasheet is replaced first because SetFlags looks at its version. Under a non-zero version
// below kVersion2 a flags byte of 0 still turns roamerDisplay on. The texts and the macro are
// kept.
void SdsMeasurement::Reset(const SdsDatasheet* datasheet)
{
    m_datasheet = datasheet;
    id = 0;
    SetFlags(0);
    // SetFlags leaves these alone for the first format.
    reserved[0] = reserved[1] = false;
    precision = 0;
    display = 0;
    accuracy = minimum = maximum = typicalMin = typicalMax = 0.0;
}

bool SdsMeasurement::FixedPointValues() const
{
    return !m_datasheet || m_datasheet->FixedPointValues();
}

int SdsMeasurement::DatasheetVersion() const
{
    return m_datasheet ? m_datasheet->VersionValue() : 0;
}

double SdsMeasurement::ReadValue(ZByteCursor& cursor) const
{
    return FixedPointValues() ? cursor.ReadFixed16_16() : cursor.ReadFloat();
}

void SdsMeasurement::WriteValue(ZByteCursor& cursor, double value) const
{
    if (FixedPointValues())
        cursor.WriteFixed16_16(value);
    else
        cursor.WriteFloat(value);
}

// Version 0, which is also the result without a datasheet, uses the full layout. There visibleSds,
// roamerDisplay and offsetZero give 0x01 | 0x08 | 0x80 = 0x89. The reserved bits are written as 0
// even if they were read as 1.
int SdsMeasurement::FlagsByte() const
{
    const int version = DatasheetVersion();
    if (version != 0 && version < SdsDatasheet::kVersion2)
        return visibleSds ? 1 : 0;
    return (visibleSds ? VisibleSdsBit : 0) | (internal ? InternalBit : 0) |
           (roamerDefault ? RoamerDefaultBit : 0) | (roamerDisplay ? RoamerDisplayBit : 0) |
           (zeroOnRead ? ZeroOnReadBit : 0) | (offsetZero ? OffsetZeroBit : 0);
}

void SdsMeasurement::SetFlags(int byte)
{
    const int version = DatasheetVersion();
    if (version != 0 && version < SdsDatasheet::kVersion2) {
        // The first format knew one flag: shown or not.
        visibleSds = roamerDefault = byte != 0;
        roamerDisplay = true;
        internal = zeroOnRead = offsetZero = false;
        return;
    }
    visibleSds = byte & VisibleSdsBit;
    internal = byte & InternalBit;
    roamerDefault = byte & RoamerDefaultBit;
    roamerDisplay = byte & RoamerDisplayBit;
    reserved[0] = byte & 0x10;
    reserved[1] = byte & 0x20;
    zeroOnRead = byte & ZeroOnReadBit;
    offsetZero = byte & OffsetZeroBit;
}

bool SdsMeasurement::Read(ZByteCursor& cursor)
{
    id = cursor.ReadUInt16();
    name = SdsDatasheet::ReadText8(cursor);
    units = SdsDatasheet::ReadText8(cursor);
    // The fields after the macro can only be found if the macro was read in full; on failure they
    // keep their old values.
    if (!m_macro.Read(cursor))
        return false;
    SetFlags(cursor.ReadInt8() & 0xFF);
    accuracy = ReadValue(cursor);
    // ReadInt8 may return a negative number. The mask brings it back to 0..255, so a stored 200 is
    // not seen as -56.
    precision = cursor.ReadInt8() & 0xFF;
    display = cursor.ReadInt8() & 0xFF;
    minimum = ReadValue(cursor);
    maximum = ReadValue(cursor);
    typicalMin = ReadValue(cursor);
    typicalMax = ReadValue(cursor);
    return !cursor.IsOverflow();
}

bool SdsMeasurement::Write(ZByteCursor& cursor) const
{
    cursor.WriteInt16(id);
    // The order of the operands is the order of the fields, and the first failure stops the rest.
    // What was already written stays in cursor, so the caller must drop the output on false.
    if (!SdsDatasheet::WriteText8(cursor, name) || !SdsDatasheet::WriteText8(cursor, units) ||
        !m_macro.Write(cursor))
        return false;
    cursor.WriteInt8(FlagsByte());
    WriteValue(cursor, accuracy);
    cursor.WriteInt8(precision);
    cursor.WriteInt8(display);
    WriteValue(cursor, minimum);
    WriteValue(cursor, maximum);
    WriteValue(cursor, typicalMin);
    WriteValue(cursor, typicalMax);
    return !cursor.IsOverflow();
}

void SdsMeasurement::SaveToXml(QDomElement& element) const
{
    m_macro.SaveToXml(element);
    element.setAttribute(QStringLiteral("ID"), id);
    element.setAttribute(QStringLiteral("Name"), name);
    element.setAttribute(QStringLiteral("Units"), units);
    // The short name of the extension, so the import can tag it; the local
    // texts stay behind.
    if (!shortName.isEmpty())
        element.setAttribute(QStringLiteral("ShortName"), shortName);
    element.setAttribute(QStringLiteral("VisibleSds"), FlagText(visibleSds));
    element.setAttribute(QStringLiteral("Internal"), FlagText(internal));
    element.setAttribute(QStringLiteral("RoamerDefault"), FlagText(roamerDefault));
    element.setAttribute(QStringLiteral("RoamerDisplay"), FlagText(roamerDisplay));
    element.setAttribute(QStringLiteral("ZeroOnRead"), FlagText(zeroOnRead));
    element.setAttribute(QStringLiteral("OffsetZero"), FlagText(offsetZero));
    element.setAttribute(QStringLiteral("Accuracy"), accuracy);
    element.setAttribute(QStringLiteral("Precision"), precision);
    // A binary record can hold any display value up to 255, so the range is checked before the
    // value is used as an index.
    element.setAttribute(QStringLiteral("Display"), display >= 0 && display <= 4
                                                        ? QString::fromLatin1(kDisplayNames[display])
                                                        : QStringLiteral("Unknown"));
    element.setAttribute(QStringLiteral("Minimum"), minimum);
    element.setAttribute(QStringLiteral("Maximum"), maximum);
    element.setAttribute(QStringLiteral("TypicalMin"), typicalMin);
    element.setAttribute(QStringLiteral("TypicalMax"), typicalMax);
}

bool SdsMeasurement::LoadFromXml(const QDomElement& element, const ZHWResourceInfo& strings)
{
    // Kept to the 16 bits a record stores: 65537 becomes 1.
    id = quint16(SdsXmlReading::Integer(element, QStringLiteral("ID")));

    const QString nameTag = element.attribute(QStringLiteral("NameTag"));
    name = strings.GetEnglishMeasurementString(nameTag);
    // A measurement's name tag is a key of the measurement table, in the
    // current language as in English.
    localName = nameTag == QLatin1String("None") ? QString() : strings.GetMeasurementString(nameTag);
    const QString unitTag = element.attribute(QStringLiteral("UnitType"));
    const bool unitless = unitTag == QLatin1String("Unitless");
    units = unitless ? QString() : strings.GetEnglishUnitString(unitTag);
    localUnits = unitless ? QString() : strings.GetUnitString(unitTag);
    const QString shortTag = element.attribute(QStringLiteral("ShortNameTag"));
    shortName = strings.GetEnglishMeasurementString(shortTag);
    localShortName = strings.GetMeasurementString(shortTag);
    const int ordinal = SdsXmlReading::Integer(element, QStringLiteral("Ordinal"));
    // An ordinal of 0, which a missing attribute gives too, leaves any marker in the texts.
    if (ordinal != 0) {
        name = WithOrdinal(name, ordinal);
        localName = WithOrdinal(localName, ordinal);
        shortName = WithOrdinal(shortName, ordinal);
        localShortName = WithOrdinal(localShortName, ordinal);
    }

    // On false the id and texts have already been replaced, while the flags and limits are still
    // the old ones.
    if (!m_macro.LoadFromXml(element))
        return false;

    const auto flag = [&](const char* attribute) {
        return SdsXmlReading::Integer(element, QString::fromLatin1(attribute)) != 0;
    };
    visibleSds = flag("VisibleSds");
    internal = flag("Internal");
    roamerDefault = flag("RoamerDefault");
    roamerDisplay = flag("RoamerDisplay");
    zeroOnRead = flag("ZeroOnRead");
    offsetZero = flag("OffsetZero");
    accuracy = SdsXmlReading::Number(element, QStringLiteral("Accuracy"));
    // Wraps to one byte: 300 becomes 44.
    precision = quint8(SdsXmlReading::Integer(element, QStringLiteral("Precision")));
    minimum = SdsXmlReading::Number(element, QStringLiteral("Minimum"));
    maximum = SdsXmlReading::Number(element, QStringLiteral("Maximum"));
    typicalMin = SdsXmlReading::Number(element, QStringLiteral("TypicalMin"));
    typicalMax = SdsXmlReading::Number(element, QStringLiteral("TypicalMax"));
    const QString shown = element.attribute(QStringLiteral("Display"));
    display = 0;
    // The search starts at 1 because "None" is index 0, the value kept for a missing or unknown
    // name.
    for (int i = 1; i < 5; ++i) {
        if (shown == QLatin1String(kDisplayNames[i]))
            display = i;
    }
    return true;
}
