/*
 * Turns numbers into text and typed text back into numbers, following the conventions of the
 * current language. The integer and conversion functions work on ASCII digits first and swap in
 * the language's point and digits as a later step, while FormatDoubleDigits leaves its digits
 * ASCII. The parser first tries a quick path for plain decimals, then a general scan that collects
 * mantissa digits and exponent separately and converts them in one go. Nothing is cached here: the
 * shared texts of ZNumberConventions are read on each call, so they must not change while one is
 * running.
 */
#include "Foundation/ZNumberText.h"

#include "Foundation/ZLocaleSettings.h"
#include "Foundation/ZNumberConventions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {

const QChar kLeftToRightMark(0x200E);

// Matcher::first is folded with this function, so the parser must fold the characters it compares
// with it in the same way. ASCII letters take the short way: 'A' is 65 and becomes 97, 'a'.
QChar FoldCase(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return QChar(u >= 'A' && u <= 'Z' ? ushort(u + 32) : u);
    // Punctuation, superscripts and the Arabic digits and separators have no case.
    if ((u >= 0x2000 && u <= 0x209F) || (u >= 0x0660 && u <= 0x066D))
        return c;
    return c.toCaseFolded();
}

// One text the parser recognises, tried in the order of the table.
enum class Piece
{
    Plus,
    Minus,
    Point,
    Times,
    Star,
    ExponentLetter,
    Caret
};

struct Matcher
{
    // Not a copy: it points at a shared text or at the caller's decimal point, which must both
    // stay unchanged during the parse.
    const QString* text;
    QChar first; // case-folded
    Piece piece;
};

// True when `text` (not empty) starts the characters at [p, end), ignoring case.
bool StartsWithNoCase(const QChar* p, const QChar* end, const QString& text)
{
    // An empty text matches nothing; a match of length 0 would leave the parser standing on the
    // same character.
    const int length = text.size();
    if (length == 0 || end - p < length)
        return false;
    const QChar* t = text.constData();
    for (int i = 0; i < length; ++i) {
        // Folding is the costly part, so it is done only for characters that differ as they stand.
        if (p[i] != t[i] && FoldCase(p[i]) != FoldCase(t[i]))
            return false;
    }
    return true;
}

// The digit value of a character of any script, superscripts included; -1 for others.
int DigitValue(QChar c)
{
    // The checks go from the commonest digits to the rarest. Superscript one, two and three lie
    // outside the U+2070 block (U+00B9, U+00B2, U+00B3) and so fall through to the look-up at the
    // end.
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u < 0x80)
        return -1;
    // The superscripts and the Arabic-Indic digits without a table look-up.
    if (u >= 0x2070 && u <= 0x209F)
        return u == 0x2070 || (u >= 0x2074 && u <= 0x2079) ? u - 0x2070 : -1;
    if (u >= 0x0660 && u <= 0x0669)
        return u - 0x0660;
    if (u >= 0x06F0 && u <= 0x06F9)
        return u - 0x06F0;
    return c.digitValue();
}

// ASCII digits of a typed number: on the stack for ordinary numbers, on the
// heap for the rare very long ones.
class DigitBuffer
{
public:
    void Append(char c)
    {
        if (m_size < kInline) {
            m_inline[m_size++] = c;
            return;
        }
        // Reached with exactly 96 characters stored: the 97th moves them all to the heap first, so
        // the text stays in one piece. From then on only the heap grows and the inline array is
        // stale.
        if (m_size == kInline)
            m_heap.assign(m_inline, kInline);
        m_heap.push_back(c);
        ++m_size;
    }
    void Append(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            Append(text[i]);
    }
    // Must use the same limit as Append: up to 96 characters live inline, from 97 on in the heap.
    // The text has no terminating zero inline, so it is read together with Size(), and a later
    // Append may make the pointer invalid.
    const char* Data() const { return m_size <= kInline ? m_inline : m_heap.data(); }
    size_t Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }

private:
    static constexpr size_t kInline = 96;
    char m_inline[kInline];
    size_t m_size = 0;
    std::string m_heap;
};

