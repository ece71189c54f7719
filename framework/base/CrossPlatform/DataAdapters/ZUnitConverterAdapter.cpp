/*
 * Puts a unit conversion between a column and its users: values read come out in the converter
 * unit, and values written go down to the base class in the base unit. Single reads let the base
 * class fetch first and convert only a successful result, while block and lane reads convert
 * through the transform methods. Edits run the other way, converting a copy of the dependent value
 * before the base class sees it and passing the independent value through as given. Reads and
 * edits share one conversion object, so a change of either unit affects both directions at once.
 */
#include "DataAdapters/ZUnitConverterAdapter.h"

#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>
#include <QLocale>

#include <algorithm>
#include <cmath>

using ZData::DataError;

namespace {

// These names are written into saved documents and looked up again by Load, so renaming one cuts
// off the units already saved under it.
const QString kBaseUnitAttribute = QStringLiteral("ConverterBaseUnit");
const QString kConverterUnitAttribute = QStringLiteral("ConverterConverterUnit");
// Serves both as the digits shared between the integer part and the decimals in NeededDecimals,
// and as the upper limit of decimals in ConvertTextBack.
constexpr int kMaxDecimals = 15;

// The digits typed after the decimal separator.
int TypedDecimals(const QString& text)
{
    // An empty setting stands for a point, here and where ConvertTextBack writes the result, so
    // the two must stay in step.
    QString separator = ZNumberConventions::DecimalPointText;
    if (separator.isEmpty())
        separator = QStringLiteral(".");
    const int at = text.indexOf(separator);
    if (at < 0)
        return 0;
    int digits = 0;
    // Counting stops at the first character that is not a digit: "2.50e3" gives 2, and a separator
    // at the very end gives 0.
    for (int i = at + separator.size(); i < text.size() && text.at(i).isDigit(); ++i)
        ++digits;
    return digits;
}

// The decimals the number needs: its fraction rounded to 15 - k decimals (k
// the digits of its integer part, 0 for an integer part of 0), without
// trailing zeros.
int NeededDecimals(double value)
{
    // The sign is dropped so that it counts neither as a digit nor towards the rounding down: -2.5
    // has the integer part 2, not 3.
    const double integerPart = std::floor(std::fabs(value));
    int k = 0;
    // The logarithm is taken only from 1 upwards, as that of 0 is not finite. For 254 it is about
    // 2.4, so k becomes 3 and 12 decimals remain.
    if (integerPart >= 1.0)
        k = int(std::floor(std::log10(integerPart))) + 1;
    if (k >= kMaxDecimals)
        return 0;
    // Limiting the total digits rounds away binary noise: 63.5 has k = 2, is written with 13
    // decimals as 63.5000000000000 and needs 1 once its zeros are trimmed.
    const QString text = QLocale::c().toString(std::fabs(value), 'f', kMaxDecimals - k);
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    int end = text.size();
    // Stops just behind the point, so a fraction of zeros alone yields 0 decimals and no zero of
    // the integer part is removed.
    while (end > point + 1 && text.at(end - 1) == QLatin1Char('0'))
        --end;
    return end - point - 1;
}

} // namespace

ZUnitConverterAdapter::ZUnitConverterAdapter() : ZDataAdapter(DefaultRank) {}

int ZUnitConverterAdapter::SetBaseUnit(ZData::UnitType unit)
{
    return m_conversion.SetSourceUnit(unit);
}

int ZUnitConverterAdapter::SetConverterUnit(ZData::UnitType unit)
{
    return m_conversion.SetTargetUnit(unit);
}

ZDataAdapter* ZUnitConverterAdapter::Clone() const
{
    // The caller gets the only pointer to the new adapter; nothing here keeps or deletes it.
    auto* copy = new ZUnitConverterAdapter();
    copy->SetRank(GetRank());
    copy->m_conversion = m_conversion;
    return copy;
}

void ZUnitConverterAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    // Starts from a fresh descriptor, so nothing the caller left in it survives.
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
    descriptor.parameter1 = int(GetBaseUnit());
    descriptor.parameter2 = int(GetConverterUnit());
}

void ZUnitConverterAdapter::ConvertForward(ZDataValue& value) const
{
    if (!value.IsEmpty())
        m_conversion.Convert(value);
}

