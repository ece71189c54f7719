/*
 * Writes a double as text in scientific, fixed, significant-figure or engineering notation, as
 * degrees and minutes, or as a date-time. A value is first split into sign, decimal digits and
 * exponent; for the numeric modes those digits are rounded, a layout of digit and zero counts is
 * worked out, and a text of that exact length is filled. GetText keeps the last value and text in
 * the object, and changed settings mark that text stale, while FormatValue does the same work
 * without touching the stored state. Creating a formatter also refreshes the shared language
 * texts.
 */
#include "Foundation/Numbers/ZNumberFormatter.h"

#include "Foundation/Numbers/ZDateTimePattern.h"
#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Numbers/ZNumberText.h"
#include "Foundation/Settings/ZLocaleSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Upper bound of the digit settings. FormatDegreesMinutes repeats it as a plain 15, so the two
// must change together.
constexpr int kMaxDigits = 15;

// Gives the nearest allowed value and reports through inRange whether the request was allowed, so
// a setter can store the one and return the other.
int Clamp(int value, int low, int high, bool& inRange)
{
    inRange = value >= low && value <= high;
    return std::clamp(value, low, high);
}

// Decimal digits being rounded and written: `count` significant digits, the
// first standing for 10^exponent; digits past `count` are zeros.
struct DigitString
{
    // Room for the 17 digits a ZDecomposedNumber can carry.
    char digits[20] = {};
    int count = 0;
    int exponent = 0;

    // Keeps `keep` significant digits, rounding half away from zero on the
    // shortest decimal form of the value; a carry moves the exponent up.
    void Round(int keep)
    {
        // The count may stay below `keep`; the emission in BuildFrom then pads with zeros.
        if (count <= keep)
            return;
        // The value lies more than one place below the last one kept, so it cannot round up:
        // 0.0004 with two decimals has exponent -4 and asks for -1 digits.
        if (keep < 0) {
            count = 0;
            return;
        }
        // The first dropped digit alone decides. With no digit kept it is the first one: 0.006
        // with two decimals rounds up to 0.01.
        const bool up = digits[keep] >= '5';
        count = keep;
        if (!up)
            return;
        for (int i = keep - 1; i >= 0; --i) {
            if (digits[i] != '9') {
                ++digits[i];
                return;
            }
            count = i; // trailing nines become zeros
        }
        // Reached when all kept digits were nines, or none was kept: 9.996 to three digits becomes
        // a single 1 with exponent 1, written 10.0 or 10.00 as the layout asks.
        digits[0] = '1';
        count = 1;
        ++exponent;
    }
};

// The pieces of a number in writing order: integer digits, trailing zeros, point, leading zeros,
// fraction digits, exponent. The defaults suit a magnitude below one, where the single trailing
// zero is the "0" before the point; layouts with integer digits must set that count themselves.
struct Layout
{
    int integerDigits = 0;
    int trailingZeros = 1;
    bool showPoint = true;
    int leadingZeros = 0;
    int fractionDigits = 0;
    bool exponentShown = false;
    int exponent = 0;
};

// Two zeros give "0.00"; zero or fewer give a bare "0" without a point, so callers may pass a
// digit count less one.
QString ZeroBandText(int zeros)
{
    QString text(QStringLiteral("0"));
    if (zeros > 0)
        text += ZNumberConventions::DecimalPointText + QString(zeros, QLatin1Char('0'));
    return text;
}

QString TimesTenText(const QString& mantissa, const QString& exponent)
{
    // An empty pattern would lose the number altogether.
    const QString& pattern = ZNumberConventions::TimesTenPatternText.contains(QLatin1String("%1"))
                                 ? ZNumberConventions::TimesTenPatternText
                                 : QStringLiteral("%1x10%2");
    // Every "%1" becomes the mantissa and every "%2" the exponent, in one pass,
    // so nothing inserted is read as a marker again.
    QString text;
    text.reserve(pattern.size() + mantissa.size() + exponent.size());
    const QChar* p = pattern.constData();
    const QChar* end = p + pattern.size();
    while (p != end) {
        // The length test keeps a lone "%" at the end from being read past; it is copied as it
        // stands.
        if (*p == QLatin1Char('%') && end - p > 1 && (p[1] == QLatin1Char('1') || p[1] == QLatin1Char('2'))) {
            text += p[1] == QLatin1Char('1') ? mantissa : exponent;
            p += 2;
        } else {
            text += *p++;
        }
    }
    return text;
}

} // namespace

