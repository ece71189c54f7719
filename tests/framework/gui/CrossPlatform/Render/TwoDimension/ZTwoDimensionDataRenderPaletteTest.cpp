/*
 * Pins how a serial number picks a colour name and line style from a fixed palette, and that Qt
 * can parse the names.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRenderPalette.h"

#include <QColor>
#include <QString>
#include <gtest/gtest.h>

TEST(ZTwoDimensionDataRenderPaletteTest, SerialsFallOnTheirEntriesAndGoRoundAfterTheLast)
{
    struct Case
    {
        int serial;
        const char* color;
        int lineStyle;
    };
    // The palette repeats every 11 serials in both directions: 23 is 2 * 11 + 1 and lands on entry
    // 1, while -1 lands on entry 10, where a plain C++ remainder would stay at -1.
    const Case cases[] = {
        {0, "mediumseagreen", 3},   {1, "mediumvioletred", 2}, {4, "purple", 1},
        {9, "slateblue", 1},        {10, "forestgreen", 3},    {11, "mediumseagreen", 3},
        {23, "mediumvioletred", 2}, {-1, "forestgreen", 3},    {-11, "mediumseagreen", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_STREQ(ZTwoDimensionDataRenderPalette::ColorName(c.serial), c.color);
        EXPECT_EQ(ZTwoDimensionDataRenderPalette::LineStyle(c.serial), c.lineStyle);
    }
}

TEST(ZTwoDimensionDataRenderPaletteTest, EveryEntryIsAColourThatQtKnows)
{
    for (int serial = 0; serial < ZTwoDimensionDataRenderPalette::kSize; ++serial)
        EXPECT_TRUE(
            QColor::isValidColor(QString::fromLatin1(ZTwoDimensionDataRenderPalette::ColorName(serial))))
            << serial;
}