bool StartsWithAsciiDigit(const QString& text)
{
    return !text.isEmpty() && text.at(0).unicode() >= '0' && text.at(0).unicode() <= '9';
}

bool IsAsciiLetterOrDigit(ushort u)
{
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Reads a plain decimal text ("-123.456": an optional leading minus, ASCII
// digits and at most one point) with one call of from_chars. Answers false,
// leaving the full parser to do the work, for any other text and whenever a
// shared text could read one of its characters differently.
bool ParsePlainDecimal(const QString& text, const QString& decimalPoint, double& value, int& fractionDigits)
{
    // Keeps the buffer on the stack. A number of at most 64 characters also stays far inside the
    // range of a double.
    constexpr int kLongest = 64;
    const int length = text.size();
    const QString& minus = ZNumberConventions::MinusText;
    if (length == 0 || length > kLongest || decimalPoint.size() != 1 || minus.size() != 1)
        return false;
    const ushort point = decimalPoint.at(0).unicode();
    const ushort minusChar = minus.at(0).unicode();
    // Point and minus must be distinct ASCII characters that cannot be mistaken for a digit or for
    // a letter of another text, because the loop below tells characters apart by a single
    // comparison.
    if (point == minusChar || point >= 0x80 || minusChar >= 0x80 || IsAsciiLetterOrDigit(point) ||
        IsAsciiLetterOrDigit(minusChar))
        return false;
    // Texts tried before the minus or the point must not start with either.
    for (const QString* before : {&ZNumberConventions::PlusText, &ZNumberConventions::SuperscriptPlusText}) {
        if (!before->isEmpty() && (before->at(0).unicode() == point || before->at(0).unicode() == minusChar))
            return false;
    }
    // The full parser tries the superscript minus after the minus but before the point, so here
    // only a clash with the point matters.
    const QString& superMinus = ZNumberConventions::SuperscriptMinusText;
    if (!superMinus.isEmpty() && superMinus.at(0).unicode() == point)
        return false;
    // A text that starts with an ASCII digit would claim that digit in the full parser, so the
    // digits could not be taken at face value here.
    for (const QString* other : std::initializer_list<const QString*>{
             &ZNumberConventions::PlusText, &ZNumberConventions::SuperscriptPlusText, &superMinus,
             &ZNumberConventions::TimesText, &ZNumberConventions::StarText,
             &ZNumberConventions::ExponentLetterText, &ZNumberConventions::CaretText}) {
        if (StartsWithAsciiDigit(*other))
            return false;
    }

    char buffer[kLongest];
    const QChar* c = text.constData();
    int pointAt = -1;
    bool digit = false;
    for (int i = 0; i < length; ++i) {
        const ushort u = c[i].unicode();
        if (u >= '0' && u <= '9') {
            buffer[i] = char(u);
            digit = true;
        } else if (u == point && pointAt < 0) {
            buffer[i] = '.';
            // Only a leading minus is plain. "--5" goes to the full parser, where each minus flips
            // the sign and the result is 5.
            pointAt = i;
        } else if (u == minusChar && i == 0) {
            buffer[i] = '-';
        } else {
            return false;
        }
    }
    // Texts such as "-" or "." have no digit to convert and are left to the full parser.
    if (!digit)
        return false;
    double parsed = 0.0;
    const std::from_chars_result result = std::from_chars(buffer, buffer + length, parsed);
    if (result.ec != std::errc() || result.ptr != buffer + length)
        return false;
    value = parsed;
    // For "-123.456" the length is 8 and the point is at 4, so 8 - 4 - 1 = 3 decimals. Trailing
    // zeros count too: "1.50" has 2.
    fractionDigits = pointAt < 0 ? 0 : length - pointAt - 1;
    return true;
}

// The decimal point of the locale's system record, which may differ from the language's own; "."
// stands in for an empty one so that integer and fraction digits never run together.
QString SystemDecimalSeparator()
{
    const QString point = ZNumberConventions::GetNumberLocale().GetSystemRecord().GetDecimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

QString NativeDigitsOrEmpty()
{
    const QString digits = ZNumberConventions::GetNumberLocale().GetNativeDigits();
    // Callers index this text with a digit value from 0 to 9, so any other length counts as no
    // native digits. Digits that need two UTF-16 units each give a length of 20 and are refused as
    // well.
    return digits.size() == 10 ? digits : QString();
}

} // namespace

void ConvertToNativeDigits(QString& text)
{
    const ZLocaleSettings& locale = ZNumberConventions::GetNumberLocale();
    const QString point = locale.GetDecimalPoint();
    if (!point.isEmpty() && point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    // Without usable native digits only the point changes: "12.5" becomes "12,5" where the decimal
    // point is a comma.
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
    if (!ZNumberConventions::GetNumberLocale().UsesAsciiDigits())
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
    // The extra byte is the terminating zero that QByteArray keeps behind its data.
    std::memcpy(*converted, utf8.constData(), size_t(utf8.size()) + 1);
    return true;
}

bool ContainsNonNumberCharacter(const char* text)
{
    if (text == nullptr)
        return false;
    const ZLocaleSettings& locale = ZNumberConventions::GetNumberLocale();
    const QString native = NativeDigitsOrEmpty();
    const bool ascii = locale.UsesAsciiDigits() || native.isEmpty();
    const QString digits = ascii ? QStringLiteral("0123456789") : native;
    QString point = ascii ? QStringLiteral(".") : locale.GetDecimalPoint();
    // The check goes character by character, so a point of several characters cannot be recognised
    // and its characters count as foreign. Signs count as foreign too: "-5" answers true, an empty
    // text false.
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
    // Needs at least ten characters, the superscripts of 0 to 9 in order, since it is indexed by
    // digit value.
    const QString& superscripts = ZNumberConventions::SuperscriptDigitsText;
    if (exponent == 0)
        return QString(superscripts.at(0));
    qint64 magnitude = exponent < 0 ? -qint64(exponent) : qint64(exponent);
    QChar buffer[16];
    // Digits come out last first, so the buffer is filled from its end. For -12, '2' goes to place
    // 15 and '1' to 14; the text is the 2 characters from 14 on, and the minus is put in front. An
    // int has at most 10 digits, so 16 places suffice.
    int start = 16;
    while (magnitude > 0) {
        buffer[--start] = superscripts.at(int(magnitude % 10));
        magnitude /= 10;
    }
    QString text(buffer + start, 16 - start);
    if (exponent < 0)
        text.prepend(ZNumberConventions::SuperscriptMinusText);
    return text;
}

QString FormatInteger(qint32 value, bool minusFirstForNativeDigits, bool showPlus)
{
    const ZLocaleSettings& locale = ZNumberConventions::GetNumberLocale();
    const bool native = !locale.UsesAsciiDigits();
    // The magnitude in 64 bits, so the most negative value has its digits too.
    const qint64 magnitude = value < 0 ? -qint64(value) : qint64(value);
    QString text = QString::number(magnitude);
    // Zero takes neither branch and carries no sign, even with showPlus. With native digits the
    // plus goes behind the number, as the minus does unless minusFirstForNativeDigits is set.
    if (value > 0 && showPlus) {
        if (native)
            text.append(ZNumberConventions::PlusText);
        else
            text.prepend(ZNumberConventions::PlusText);
    } else if (value < 0) {
        if (native && !minusFirstForNativeDigits) {
            text.append(ZNumberConventions::MinusText);
        } else {
            text.prepend(ZNumberConventions::MinusText);
            // The invisible left-to-right mark keeps the minus displayed to the left of the ASCII
            // digits inside right-to-left text. It becomes part of the returned string and counts
            // in its length.
            if (!native && locale.IsRightToLeft())
                text.prepend(kLeftToRightMark);
        }
    }
    if (native)
        ConvertToNativeDigits(text);
    return text;
}

QString FormatDoubleDigits(double value, int decimals, bool smallValuesScientific)
{
    if (std::isnan(value))
        return ZNumberConventions::NotANumberText;
    if (value >= std::numeric_limits<double>::max())
        return ZNumberConventions::PositiveInfinityText;
    decimals = std::clamp(decimals, 0, 50);

    // The notation is chosen by magnitude, so negative values follow the same limits. Zero is not
    // small and stays in fixed notation.
    const double magnitude = std::fabs(value);
    const bool small = smallValuesScientific && magnitude > 0 && magnitude < 0.001;
    const bool large = magnitude >= (smallValuesScientific ? 1e7 : 1e9);
    char buffer[400];
    char* end = nullptr;
    if (small || large) {
        // Scientific texts have 4 decimals whatever `decimals` says. With smallValuesScientific,
        // 12345678 gives "1.2346e+07" here and "1.2346e7" once the exponent is rewritten below.
        end = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific, 4).ptr;
    } else {
        end = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals).ptr;
    }
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    int exponent = 0;
    const int e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // Reading the exponent as an integer drops its plus sign and leading zero: "+07" becomes 7
        // and "-04" becomes -4.
        exponent = text.mid(e + 1).toInt();
        text.truncate(e);
    }
    text.replace(QLatin1Char('.'), SystemDecimalSeparator());
    // The recursion is one level deep: a double's exponent has at most three digits, far below the
    // scientific limit, and is written in fixed notation without decimals.
    if (e >= 0)
        text += QLatin1Char('e') + FormatDoubleDigits(exponent, 0, false);
    return text;
}