ZNumberFormatter::ZNumberFormatter()
{
    SetDefaults();
    // SetDefaults ends in Touch, which marks the object changed; a new formatter counts as
    // unchanged.
    m_changed = false;
    m_textOutOfDate = true;
}

ZNumberFormatter::ZNumberFormatter(double value) : ZNumberFormatter()
{
    SetValue(value);
    m_changed = false;
    m_textOutOfDate = true;
}

// Takes over the settings only, not the value or the stored text. The native-digit choice comes
// from the current language through the default constructor, not from the other formatter.
ZNumberFormatter::ZNumberFormatter(const ZNumberFormatter& other) : ZNumberFormatter()
{
    CopyFormat(other);
    m_changed = false;
}

void ZNumberFormatter::CopyFormat(const ZNumberFormatter& other)
{
    // The changed mark is copied along with the settings; the copy constructor clears it
    // afterwards.
    m_changed = other.m_changed;
    m_outputFormatMode = other.m_outputFormatMode;
    m_significantFigures = other.m_significantFigures;
    m_fixedDecimals = other.m_fixedDecimals;
    m_dodavuzezaDigits = other.m_dodavuzezaDigits;
    m_engineeringDigits = other.m_engineeringDigits;
    m_snThresholdAllowed = other.m_snThresholdAllowed;
    m_snLowerExponent = other.m_snLowerExponent;
    m_snUpperExponent = other.m_snUpperExponent;
    m_dateTimeFormatIndex = other.m_dateTimeFormatIndex;
    m_zlThresholdAllowed = other.m_zlThresholdAllowed;
    m_zeroLower = other.m_zeroLower;
    m_zeroUpper = other.m_zeroUpper;
    m_rangeLower = other.m_rangeLower;
    m_rangeUpper = other.m_rangeUpper;
    m_resolution = other.m_resolution;
    m_textOutOfDate = true;
}

// Compares settings only: formatters holding different values are equal when they would format
// alike by these settings. The changed mark and the native-digit choice are left out too.
bool ZNumberFormatter::operator==(const ZNumberFormatter& other) const
{
    return m_outputFormatMode == other.m_outputFormatMode &&
           m_significantFigures == other.m_significantFigures && m_fixedDecimals == other.m_fixedDecimals &&
           m_dodavuzezaDigits == other.m_dodavuzezaDigits &&
           m_engineeringDigits == other.m_engineeringDigits &&
           m_snThresholdAllowed == other.m_snThresholdAllowed &&
           m_snLowerExponent == other.m_snLowerExponent && m_snUpperExponent == other.m_snUpperExponent &&
           m_dateTimeFormatIndex == other.m_dateTimeFormatIndex &&
           m_zlThresholdAllowed == other.m_zlThresholdAllowed && m_zeroLower == other.m_zeroLower &&
           m_zeroUpper == other.m_zeroUpper && m_rangeLower == other.m_rangeLower &&
           m_rangeUpper == other.m_rangeUpper && m_resolution == other.m_resolution;
}

QString ZNumberFormatter::GetText(double value)
{
    // NaN never equals itself and an empty text counts as none, so both are built again on each
    // call.
    if (!m_textOutOfDate && value == m_value && !m_text.isEmpty())
        return m_text;
    // Needed even for an unchanged value, because the decomposition depends on zero limits that
    // may have been set since.
    SetValue(value);
    m_textOutOfDate = false;
    return BuildText();
}

QString ZNumberFormatter::BuildText()
{
    m_text = BuildFrom(m_decomposition, m_value);
    m_textOutOfDate = false;
    return m_text;
}

// Leaves the stored value and text alone, so FormatDegreesMinutes can ask for comparison texts
// between its steps.
QString ZNumberFormatter::FormatValue(double value) const
{
    return BuildFrom(Decompose(m_zeroLower, m_zeroUpper, value), value);
}

