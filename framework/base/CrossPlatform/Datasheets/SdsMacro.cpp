/*
 * Converts a measurement's macro between the fields of the object, a binary record and XML
 * attributes. A record is a kind byte, a length byte, a body whose leading fields depend on the
 * kind, and then the parameters. Read and Write must lay out that body in the same order, and both
 * take the parameter count from StoredParameterCount, except that Write stores an Extended macro's
 * parameters as they are. Parameter values go through the owning measurement, whose datasheet
 * decides their stored form and so must be set first. The keyword tables serve both directions of
 * the XML.
 */
#include "Datasheets/SdsMacro.h"

#include "Datasheets/SdsDatasheet.h"
#include "Datasheets/SdsMeasurement.h"
#include "Datasheets/SdsXmlReading.h"
#include "Foundation/Bytes/ZByteCursor.h"

#include <QDomElement>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// One row ties the number in a record to the "Type" keyword in XML; parameters is the number of
// values stored for the subtype.
struct SubtypeName
{
    int subtype;
    const char* keyword;
    int parameters;
};

// Calculation subtypes (kind 4) and multi-input subtypes (kind 8).
const SubtypeName kCalculations[] = {
    {1, "Smooth", 1},     {2, "Rate", 2},         {3, "USoundPos", 1},
    {4, "RotaryPos", 2},  {5, "Derivative", 1},   {6, "Absorbance", 0},
    {7, "LinearConv", 2}, {13, "Temperature", 1}, {14, "ClassicTemperature", 1},
    {15, "Period", 4},
};
// The keywords differ from those of the calculations, so LoadFromXml can tell the kind from the
// keyword alone. StoredParameterCount does not look at the counts here but tests subtype 8 itself,
// so a changed count has to be changed there too.
const SubtypeName kMultiInputs[] = {
    {8, "TwoInputCombo", 4},
    {9, "TwoInputVector", 0},
    {10, "ThreeInputVector", 0},
};

template <size_t N> const SubtypeName* FindKeyword(const SubtypeName (&table)[N], const QString& keyword)
{
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [&](const SubtypeName& s) { return keyword == QLatin1String(s.keyword); });
    return found == std::end(table) ? nullptr : found;
}

// The longest body a kind-5 record may have: its reader takes the length byte
// as a signed number.
constexpr int kMaxExtendedBody = 127;
// The input count byte of a multi-input record is read signed too.
constexpr int kMaxInputCount = 127;

template <size_t N> const SubtypeName* FindSubtype(const SubtypeName (&table)[N], int subtype)
{
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [&](const SubtypeName& s) { return s.subtype == subtype; });
    return found == std::end(table) ? nullptr : found;
}

// The C locale keeps the decimal separator a point, since a decimal comma would clash with the
// comma between items. Six significant digits are kept, so 0.1234567 is saved as 0.123457.
QString JoinParameters(const QVector<double>& params)
{
    QStringList items;
    for (double value : params)
        items.append(QLocale::c().toString(value, 'g', 6));
    return items.join(QLatin1Char(','));
}

} // namespace

SdsMacro::SdsMacro(SdsMeasurement* measurement) : m_measurement(measurement) {}

bool SdsMacro::FixedPointValues() const
{
    return !m_measurement || m_measurement->FixedPointValues();
}

// Read passes the record's length byte; Write passes 0, because it asks only for kinds whose count
// does not depend on it.
int SdsMacro::StoredParameterCount(int kind, int subtype, int lengthByte)
{
    switch (kind) {
    case FactoryCal:
    case UserCal:
        return 4;
    case Calculation: {
        const SubtypeName* found = FindSubtype(kCalculations, subtype);
        return found ? found->parameters : 0;
    }
    case Extended:
        // The length byte counts the input (2 bytes) and the parameters.
        return std::max((lengthByte - 2) / 4, 0);
    case MultiInput:
        return subtype == 8 ? 4 : 0;
    default:
        return 0;
    }
}

QString SdsMacro::Keyword(int kind, int subtype)
{
    switch (kind) {
    case Direct:
        return QStringLiteral("Direct");
    case RawAnalog:
        return QStringLiteral("RawAnalog");
    case RawDigital:
        return QStringLiteral("RawDigital");
    case FactoryCal:
        return QStringLiteral("FactoryCal");
    case UserCal:
        return QStringLiteral("UserCal");
    case Calculation: {
        const SubtypeName* found = FindSubtype(kCalculations, subtype);
        return found ? QString::fromLatin1(found->keyword) : QStringLiteral("Unknown");
    }
    case MultiInput: {
        const SubtypeName* found = FindSubtype(kMultiInputs, subtype);
        return found ? QString::fromLatin1(found->keyword) : QStringLiteral("Unknown");
    }
    default:
        return QString();
    }
}

