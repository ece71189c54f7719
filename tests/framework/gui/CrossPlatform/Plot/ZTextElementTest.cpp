/*
 * Checks how a text element stores a minus before native digits, finds the largest font that fits
 * its rectangle, gives size hints and paints. The fitting tests mostly set a font, switch auto-fit
 * on and then resize, because resizing a visible element is what starts the search. Besides the
 * size found, several of them limit the fitter's measurement count, so a slow search fails even
 * when its result is right.
 */
#include "Plot/ZTextElement.h"

#include "TestFonts.h"
#include "fakes/ScopedNumberLanguage.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// U+200F is invisible in source text, so it is built from its code and not typed into a literal.
QString Rlm(const QString& text)
{
    return QString(QChar(0x200F)) + text;
}

// The element's text rectangle (without margin) in its current font.
QRectF Measured(const ZTextElement& element)
{
    return QFontMetricsF(element.font())
        .boundingRect(element.rect(), int(element.GetAlignment()), element.GetText());
}

// Compares sizes and not positions, since alignment may shift the measured rectangle. That
// rectangle can be larger than the element when the text does not fit.
bool FitsIn(const ZTextElement& element)
{
    const QRectF r = Measured(element);
    return r.width() <= element.rect().width() && r.height() <= element.rect().height();
}

} // namespace