void ZNumberFormatter::SetValue(double value)
{
    m_value = value;
    m_decomposition = Decompose(m_zeroLower, m_zeroUpper, value);
    Touch();
}

ZDecomposedNumber ZNumberFormatter::Decompose(double zeroLower, double zeroUpper, double value)
{
    ZDecomposedNumber result;
    if (std::isnan(value)) {
        result.notANumber = true;
        return result;
    }
    result.negative = value < 0;
    const double magnitude = std::fabs(value);
    // NaN and infinity must leave before the conversion below, whose text for them has no exponent
    // to search for.
    if (std::isinf(magnitude)) {
        result.overflow = true;
        return result;
    }
    // Both limits are inclusive and tested against the signed value. The default limits, -0.0 and
    // 0.0, admit zero alone. The fact is recorded even when the zero band is switched off;
    // BuildFrom decides whether to use it.
    result.zeroLimited = zeroLower <= value && value <= zeroUpper;

    // The shortest scientific form, "d.ddde±x", gives the digits and exponent exactly.
    char buffer[40];
    // The shortest form has at most 17 significant digits, which fits both this buffer and the
    // digit array. 0.00025 is written "2.5e-04".
    const char* end =
        std::to_chars(buffer, buffer + sizeof(buffer), magnitude, std::chars_format::scientific).ptr;
    const char* e = std::find(static_cast<const char*>(buffer), end, 'e');
    int exponent = 0;
    // from_chars accepts a minus but not a plus, so a plus is skipped: reading starts at "03" for
    // "e+03" and at "-04" for "e-04".
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    // Smaller magnitudes are treated as zero: no digits, and the sign is dropped.
    if (magnitude == 0.0 || exponent < -307) {
        result.mantissa = 0.0;
        result.exponent = 0;
        result.negative = false;
        result.zeroLimited = true;
        return result;
    }
    // The sign found above is kept, since BuildFrom picks the infinity text by it.
    if (exponent >= 308) {
        result.exponent = 308;
        result.mantissa = 1.0;
        result.overflow = true;
        return result;
    }
    result.exponent = exponent;
    std::from_chars(buffer, e, result.mantissa);
    // Only the point is left out, so "2.5e-04" stores "25" beside the exponent -4.
    for (const char* p = buffer; p != e; ++p) {
        if (*p != '.')
            result.digits[result.digitCount++] = *p;
    }
    return result;
}

