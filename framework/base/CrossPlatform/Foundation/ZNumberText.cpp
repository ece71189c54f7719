#include "Foundation/ZNumberText.h"

#include "Foundation/ZLocaleSettings.h"
#include "Foundation/ZNumberFormatter.h"

#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

const QChar kLeftToRightMark(0x200E);

std::atomic<const ZLocaleSettings*> g_numberLocale{nullptr};

void AssignIfChanged(QString& target, const QString& value)
{
    if (target != value)
        target = value;
}

QChar FoldCase(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return QChar(u >= 'A' && u <= 'Z' ? ushort(u + 32) : u);
    return c.toCaseFolded();
}

// True when `text` (not empty) starts the characters at [p, end), ignoring case.
bool StartsWithNoCase(const QChar* p, const QChar* end, const QString& text)
{
    const int length = text.size();
    if (length == 0 || end - p < length)
        return false;
    const QChar* t = text.constData();
    for (int i = 0; i < length; ++i) {
        if (p[i] != t[i] && FoldCase(p[i]) != FoldCase(t[i]))
            return false;
    }
    return true;
}

// The digit value of a character of any script, superscripts included; -1 for others.
int DigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u < 0x80)
        return -1;
    return c.digitValue();
}

QString NativeDigitsOrEmpty()
{
    const QString digits = GetNumberLocale().GetNativeDigits();
    return digits.size() == 10 ? digits : QString();
}

} // namespace

const ZLocaleSettings& GetNumberLocale()
{
    const ZLocaleSettings* locale = g_numberLocale.load(std::memory_order_acquire);
    return locale ? *locale : ZLocaleSettings::GetInstance();
}

void SetNumberLocale(const ZLocaleSettings* locale)
{
    g_numberLocale.store(locale, std::memory_order_release);
}

void UpdateNumberSeparators()
{
    AssignIfChanged(ZNumberFormatter::SuperscriptMinusText, QString(QChar(0x207B)));
    AssignIfChanged(ZNumberFormatter::SuperscriptPlusText, QString(QChar(0x207A)));
    // A language record without a decimal point would glue integer and fraction
    // digits together; keep the point in that case.
    const QString point = GetNumberLocale().GetDecimalPoint();
    AssignIfChanged(ZNumberFormatter::DecimalPointText, point.isEmpty() ? QStringLiteral(".") : point);
    ZNumberFormatter::UpdateDateTimeFormatsAndSeparators();
}

void SetSpecialValueTexts(const QString& positiveInfinity, const QString& negativeInfinity,
                          const QString& notANumber)
{
    ZNumberFormatter::PositiveInfinityText = positiveInfinity;
    ZNumberFormatter::NegativeInfinityText = negativeInfinity;
    ZNumberFormatter::NotANumberText = notANumber;
}

