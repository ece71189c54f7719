/*
 * Converts numbers and flags to and from the text kept in XML attributes, and builds the
 * checked-item list and the number formatter's settings on top of that. A numeric read goes from
 * the attribute helper through StoredTextToInt or StoredTextToDouble to from_chars, and the
 * caller's variable is assigned only once the whole text has parsed, so a caller can preset a
 * default. Doubles are written with to_chars, which like from_chars ignores the locale.
 * SaveNumberFormatter and LoadNumberFormatter share one set of attribute names and have to be
 * changed together.
 */
#include "Foundation/Xml/ZXmlHelpers.h"

#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Xml/CheckedItemList.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

const QString kTrueText = QStringLiteral("TRUE");
const QString kFalseText = QStringLiteral("FALSE");

// The ASCII bytes of a trimmed text with one leading "+" removed; false when
// the text is empty, holds anything outside ASCII or carries two signs.
bool ToNumberBytes(const QString& text, QByteArray& bytes)
{
    const QString trimmed = text.trimmed();
    // Refusing everything above 0x7F first makes the Latin-1 conversion lossless and keeps out the
    // digits of other scripts.
    for (const QChar c : trimmed) {
        if (c.unicode() > 0x7F)
            return false;
    }
    bytes = trimmed.toLatin1();
    // from_chars takes a minus sign but no plus, so the plus is dropped here: "+5" becomes "5". A
    // lone "+" ends up empty and fails, and "+-5" is refused below instead of being read as -5.
    const bool hadPlus = bytes.startsWith('+');
    if (hadPlus)
        bytes.remove(0, 1);
    return !bytes.isEmpty() && !(hadPlus && bytes.at(0) == '-');
}

// The value of a well-formed decimal text that from_chars found beyond the range
// of a double: an infinity when its magnitude is too large, else a zero.
double SaturatedValue(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    // Decimal exponent of the first significant digit, before the exponent part.
    long long magnitude = 0;
    bool significant = false;
    bool inFraction = false;
    // Scans the digits before the exponent part. In "123.4e400" the 1 is the first significant
    // digit and the 2 and 3 raise the magnitude to 2. In "0.004e-400" the two zeros after the
    // point and the 4 itself lower it to -3, matching 4e-3.
    for (; p != end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            inFraction = true;
        } else if (!significant && *p != '0') {
            significant = true;
            if (inFraction)
                --magnitude;
        } else if (significant && !inFraction) {
            ++magnitude;
        } else if (!significant && inFraction) {
            --magnitude;
        }
    }
    long long exponent = 0;
    if (p != end) {
        ++p;
        const bool negativeExponent = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        // The cap applies after every digit, so an exponent of any length stays far inside the
        // range of long long.
        for (; p != end; ++p)
            exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1000000000LL);
        if (negativeExponent)
            exponent = -exponent;
    }
    // The sign of the sum is enough to decide, because only values far from 1 are out of range for
    // a double: 2 + 400 gives infinity, -3 - 400 gives zero. The sign survives in both cases, so
    // "-1e-400" becomes -0.0.
    const double result =
        significant && magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result : result;
}

} // namespace