QString ZNumberFormatter::BuildFrom(const ZDecomposedNumber& decomposition, double value) const
{
    // NaN and overflow are settled before the mode is looked at, so the date and angle modes show
    // the same special texts.
    if (decomposition.notANumber)
        return ZNumberConventions::NotANumberText;
    if (decomposition.overflow)
        return decomposition.negative ? ZNumberConventions::NegativeInfinityText
                                      : ZNumberConventions::PositiveInfinityText;
    // The angle and date modes work from the value itself and ignore the zero band and the
    // scientific thresholds.
    if (m_outputFormatMode == DegreesMinutes)
        return FormatDegreesMinutes(value);
    if (m_outputFormatMode == DateTime || m_outputFormatMode == DateTimeAlternate)
        return FormatDateTimeValue(value);

    const int fixed = std::clamp(m_fixedDecimals, 0, kMaxDigits);
    const bool zeroBand = m_zlThresholdAllowed && decomposition.zeroLimited;
    switch (m_outputFormatMode) {
    case Scientific:
        if (zeroBand)
            return ZeroBandText(m_dodavuzezaDigits - 1);
        break;
    case FixedDecimals:
        if (zeroBand)
            return ZeroBandText(fixed);
        break;
    case SignificantFigures:
        if (zeroBand)
            return ZeroBandText(m_significantFigures - 1);
        break;
    case Engineering:
        if (zeroBand)
            return ZeroBandText(m_engineeringDigits);
        break;
    default:
        // Other modes end here, so the layout code below meets only the four numeric ones and its
        // last branch can only be engineering.
        return zeroBand ? ZeroBandText(m_dodavuzezaDigits - 1) : QStringLiteral("0");
    }

    // With the zero band off, zero arrives with no digits and exponent 0. The padding then
    // supplies its zeros, giving "0.00" for two fixed decimals.
    DigitString digits;
    std::copy(decomposition.digits, decomposition.digits + decomposition.digitCount, digits.digits);
    digits.count = decomposition.digitCount;
    digits.exponent = decomposition.exponent;

    int mode = m_outputFormatMode;
    // Both thresholds are inclusive: with the defaults -4 and 7, 0.00025 and 10000000 turn
    // scientific. The exponent is the one before rounding, so 9999999.999 with two decimals stays
    // plain and is written 10000000.00.
    const bool forced = m_snThresholdAllowed && mode != Engineering &&
                        (digits.exponent >= m_snUpperExponent || digits.exponent <= m_snLowerExponent);
    Layout layout;
    if (mode == Scientific || forced) {
        // Digits after the point. A forced change of notation keeps the count of the chosen mode:
        // 12345678 with two fixed decimals gets the mantissa 1.23.
        int places = m_dodavuzezaDigits - 1;
        if (forced && mode == FixedDecimals)
            places = fixed;
        else if (forced && mode == SignificantFigures)
            places = m_significantFigures - 1;
        // Must precede reading the exponent, which a carry can raise: 99960000 with two places
        // becomes 1.00 with exponent 8.
        digits.Round(places + 1);
        layout.integerDigits = 1;
        layout.trailingZeros = 0;
        layout.fractionDigits = places;
        layout.exponentShown = true;
        layout.exponent = digits.exponent;
    } else if (mode == FixedDecimals) {
        // Keeps the integer digits plus the decimals: 1234.567 with two decimals keeps 3 + 1 + 2 =
        // 6 digits and gives 1234.57.
        digits.Round(digits.exponent + 1 + fixed);
        const int e = digits.exponent;
        if (e >= 0) {
            layout.integerDigits = e + 1;
            layout.trailingZeros = 0;
            layout.fractionDigits = fixed;
        } else {
            // 0.0567 with two decimals keeps one digit, rounded to 6, after one leading zero:
            // 0.06. The cap stops the zeros at the decimals asked for, so 0.004 gives 0.00.
            layout.leadingZeros = std::min(-e - 1, fixed);
            layout.fractionDigits = std::max(fixed - layout.leadingZeros, 0);
        }
        layout.showPoint = fixed != 0;
    } else if (mode == SignificantFigures) {
        const int s = m_significantFigures;
        digits.Round(s);
        const int e = digits.exponent;
        // More integer places than figures: 123456 to three figures is "123", three zeros and no
        // point.
        if (e > s - 1) {
            layout.integerDigits = s;
            layout.trailingZeros = e - s + 1;
            layout.showPoint = false;
        } else if (e < 0) {
            // Leading zeros do not count as figures: 0.01234 to three figures is 0.0123.
            layout.leadingZeros = -e - 1;
            layout.fractionDigits = s;
        } else {
            layout.integerDigits = e + 1;
            layout.trailingZeros = 0;
            layout.fractionDigits = s - e - 1;
        }
    } else {
        const int g = m_engineeringDigits;
        // The exponent shown is a multiple of three, so one to three digits stand before the
        // point. Below one the remainder counts the other way: exponents -1, -2 and -3 take three,
        // two and one digits.
        auto integerDigitsFor = [](int e) {
            const int r = std::abs(e) % 3;
            if (e >= 0)
                return r + 1;
            return r == 0 ? 1 : (r == 1 ? 3 : 2);
        };
        // Rounding comes first and the integer digits are counted again, because a carry can cross
        // a group: 999.9996 with three decimals becomes 1.000 with exponent 3.
        digits.Round(integerDigitsFor(digits.exponent) + g);
        const int e = digits.exponent;
        layout.integerDigits = integerDigitsFor(e);
        layout.trailingZeros = 0;
        layout.fractionDigits = g;
        // Division truncates toward zero, so 2 is taken off first to round negative exponents
        // down: -2 gives -4 / 3 = -1 and so -3, which writes 0.025 as 25.000 with exponent -3.
        layout.exponent = e >= 0 ? e - std::abs(e) % 3 : ((e - 2) / 3) * 3;
        layout.exponentShown = layout.exponent != 0;
    }

    // Emission: the digits in order, zeros past the rounded ones, written
    // straight into the text. The first digit is never 0, so a sign is due
    // exactly when some digit is written at all.
    const bool signShown =
        decomposition.negative && digits.count > 0 && layout.integerDigits + layout.fractionDigits > 0;
    // An empty minus text would turn a negative number into a positive one.
    const QString& minusText = ZNumberConventions::MinusText;
    // A negative value that rounded away has no digits left and gets no sign: -0.004 with two
    // decimals is written "0.00".
    const QString minus = !signShown ? QString() : minusText.isEmpty() ? QStringLiteral("-") : minusText;
    const bool pointShown = layout.showPoint && (layout.leadingZeros > 0 || layout.fractionDigits > 0);
    const int length = minus.size() + layout.integerDigits + layout.trailingZeros +
                       (pointShown ? ZNumberConventions::DecimalPointText.size() : 0) + layout.leadingZeros +
                       layout.fractionDigits;
    // The text starts uninitialized and is filled through a bare pointer, so the length must equal
    // the sum of the pieces written below. A new piece has to be added in both places.
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    int next = 0;
    // `next` runs on between calls, so the fraction continues where the integer digits stopped.
    auto emitDigits = [&](int count) {
        for (int i = 0; i < count; ++i, ++next)
            *out++ = QLatin1Char(next < digits.count ? digits.digits[next] : '0');
    };
    auto emitText = [&](const QString& piece) {
        std::copy(piece.constBegin(), piece.constEnd(), out);
        out += piece.size();
    };
    emitText(minus);
    emitDigits(layout.integerDigits);
    out = std::fill_n(out, layout.trailingZeros, QLatin1Char('0'));
    if (pointShown)
        emitText(ZNumberConventions::DecimalPointText);
    out = std::fill_n(out, layout.leadingZeros, QLatin1Char('0'));
    emitDigits(layout.fractionDigits);
    if (layout.exponentShown)
        text = TimesTenText(text, FormatSuperscriptExponent(layout.exponent));
    if (m_nativeDigits)
        ConvertToNativeDigits(text);
    return text;
}