bool SdsMacro::HasFirstInput(int kind)
{
    return kind == FactoryCal || kind == Calculation || kind == Extended || kind == UserCal;
}

bool SdsMacro::Read(ZByteCursor& cursor)
{
    // Clears what an earlier record may have left, as the switch fills only some of these fields.
    // dataSize is not cleared and keeps its old value for kinds that store none. The link to the
    // input measurement has to be made again after this call.
    inputMeasurement = nullptr;
    inputs.clear();
    params.clear();
    text.clear();
    subtype = 0;
    std::fill(std::begin(calFlags), std::end(calFlags), false);
    kind = cursor.ReadInt8();
    // Only an Extended record needs the length, to work out its parameter count; the other kinds
    // fix theirs by kind and subtype.
    const int length = cursor.ReadInt8();
    switch (kind) {
    case Direct:
        dataSize = 4;
        break;
    case RawAnalog:
    case RawDigital:
        dataSize = cursor.ReadInt8();
        break;
    case FactoryCal:
    case Calculation:
    case Extended:
    case UserCal:
        inputs.append(cursor.ReadUInt16());
        if (kind == UserCal) {
            const int bits = cursor.ReadInt8();
            // Bit i is flag i, so a byte of 5 sets flags 0 and 2.
            for (int i = 0; i < 4; ++i)
                calFlags[i] = (bits >> i) & 1;
        }
        if (kind == Calculation)
            subtype = cursor.ReadInt8();
        break;
    case TextMacro:
        text = SdsDatasheet::ReadText8(cursor);
        break;
    case MultiInput: {
        // The count byte may be larger than the number of ids that follow: Write stores at most 16
        // ids but the full count, so a count of 20 is capped to 16 here. A negative count reads no
        // ids.
        const int count = std::min(cursor.ReadInt8(), kMaxInputs);
        for (int i = 0; i < count && !cursor.IsOverflow(); ++i)
            inputs.append(cursor.ReadUInt16());
        subtype = cursor.ReadInt8();
        break;
    }
    default:
        return !cursor.IsOverflow();
    }
    // The parameters come last, and their number may depend on the subtype, which must already be
    // read here. The count is 0 for kinds without parameters.
    const int count = StoredParameterCount(kind, subtype, length);
    for (int i = 0; i < count && !cursor.IsOverflow(); ++i)
        params.append(m_measurement ? m_measurement->ReadValue(cursor) : cursor.ReadFixed16_16());
    return !cursor.IsOverflow();
}

bool SdsMacro::Write(ZByteCursor& cursor) const
{
    // A record is written only in a form its reader takes back: a kind that
    // names an input has one, and the parameters are as many as the kind
    // reads (missing ones are stored as 0; surplus ones would be read as the
    // fields after them).
    if (HasFirstInput(kind) && inputs.isEmpty())
        return false;
    if (kind == MultiInput && inputs.size() > kMaxInputCount)
        return false;
    int parameterCount = int(params.size());
    // An Extended record has no fixed count; its parameters are limited by the body length further
    // down. For the other kinds a short list is padded: a UserCal macro with 2 parameters still
    // stores 4.
    if (kind != Extended) {
        const int stored = StoredParameterCount(kind, subtype, 0);
        if (parameterCount > stored)
            return false;
        parameterCount = stored;
    }
    // The body goes through a buffer of its own so its length can precede it.
    QByteArray body(int(4 + 2 * kMaxInputs + 1024 + 4 * parameterCount), '\0');
    // A body that does not fit sets the overflow state of out, which is tested before anything
    // reaches cursor.
    ZByteCursor out(body.data(), body.size());
    switch (kind) {
    case RawAnalog:
    case RawDigital:
        out.WriteInt8(dataSize);
        break;
    case FactoryCal:
    case Calculation:
    case Extended:
    case UserCal:
        // A record of these kinds names its input; one without writes 0.
        out.WriteInt16(inputs.value(0));
        if (kind == UserCal) {
            int bits = 0;
            for (int i = 0; i < 4; ++i)
                bits |= calFlags[i] ? 1 << i : 0;
            out.WriteInt8(bits);
        }
        if (kind == Calculation)
            out.WriteInt8(subtype);
        break;
    case TextMacro:
        if (!SdsDatasheet::WriteText8(out, text))
            return false;
        break;
    case MultiInput: {
        out.WriteInt8(inputs.size());
        const int stored = std::min(int(inputs.size()), kMaxInputs);
        for (int i = 0; i < stored; ++i)
            out.WriteInt16(inputs.at(i));
        out.WriteInt8(subtype);
        break;
    }
    default:
        break;
    }
    for (int i = 0; i < parameterCount; ++i) {
        const double value = params.value(i);
        if (m_measurement)
            m_measurement->WriteValue(out, value);
        else
            out.WriteFixed16_16(value);
    }
    // With 4-byte values, 31 parameters make a body of 2 + 31 * 4 = 126 bytes and still fit; 32
    // make 130 and are refused. Up to here cursor is untouched, so a refused macro leaves no
    // partial record in it.
    if (out.IsOverflow() || (kind == Extended && out.GetOffset() > kMaxExtendedBody))
        return false;
    cursor.WriteInt8(kind);
    cursor.WriteInt8(int(out.GetOffset()));
    cursor.WriteBytes(body.constData(), out.GetOffset());
    return !cursor.IsOverflow();
}

