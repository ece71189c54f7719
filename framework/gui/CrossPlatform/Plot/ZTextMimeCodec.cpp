/*
 * Turns pasted MathML bytes of unknown encoding into text and trims that text for the formula
 * document. Decode weighs the evidence in order: a byte order mark first, then the pattern of NUL
 * bytes, then the encoding the XML declaration names, and UTF-8 last. DecodeMathML wraps it and
 * drops the trailing NULs. PrepareMathML is a separate step that expects text already decoded.
 */
#include "Plot/ZTextMimeCodec.h"

#include <QRegularExpression>
#include <QTextCodec>

namespace {

enum class Utf16Order
{
    None,
    LittleEndian,
    BigEndian,
};

bool StartsWith(const QByteArray& bytes, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < int(prefix.size()))
        return false;
    int i = 0;
    for (unsigned char c : prefix) {
        if (static_cast<unsigned char>(bytes.at(i++)) != c)
            return false;
    }
    return true;
}

QString FromUtf16(const QByteArray& bytes, int from, bool littleEndian)
{
    // The division drops a dangling odd byte: 7 bytes read from offset 2 give 2 units, and the
    // last byte is left out.
    const int units = (bytes.size() - from) / 2;
    QString text(units, Qt::Uninitialized);
    QChar* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData()) + from;
    for (int i = 0; i < units; ++i, in += 2) {
        // Units are put together from single bytes, so neither the host's byte order nor the
        // alignment of the buffer matters.
        const ushort unit = littleEndian ? ushort(in[0] | (in[1] << 8)) : ushort((in[0] << 8) | in[1]);
        out[i] = QChar(unit);
    }
    return text;
}

QString WithCodec(const char* name, const QByteArray& bytes, int from)
{
    QTextCodec* codec = QTextCodec::codecForName(name);
    // A name Qt has no codec for still gives text, read as UTF-8.
    if (!codec)
        return QString::fromUtf8(bytes.constData() + from, bytes.size() - from);
    return codec->toUnicode(bytes.constData() + from, bytes.size() - from);
}

// UTF-16 without a byte order mark shows itself by the NUL halves of its
// ASCII characters: at odd offsets when little-endian, at even ones when
// big-endian. Only the start is looked at.
Utf16Order GuessUtf16Order(const QByteArray& bytes)
{
    // Clearing the lowest bit keeps whole pairs only: 7 bytes are looked at as 6, which is 3
    // pairs.
    const int length = qMin(bytes.size(), 512) & ~1;
    int evenNuls = 0;
    int oddNuls = 0;
    for (int i = 0; i < length; ++i) {
        if (bytes.at(i) == '\0')
            ++((i % 2) ? oddNuls : evenNuls);
    }
    const int pairs = length / 2;
    if (pairs == 0)
        return Utf16Order::None;
    // One side needs NULs in at least a quarter of the pairs and more than twice as many as the
    // other side. "<math>" in 12 little-endian bytes has 6 pairs, 6 odd NULs and no even ones: 24
    // >= 6 and 6 > 0.
    if (oddNuls * 4 >= pairs && oddNuls > evenNuls * 2)
        return Utf16Order::LittleEndian;
    if (evenNuls * 4 >= pairs && evenNuls > oddNuls * 2)
        return Utf16Order::BigEndian;
    return Utf16Order::None;
}

// The encoding an XML declaration at the start names; empty without one.
QByteArray DeclaredEncoding(const QByteArray& bytes)
{
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*?\\bencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]{1,40})[\"']"));
    // Latin-1 gives one character for each byte, so the search can run before the encoding is
    // known.
    const QString start = QString::fromLatin1(bytes.left(256));
    const QRegularExpressionMatch match = declaration.match(start);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QString ChopTrailingNuls(QString text)
{
    int end = text.size();
    while (end > 0 && text.at(end - 1).isNull())
        --end;
    text.truncate(end);
    return text;
}

QString Decode(const QByteArray& bytes)
{
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    // Must come before the UTF-16 marks, because FF FE also begins the little-endian UTF-32 mark.
    if (StartsWith(bytes, {0xFF, 0xFE, 0x00, 0x00}))
        return WithCodec("UTF-32LE", bytes, 4);
    if (StartsWith(bytes, {0x00, 0x00, 0xFE, 0xFF}))
        return WithCodec("UTF-32BE", bytes, 4);
    if (StartsWith(bytes, {0xFF, 0xFE}))
        return FromUtf16(bytes, 2, true);
    if (StartsWith(bytes, {0xFE, 0xFF}))
        return FromUtf16(bytes, 2, false);
    switch (GuessUtf16Order(bytes)) {
    case Utf16Order::LittleEndian:
        return FromUtf16(bytes, 0, true);
    case Utf16Order::BigEndian:
        return FromUtf16(bytes, 0, false);
    case Utf16Order::None:
        break;
    }
    const QByteArray declared = DeclaredEncoding(bytes);
    // A declaration found here was readable one byte at a time, so a UTF-16 or UTF-32 name in it
    // cannot be true of these bytes; they are read as UTF-8.
    if (!declared.isEmpty() && !declared.toLower().startsWith("utf-16") &&
        !declared.toLower().startsWith("utf-32"))
        return WithCodec(declared.constData(), bytes, 0);
    return QString::fromUtf8(bytes);
}

} // namespace

QStringList ZTextMimeCodec::MathMLFormats()
{
    return {QStringLiteral("application/x-qt-windows-mime;value=\"MathML\""),
            QStringLiteral("application/x-qt-windows-mime;value=\"MathML Presentation\""),
            QStringLiteral("application/mathml+xml"), QStringLiteral("application/mathml-presentation+xml")};
}

QString ZTextMimeCodec::DecodeMathML(const QByteArray& bytes)
{
    return ChopTrailingNuls(Decode(bytes));
}

QString ZTextMimeCodec::PrepareMathML(QString text)
{
    const int declaration = text.indexOf(QLatin1String("<?xml"));
    if (declaration >= 0) {
        const int end = text.indexOf(QLatin1Char('>'), declaration);
        // A declaration that is never closed takes the whole text with it.
        text.remove(0, end < 0 ? text.size() : end + 1);
    }
    text.remove(QLatin1String("mml:"));
    return text;
}