// Makes GetText rebuild even for the value it already holds. The setters call it without comparing
// old and new settings.
void ZNumberFormatter::Touch()
{
    m_changed = true;
    m_textOutOfDate = true;
}

void ZNumberFormatter::SetOutputFormatMode(int mode)
{
    m_outputFormatMode = mode;
    Touch();
}

// An out-of-range count is still stored, moved to the nearest bound: 20 stores 15 and returns
// false.
bool ZNumberFormatter::SetFixedDecimals(int decimals)
{
    bool inRange = true;
    m_fixedDecimals = Clamp(decimals, 0, kMaxDigits, inRange);
    Touch();
    return inRange;
}

bool ZNumberFormatter::SetSignificantFigures(int figures)
{
    bool inRange = true;
    m_significantFigures = Clamp(figures, 1, kMaxDigits, inRange);
    Touch();
    return inRange;
}

bool ZNumberFormatter::SetDodavuzezaDigits(int digits)
{
    bool inRange = true;
    m_dodavuzezaDigits = Clamp(digits, 1, kMaxDigits, inRange);
    Touch();
    return inRange;
}

bool ZNumberFormatter::SetEngineeringDigits(int digits)
{
    bool inRange = true;
    m_engineeringDigits = Clamp(digits, 0, kMaxDigits, inRange);
    Touch();
    return inRange;
}

// The current mode decides which count is set, so set the mode first. The angle and date modes
// store nothing and return false; the decimals of the minutes are set through SetFixedDecimals.
bool ZNumberFormatter::SetDigits(int digits)
{
    Touch();
    switch (m_outputFormatMode) {
    case Scientific:
        return SetDodavuzezaDigits(digits);
    case FixedDecimals:
        return SetFixedDecimals(digits);
    case SignificantFigures:
        return SetSignificantFigures(digits);
    case Engineering:
        return SetEngineeringDigits(digits);
    default:
        return false;
    }
}

