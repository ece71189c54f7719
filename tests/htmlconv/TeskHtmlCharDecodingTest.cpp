/*
 * Checks how numeric character references become code points and how UTF-16 input, from a block or
 * a file, is turned into single-byte HTML. A conversion replaces the block of the HtmlData and
 * rewinds the read, so the tests set positions and sources beforehand and look at them again
 * afterwards.
 */
#include "TeskHtmlCharDecoding.h"
#include "HtmlData.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace {

// Writes the byte order mark FF FE and then the low byte of a unit before its high byte. A
// character beyond U+FFFF goes out as two units, since QString iterates over UTF-16 units.
QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    for (QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

QByteArray ConvertedText(const HtmlData& data)
{
    // The converted block ends with its terminator.
    return QByteArray(reinterpret_cast<const char*>(data.block), data.blockLength - 1);
}

} // namespace

TEST(TeskHtmlCharDecoding, NumericReferenceValues)
{
    const struct
    {
        const char* name;
        std::uint32_t value;
    } cases[] = {
        {"#65", 65},
        {"#x20AC", 0x20AC},
        {"#X20ac", 0x20AC},
        {"#0065;", 65}, // digits end at the first non-digit
        {"#", 0},       // no digits
        {"#x", 0},
        {"#xG1", 0},
        {"#55296", 0xFFFD}, // a surrogate names no character
        {"#xDFFF", 0xFFFD},
        {"#x10FFFF", 0x10FFFF},
        {"#x110000", 0xFFFD}, // above the last code point
        {"#99999999999999999999", 0xFFFD},
        {"#12abc", 12}, // a decimal reference stops at letters
    };
    // The value 99999999999999999999 does not fit 32 bits; it has to yield the replacement
    // character and not whatever an overflow leaves.
    for (const auto& c : cases)
        EXPECT_EQ(TeskHtmlCharDecoding::NumericReferenceValue(c.name), c.value) << c.name;
}

TEST(TeskHtmlCharDecoding, Utf16BlockBecomesReferencesOutsideTagsAndRestartsTheRead)
{
    QByteArray bytes = Utf16Le(QStringLiteral("<a title=\"\u00e9\">\u00e9\U0001F600"));
    // A lone low surrogate, then a high surrogate the input ends on.
    for (std::uint16_t u : {std::uint16_t(0xDC00), std::uint16_t('x'), std::uint16_t(0xD800)}) {
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    HtmlData data;
    data.block = reinterpret_cast<const unsigned char*>(bytes.constData());
    data.blockLength = bytes.size();
    // Values other than 0, so that the zeros checked below can only come from the conversion.
    data.blockPosition = 7;
    data.pushBackDepth = 3;

    ASSERT_EQ(TeskHtmlCharDecoding::ConvertUtf16Input(data), 1);
    // Inside the tag the letter stays one byte, E9, while in the text it becomes a reference. The
    // surrogate pair is joined into 128512, which is 0x1F600, and both lone surrogates become
    // 65533.
    EXPECT_EQ(ConvertedText(data), QByteArray("<a title=\"\xE9\">&#233;&#128512;&#65533;x&#65533;"));
    EXPECT_EQ(data.blockPosition, 0);
    EXPECT_EQ(data.pushBackDepth, 0);
    EXPECT_EQ(data.converted, 1);
}

TEST(TeskHtmlCharDecoding, Utf16FileIsReadFromItsStartAndLetGo)
{
    QByteArray bytes = Utf16Le(QStringLiteral("<b>\u20ac</b>"));
    QBuffer file(&bytes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Starts in the middle, past the mark and two characters; the complete result shows that the
    // conversion goes back to the beginning.
    ASSERT_TRUE(file.seek(6));
    HtmlData data;
    data.file = &file;

    ASSERT_EQ(TeskHtmlCharDecoding::ConvertUtf16Input(data), 1);
    EXPECT_EQ(ConvertedText(data), QByteArray("<b>&#8364;</b>"));
    EXPECT_EQ(data.file, nullptr);
}

TEST(TeskHtmlCharDecoding, Utf16FileThatCannotSeekIsNotConverted)
{
    QBuffer file; // never opened: seeking fails
    HtmlData data;
    data.file = &file;
    EXPECT_EQ(TeskHtmlCharDecoding::ConvertUtf16Input(data), 0);
    EXPECT_EQ(data.converted, 0);
}
