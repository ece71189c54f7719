/*
 * Checks how MathML clipboard bytes become text and how that text is stripped of its declaration
 * and tag prefixes. One formula is encoded in many ways, by hand for UTF-16, and each byte array
 * must decode to the same string. Separate tests cover a declared 8-bit encoding, inputs too short
 * to hold a character, and the stripping step, which takes already decoded text.
 */
#include "Plot/ZTextMimeCodec.h"

#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

const QString kFormula = QStringLiteral("<math><mi>\u03B1</mi><mo>+</mo><mn>2</mn></math>");

// Writes each UTF-16 code unit as two bytes, so the alpha U+03B1 becomes B1 03 in little-endian
// order and 03 B1 in big-endian order.
QByteArray Utf16(const QString& text, bool littleEndian, bool withMark)
{
    QByteArray bytes;
    if (withMark)
        bytes.append(littleEndian ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

struct DecodeCase
{
    // Also used as the test name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    QByteArray bytes;
};

class DecodeMathMLTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeMathMLTest, EveryEncodingGivesBackTheFormula)
{
    EXPECT_EQ(ZTextMimeCodec::DecodeMathML(GetParam().bytes), kFormula) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, DecodeMathMLTest,
    ::testing::Values(
        DecodeCase{"Utf8", kFormula.toUtf8()},
        DecodeCase{"Utf8WithMark", QByteArray("\xEF\xBB\xBF") + kFormula.toUtf8()},
        DecodeCase{"Utf8NulTerminated", kFormula.toUtf8() + QByteArray(2, '\0')},
        DecodeCase{"Utf16LittleEndianWithMark", Utf16(kFormula, true, true)},
        DecodeCase{"Utf16BigEndianWithMark", Utf16(kFormula, false, true)},
        DecodeCase{"Utf16LittleEndianWithoutMark", Utf16(kFormula, true, false)},
        DecodeCase{"Utf16BigEndianWithoutMark", Utf16(kFormula, false, false)},
        DecodeCase{"Utf16WithDanglingOddByte", Utf16(kFormula, true, true) + QByteArray("\x41", 1)},
        DecodeCase{"Utf16NulTerminated", Utf16(kFormula, true, false) + QByteArray(2, '\0')},
        DecodeCase{"Utf32LittleEndianWithMark",
                   QTextCodec::codecForName("UTF-32LE")->fromUnicode(QChar(0xFEFF) + kFormula)}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(DecodeMathML, TheXmlDeclarationNamesAnEightBitEncoding)
{
    // In Latin-1 the accented letter is the single byte E9, which is not valid UTF-8 here, so the
    // text survives only if the declared encoding is used.
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><math><mi>\u00E9</mi></math>");
    EXPECT_EQ(ZTextMimeCodec::DecodeMathML(text.toLatin1()), text);
    // A name nobody knows falls back to UTF-8.
    const QString unknown =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"x-nothing\"?><math><mi>\u00E9</mi></math>");
    EXPECT_EQ(ZTextMimeCodec::DecodeMathML(unknown.toUtf8()), unknown);
}

TEST(DecodeMathML, EmptyAndTinyInputsDecodeWithoutFault)
{
    EXPECT_TRUE(ZTextMimeCodec::DecodeMathML(QByteArray()).isEmpty());
    EXPECT_TRUE(ZTextMimeCodec::DecodeMathML(QByteArray("\xFF\xFE", 2)).isEmpty());
    // A mark followed by half a code unit: the odd byte yields no character.
    EXPECT_TRUE(ZTextMimeCodec::DecodeMathML(QByteArray("\xFF\xFE\x41", 3)).isEmpty());
    EXPECT_EQ(ZTextMimeCodec::DecodeMathML(QByteArray("<", 1)), QStringLiteral("<"));
}

TEST(PrepareMathML, DropsTheDeclarationAndThePrefixes)
{
    // Only the declaration itself goes, so the newline after it stays, as does the xmlns:mml
    // attribute. An unclosed declaration gives an empty string.
    struct Case
    {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("<?xml version=\"1.0\"?>\n<mml:math xmlns:mml=\"u\"><mml:mi>x</mml:mi></mml:math>"),
         QStringLiteral("\n<math xmlns:mml=\"u\"><mi>x</mi></math>")},
        {QStringLiteral("<math><mi>x</mi></math>"), QStringLiteral("<math><mi>x</mi></math>")},
        {QStringLiteral("\uFEFF<?xml version=\"1.0\"?><math/>"), QStringLiteral("<math/>")},
        {QStringLiteral("<?xml without end"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZTextMimeCodec::PrepareMathML(c.input), c.expected) << c.input.toStdString();
}

} // namespace