void ZUnitConverterAdapter::ConvertBack(ZDataValue& value) const
{
    if (!value.IsEmpty())
        m_conversion.ConvertBack(value);
}

ZStringValue ZUnitConverterAdapter::ConvertTextBack(const ZStringValue& text) const
{
    // Empty texts and texts of other kinds go through exactly as typed, without being parsed.
    if (text.GetState() == ZDataValue::Empty || !(m_textKind == 0 || m_textKind == 1 || m_textKind == 3))
        return text;
    // Parsing decides what counts as a number; anything that does not become a real one is
    // returned in its original form.
    ZDataValue number(text);
    if (!number.IsRealNumber())
        return text;
    ConvertBack(number);
    const double value = number.GetRawValue();
    // Keeps the typed precision without losing digits the conversion adds. With millimetres as
    // base and inches as converter unit, "2.50" becomes 63.5: 2 decimals were typed, 1 is needed,
    // so "63.50" is written. Typing "1" gives 25.4 and takes the 1 needed decimal.
    const int decimals = std::min(kMaxDecimals, std::max(TypedDecimals(text.Text()), NeededDecimals(value)));
    // Formatted in the C locale so that the separator is known to be a point, which can then be
    // swapped for the configured one.
    QString formatted = QLocale::c().toString(value, 'f', decimals);
    if (!ZNumberConventions::DecimalPointText.isEmpty())
        formatted.replace(QLatin1Char('.'), ZNumberConventions::DecimalPointText);
    ZStringValue converted(formatted);
    return converted;
}

QVector<ZDataValue> ZUnitConverterAdapter::ConvertedBack(const QVector<ZDataValue>& values) const
{
    // The loop below detaches this copy from the shared vector data, so the caller's values stay
    // in their own unit.
    QVector<ZDataValue> converted = values;
    for (ZDataValue& value : converted)
        ConvertBack(value);
    return converted;
}

void ZUnitConverterAdapter::TransformValue(ZDataValue& value) const
{
    // The base class transforms first; the conversion applies to its result.
    ZDataAdapter::TransformValue(value);
    ConvertForward(value);
}

// ---- persistence ------------------------------------------------------------------

void ZUnitConverterAdapter::Save(QDomElement& element)
{
    ZDataAdapter::Save(element);
    WriteIntAttribute(element, kBaseUnitAttribute, GetBaseUnit());
    WriteIntAttribute(element, kConverterUnitAttribute, GetConverterUnit());
}

void ZUnitConverterAdapter::Load(const QDomElement& element)
{
    ZDataAdapter::Load(element);
    // Both start at 0, so the units are defined values, and equal ones, if neither read stores
    // anything.
    qint32 base = 0;
    qint32 converter = 0;
    ReadIntAttribute(element, kBaseUnitAttribute, base);
    ReadIntAttribute(element, kConverterUnitAttribute, converter);
    // Result codes are dropped here; a pair that cannot be converted leaves values as they are.
    m_conversion.SetSourceUnit(base);
    m_conversion.SetTargetUnit(converter);
}

// ---- reads --------------------------------------------------------------------------

DataError ZUnitConverterAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    // On an error the value is left as the base class returned it, unconverted; the other single
    // reads follow the same rule.
    const DataError error = ZDataAdapter::GetDataAtIndex(index, value);
    if (error == DataError::NoError)
        ConvertForward(value);
    return error;
}

DataError ZUnitConverterAdapter::GetDataAtIndices(uint32_t first, uint32_t& count,
                                                  QVector<ZDataValue>& values) const
{
    // Adds no ConvertForward of its own to the result; converting here on top of the block
    // transforms would scale values twice.
    return ReadBlockThroughChain(this, first, count, values);
}

DataError ZUnitConverterAdapter::TransformBlock(uint32_t, ZDataValue* values, int count) const
{
    // The position in the column is ignored, since the conversion depends on the value alone.
    m_conversion.ConvertBlock(values, count);
    return DataError::NoError;
}

DataError ZUnitConverterAdapter::TransformLanes(uint32_t, double* numbers, uint32_t* flags, int count) const
{
    m_conversion.ConvertLanes(numbers, flags, count);
    return DataError::NoError;
}

