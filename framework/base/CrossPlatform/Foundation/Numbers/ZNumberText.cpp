#include "Foundation/Numbers/ZNumberText.h"

#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Settings/ZLocaleSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {

const QChar kLeftToRightMark(0x200E);

ushort FoldAscii(ushort u)
{
    return u >= 'A' && u <= 'Z' ? ushort(u + 32) : u;
}

ushort FoldCase(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return FoldAscii(u);
    // Punctuation, superscripts and the Arabic digits and separators have no case.
    if ((u >= 0x2000 && u <= 0x209F) || (u >= 0x0660 && u <= 0x066D))
        return u;
    return c.toCaseFolded().unicode();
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
    const QChar* text;
    int length;
    ushort first; // case-folded
    Piece piece;
};

// True when the matcher's text starts the characters at [p, end), ignoring case.
bool StartsWithNoCase(const QChar* p, const QChar* end, const Matcher& matcher)
{
    if (end - p < matcher.length)
        return false;
    const QChar* t = matcher.text;
    for (int i = 0; i < matcher.length; ++i) {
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
    // The superscripts and the Arabic-Indic digits without a table look-up.
    if (u >= 0x2070 && u <= 0x209F)
        return u == 0x2070 || (u >= 0x2074 && u <= 0x2079) ? u - 0x2070 : -1;
    if (u >= 0x0660 && u <= 0x0669)
        return u - 0x0660;
    if (u >= 0x06F0 && u <= 0x06F9)
        return u - 0x06F0;
    return c.digitValue();
}

// What a character means to the parser: a digit value (0 to 9), a recognised
// one-character text, no number at all, or one only the full reader takes (the
// start of a longer text, white space, a character without a byte).
enum CharacterCode : uint8_t
{
    kPlusCode = 10,
    kMinusCode,
    kPointCode,
    kTimesCode,
    kStarCode,
    kExponentLetterCode,
    kCaretCode,
    kNotANumberCode,
    kFullReaderCode
};

// Characters as bytes for the tables: ASCII characters as themselves, the
// superscripts the formatter writes as kSuperscriptByte plus 0 to 9 (the
// digits), 10 (plus) and 11 (minus), and every other character as 0.
constexpr uint8_t kSuperscriptByte = 0x80;
constexpr int kByteCount = kSuperscriptByte + 12;
const ushort kSuperscripts[12] = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074, 0x2075,
                                  0x2076, 0x2077, 0x2078, 0x2079, 0x207A, 0x207B};

uint8_t ByteOf(ushort u)
{
    if (u < 0x80)
        return uint8_t(u);
    if (u >= 0x2074 && u <= 0x207B)
        return uint8_t(kSuperscriptByte + (u - 0x2070));
    switch (u) {
    case 0x2070:
        return kSuperscriptByte;
    case 0x00B9:
        return kSuperscriptByte + 1;
    case 0x00B2:
        return kSuperscriptByte + 2;
    case 0x00B3:
        return kSuperscriptByte + 3;
    default:
        return 0;
    }
}

// What the parser needs of the texts it recognises (the shared texts and the
// given point): the texts in the order they are tried, empty ones left out,
// and what every ASCII character means. Each thread works the tables out again
// only when a text changed: they keep copies of the texts, and a copy shares
// its data with the text it was taken from until that text is changed or
// replaced.
class ParserTables
{
public:
    static const ParserTables& For(const QString& decimalPoint)
    {
        thread_local ParserTables tables;
        if (!tables.AreFor(decimalPoint))
            tables.Build(decimalPoint);
        return tables;
    }

    // What the character with this byte (ByteOf) means.
    uint8_t CodeOf(uint8_t byte) const { return m_codes[byte]; }
    uint8_t CodeOf(QChar c) const
    {
        const ushort u = c.unicode();
        return m_codes[u < 0x80 ? u : ByteOf(u)];
    }
    // The digit value of the character, whatever texts start with it; -1
    // for none and for digits without a byte.
    int DigitOf(QChar c) const { return m_digits[ByteOf(c.unicode())]; }
    // The first text that may start with the ASCII character (for
    // kFullReaderCode and the one-character texts).
    int FirstMatcherOf(ushort ascii) const { return m_firstMatcher[ascii]; }