// Walks the text once, taking a digit or a recognised text at each step. With "x" as the times
// text, "2.5x10^-3" collects the digits 25 with one fraction digit and the exponent -3, then
// converts "25e-4" to 0.0025. An empty text gives 0 without an error.
ParsedNumber ParseNumber(const QString& text, const QString& decimalPoint)
{
    ParsedNumber plain;
    if (ParsePlainDecimal(text, decimalPoint, plain.value, plain.fractionDigitCount))
        return plain;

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

    // The recognised texts in the order they are tried; empty ones are absent.
    const std::pair<const QString*, Piece> candidates[] = {
        {&ZNumberConventions::PlusText, Piece::Plus},
        {&ZNumberConventions::SuperscriptPlusText, Piece::Plus},
        {&ZNumberConventions::MinusText, Piece::Minus},
        {&ZNumberConventions::SuperscriptMinusText, Piece::Minus},
        {&decimalPoint, Piece::Point},
        {&ZNumberConventions::TimesText, Piece::Times},
        {&ZNumberConventions::StarText, Piece::Star},
        {&ZNumberConventions::ExponentLetterText, Piece::ExponentLetter},
        {&ZNumberConventions::CaretText, Piece::Caret},
    };
    Matcher matchers[9];
    int matcherCount = 0;
    // ASCII digits can be taken at once unless some text starts with one.
    bool digitsFirst = true;
    for (const auto& candidate : candidates) {
        if (candidate.first->isEmpty())
            continue;
        const QChar first = candidate.first->at(0);
        // The folded first character is stored so that most candidates are ruled out by one
        // comparison. The table order is kept, and the first match wins when two texts start
        // alike.
        matchers[matcherCount++] = {candidate.first, FoldCase(first), candidate.second};
        if (DigitValue(first) >= 0)
            digitsFirst = false;
    }

    // Mantissa digits as ASCII, converted exactly at the end.
    DigitBuffer digits;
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

    // Once an exponent has begun, digits of whatever script belong to it and no longer to the
    // mantissa. The limit also prevents overflow: 100000000 * 10 + 9 still fits an int.
    auto addDigit = [&](int digit) {
        if (exponentSeen) {
            exponentDigitSeen = true;
            // Saturates far beyond the largest exponent that matters.
            exponent = std::min(exponent * 10 + digit, 100000000);
        } else {
            digits.Append(char('0' + digit));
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
            continue;
        }
        const QChar folded = FoldCase(*p);
        const Matcher* match = nullptr;
        for (int m = 0; m < matcherCount && !match; ++m) {
            if (matchers[m].first == folded && StartsWithNoCase(p, end, *matchers[m].text))
                match = &matchers[m];
        }
        // No text matched, so this may be a digit of another script or a superscript. Anything
        // else ends the scan, and what was read so far is still converted.
        if (!match) {
            const int digit = DigitValue(*p);
            if (digit < 0 || digit > 9) {
                failed = true;
                break;
            }
            addDigit(digit);
            ++p;
            continue;
        }
        const int length = match->text->size();
        // A break inside the switch leaves only the switch, so this flag carries the wish to end
        // the scan out to the loop.
        bool stop = false;
        switch (match->piece) {
        case Piece::Plus:
        case Piece::Caret:
            break;
        case Piece::Minus:
            if (exponentSeen)
                exponentNegative = !exponentNegative;
            else
                mantissaNegative = !mantissaNegative;
            break;
        case Piece::Point:
            inFraction = true; // later points are skipped
            break;
        case Piece::Times:
        case Piece::Star:
            notation = match->piece == Piece::Times ? ParsedNotation::Times : ParsedNotation::Star;
            // "x10" followed by at least one more character; the "10" may be
            // written in the language's digits, as the formatter writes it.
            if (end - p < length + 3 || DigitValue(p[length]) != 1 || DigitValue(p[length + 1]) != 0) {
                failed = true;
                stop = true;
                break;
            }
            // Skips the "10"; the times text itself is skipped by the common step after the
            // switch.
            p += 2;
            exponentSeen = true;
            break;
        case Piece::ExponentLetter:
            notation = ParsedNotation::ExponentLetter;
            stop = exponentSeen;
            exponentSeen = true;
            break;
        }
        if (stop)
            break;
        p += length;
    }

    // An exponent that was begun but has no digits is an error, while the mantissa is still
    // returned: "2e" gives 2.
    if (exponentSeen && !exponentDigitSeen)
        failed = true;
    // The limit applies to the typed exponent, before the fraction digits are taken off: "1.5e400"
    // becomes "15e307", which is 1.5e308. It comes before the sign, so the exponent ends up
    // between -308 and 308.
    exponent = std::min(exponent, 308);
    if (exponentNegative)
        exponent = -exponent;

    double value = 0.0;
    if (!digits.IsEmpty()) {
        // digits × 10^(exponent - fraction digits), rounded once to the nearest double.
        char suffix[16];
        suffix[0] = 'e';
        const std::to_chars_result written =
            std::to_chars(suffix + 1, suffix + sizeof(suffix), qint64(exponent) - fractionDigits);
        // From here on the buffer holds mantissa and exponent together, so its size no longer
        // equals mantissaDigits.
        digits.Append(suffix, size_t(written.ptr - suffix));
        const char* first = digits.Data();
        const char* last = first + digits.Size();
        const std::from_chars_result read = std::from_chars(first, last, value);
        // from_chars leaves `value` untouched in this case, so the result is set by hand.
        // "200e308" has 3 integer digits, and 3 + 308 > 0 gives infinity; a first digit 20 places
        // behind the point with exponent -308 gives -19 - 308 and so 0.
        if (read.ec == std::errc::result_out_of_range) {
            // Beyond the range of a double: too large or too small. The digits
            // start at 10^(integer digits - 1) once leading zeros are dropped.
            const char* significant =
                std::find_if(first, last - (written.ptr - suffix), [](char c) { return c != '0'; });
            const qint64 integerDigits = qint64(mantissaDigits - fractionDigits) - (significant - first);
            value = integerDigits + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    // The buffer holds only the magnitude, so the sign is applied last and reaches an infinite
    // result too.
    if (mantissaNegative)
        value = -value;

    ParsedNumber result;
    result.value = value;
    result.error = failed;
    result.fractionDigitCount = fractionDigits;
    result.exponent = exponent;
    result.exponentSeen = exponentSeen;
    // Stays 0 for a number without an exponent, so it cannot serve as a general digit count.
    result.mantissaDigitCount = exponentSeen ? mantissaDigits : 0;
    result.notation = notation;
    return result;
}

ParsedNumber ParseNumberInCurrentLanguage(const QString& text)
{
    return ParseNumber(text, ZNumberConventions::DecimalPointText);
}