QString DoubleToStoredText(double value)
{
    // The shortest round-trip form of a double takes at most 24 characters, as in
    // "-2.2250738585072014e-308", so the buffer always suffices and the error code needs no check.
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

bool StoredTextToDouble(const QString& text, double& value)
{
    QByteArray bytes;
    if (!ToNumberBytes(text, bytes))
        return false;
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    double parsed = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, parsed);
    // from_chars stops at the first character it cannot use, so "1.5mm" leaves the pointer short
    // of the end and is refused. Testing this before the range error also ensures that
    // SaturatedValue sees only a well-formed number.
    if (result.ptr != last)
        return false;
    // Out-of-range text is still accepted: "1e400" reads as infinity and "1e-400" as zero.
    // from_chars leaves parsed untouched in this case, so the value has to be worked out
    // separately.
    if (result.ec == std::errc::result_out_of_range)
        parsed = SaturatedValue(bytes);
    else if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

bool StoredTextToInt(const QString& text, qint32& value)
{
    QByteArray bytes;
    if (!ToNumberBytes(text, bytes))
        return false;
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    qint32 parsed = 0;
    const std::from_chars_result result = std::from_chars(first, last, parsed, 10);
    // Unlike doubles, integers are not saturated: "2147483648" fails with a range error, and
    // "12.0" fails because the text from the point on is left over.
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    value = parsed;
    return true;
}

bool ReadBoolAttribute(const QDomElement& element, const QString& name, bool& value)
{
    if (element.isNull() || name.isEmpty())
        return false;
    // attribute() returns an empty text for a missing attribute, so missing and empty are handled
    // alike.
    const QString text = element.attribute(name);
    if (text.isEmpty())
        return false;
    // The comparison is case-sensitive, so "true" in lower case is read as false and still counts
    // as a successful read.
    value = text == kTrueText || text == QLatin1String("1");
    return true;
}

bool WriteBoolAttribute(QDomElement element, const QString& name, bool value)
{
    if (element.isNull() || name.isEmpty())
        return false;
    element.setAttribute(name, value ? kTrueText : kFalseText);
    return true;
}

bool ReadIntAttribute(const QDomElement& element, const QString& name, qint32& value)
{
    if (element.isNull() || name.isEmpty())
        return false;
    // A missing attribute arrives here as empty text, which the parser refuses, so it needs no
    // test of its own.
    return StoredTextToInt(element.attribute(name), value);
}

bool WriteIntAttribute(QDomElement element, const QString& name, qint64 value)
{
    if (element.isNull() || name.isEmpty())
        return false;
    element.setAttribute(name, QString::number(value));
    return true;
}

bool ReadDoubleAttribute(const QDomElement& element, const QString& name, double& value)
{
    if (element.isNull() || name.isEmpty())
        return false;
    return StoredTextToDouble(element.attribute(name), value);
}

bool WriteDoubleAttribute(QDomElement element, const QString& name, double value)
{
    if (element.isNull() || name.isEmpty())
        return false;
    element.setAttribute(name, DoubleToStoredText(value));
    return true;
}

QDomElement CreateChildElement(QDomElement parent, const QString& name)
{
    // Handing back the parent for an empty name lets callers store their attributes directly in
    // it. A null parent is handed back too, so callers have to check the result.
    if (name.isEmpty() || parent.isNull())
        return parent;
    QDomElement child = parent.ownerDocument().createElement(name);
    // The returned child is a handle to the node just appended, so attributes set on it later
    // still end up in the document.
    parent.appendChild(child);
    return child;
}

bool ReadCheckedItemList(const QDomElement& element, const QString& childName, CheckedItemList& list)
{
    const QDomElement target = childName.isEmpty() ? element : element.firstChildElement(childName);
    if (target.isNull())
        return false;
    // "NumberOfNames" is written by older programs and not needed: the items
    // themselves say how many there are.
    qint32 enabled = 0;
    // A missing or unreadable "Enabled" gives false, as does a stored 0; any other integer gives
    // true.
    list.enabled = StoredTextToInt(target.attribute(QStringLiteral("Enabled")), enabled) && enabled != 0;
    // Nothing is cleared beforehand: names are appended and checked states merged into what the
    // list already holds, so pass a fresh list to get this element's items alone.
    for (QDomElement item = target.firstChildElement(QStringLiteral("CheckedItem")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("CheckedItem"))) {
        list.names.append(item.attribute(QStringLiteral("Name")));
        // Declared inside the loop because a failed read leaves its variable unchanged; otherwise
        // an item would inherit the previous item's values. An item without a readable index is
        // filed under 0, and of two items with the same index the later one sets the state.
        qint32 index = 0;
        qint32 isChecked = 0;
        StoredTextToInt(item.attribute(QStringLiteral("Index")), index);
        StoredTextToInt(item.attribute(QStringLiteral("IsChecked")), isChecked);
        list.checked[index] = isChecked != 0;
    }
    return true;
}

namespace {

// These strings are the attribute names in saved files, so changing one makes that setting
// unreadable in files already written.
const QString kOutputFormatMode = QStringLiteral("OutputFormatMode");
const QString kFixedDecimals = QStringLiteral("FixedDecimals");
const QString kSignificantFigures = QStringLiteral("SignificantFigures");
const QString kEngineeringNotation = QStringLiteral("EngineeringNotation");
const QString kDodavuzezaNotation = QStringLiteral("DodavuzezaNotation");
const QString kRangeLower = QStringLiteral("RangeLower");
const QString kRangeUpper = QStringLiteral("RangeUpper");
const QString kResolution = QStringLiteral("Resolution");
const QString kSNThresholdAllowed = QStringLiteral("SNThresholdAllowed");
const QString kSNLowerExponent = QStringLiteral("SNLowerExponent");
const QString kSNUpperExponent = QStringLiteral("SNUpperExponent");
const QString kZLThresholdAllowed = QStringLiteral("ZLThresholdAllowed");
const QString kZLLowerValue = QStringLiteral("ZLLowerValue");
const QString kZLUpperValue = QStringLiteral("ZLUpperValue");

} // namespace

bool SaveNumberFormatter(QDomElement parent, const QString& childName, const ZNumberFormatter& formatter)
{
    // With an empty name this is the parent itself, and the settings are added to the attributes
    // it already has.
    QDomElement target = CreateChildElement(parent, childName);
    if (target.isNull())
        return false;
    double rangeLower = 0.0;
    double rangeUpper = 0.0;
    formatter.GetRange(rangeLower, rangeUpper);
    double zeroLower = 0.0;
    double zeroUpper = 0.0;
    formatter.GetZeroLimits(zeroLower, zeroUpper);
    WriteIntAttribute(target, kOutputFormatMode, formatter.GetOutputFormatMode());
    WriteIntAttribute(target, kFixedDecimals, formatter.GetFixedDecimals());
    WriteIntAttribute(target, kSignificantFigures, formatter.GetSignificantFigures());
    WriteIntAttribute(target, kEngineeringNotation, formatter.GetEngineeringDigits());
    WriteIntAttribute(target, kDodavuzezaNotation, formatter.GetDodavuzezaDigits());
    WriteDoubleAttribute(target, kRangeLower, rangeLower);
    WriteDoubleAttribute(target, kRangeUpper, rangeUpper);
    WriteDoubleAttribute(target, kResolution, formatter.GetResolution());
    // Flags are stored here as 1 or 0, not as "TRUE" or "FALSE", because LoadNumberFormatter reads
    // them back as integers.
    WriteIntAttribute(target, kSNThresholdAllowed, formatter.GetSNThresholdAllowed() ? 1 : 0);
    WriteIntAttribute(target, kSNLowerExponent, formatter.GetSNLowerExponent());
    WriteIntAttribute(target, kSNUpperExponent, formatter.GetSNUpperExponent());
    WriteIntAttribute(target, kZLThresholdAllowed, formatter.GetZLThresholdAllowed() ? 1 : 0);
    WriteDoubleAttribute(target, kZLLowerValue, zeroLower);
    WriteDoubleAttribute(target, kZLUpperValue, zeroUpper);
    return true;
}

bool LoadNumberFormatter(const QDomElement& element, const QString& childName, ZNumberFormatter& formatter)
{
    const QDomElement target = childName.isEmpty() ? element : element.firstChildElement(childName);
    if (target.isNull())
        return false;
    bool complete = true;
    // The read is done before its result is merged into complete, so one failure does not keep
    // later settings from being loaded.
    auto readInt = [&](const QString& name, qint32& value) {
        const bool ok = ReadIntAttribute(target, name, value);
        complete = complete && ok;
        return ok;
    };
    auto readDouble = [&](const QString& name, double& value) {
        const bool ok = ReadDoubleAttribute(target, name, value);
        complete = complete && ok;
        return ok;
    };

    qint32 mode = 0;
    bool engineering = false;
    if (readInt(kOutputFormatMode, mode)) {
        // Engineering formats come back as scientific ones with the engineering digits.
        engineering = mode == ZNumberFormatter::Engineering;
        formatter.SetOutputFormatMode(engineering ? ZNumberFormatter::Scientific : mode);
    }
    // number, like real further down, is reused for several settings. Each setter runs only when
    // its own read succeeded, so a value left over from an earlier attribute is never applied.
    qint32 number = 0;
    if (readInt(kFixedDecimals, number))
        formatter.SetFixedDecimals(number);
    if (readInt(kSignificantFigures, number))
        formatter.SetSignificantFigures(number);
    qint32 engineeringDigits = 0;
    const bool haveEngineering = readInt(kEngineeringNotation, engineeringDigits);
    if (haveEngineering)
        formatter.SetEngineeringDigits(engineeringDigits);
    qint32 scientificDigits = 0;
    const bool haveScientific = readInt(kDodavuzezaNotation, scientificDigits);
    // Both digit counts are read in any case, so a missing one still makes the result incomplete.
    // With 3 stored as the engineering count and 6 as the other, a format saved in engineering
    // mode gets 3 here and one in any other mode gets 6.
    if (engineering ? haveEngineering : haveScientific)
        formatter.SetDodavuzezaDigits(engineering ? engineeringDigits : scientificDigits);

    double rangeLower = 0.0;
    double rangeUpper = 0.0;
    const bool haveLower = readDouble(kRangeLower, rangeLower);
    const bool haveUpper = readDouble(kRangeUpper, rangeUpper);
    // Applying both limits in one call avoids an intermediate state that pairs the new lower limit
    // with the old upper one.
    if (haveLower && haveUpper) {
        formatter.SetRange(rangeLower, rangeUpper);
    } else if (haveLower) {
        formatter.SetRangeLower(rangeLower);
    } else if (haveUpper) {
        formatter.SetRangeUpper(rangeUpper);
    }
    double real = 0.0;
    if (readDouble(kResolution, real))
        formatter.SetResolution(real);
    if (readInt(kSNThresholdAllowed, number))
        formatter.SetSNThresholdAllowed(number != 0);
    if (readInt(kSNLowerExponent, number))
        formatter.SetSNLowerExponent(number);
    if (readInt(kSNUpperExponent, number))
        formatter.SetSNUpperExponent(number);
    if (readInt(kZLThresholdAllowed, number))
        formatter.SetZLThresholdAllowed(number != 0);
    if (readDouble(kZLLowerValue, real))
        formatter.SetZLLowerValue(real);
    if (readDouble(kZLUpperValue, real))
        formatter.SetZLUpperValue(real);
    return complete;
}
