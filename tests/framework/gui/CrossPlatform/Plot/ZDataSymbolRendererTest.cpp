/*
 * Checks the pictures drawn for data symbols, mostly by painting them into a 64 by 64 image and
 * reading pixels back. One helper builds a symbol from a shape number and a colour, the other
 * paints a renderer's SVG, and the tests compare what comes out. The colour test also changes the
 * shared default palette, so it rebuilds the palette before and after its own work.
 */
#include "Plot/ZDataSymbolRenderer.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace {

QImage Paint(ZDataSymbolRenderer& renderer)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    // Starts fully transparent, so a pixel with alpha above 0 was put there by the renderer.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.GetRenderer()->render(&painter, QRectF(0, 0, 64, 64));
    return image;
}

ZDataSymbol Symbol(int shape, QRgb color)
{
    ZDataSymbol symbol(shape);
    symbol.SetColor(color);
    return symbol;
}

} // namespace

TEST(ZDataSymbolRendererTest, PicturesAreTitled64PixelSvgs)
{
    const QByteArray svg = ZDataSymbolRenderer::BuildSvg(Symbol(2, qRgb(10, 20, 30)));
    EXPECT_TRUE(svg.contains("<title>Data Symbol</title>"));
    EXPECT_TRUE(svg.contains("An SVG drawing created to be a data symbol."));
    ZDataSymbolRenderer renderer(Symbol(2, qRgb(10, 20, 30)));
    ASSERT_TRUE(renderer.GetRenderer()->isValid());
    EXPECT_EQ(renderer.GetRenderer()->viewBox(), QRect(0, 0, 64, 64));
}

TEST(ZDataSymbolRendererTest, ShapesZeroToEightAreFilledAndOthersEmpty)
{
    // A point inside every shape, away from the edges of the thin ones.
    const QPoint inside[9] = {{32, 40}, {32, 32}, {32, 32}, {32, 32}, {10, 32},
                              {32, 20}, {32, 10}, {20, 32}, {44, 32}};
    for (int shape = 0; shape <= 10; ++shape) {
        ZDataSymbolRenderer renderer(Symbol(shape, qRgb(200, 40, 10)));
        const QImage image = Paint(renderer);
        int painted = 0;
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 64; ++y)
                painted += qAlpha(image.pixel(x, y)) > 0;
        // Shapes 9 and 10 must leave the image untouched. Leaving the loop body here also keeps
        // the index below within the nine points of "inside".
        if (shape > 8) {
            EXPECT_EQ(painted, 0) << shape;
            continue;
        }
        EXPECT_GT(painted, 600) << shape;
        const QRgb pixel = image.pixel(inside[shape]);
        EXPECT_EQ(qRed(pixel), 200) << shape;
        EXPECT_EQ(qGreen(pixel), 40) << shape;
    }
}

TEST(ZDataSymbolRendererTest, SymbolsWhoseNumbersRunTogetherKeepTheirOwnColours)
{
    BuildDefaultDataColorPalette();
    // Written one after the other, palette index 1 with red 23 and index 12 with red 3 both read
    // "123", and green and blue are equal. A key without a separator would take the two symbols
    // for one.
    DataColorPalette()[1] = qRgb(23, 50, 50);
    DataColorPalette()[12] = qRgb(3, 50, 50);
    ResetDefaultDataSymbols();
    ZDataSymbol first;
    ZDataSymbol twelfth;
    // After the reset the defaults come in palette order from 0, so thirteen draws are needed to
    // reach index 12.
    for (int i = 0; i <= 12; ++i) {
        const ZDataSymbol next = ZDataSymbol::NextDefaultSymbol();
        if (i == 1)
            first = next;
        if (i == 12)
            twelfth = next;
    }
    ASSERT_EQ(first.GetPaletteIndex(), 1);
    ASSERT_EQ(twelfth.GetPaletteIndex(), 12);
    // Both get the same shape, so only palette index and colour are left to tell the keys apart.
    first.SetShape(1);
    twelfth.SetShape(1);
    EXPECT_NE(ZDataSymbolRenderer::PictureKey(first), ZDataSymbolRenderer::PictureKey(twelfth));
    ZDataSymbolRenderer a(first);
    ZDataSymbolRenderer b(twelfth);
    EXPECT_EQ(qRed(Paint(a).pixel(32, 32)), 23);
    EXPECT_EQ(qRed(Paint(b).pixel(32, 32)), 3);
    BuildDefaultDataColorPalette();
}

TEST(ZDataSymbolRendererTest, CopiesShareThePictureAndPixmapsComeOnlyAtListedSizes)
{
    ZDataSymbolRenderer original(Symbol(3, qRgb(0, 0, 255)));
    ZDataSymbolRenderer copy(original);
    EXPECT_EQ(Paint(copy), Paint(original));
    EXPECT_FALSE(copy.GetPixmap(QSize(32, 32)).isNull());
    EXPECT_TRUE(copy.GetPixmap(QSize(33, 33)).isNull());
    copy.MarkStale();
    EXPECT_TRUE(copy.Refresh());
}