int ZNumberFormatter::GetDigits() const
{
    switch (m_outputFormatMode) {
    case Scientific:
        return m_dodavuzezaDigits;
    case FixedDecimals:
        return m_fixedDecimals;
    case SignificantFigures:
        return m_significantFigures;
    case Engineering:
        return m_engineeringDigits;
    // Zero is also a valid count in the fixed and engineering modes, so it does not by itself tell
    // that the mode has no digits.
    default:
        return 0;
    }
}

void ZNumberFormatter::ResetDigits()
{
    // The same counts as in SetDefaults; keep the two in step.
    m_dodavuzezaDigits = 3;
    m_fixedDecimals = 2;
    m_significantFigures = 3;
    m_engineeringDigits = 3;
    Touch();
}

void ZNumberFormatter::SetSNThresholdAllowed(bool allowed)
{
    m_snThresholdAllowed = allowed;
    Touch();
}

void ZNumberFormatter::SetSNLowerExponent(int exponent)
{
    m_snLowerExponent = exponent;
    Touch();
}

void ZNumberFormatter::SetSNUpperExponent(int exponent)
{
    m_snUpperExponent = exponent;
    Touch();
}

// Not checked here: an index outside the pattern list finds an empty pattern and so writes an
// empty text.
void ZNumberFormatter::SetDateTimeFormatIndex(int index)
{
    m_dateTimeFormatIndex = index;
    Touch();
}

void ZNumberFormatter::SetZLThresholdAllowed(bool allowed)
{
    m_zlThresholdAllowed = allowed;
    Touch();
}

void ZNumberFormatter::SetZeroLimit(double limit)
{
    // The sign of the limit does not matter: 0.5 and -0.5 both give the band from -0.5 to 0.5.
    m_zeroLower = -std::fabs(limit);
    m_zeroUpper = std::fabs(limit);
    Touch();
}

// The order of the two limits is not checked; when the lower exceeds the upper, only zero and
// magnitudes treated as zero still count as inside.
void ZNumberFormatter::SetZLLowerValue(double value)
{
    m_zeroLower = value;
    Touch();
}

void ZNumberFormatter::SetZLUpperValue(double value)
{
    m_zeroUpper = value;
    Touch();
}

bool ZNumberFormatter::SetRangeLower(double lower)
{
    // The stored limits are finite, so the upper one passes unchanged.
    return SetRange(lower, m_rangeUpper);
}

bool ZNumberFormatter::SetRangeUpper(double upper)
{
    return SetRange(m_rangeLower, upper);
}

bool ZNumberFormatter::SetRange(double lower, double upper)
{
    Touch();
    // Infinite outer limits are replaced, which keeps the stored ones finite.
    if (lower < -std::numeric_limits<double>::max())
        lower = -kRangeLimit;
    if (upper > std::numeric_limits<double>::max())
        upper = kRangeLimit;
    // Equal, reversed or NaN limits fail this test, and the earlier range then stays whole.
    const bool stored = lower < upper;
    if (stored) {
        m_rangeLower = lower;
        m_rangeUpper = upper;
    }
    SetValue(m_value);
    return stored;
}

void ZNumberFormatter::SetResolution(double resolution)
{
    m_resolution = resolution;
    Touch();
}

void ZNumberFormatter::SetDefaults()
{
    m_outputFormatMode = FixedDecimals;
    m_significantFigures = 3;
    m_fixedDecimals = 2;
    m_dodavuzezaDigits = 3;
    m_engineeringDigits = 3;
    m_snThresholdAllowed = true;
    m_snLowerExponent = -4;
    m_snUpperExponent = 7;
    m_dateTimeFormatIndex = 1;
    m_zlThresholdAllowed = false;
    m_zeroLower = -0.0;
    m_zeroUpper = 0.0;
    m_rangeLower = -kRangeLimit;
    m_rangeUpper = kRangeLimit;
    m_resolution = 0.0;
    // Read when the defaults are set; CopyFormat does not carry it over.
    m_nativeDigits = !ZNumberConventions::GetNumberLocale().UsesAsciiDigits();
    Touch();
    // Brings the shared texts up to the current language before this formatter writes its first
    // text.
    ZNumberConventions::UpdateNumberSeparators();
}

