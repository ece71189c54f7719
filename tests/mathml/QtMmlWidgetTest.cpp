// The widget that shows one formula: its size hint, font settings, the
// process-wide debug frames, the formula centred in its frame, and what it
// paints when it holds nothing.

#include "QtMmlWidget.h"

#include "MmlDocument.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QString kFormula =
    QStringLiteral("<math><mfrac><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mn>2</mn></mfrac></math>");

// Sets every font role by number up to FontRoleCount, so no test here depends on the widget's
// default fonts.
void pinFonts(QtMmlWidget& widget)
{
    for (int role = 0; role < Mml::FontRoleCount; ++role)
        widget.setFontName(Mml::FontRole(role), QStringLiteral("DejaVu Serif"));
}

// A new QImage has undefined pixels; without the white fill, leftovers could be taken for ink.
QImage grab(QtMmlWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// Returns the smallest rectangle around the pixels darker than grey 160, so faint smoothing at the
// edges does not count. It is empty when there are none.
QRect inkBox(const QImage& image, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(QtMmlWidget, SizeHintAndFontSettings)
{
    QtMmlWidget widget;
    EXPECT_EQ(widget.sizeHint(), QSize(100, 50));
    EXPECT_EQ(widget.baseFontPointSize(), 16);
    pinFonts(widget);
    ASSERT_TRUE(widget.setContent(kFormula));
    const QSize at16 = widget.sizeHint();
    // Makes sure the formula's hint differs from the empty one, so that the return to 100 by 50
    // after clear() proves something.
    EXPECT_NE(at16, QSize(100, 50));

    widget.setBaseFontPointSize(3); // ignored
    EXPECT_EQ(widget.baseFontPointSize(), 16);
    EXPECT_EQ(widget.sizeHint(), at16);
    widget.setBaseFontPointSize(4); // laid out again at once: fonts are sized in points
    EXPECT_EQ(widget.baseFontPointSize(), 4);
    EXPECT_LT(widget.sizeHint().height(), at16.height());

    widget.setFontName(Mml::SansSerifFont, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(widget.fontName(Mml::SansSerifFont), QStringLiteral("DejaVu Sans"));
    widget.clear();
    EXPECT_EQ(widget.sizeHint(), QSize(100, 50));
}

TEST(QtMmlWidget, DrawFramesIsProcessWide)
{
    QtMmlWidget first;
    QtMmlWidget second;
    first.setDrawFrames(true);
    EXPECT_TRUE(second.drawFrames());
    EXPECT_TRUE(MmlDocument::drawFrames());
    // Also puts the shared setting back to off, so later tests in this process paint without debug
    // frames.
    second.setDrawFrames(false);
    EXPECT_FALSE(first.drawFrames());
}

TEST(QtMmlWidget, FormulaIsCentred)
{
    QtMmlWidget widget;
    pinFonts(widget);
    // Odd sizes have an exact middle pixel, here (150, 100), which the last two checks use with 3
    // pixels of tolerance.
    widget.resize(301, 201);
    ASSERT_TRUE(widget.setContent(kFormula));
    const QImage image = grab(widget);
    const QRect ink = inkBox(image, image.rect());
    ASSERT_FALSE(ink.isEmpty());
    const QSize size = widget.sizeHint();
    // The formula's rectangle is centred; its ink lies within it.
    const QRect placed(QPoint((301 - size.width()) / 2, (201 - size.height()) / 2), size);
    EXPECT_TRUE(placed.adjusted(-1, -1, 1, 1).contains(ink)) << ink.x() << "," << ink.y();
    EXPECT_NEAR(ink.center().x(), 150, 3);
    EXPECT_NEAR(ink.center().y(), 100, 3);
}

TEST(QtMmlWidget, FailedContentPaintsOnlyTheFrame)
{
    QtMmlWidget widget;
    widget.setFrameShape(QFrame::Box);
    widget.resize(120, 60);
    // A good formula is shown first, and its ink confirmed, so the empty area later proves that
    // the failed content removed it.
    ASSERT_TRUE(widget.setContent(kFormula));
    EXPECT_FALSE(inkBox(grab(widget), widget.contentsRect()).isEmpty());
    // "mfrac" needs two children, so this is refused.
    EXPECT_FALSE(widget.setContent(QStringLiteral("<math><mfrac/></math>")));
    const QImage image = grab(widget);
    EXPECT_TRUE(inkBox(image, widget.contentsRect()).isEmpty());
    // The frame itself is there.
    EXPECT_FALSE(inkBox(image, QRect(0, 0, 120, 1)).isEmpty());

    QtMmlWidget fresh;
    fresh.setFrameShape(QFrame::Box);
    fresh.resize(100, 50);
    EXPECT_TRUE(inkBox(grab(fresh), fresh.contentsRect()).isEmpty());
}

// Compares no pixels: after the content is set, it passes if the painting and dump calls simply
// return.
TEST(QtMmlWidget, ZeroSizeAndClearedWidgetsPaint)
{
    QtMmlWidget widget;
    ASSERT_TRUE(widget.setContent(kFormula));
    widget.resize(0, 0);
    QImage image(10, 10, QImage::Format_ARGB32);
    widget.render(&image);
    widget.resize(50, 50);
    widget.clear();
    widget.render(&image);
    widget.dump();
}

} // namespace