    // The first text from the from-th on that starts at p (before end), or null.
    const Matcher* Match(const QChar* p, const QChar* end, int from) const
    {
        const ushort folded = FoldCase(*p);
        for (int m = from; m < m_count; ++m) {
            const Matcher& matcher = m_matchers[m];
            if (matcher.first == folded && (matcher.length == 1 || StartsWithNoCase(p, end, matcher)))
                return &matcher;
        }
        return nullptr;
    }

private:
    static constexpr int kTextCount = 9;
    static constexpr int kPointText = 4;

    // The recognised texts in the order they are tried, with what each is.
    static const QString& TextAt(int i, const QString& decimalPoint)
    {
        const QString* const texts[kTextCount] = {&ZNumberConventions::PlusText,
                                                  &ZNumberConventions::SuperscriptPlusText,
                                                  &ZNumberConventions::MinusText,
                                                  &ZNumberConventions::SuperscriptMinusText,
                                                  &decimalPoint,
                                                  &ZNumberConventions::TimesText,
                                                  &ZNumberConventions::StarText,
                                                  &ZNumberConventions::ExponentLetterText,
                                                  &ZNumberConventions::CaretText};
        return *texts[i];
    }
    static Piece PieceAt(int i)
    {
        static constexpr Piece pieces[kTextCount] = {Piece::Plus,  Piece::Plus,           Piece::Minus,
                                                     Piece::Minus, Piece::Point,          Piece::Times,
                                                     Piece::Star,  Piece::ExponentLetter, Piece::Caret};
        return pieces[i];
    }
    static uint8_t CodeOfPiece(Piece piece)
    {
        switch (piece) {
        case Piece::Plus:
            return kPlusCode;
        case Piece::Minus:
            return kMinusCode;
        case Piece::Point:
            return kPointCode;
        case Piece::Times:
            return kTimesCode;
        case Piece::Star:
            return kStarCode;
        case Piece::ExponentLetter:
            return kExponentLetterCode;
        case Piece::Caret:
            break;
        }
        return kCaretCode;
    }

    bool AreFor(const QString& decimalPoint) const
    {
        // The point is the caller's, often a new string each time: equal
        // content will do.
        return m_built && m_texts[0].isSharedWith(ZNumberConventions::PlusText) &&
               m_texts[1].isSharedWith(ZNumberConventions::SuperscriptPlusText) &&
               m_texts[2].isSharedWith(ZNumberConventions::MinusText) &&
               m_texts[3].isSharedWith(ZNumberConventions::SuperscriptMinusText) &&
               (m_texts[kPointText].isSharedWith(decimalPoint) || m_texts[kPointText] == decimalPoint) &&
               m_texts[5].isSharedWith(ZNumberConventions::TimesText) &&
               m_texts[6].isSharedWith(ZNumberConventions::StarText) &&
               m_texts[7].isSharedWith(ZNumberConventions::ExponentLetterText) &&
               m_texts[8].isSharedWith(ZNumberConventions::CaretText);
    }

    void Build(const QString& decimalPoint)
    {
        m_count = 0;
        for (int i = 0; i < kTextCount; ++i) {
            m_texts[i] = TextAt(i, decimalPoint);
            const QString& text = m_texts[i];
            if (!text.isEmpty())
                m_matchers[m_count++] = {text.constData(), text.size(), FoldCase(text.at(0)), PieceAt(i)};
        }
        for (int byte = 0; byte < kByteCount; ++byte) {
            const QChar c(byte < kSuperscriptByte ? ushort(byte) : kSuperscripts[byte - kSuperscriptByte]);
            const ushort folded = FoldCase(c);
            int first = 0;
            while (first < m_count && m_matchers[first].first != folded)
                ++first;
            if (byte < kSuperscriptByte)
                m_firstMatcher[byte] = uint8_t(first);
            const int digit = DigitValue(c);
            m_digits[byte] = int8_t(digit);
            if (byte == 0 || c.isSpace()) {
                m_codes[byte] = kFullReaderCode;
            } else if (first < m_count) {
                const Matcher& matcher = m_matchers[first];
                m_codes[byte] = matcher.length == 1 ? CodeOfPiece(matcher.piece) : uint8_t(kFullReaderCode);
            } else {
                m_codes[byte] = digit >= 0 && digit <= 9 ? uint8_t(digit) : uint8_t(kNotANumberCode);
            }
        }
        m_built = true;
    }

    QString m_texts[kTextCount];
    Matcher m_matchers[kTextCount];
    int m_count = 0;
    uint8_t m_codes[kByteCount] = {};
    int8_t m_digits[kByteCount] = {};
    uint8_t m_firstMatcher[0x80] = {};
    bool m_built = false;
};