void ZNumberFormatter::GetZeroLimits(double& lower, double& upper) const
{
    lower = m_zeroLower;
    upper = m_zeroUpper;
}

void ZNumberFormatter::GetRange(double& lower, double& upper) const
{
    lower = m_rangeLower;
    upper = m_rangeUpper;
}

QString ZNumberFormatter::GetDecimalPointText()
{
    return ZNumberConventions::DecimalPointText;
}

QString ZNumberFormatter::GetCaretText()
{
    return ZNumberConventions::CaretText;
}

QString ZNumberFormatter::GetMinusText()
{
    return ZNumberConventions::MinusText;
}

// The range test is phrased so that NaN fails it too, and it comes before the cast, which is
// undefined for a double that does not fit 64 bits.
QString ZNumberFormatter::FormatDateTimeValue(double value) const
{
    // Only values that fit a 64-bit count of seconds are dates at all.
    if (!(value > -9.2e18 && value < 9.2e18))
        return QString();
    const QString pattern = ZNumberConventions::DateTimeFormats.value(m_dateTimeFormatIndex);
    // The fraction is cut toward zero, so -1.5 stands for -1 seconds. An instant that cannot be
    // shown gives an invalid date-time and hence an empty text.
    return FormatDateTime(DateTimeFromSeconds(qint64(std::trunc(value))), pattern);
}

QString ZNumberFormatter::FormatDegreesMinutes(double value) const
{
    if (std::isnan(value))
        return ZNumberConventions::NotANumberText;
    if (std::isinf(value))
        return value < 0 ? ZNumberConventions::NegativeInfinityText
                         : ZNumberConventions::PositiveInfinityText;

    QString positive = ZNumberConventions::PlusText;
    QString negative = ZNumberConventions::MinusText;
    // The upper range limit alone chooses the signs: up to 90 gives N and S, up to 180 gives E and
    // W, and a wider range uses the plus and minus texts.
    if (m_rangeUpper <= 90) {
        positive = QStringLiteral("N");
        negative = QStringLiteral("S");
    } else if (m_rangeUpper <= 180) {
        positive = QStringLiteral("E");
        negative = QStringLiteral("W");
    }

    // The sign shows only in the leading letter or sign text; -12.5 splits into 12 degrees and 30
    // minutes.
    const double magnitude = std::fabs(value);
    double degrees = std::floor(magnitude);
    double minutes = (magnitude - degrees) * 60.0;

    ZNumberFormatter minutesFormatter;
    minutesFormatter.SetOutputFormatMode(FixedDecimals);
    minutesFormatter.SetFixedDecimals(std::clamp(m_fixedDecimals, 0, 15));
    // Otherwise a tiny remainder such as 0.0003 minutes would turn scientific in the middle of the
    // angle.
    minutesFormatter.SetSNThresholdAllowed(false);
    // Rounding to 60 is detected by comparing texts, so it agrees with what is written: 12.99999
    // leaves 59.9994 minutes, which two decimals show as 60.00, and the result is 13 degrees and
    // 00.00 minutes.
    QString minutesText = minutesFormatter.GetText(minutes);
    // Minutes that round up to 60 are a whole degree more.
    if (minutesText == minutesFormatter.FormatValue(60.0)) {
        degrees += 1.0;
        // Resetting the number as well as the text lets the padding below turn "0.00" into
        // "00.00".
        minutes = 0.0;
        minutesText = minutesFormatter.FormatValue(0.0);
    }
    // Two digits of minutes, unless the rounding already made them 10.
    if (minutes < 10.0 && minutesText != minutesFormatter.FormatValue(10.0))
        minutesText.prepend(QLatin1Char('0'));

    // Zero, negative zero included, takes the positive letter.
    QString text = value >= 0 ? positive : negative;
    text += QLatin1Char(' ');
    text += FormatDoubleDigits(degrees, 0, false);
    text += QChar(0x00B0);
    text += minutesText;
    if (m_nativeDigits)
        ConvertToNativeDigits(text);
    return text;
}