DataError ZUnitConverterAdapter::TransformLanesThenShiftInto(uint32_t, double* numbers, uint32_t* flags,
                                                             int count, double offset,
                                                             ZDataValue* values) const
{
    // The offset is added after the conversion and so counts in the converter unit: 25.4 mm shown
    // in inches with an offset of 2 gives 3.
    m_conversion.ConvertLanesInto(numbers, flags, count, offset, values);
    return DataError::NoError;
}

DataError ZUnitConverterAdapter::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    // The x searched for is passed on unconverted; only the value found is in the converter unit.
    const DataError error = ZDataAdapter::GetDataAtValue(x, index, value);
    if (error == DataError::NoError)
        ConvertForward(value);
    return error;
}

DataError ZUnitConverterAdapter::GetLastData(ZDataValue& value) const
{
    const DataError error = ZDataAdapter::GetLastData(value);
    if (error == DataError::NoError)
        ConvertForward(value);
    return error;
}

DataError ZUnitConverterAdapter::GetLastHeldData(ZDataValue& value) const
{
    const DataError error = ZDataAdapter::GetLastHeldData(value);
    if (error == DataError::NoError)
        ConvertForward(value);
    return error;
}

uint32_t ZUnitConverterAdapter::FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
{
    // Here the column itself is searched, so the key must be in the base unit its values are held
    // in. A copy is converted because x belongs to the caller.
    ZDataValue key = x;
    ConvertBack(key);
    return ZDataAdapter::FindIndependentIndex(key, roundUp, mustExist);
}

// ---- edits ----------------------------------------------------------------------------

DataError ZUnitConverterAdapter::SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                                const ZStringValue& dependent)
{
    // The text overloads go through ConvertTextBack so that the column receives a text again, with
    // its typed decimals, rather than a bare number.
    return ZDataAdapter::SetDataAtIndex(index, independent, ConvertTextBack(dependent));
}

DataError ZUnitConverterAdapter::SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                                const ZDataValue& dependent)
{
    ZDataValue value = dependent;
    ConvertBack(value);
    return ZDataAdapter::SetDataAtIndex(index, independent, value);
}

DataError ZUnitConverterAdapter::AppendData(const ZDataValue& independent, const ZStringValue& dependent)
{
    return ZDataAdapter::AppendData(independent, ConvertTextBack(dependent));
}

DataError ZUnitConverterAdapter::AppendData(const ZDataValue& independent, const ZDataValue& dependent)
{
    ZDataValue value = dependent;
    ConvertBack(value);
    return ZDataAdapter::AppendData(independent, value);
}

DataError ZUnitConverterAdapter::AppendDataBlock(const QVector<ZDataValue>& independent,
                                                 const QVector<ZDataValue>& dependent)
{
    // Only the dependent block is converted; the independent values belong to another column and
    // keep their unit.
    return ZDataAdapter::AppendDataBlock(independent, ConvertedBack(dependent));
}

DataError ZUnitConverterAdapter::InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                                   const ZStringValue& dependent)
{
    return ZDataAdapter::InsertDataAtIndex(index, independent, ConvertTextBack(dependent));
}

DataError ZUnitConverterAdapter::InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                                   const ZDataValue& dependent)
{
    ZDataValue value = dependent;
    ConvertBack(value);
    return ZDataAdapter::InsertDataAtIndex(index, independent, value);
}

DataError ZUnitConverterAdapter::ReplaceStringAtIndex(uint32_t index, const ZDataValue& independent,
                                                      const ZStringValue& dependent)
{
    return ZDataAdapter::ReplaceStringAtIndex(index, independent, ConvertTextBack(dependent));
}

DataError ZUnitConverterAdapter::ReplaceDataAtIndex(uint32_t index, const ZDataValue& independent,
                                                    const ZDataValue& dependent)
{
    ZDataValue value = dependent;
    ConvertBack(value);
    return ZDataAdapter::ReplaceDataAtIndex(index, independent, value);
}

DataError ZUnitConverterAdapter::SetDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                                     const QVector<ZDataValue>& dependent)
{
    return ZDataAdapter::SetDataBlockAtIndex(index, independent, ConvertedBack(dependent));
}

DataError ZUnitConverterAdapter::SetDependentBlockAtIndex(uint32_t index,
                                                          const QVector<ZDataValue>& dependent)
{
    // Converted like the paired block write, so both store the same base values for the same
    // input.
    return ZDataAdapter::SetDependentBlockAtIndex(index, ConvertedBack(dependent));
}
