/*
 * Builds date and time patterns from the number locale and turns doubles into date, angle or plain
 * digit text. Both pattern builders rely on BuildDatePart and use a fixed month-first pattern when
 * it fails. FormatDegreesMinutes lets a temporary ZNumberFormatter round the minutes and takes the
 * degrees from FormatDoubleDigits. That function produces its digits with to_chars, puts in the
 * system decimal separator afterwards and calls itself for an exponent.
 */
#include "Foundation/ZDateAngleText.h"

#include "Foundation/ZDateTimePattern.h"
#include "Foundation/ZLocaleSettings.h"
#include "Foundation/ZNumberFormatter.h"
#include "Foundation/ZNumberText.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

const QString kFallbackDatePattern = QStringLiteral("MM/dd/yy");
const QString kFallbackDateTimePattern = QStringLiteral("MM/dd/yy hh:mm:ss a");

// The date part of the language's patterns; false when its component order is unusable.
bool BuildDatePart(QString& pattern)
{
    const QStringList parts = GetNumberLocale().GetDateComponentOrder().split(QLatin1Char('_'));
    if (parts.size() != 3)
        return false;
    QStringList fields;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return false;
        // Only the first letter and the length of a part matter, so "Dd_M_yyyy" gives dd, M and
        // yyyy. Months become upper-case M because lower-case mm stands for minutes in the time
        // part.
        const QChar first = part.at(0).toLower();
        const int length = part.size();
        if (first == QLatin1Char('m') && length <= 2)
            fields << QString(length, QLatin1Char('M'));
        else if (first == QLatin1Char('d') && length <= 2)
            fields << QString(length, QLatin1Char('d'));
        else if (first == QLatin1Char('y') && (length == 2 || length == 4))
            fields << QString(length, QLatin1Char('y'));
        else
            return false;
    }
    pattern = fields.join(ZNumberFormatter::DateSeparatorText);
    return true;
}

QString SystemDecimalSeparator()
{
    const QString point = GetNumberLocale().GetSystemRecord().GetDecimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

} // namespace

QString BuildDatePattern()
{
    QString pattern;
    return BuildDatePart(pattern) ? pattern : kFallbackDatePattern;
}

QString BuildDateTimePattern()
{
    QString pattern;
    if (!BuildDatePart(pattern))
        return kFallbackDateTimePattern;
    QString time =
        GetNumberLocale().Uses24HourClock() ? QStringLiteral(" HH%1mm%2ss") : QStringLiteral(" hh%1mm%2ss a");
    // With ":" for both separators the 24-hour form becomes " HH:mm:ss"; the leading blank sets it
    // off from the date.
    time.replace(QLatin1String("%1"), ZNumberFormatter::HoursMinutesSeparatorText);
    time.replace(QLatin1String("%2"), ZNumberFormatter::MinutesSecondsSeparatorText);
    return pattern + time;
}

// The range test is written negated so that NaN, for which both comparisons are false, also gives
// an empty text.
QString FormatDateTimeValue(const ZNumberFormatter& formatter, double value)
{
    // Only values that fit a 64-bit count of seconds are dates at all.
    if (!(value > -9.2e18 && value < 9.2e18))
        return QString();
    const QString pattern = ZNumberFormatter::DateTimeFormats.value(formatter.GetDateTimeFormatIndex());
    // Truncation goes toward zero: 59.9 becomes 59 and -1.5 becomes -1.
    return FormatDateTime(DateTimeFromSeconds(qint64(std::trunc(value))), pattern);
}

QString FormatDegreesMinutes(const ZNumberFormatter& formatter, double value)
{
    if (std::isnan(value))
        return ZNumberFormatter::NotANumberText;
    if (std::isinf(value))
        return value < 0 ? ZNumberFormatter::NegativeInfinityText : ZNumberFormatter::PositiveInfinityText;

    double lower = 0.0;
    double upper = 0.0;
    formatter.GetRange(lower, upper);
    QString positive = ZNumberFormatter::PlusText;
    QString negative = ZNumberFormatter::MinusText;
    // The formatter's upper limit, not the value, selects the marks: up to 90 is treated as
    // latitude, up to 180 as longitude, and anything larger gets plain signs.
    if (upper <= 90) {
        positive = QStringLiteral("N");
        negative = QStringLiteral("S");
    } else if (upper <= 180) {
        positive = QStringLiteral("E");
        negative = QStringLiteral("W");
    }

    // The sign is carried by the mark alone, so -12.5 is split into 12 degrees and 30 minutes.
    const double magnitude = std::fabs(value);
    double degrees = std::floor(magnitude);
    double minutes = (magnitude - degrees) * 60.0;

    ZNumberFormatter minutesFormatter;
    minutesFormatter.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    minutesFormatter.SetFixedDecimals(std::clamp(formatter.GetFixedDecimals(), 0, 15));
    minutesFormatter.SetSNThresholdAllowed(false);
    // The carry is detected on the rounded text because the number itself stays below 60: 12.99999
    // leaves 59.9994 minutes, which two decimals round to 60.00, so the result has 13 degrees and
    // zero minutes.
    QString minutesText = minutesFormatter.GetText(minutes);
    // Minutes that round up to 60 are a whole degree more.
    if (minutesText == minutesFormatter.FormatValue(60.0)) {
        degrees += 1.0;
        // Reset as well, so that the padding test below sees a one-digit value and adds the
        // leading zero.
        minutes = 0.0;
        minutesText = minutesFormatter.FormatValue(0.0);
    }
    // Two digits of minutes, unless the rounding already made them 10.
    if (minutes < 10.0 && minutesText != minutesFormatter.FormatValue(10.0))
        minutesText.prepend(QLatin1Char('0'));

    // Negative zero compares as >= 0 and therefore gets the positive mark.
    QString text = value >= 0 ? positive : negative;
    text += QLatin1Char(' ');
    text += FormatDoubleDigits(degrees, 0, false);
    text += QChar(0x00B0);
    text += minutesText;
    if (formatter.UsesNativeDigits())
        ConvertToNativeDigits(text);
    return text;
}

QString FormatDoubleDigits(double value, int decimals, bool smallValuesScientific)
{
    if (std::isnan(value))
        return ZNumberFormatter::NotANumberText;
    if (value >= std::numeric_limits<double>::max())
        return ZNumberFormatter::PositiveInfinityText;
    decimals = std::clamp(decimals, 0, 50);

    const double magnitude = std::fabs(value);
    // Zero is excluded so that it stays in fixed notation, and so does exactly 0.001.
    const bool small = smallValuesScientific && magnitude > 0 && magnitude < 0.001;
    const bool large = magnitude >= (smallValuesScientific ? 1e7 : 1e9);
    // Fixed notation is used only below 1e9, so even 50 decimals need little more than 60
    // characters and the buffer cannot run out.
    char buffer[400];
    char* end = nullptr;
    if (small || large) {
        end = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific, 4).ptr;
    } else {
        end = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals).ptr;
    }
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    // to_chars writes an exponent with a sign and at least two digits. Reading it as a number and
    // formatting it again shortens that: 12345678 with smallValuesScientific set gives
    // "1.2346e+07" and ends as 1.2346e7.
    int exponent = 0;
    const int e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        exponent = text.mid(e + 1).toInt();
        text.truncate(e);
    }
    text.replace(QLatin1Char('.'), SystemDecimalSeparator());
    // The nested call cannot recurse further, since a double's exponent stays within a few hundred
    // and is written in fixed notation.
    if (e >= 0)
        text += QLatin1Char('e') + FormatDoubleDigits(exponent, 0, false);
    return text;
}