void ConvertToNativeDigits(QString& text)
{
    const ZLocaleSettings& locale = GetNumberLocale();
    const QString point = locale.GetDecimalPoint();
    if (!point.isEmpty() && point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    const QString digits = NativeDigitsOrEmpty();
    if (digits.isEmpty())
        return;
    QChar* c = text.data();
    for (QChar* end = c + text.size(); c != end; ++c) {
        const ushort u = c->unicode();
        if (u >= '0' && u <= '9')
            *c = digits.at(u - '0');
    }
}

void ConvertDigitsIfNative(QString& text)
{
    if (!GetNumberLocale().UsesAsciiDigits())
        ConvertToNativeDigits(text);
}

bool ConvertToNativeDigitsUtf8(const char* text, char** converted)
{
    if (converted == nullptr)
        return false;
    *converted = nullptr;
    if (text == nullptr)
        return false;
    const QString original = QString::fromUtf8(text);
    QString result = original;
    ConvertToNativeDigits(result);
    if (result == original)
        return false;
    const QByteArray utf8 = result.toUtf8();
    *converted = new char[size_t(utf8.size()) + 1];
    std::memcpy(*converted, utf8.constData(), size_t(utf8.size()) + 1);
    return true;
}

bool ContainsNonNumberCharacter(const char* text)
{
    if (text == nullptr)
        return false;
    const ZLocaleSettings& locale = GetNumberLocale();
    const QString native = NativeDigitsOrEmpty();
    const bool ascii = locale.UsesAsciiDigits() || native.isEmpty();
    const QString digits = ascii ? QStringLiteral("0123456789") : native;
    QString point = ascii ? QStringLiteral(".") : locale.GetDecimalPoint();
    if (point.size() != 1)
        point.clear();
    for (const QChar c : QString::fromUtf8(text)) {
        if (!digits.contains(c) && (point.isEmpty() || c != point.at(0)))
            return true;
    }
    return false;
}

QString FormatSuperscriptExponent(int exponent)
{
    const QString& superscripts = ZNumberFormatter::SuperscriptDigitsText;
    if (exponent == 0)
        return QString(superscripts.at(0));
    qint64 magnitude = exponent < 0 ? -qint64(exponent) : qint64(exponent);
    QChar buffer[16];
    int start = 16;
    while (magnitude > 0) {
        buffer[--start] = superscripts.at(int(magnitude % 10));
        magnitude /= 10;
    }
    QString text(buffer + start, 16 - start);
    if (exponent < 0)
        text.prepend(ZNumberFormatter::SuperscriptMinusText);
    return text;
}

QString FormatInteger(qint32 value, bool minusFirstForNativeDigits, bool showPlus)
{
    const ZLocaleSettings& locale = GetNumberLocale();
    const bool native = !locale.UsesAsciiDigits();
    // The magnitude in 64 bits, so the most negative value has its digits too.
    const qint64 magnitude = value < 0 ? -qint64(value) : qint64(value);
    QString text = QString::number(magnitude);
    if (value > 0 && showPlus) {
        if (native)
            text.append(ZNumberFormatter::PlusText);
        else
            text.prepend(ZNumberFormatter::PlusText);
    } else if (value < 0) {
        if (native && !minusFirstForNativeDigits) {
            text.append(ZNumberFormatter::MinusText);
        } else {
            text.prepend(ZNumberFormatter::MinusText);
            if (!native && locale.IsRightToLeft())
                text.prepend(kLeftToRightMark);
        }
    }
    if (native)
        ConvertToNativeDigits(text);
    return text;
}

double ParseNumber(const QString& text, const QString& decimalPoint, bool* error, int* fractionDigitCount,
                   int* exponentOut, bool* exponentSeenOut, int* mantissaDigitCount,
                   ParsedNotation* notationOut)
{
    // White space is removed first, so "- 4 2" reads as -42 and a notation may be
    // split by blanks. Most texts have none, and are read in place.
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    QString compact;
    if (std::any_of(begin, end, [](QChar c) { return c.isSpace(); })) {
        compact.reserve(text.size());
        for (const QChar c : text) {
            if (!c.isSpace())
                compact.append(c);
        }
        begin = compact.constData();
        end = begin + compact.size();
    }

    const QString& plus = ZNumberFormatter::PlusText;
    const QString& superPlus = ZNumberFormatter::SuperscriptPlusText;
    const QString& minus = ZNumberFormatter::MinusText;
    const QString& superMinus = ZNumberFormatter::SuperscriptMinusText;
    const QString& star = ZNumberFormatter::StarText;
    const QString& times = ZNumberFormatter::TimesText;
    const QString& letter = ZNumberFormatter::ExponentLetterText;
    const QString& caret = ZNumberFormatter::CaretText;
    // ASCII digits can be taken at once unless some text starts with one.
    bool digitsFirst = true;
    for (const QString* t :
         {&plus, &superPlus, &minus, &superMinus, &decimalPoint, &star, &times, &letter, &caret}) {
        if (!t->isEmpty() && DigitValue(t->at(0)) >= 0)
            digitsFirst = false;
    }

    // Mantissa digits as ASCII, converted exactly at the end.
    QVarLengthArray<char, 128> digits;
    int fractionDigits = 0;
    int mantissaDigits = 0;
    bool inFraction = false;
    bool mantissaNegative = false;
    bool exponentSeen = false;
    bool exponentNegative = false;
    bool exponentDigitSeen = false;
    int exponent = 0;
    bool failed = false;
    ParsedNotation notation = ParsedNotation::None;

    auto addDigit = [&](int digit) {
        if (exponentSeen) {
            exponentDigitSeen = true;
            // Saturates far beyond the largest exponent that matters.
            exponent = std::min(exponent * 10 + digit, 100000000);
        } else {
            digits.append(char('0' + digit));
            ++mantissaDigits;
            if (inFraction)
                ++fractionDigits;
        }
    };

    const QChar* p = begin;
    while (p != end) {
        const ushort u = p->unicode();
        if (digitsFirst && u >= '0' && u <= '9') {
            addDigit(u - '0');
            ++p;
        } else if (StartsWithNoCase(p, end, plus)) {
            p += plus.size();
        } else if (StartsWithNoCase(p, end, superPlus)) {
            p += superPlus.size();
        } else if (StartsWithNoCase(p, end, minus) || StartsWithNoCase(p, end, superMinus)) {
            const int length = StartsWithNoCase(p, end, minus) ? minus.size() : superMinus.size();
            if (exponentSeen)
                exponentNegative = !exponentNegative;
            else
                mantissaNegative = !mantissaNegative;
            p += length;
        } else if (StartsWithNoCase(p, end, decimalPoint)) {
            inFraction = true; // later points are skipped
            p += decimalPoint.size();
        } else if (StartsWithNoCase(p, end, times) || StartsWithNoCase(p, end, star)) {
            const bool isTimes = StartsWithNoCase(p, end, times);
            const int length = isTimes ? times.size() : star.size();
            notation = isTimes ? ParsedNotation::Times : ParsedNotation::Star;
            // "x10" followed by at least one more character; the "10" may be
            // written in the language's digits, as the formatter writes it.
            if (end - p < length + 3 || DigitValue(p[length]) != 1 || DigitValue(p[length + 1]) != 0) {
                failed = true;
                break;
            }
            p += length + 2;
            exponentSeen = true;
        } else if (StartsWithNoCase(p, end, letter)) {
            notation = ParsedNotation::ExponentLetter;
            if (exponentSeen)
                break;
            exponentSeen = true;
            p += letter.size();
        } else if (StartsWithNoCase(p, end, caret)) {
            p += caret.size();
        } else if (const int digit = DigitValue(*p); digit >= 0 && digit <= 9) {
            addDigit(digit);
            ++p;
        } else {
            failed = true;
            break;
        }
    }

    if (exponentSeen && !exponentDigitSeen)
        failed = true;
    exponent = std::min(exponent, 308);
    if (exponentNegative)
        exponent = -exponent;

    double value = 0.0;
    if (!digits.isEmpty()) {
        // digits × 10^(exponent - fraction digits), rounded once to the nearest double.
        char suffix[16];
        suffix[0] = 'e';
        const std::to_chars_result written =
            std::to_chars(suffix + 1, suffix + sizeof(suffix), qint64(exponent) - fractionDigits);
        digits.append(suffix, int(written.ptr - suffix));
        const char* first = digits.constData();
        const char* last = first + digits.size();
        const std::from_chars_result read = std::from_chars(first, last, value);
        if (read.ec == std::errc::result_out_of_range) {
            // Beyond the range of a double: too large or too small. The digits
            // start at 10^(integer digits - 1) once leading zeros are dropped.
            const char* significant =
                std::find_if(first, last - (written.ptr - suffix), [](char c) { return c != '0'; });
            const qint64 integerDigits = qint64(mantissaDigits - fractionDigits) - (significant - first);
            value = integerDigits + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    if (mantissaNegative)
        value = -value;

    if (error)
        *error = failed;
    if (fractionDigitCount)
        *fractionDigitCount = fractionDigits;
    if (exponentOut)
        *exponentOut = exponent;
    if (exponentSeenOut)
        *exponentSeenOut = exponentSeen;
    if (mantissaDigitCount)
        *mantissaDigitCount = exponentSeen ? mantissaDigits : 0;
    if (notationOut)
        *notationOut = notation;
    return value;
}

double ParseNumberInCurrentLanguage(const QString& text, bool* error, int* fractionDigitCount, int* exponent,
                                    bool* exponentSeen, int* mantissaDigitCount, ParsedNotation* notation)
{
    return ParseNumber(text, ZNumberFormatter::DecimalPointText, error, fractionDigitCount, exponent,
                       exponentSeen, mantissaDigitCount, notation);
}