TEST(ZTextElementTest, MinusBeforeANativeDigitGetsARightToLeftMark)
{
    struct Case
    {
        QString text;
        QString native;  // stored under a language with its own digits
        QString english; // stored under English
    };
    const QString arabicFive = QString::fromUtf8("-٥");
    // Only the first text changes. The others show that a western digit, a lone minus, a letter or
    // a minus after the digit brings no mark.
    const Case cases[] = {
        {arabicFive, Rlm(arabicFive), arabicFive},
        {QStringLiteral("-5"), QStringLiteral("-5"), QStringLiteral("-5")},
        {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")},
        {QStringLiteral("-a"), QStringLiteral("-a"), QStringLiteral("-a")},
        {QString::fromUtf8("٥-"), QString::fromUtf8("٥-"), QString::fromUtf8("٥-")},
    };
    ZTextElement element(QString(), nullptr);
    {
        // Both scopes use the same language code and differ in their digits, so it is the digits
        // that decide. The block ends this scope before the English one starts.
        ScopedNumberLanguage native("enu", ScopedNumberLanguage::ArabicIndicDigits());
        for (const Case& c : cases) {
            element.SetText(c.text);
            EXPECT_EQ(element.GetText(), c.native) << c.text.toStdString();
        }
    }
    ScopedNumberLanguage english("enu");
    for (const Case& c : cases) {
        element.SetText(c.text);
        EXPECT_EQ(element.GetText(), c.english) << c.text.toStdString();
    }
}

TEST(ZTextElementTest, FontFitFindsTheLargestFittingPixelSize)
{
    ZTextElement element(QStringLiteral("12.34"), nullptr);
    element.setFont(DejaVu(12));
    element.SetAutoFitFont(true);
    element.resize(200, 80);
    const int fitted = element.font().pixelSize();
    EXPECT_GT(fitted, 12);
    EXPECT_TRUE(FitsIn(element));
    // One pixel more no longer fits.
    ZTextElement probe(QStringLiteral("12.34"), nullptr);
    probe.resize(200, 80);
    // The probe has auto-fit off, so it keeps the size it is given and can show that the next one
    // is too large.
    probe.setFont(DejaVu(fitted + 1));
    EXPECT_FALSE(FitsIn(probe));

    // Shrinking the rectangle shrinks the font.
    element.resize(60, 20);
    EXPECT_LT(element.font().pixelSize(), fitted);
    EXPECT_TRUE(FitsIn(element));
}

TEST(ZTextElementTest, FontFitStopsAtItsBounds)
{
    struct Case
    {
        const char* text;
        QSizeF size;
        int pixels;
    };
    // At 1 px the search ends even though the text still does not fit; in a box of 5000 a larger
    // letter would fit, but the size stops at 500.
    const Case cases[] = {
        {"a very long text that cannot fit", {4, 4}, 1}, {"x", {1, 1}, 1}, {"x", {5000, 5000}, 500}};
    for (const Case& c : cases) {
        ZTextElement element(QString::fromLatin1(c.text), nullptr);
        element.setFont(DejaVu(12));
        element.SetAutoFitFont(true);
        element.resize(c.size);
        EXPECT_EQ(element.font().pixelSize(), c.pixels) << c.text;
    }
}

TEST(ZTextElementTest, TextWithinFourPerMilleOfAFitKeepsItsFont)
{
    // A box slightly too small as well as slightly too large keeps the font:
    // only the tolerance leaves the first alone, since 20 px no longer fits.
    struct Case
    {
        double scale;
        int pixels;
        int measurements;
    };
    // Scales of 1.002 and 0.998 are off by two per mille, so one measurement settles them. 0.98 is
    // off by twenty: 20 px is too large, while 19 px needs only about 0.95 of the width.
    const Case cases[] = {{1.002, 20, 1}, {0.998, 20, 1}, {0.98, 19, 3}};
    for (const Case& c : cases) {
        ZTextElement element(QStringLiteral("Distance"), nullptr);
        element.setFont(DejaVu(20));
        // An empty rectangle and no flags give the text's natural size at 20 px, which the cases
        // then scale.
        const QRectF text = QFontMetricsF(element.font()).boundingRect(QRectF(), 0, element.GetText());
        element.SetAutoFitFont(true);
        element.resize(text.width() * c.scale, text.height() * c.scale);
        EXPECT_EQ(element.font().pixelSize(), c.pixels) << c.scale;
        EXPECT_LE(element.GetFitter().GetMeasurementCount(), c.measurements) << c.scale;
    }
}

TEST(ZTextElementTest, FitOfAHundredThousandCharactersTakesTheLargestFittingSize)
{
    QString text;
    text.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        text.append(QChar('0' + i % 10));
    const double width8 = QFontMetricsF(DejaVu(8)).horizontalAdvance(text);
    const double width9 = QFontMetricsF(DejaVu(9)).horizontalAdvance(text);
    // If both sizes were equally wide, no box could lie between them and the test would prove
    // nothing.
    ASSERT_LT(width8, width9);

    ZTextElement element(text, nullptr);
    element.setFont(DejaVu(12));
    element.SetAutoFitFont(true);
    // Halfway between the two widths 8 px fits and 9 px is about six per cent too wide, far beyond
    // the four per mille tolerance. The height of 100 leaves the width to decide.
    element.resize((width8 + width9) / 2, 100);
    EXPECT_EQ(element.font().pixelSize(), 8);
    EXPECT_TRUE(FitsIn(element));
    // The estimate from the first measurement lands next to the answer:
    // a text this long must not be measured size by size.
    EXPECT_LE(element.GetFitter().GetMeasurementCount(), 4);
}

TEST(ZTextElementTest, FontSizedInPointsIsEstimatedFromItsResolvedPixels)
{
    ZTextElement element(QStringLiteral("12.34"), nullptr);
    QFont points(QStringLiteral("DejaVu Sans"));
    // A font sized in points reports -1 as its pixelSize, so the search cannot take its starting
    // value from there.
    points.setPointSize(10);
    element.SetFont(points);
    element.SetAutoFitFont(true);
    element.resize(300, 120);
    const int fitted = element.font().pixelSize();
    EXPECT_GT(fitted, 60);
    EXPECT_TRUE(FitsIn(element));
    // Estimated from 1 px the fit would step up one pixel at a time.
    EXPECT_LE(element.GetFitter().GetMeasurementCount(), 10);
}

TEST(ZTextElementTest, HiddenElementDoesNotRefitOnResize)
{
    ZTextElement element(QStringLiteral("42"), nullptr);
    element.setFont(DejaVu(12));
    element.SetAutoFitFont(true);
    element.hide();
    element.resize(300, 200);
    EXPECT_EQ(element.font().pixelSize(), 12);
    element.show();
    // Showing the element does not make up for the missed fit; it takes the explicit FitFontToText
    // below.
    EXPECT_EQ(element.font().pixelSize(), 12);
    element.FitFontToText();
    EXPECT_GT(element.font().pixelSize(), 12);
}

TEST(ZTextElementTest, SizeHintsAndRangeRectangles)
{
    ZTextElement element(QStringLiteral("Speed"), nullptr);
    element.effectiveSizeHint(Qt::PreferredSize); // a cached hint must not survive the font change
    element.SetFont(DejaVu(14));
    const QRectF text =
        QFontMetricsF(element.font())
            .boundingRect(QRectF(), int(Qt::AlignHCenter | Qt::AlignVCenter), QStringLiteral("Speed"));
    // The preferred size is the text plus 4 in both directions.
    EXPECT_EQ(element.effectiveSizeHint(Qt::PreferredSize), QSizeF(text.width() + 4, text.height() + 4));
    // 16777215 is Qt's largest widget size, so in effect there is no upper limit.
    EXPECT_EQ(element.effectiveSizeHint(Qt::MaximumSize), QSizeF(16777215, 16777215));
    EXPECT_EQ(element.effectiveSizeHint(Qt::MinimumSize), QSizeF(0, 0));
    // A range whose start lies after its end gives an empty rectangle.
    EXPECT_TRUE(element.TextRangeRect(3, 1).isEmpty());
    EXPECT_EQ(element.TextRangeRect(0, 5), element.TextBoundingRect(QStringLiteral("Speed")));
    EXPECT_LT(element.TextRangeRect(0, 2).width(), element.TextRangeRect(0, 5).width());
}

TEST(ZTextElementTest, PaintsTheTextInItsColour)
{
    QGraphicsScene scene;
    // Made with new because the scene takes ownership and deletes it.
    auto* element = new ZTextElement(QStringLiteral("88"), nullptr);
    scene.addItem(element);
    element->setFont(DejaVu(40));
    element->SetColor(Qt::red);
    element->setGeometry(0, 0, 100, 60);
    QImage image(100, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Source and target are the same size, so one scene unit is one pixel.
    scene.render(&painter, QRectF(0, 0, 100, 60), QRectF(0, 0, 100, 60));
    painter.end();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Smoothed glyph edges blend with the white ground and have more green, so mainly the
            // solid inside of the strokes is counted.
            red += c.red() > 200 && c.green() < 80 ? 1 : 0;
        }
    // A loose lower bound, as the exact count depends on how the glyphs are rasterised.
    EXPECT_GT(red, 50);
}
