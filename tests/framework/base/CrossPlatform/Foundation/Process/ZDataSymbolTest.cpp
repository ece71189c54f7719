/*
 * Checks the plot symbols for data sets: the colour palette, the running sequence of default
 * shapes and colours, equality, and the XML form. Palette and sequence are shared by the whole
 * process, so the fixture rebuilds the palette before every test. Symbols remember their palette
 * position until an explicit change of shape or colour drops it.
 */
#include "Foundation/Process/ZDataSymbol.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

class ZDataSymbolTest : public ::testing::Test
{
protected:
    // One test clears the shared palette and others advance the sequence; the tests count on shape
    // 0 and the first colour after this call.
    void SetUp() override { BuildDefaultDataColorPalette(); }
};

TEST_F(ZDataSymbolTest, DefaultSequenceCyclesShapesAndColoursIndependently)
{
    const QVector<quint32> palette = DataColorPalette();
    ASSERT_EQ(palette.size(), 51);
    EXPECT_EQ(palette.first(), 0xFF7F00FFu);
    EXPECT_EQ(palette.at(18), 0xFFC80000u);
    EXPECT_EQ(palette.last(), 0xFF5AB400u);

    // Nine shapes and 51 colours repeat together after 153 symbols, their least common multiple.
    // At call 52 the colours start again while the shape is 51 % 9 = 6.
    for (int call = 1; call <= 153; ++call) {
        const ZDataSymbol symbol = ZDataSymbol::NextDefaultSymbol();
        ASSERT_EQ(symbol.GetShape(), (call - 1) % 9) << call;
        ASSERT_EQ(symbol.GetPaletteIndex(), (call - 1) % 51) << call;
        ASSERT_EQ(symbol.GetColor(), palette.at((call - 1) % 51)) << call;
        ASSERT_EQ(symbol.GetSize(), 64);
        if (call == 52) {
            EXPECT_EQ(symbol.GetShape(), 6);
            EXPECT_EQ(symbol.GetColor(), 0xFF7F00FFu);
        }
    }
    // After 153 symbols the pair repeats.
    const ZDataSymbol again = ZDataSymbol::NextDefaultSymbol();
    EXPECT_EQ(again.GetShape(), 0);
    EXPECT_EQ(again.GetColor(), palette.first());
}

TEST_F(ZDataSymbolTest, HalvesAdvanceSeparatelyAndResetRestarts)
{
    // Two shapes but only one colour are taken, so the counters stand at different places before
    // the reset returns both to the start.
    EXPECT_EQ(NextDefaultDataShape(), 0);
    EXPECT_EQ(NextDefaultDataShape(), 1);
    EXPECT_EQ(NextDefaultDataColor(), 0xFF7F00FFu);
    ResetDefaultDataSymbols();
    const ZDataSymbol first = ZDataSymbol::NextDefaultSymbol();
    EXPECT_EQ(first.GetShape(), 0);
    EXPECT_EQ(first.GetColor(), 0xFF7F00FFu);
    // A negative shape grows by one too.
    DefaultDataSymbol().SetShape(-3);
    EXPECT_EQ(NextDefaultDataShape(), -2);
}

TEST_F(ZDataSymbolTest, NewSymbolsTakeTheLastPaletteEntry)
{
    const ZDataSymbol symbol;
    EXPECT_EQ(symbol.GetShape(), 6);
    EXPECT_EQ(symbol.GetColor(), 0xFF5AB400u);
    EXPECT_EQ(symbol.GetPaletteIndex(), 50);
    EXPECT_EQ(NoDataSymbol().GetShape(), -1);
    EXPECT_EQ(NoDataSymbol().GetColor(), 0x00FFFF00u);

    // Constructing a symbol with an empty palette refills it with six entries, and the new symbol
    // takes the last one. The symbol must therefore be created before the size is checked.
    DataColorPalette().clear();
    const ZDataSymbol fallback;
    EXPECT_EQ(DataColorPalette().size(), 6);
    EXPECT_EQ(fallback.GetColor(), 0x00FFFF00u);
    EXPECT_EQ(fallback.GetPaletteIndex(), 5);
}

TEST_F(ZDataSymbolTest, ExplicitChangesDropThePaletteIndexAndEqualityIgnoresIt)
{
    ZDataSymbol symbol(2);
    // Setting the shape it already has is not a change, so the palette index stays at 50.
    symbol.SetShape(2);
    EXPECT_EQ(symbol.GetPaletteIndex(), 50);
    ZDataSymbol other = symbol;
    symbol.SetShape(4);
    EXPECT_EQ(symbol.GetPaletteIndex(), -1);
    EXPECT_NE(symbol, other);
    other.SetShape(4);
    other.SetColor(0xFF5AB400u); // unchanged colour keeps the index
    EXPECT_EQ(symbol, other);
    other.SetColor(0xFF000001u);
    EXPECT_EQ(other.GetPaletteIndex(), -1);
    EXPECT_NE(symbol, other);
}

TEST_F(ZDataSymbolTest, SavesShapeAndColourAndLoadsTheirForms)
{
    ZDataSymbol symbol(3);
    symbol.SetColor(0xFFFF0000u);
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("DataSymbol"));
    symbol.Save(element);
    EXPECT_EQ(element.attribute("Shape"), QStringLiteral("3"));
    // The colour is written as an unsigned decimal number: 0xFFFF0000 is 4294901760, too large for
    // a signed 32-bit value.
    EXPECT_EQ(element.attribute("RGBColor"), QStringLiteral("4294901760"));
    ZDataSymbol loaded(0);
    loaded.Load(element);
    EXPECT_EQ(loaded, symbol);

    // A Color child takes precedence over the RGBColor attribute. Absent values leave the target
    // alone, while unreadable ones become 0. Channels are limited to 0..255, so R='300' gives FF
    // and G='-4' gives 00, and a Color without A has alpha 0.
    struct Case
    {
        QString xml;
        int shape;
        quint32 color;
    } cases[] = {
        {"<D Shape='3' RGBColor='7'><Color A='255' R='1' G='2' B='3'/></D>", 3, 0xFF010203u},
        {"<D RGBColor='255'/>", 8, 255u},
        {"<D/>", 8, 0xFF123456u},
        {"<D Shape='x' RGBColor='y'/>", 0, 0u},
        {"<D><Color R='300' G='-4' B='x'/></D>", 8, 0x00FF0000u},
        {"<D><Color A='256' R='255' G='255' B='255'/></D>", 8, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        QDomDocument parsed;
        ASSERT_TRUE(parsed.setContent(c.xml));
        // Shape 8 and this colour occur in none of the XML samples, which makes values left
        // unchanged easy to recognise.
        ZDataSymbol target(8);
        target.SetColor(0xFF123456u);
        target.Load(parsed.documentElement());
        EXPECT_EQ(target.GetShape(), c.shape) << c.xml.toStdString();
        EXPECT_EQ(target.GetColor(), c.color) << c.xml.toStdString();
    }
}

} // namespace