// The number as ASCII text for std::from_chars ("12.5e-3"): on the stack for
// ordinary numbers, on the heap for the rare very long ones.
class DigitBuffer
{
public:
    void Append(char c)
    {
        if (m_size < kInline) {
            m_inline[m_size++] = c;
            return;
        }
        if (m_size == kInline)
            m_heap.assign(m_inline, kInline);
        m_heap.push_back(c);
        ++m_size;
    }
    void Append(const char* text, size_t length)
    {
        if (m_size + length <= kInline) {
            std::memcpy(m_inline + m_size, text, length);
            m_size += length;
            return;
        }
        for (size_t i = 0; i < length; ++i)
            Append(text[i]);
    }
    const char* Data() const { return m_size <= kInline ? m_inline : m_heap.data(); }
    size_t Size() const { return m_size; }

private:
    static constexpr size_t kInline = 96;
    char m_inline[kInline];
    size_t m_size = 0;
    std::string m_heap;
};

// Exponents are read up to this magnitude: far beyond the range of a double
// plus the number of digits any text can hold, so the saturated value still
// says whether the number overflows or underflows.
constexpr qint64 kExponentLimit = 1000000000000000;

// The exponent as ParsedNumber reports it, saturated to an int.
int ExponentOut(qint64 exponent)
{
    return int(
        std::clamp<qint64>(exponent, -std::numeric_limits<int>::max(), std::numeric_limits<int>::max()));
}