void SdsMacro::SaveToXml(QDomElement& element) const
{
    const QString keyword = Keyword(kind, subtype);
    if (!keyword.isEmpty())
        element.setAttribute(QStringLiteral("Type"), keyword);
    if (kind == Direct)
        element.setAttribute(QStringLiteral("DataSize"), 4);
    else if (kind == RawAnalog || kind == RawDigital)
        element.setAttribute(QStringLiteral("DataSize"), dataSize);
    if (kind == UserCal) {
        QStringList flags;
        // Flag 0 comes first, so flags 0 and 2 give "1,0,1,0".
        for (bool flag : calFlags)
            flags.append(flag ? QStringLiteral("1") : QStringLiteral("0"));
        element.setAttribute(QStringLiteral("CalFlags"), flags.join(QLatin1Char(',')));
    }
    if (!params.isEmpty())
        element.setAttribute(QStringLiteral("Params"), JoinParameters(params));
    if (!inputs.isEmpty()) {
        QStringList items;
        for (int input : inputs)
            items.append(QString::number(input));
        element.setAttribute(QStringLiteral("Inputs"), items.join(QLatin1Char(',')));
    }
}

bool SdsMacro::LoadFromXml(const QDomElement& element)
{
    inputMeasurement = nullptr;
    inputs.clear();
    params.clear();
    text.clear();
    subtype = 0;
    std::fill(std::begin(calFlags), std::end(calFlags), false);

    const QString type = element.attribute(QStringLiteral("Type"));
    if (type == QLatin1String("Direct")) {
        kind = Direct;
        dataSize = 4;
    } else if (type == QLatin1String("RawAnalog") || type == QLatin1String("RawDigital")) {
        kind = type == QLatin1String("RawAnalog") ? RawAnalog : RawDigital;
        dataSize = SdsXmlReading::Integer(element.attribute(QStringLiteral("DataSize")));
    } else if (type == QLatin1String("FactoryCal")) {
        kind = FactoryCal;
    } else if (type == QLatin1String("UserCal")) {
        kind = UserCal;
        const QStringList flags = SdsXmlReading::Items(element, QStringLiteral("CalFlags"));
        // Empty items are dropped, so "1,,1,0" has three items and leaves all four flags false.
        if (flags.size() == 4) {
            for (int i = 0; i < 4; ++i)
                calFlags[i] = SdsXmlReading::Integer(flags.at(i)) != 0;
        }
    } else if (const SubtypeName* calculation = FindKeyword(kCalculations, type)) {
        kind = Calculation;
        subtype = calculation->subtype;
    } else if (const SubtypeName* multiInput = FindKeyword(kMultiInputs, type)) {
        kind = MultiInput;
        subtype = multiInput->subtype;
    } else {
        // The lists, text, subtype and flags are already cleared at this point, while kind and
        // dataSize keep their old values.
        return false;
    }

    // The number of parameters is not checked against the kind here; Write refuses a surplus and
    // pads a shortfall.
    for (const QString& item : SdsXmlReading::Items(element, QStringLiteral("Params")))
        params.append(SdsXmlReading::Number(item));
    const QStringList items = SdsXmlReading::Items(element, QStringLiteral("Inputs"));
    for (int i = 0; i < std::min(int(items.size()), kMaxInputs); ++i) {
        // Truncated toward zero, and kept in the 16 bits a record stores.
        const double value = std::trunc(SdsXmlReading::Number(items.at(i)));
        // The bound keeps the value within the range of int, outside which the conversion is
        // undefined; "3e9" becomes input 0.
        inputs.append(std::abs(value) < 1e9 ? int(value) : 0);
    }
    return true;
}