// A decimal text for std::from_chars (digits, at most one point, then an
// exponent part when exponent is not 0; no sign) rounded once to the nearest
// double: a subnormal where the value is that small, 0 below half the smallest
// one and an infinity beyond the largest double. The mantissa is its first
// mantissaLength characters, with integerDigits digits before the point.
double DecimalTextValue(const char* text, size_t length, size_t mantissaLength, qint64 integerDigits,
                        qint64 exponent)
{
    double value = 0.0;
    if (std::from_chars(text, text + length, value).ec != std::errc::result_out_of_range)
        return value;
    // Too large or too small: the first significant digit stands at
    // 10^(integer digits - 1 + exponent) once leading zeros are dropped.
    for (const char* c = text; c != text + mantissaLength && (*c == '0' || *c == '.'); ++c)
        integerDigits -= *c == '0';
    return integerDigits + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// One reading of a number: what the pieces seen so far say.
class NumberReading
{
public:
    // A digit of the mantissa or, after an exponent marker, of the exponent.
    void AddDigit(int digit)
    {
        if (m_exponentSeen) {
            m_exponentDigitSeen = true;
            m_exponent = std::min(m_exponent * 10 + digit, kExponentLimit);
        } else {
            m_mantissa.Append(char('0' + digit));
            ++m_mantissaDigits;
            if (m_inFraction)
                ++m_fractionDigits;
        }
    }
    // A minus negates the exponent after an exponent marker, else the mantissa.
    void AddMinus()
    {
        if (m_exponentSeen)
            m_exponentNegative = !m_exponentNegative;
        else
            m_mantissaNegative = !m_mantissaNegative;
    }
    void AddPoint()
    {
        // The first point of the mantissa starts the fraction; later ones are skipped.
        if (!m_inFraction && !m_exponentSeen)
            m_mantissa.Append('.');
        m_inFraction = true;
    }
    // A times or star text; false (an error) unless "10" and one more
    // character follow it.
    bool AddTimesTen(Piece piece, bool tenFollows)
    {
        m_notation = piece == Piece::Times ? ParsedNotation::Times : ParsedNotation::Star;
        if (!tenFollows) {
            m_failed = true;
            return false;
        }
        m_exponentSeen = true;
        return true;
    }
    // An exponent letter; false when it is the second exponent marker, which
    // ends the number without an error.
    bool AddExponentLetter()
    {
        m_notation = ParsedNotation::ExponentLetter;
        if (m_exponentSeen)
            return false;
        m_exponentSeen = true;
        return true;
    }
    void Fail() { m_failed = true; }

    ParsedNumber Result()
    {
        ParsedNumber result;
        const qint64 exponent = m_exponentNegative ? -m_exponent : m_exponent;
        if (m_mantissaDigits != 0)
            result.value = Value(exponent);
        if (m_mantissaNegative)
            result.value = -result.value;
        result.error = m_failed || (m_exponentSeen && !m_exponentDigitSeen);
        result.fractionDigitCount = m_fractionDigits;
        result.exponent = ExponentOut(exponent);
        result.exponentSeen = m_exponentSeen;
        result.mantissaDigitCount = m_exponentSeen ? m_mantissaDigits : 0;
        result.notation = m_notation;
        return result;
    }

private:
    // The mantissa times 10^exponent, rounded once to the nearest double.
    double Value(qint64 exponent)
    {
        const size_t mantissaLength = m_mantissa.Size();
        if (exponent != 0) {
            char suffix[24];
            suffix[0] = 'e';
            const std::to_chars_result written = std::to_chars(suffix + 1, suffix + sizeof(suffix), exponent);
            m_mantissa.Append(suffix, size_t(written.ptr - suffix));
        }
        return DecimalTextValue(m_mantissa.Data(), m_mantissa.Size(), mantissaLength,
                                qint64(m_mantissaDigits) - m_fractionDigits, exponent);
    }

    DigitBuffer m_mantissa; // ASCII digits with the first point in place
    int m_fractionDigits = 0;
    int m_mantissaDigits = 0;
    bool m_inFraction = false;
    bool m_mantissaNegative = false;
    bool m_exponentSeen = false;
    bool m_exponentNegative = false;
    bool m_exponentDigitSeen = false;
    qint64 m_exponent = 0;
    bool m_failed = false;
    ParsedNotation m_notation = ParsedNotation::None;
};

// Texts this long or shorter are tried by the short reader first.
constexpr int kShortText = 64;

// Reads the texts typed and written most: a short text in the shape
// [sign] digits [point digits] [marker [caret] [sign] digits], where the marker
// is an exponent letter or a times or star text before "10", the mantissa
// digits are ASCII and every character means one thing. False for any other
// text, which the full reader takes; it reads these the same.
bool ReadShortText(const QString& text, const ParserTables& tables, ParsedNumber& result)
{
    const int length = text.size();
    if (length == 0 || length > kShortText)
        return false;
    const QChar* chars = text.constData();

    // The number as std::from_chars reads it: ASCII digits, '.', then 'e',
    // the exponent's sign and digits.
    char number[kShortText + 2];
    int size = 0;
    int i = 0;
    bool negative = false;
    uint8_t code = tables.CodeOf(chars[0]);
    if (code == kMinusCode || code == kPlusCode) {
        negative = code == kMinusCode;
        ++i;
    }
    // The mantissa digits as an integer, exact while there are at most 19.
    uint64_t significand = 0;
    int mantissaDigits = 0;
    int fractionDigits = 0;
    bool point = false;
    for (; i < length; ++i) {
        code = tables.CodeOf(chars[i]);
        if (code < 10 && chars[i].unicode() < 0x80) {
            number[size++] = char('0' + code);
            significand = significand * 10 + code;
            ++mantissaDigits;
            fractionDigits += point;
        } else if (code == kPointCode && !point) {
            number[size++] = '.';
            point = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    const int mantissaLength = size;

    ParsedNotation notation = ParsedNotation::None;
    qint64 exponent = 0;
    if (i < length) {
        if (code == kExponentLetterCode) {
            notation = ParsedNotation::ExponentLetter;
            ++i;
        } else if ((code == kTimesCode || code == kStarCode) && length - i >= 4 &&
                   tables.DigitOf(chars[i + 1]) == 1 && tables.DigitOf(chars[i + 2]) == 0) {
            notation = code == kTimesCode ? ParsedNotation::Times : ParsedNotation::Star;
            i += 3;
        } else {
            return false;
        }
        if (i < length && tables.CodeOf(chars[i]) == kCaretCode)
            ++i;
        number[size++] = 'e';
        bool exponentNegative = false;
        if (i < length) {
            code = tables.CodeOf(chars[i]);
            if (code == kMinusCode || code == kPlusCode) {
                exponentNegative = code == kMinusCode;
                if (exponentNegative)
                    number[size++] = '-';
                ++i;
            }
        }
        const int firstExponentDigit = i;
        for (; i < length && (code = tables.CodeOf(chars[i])) < 10; ++i) {
            number[size++] = char('0' + code);
            exponent = std::min(exponent * 10 + code, kExponentLimit);
        }
        if (i == firstExponentDigit || i != length)
            return false;
        if (exponentNegative)
            exponent = -exponent;
    }

    // An integer of at most 53 bits and a power of ten up to 10^22 are both
    // exact doubles, so one multiplication or division rounds the number once,
    // as std::from_chars would.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const qint64 scale = exponent - fractionDigits;
    if (mantissaDigits <= 19 && significand <= (uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
        const double exact = double(significand);
        result.value = scale < 0 ? exact / kPowersOfTen[-scale] : exact * kPowersOfTen[scale];
    } else {
        result.value = DecimalTextValue(number, size_t(size), size_t(mantissaLength),
                                        mantissaDigits - fractionDigits, exponent);
    }
    if (negative)
        result.value = -result.value;
    result.error = false;
    result.fractionDigitCount = fractionDigits;
    result.exponent = ExponentOut(exponent);
    result.exponentSeen = notation != ParsedNotation::None;
    result.mantissaDigitCount = result.exponentSeen ? mantissaDigits : 0;
    result.notation = notation;
    return true;
}

// Reads any text: white space removed first, so "- 4 2" reads as -42 and a
// notation may be split by blanks; digits of every script; texts of any length.
void ReadText(const QString& text, const ParserTables& tables, NumberReading& reading)
{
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

    const QChar* p = begin;
    while (p != end) {
        const ushort u = p->unicode();
        const Matcher* match = nullptr;
        if (u < 0x80) {
            const uint8_t code = tables.CodeOf(*p);
            if (code < 10) {
                reading.AddDigit(code);
                ++p;
                continue;
            }
            if (code != kNotANumberCode)
                match = tables.Match(p, end, tables.FirstMatcherOf(u));
        } else {
            match = tables.Match(p, end, 0);
        }
        if (!match) {
            const int digit = DigitValue(*p);
            if (digit < 0 || digit > 9) {
                reading.Fail();
                return;
            }
            reading.AddDigit(digit);
            ++p;
            continue;
        }
        const int length = match->length;
        switch (match->piece) {
        case Piece::Plus:
        case Piece::Caret:
            break;
        case Piece::Minus:
            reading.AddMinus();
            break;
        case Piece::Point:
            reading.AddPoint();
            break;
        case Piece::Times:
        case Piece::Star:
            // "x10" followed by at least one more character; the "10" may be
            // written in the language's digits, as the formatter writes it.
            if (!reading.AddTimesTen(match->piece, end - p >= length + 3 && DigitValue(p[length]) == 1 &&
                                                       DigitValue(p[length + 1]) == 0))
                return;
            p += 2;
            break;
        case Piece::ExponentLetter:
            if (!reading.AddExponentLetter())
                return;
            break;
        }
        p += length;
    }
}

QString SystemDecimalSeparator()
{
    const QString point = ZNumberConventions::GetNumberLocale().GetSystemRecord().GetDecimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

QString NativeDigitsOrEmpty()
{
    const QString digits = ZNumberConventions::GetNumberLocale().GetNativeDigits();
    return digits.size() == 10 ? digits : QString();
}

} // namespace

void ConvertToNativeDigits(QString& text)
{
    const ZLocaleSettings& locale = ZNumberConventions::GetNumberLocale();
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
    const QString& superscripts = ZNumberConventions::SuperscriptDigitsText;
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

    const double magnitude = std::fabs(value);
    const bool small = smallValuesScientific && magnitude > 0 && magnitude < 0.001;
    const bool large = magnitude >= (smallValuesScientific ? 1e7 : 1e9);
    char buffer[400];
    char* end = nullptr;
    if (small || large) {
        end = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific, 4).ptr;
    } else {
        end = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals).ptr;
    }
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    int exponent = 0;
    const int e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        exponent = text.mid(e + 1).toInt();
        text.truncate(e);
    }
    text.replace(QLatin1Char('.'), SystemDecimalSeparator());
    if (e >= 0)
        text += QLatin1Char('e') + FormatDoubleDigits(exponent, 0, false);
    return text;
}

ParsedNumber ParseNumber(const QString& text, const QString& decimalPoint)
{
    const ParserTables& tables = ParserTables::For(decimalPoint);
    ParsedNumber result;
    if (ReadShortText(text, tables, result))
        return result;
    NumberReading reading;
    ReadText(text, tables, reading);
    return reading.Result();
}

ParsedNumber ParseNumberInCurrentLanguage(const QString& text)
{
    return ParseNumber(text, ZNumberConventions::DecimalPointText);
}
