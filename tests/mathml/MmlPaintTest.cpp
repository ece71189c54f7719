// Painting a laid-out formula into an image: what is drawn where, in which
// colour and thickness: phantoms, fraction bars, radicals, table frames and
// rules, debug frames, stretched fences, text direction, error colour and
// backgrounds; and painting where nothing can be drawn.

#include "MmlTestSupport.h"

#include "MmlMtableNode.h"
#include "MmlRootBaseNode.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr int kMargin = 10;

bool isInk(QRgb pixel)
{
    return qGray(pixel) < 160;
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

class MmlPaint : public mmltest::DocumentFixture
{
protected:
    void TearDown() override { MmlDocument::setDrawFrames(false); }

    // Parses and paints the formula with its top-left corner at (kMargin, kMargin).
    QImage render(const QString& body, Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        parse(QStringLiteral("<math>") + body + QStringLiteral("</math>"));
        QImage image(document.size() + QSize(2 * kMargin, 2 * kMargin), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setLayoutDirection(direction);
        document.paint(&painter, QPoint(kMargin, kMargin));
        return image;
    }
    // A node's rectangle in the image.
    QRect onImage(const MmlNode* node) const { return node->deviceRect(); }

    static int countIf(const QImage& image, const QRect& area, bool (*test)(QRgb))
    {
        int count = 0;
        const QRect clipped = area & image.rect();
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            for (int x = clipped.left(); x <= clipped.right(); ++x)
                count += test(image.pixel(x, y));
        }
        return count;
    }
    // The bounding box of the ink in an area.
    static QRect inkBox(const QImage& image, const QRect& area)
    {
        QRect box;
        const QRect clipped = area & image.rect();
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            for (int x = clipped.left(); x <= clipped.right(); ++x) {
                if (isInk(image.pixel(x, y)))
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    }
};

TEST_F(MmlPaint, PhantomsLeaveAGapAndDrawNothing)
{
    const QImage image = render(QStringLiteral("<mi>a</mi><mphantom><mi>WWW</mi></mphantom><mi>b</mi>"));
    const MmlNode* phantom = find(Mml::MphantomNode);
    EXPECT_GT(phantom->ownRect().width(), 20);
    EXPECT_EQ(countIf(image, onImage(phantom), isInk), 0);
    // b comes after the gap.
    EXPECT_GT(onImage(find(Mml::MiNode, 2)).left(), onImage(phantom).right());
    EXPECT_GT(countIf(image, onImage(find(Mml::MiNode, 2)), isInk), 0);
}

TEST_F(MmlPaint, FractionBarThickness)
{
    const struct
    {
        const char* thickness; // "" for none given
        int rows;
    } cases[] = {
        {"", 1},      {"0", 0},   {"00", 0},   {"0.0", 0},  {"0em", 0},
        {"thick", 3}, {"3px", 3}, {"oops", 1}, {"-1px", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thickness);
        const QString attribute =
            *c.thickness ? QStringLiteral(" linethickness=\"%1\"").arg(QLatin1String(c.thickness))
                         : QString();
        const QImage image =
            render(QStringLiteral("<mfrac%1><mi>aaaa</mi><mi>bbbb</mi></mfrac>").arg(attribute));
        const MmlNode* frac = find(Mml::MfracNode);
        // The bar's ink in the column just inside its left end, where no
        // letter reaches.
        const QRect frame = onImage(frac);
        const QRect column(frame.left() + 1, frame.top(), 1, frame.height());
        EXPECT_EQ(countIf(image, column, isInk), c.rows);
    }
    // A huge thickness is clamped and painted without trouble.
    render(QStringLiteral("<mfrac linethickness=\"1e9px\"><mi>a</mi><mi>b</mi></mfrac>"));
}

TEST_F(MmlPaint, RadicalSignKeepsItsSizeAndItsBarRunsToTheRightEdge)
{
    QString tall = QStringLiteral("<mi>x</mi>");
    for (int i = 0; i < 3; ++i)
        tall = QStringLiteral("<mfrac>") + tall + QStringLiteral("<mi>y</mi></mfrac>");
    const QImage image = render(QStringLiteral("<msqrt>") + tall + QStringLiteral("</msqrt>"));
    const auto* sqrt = static_cast<const MmlRootBaseNode*>(find(Mml::MsqrtNode));
    const QRect own = onImage(sqrt);
    const QRect base = onImage(sqrt->firstChild());
    // The sign, left of the base: its natural height, far less than the base's.
    const QRect sign = inkBox(image, QRect(own.left(), own.top(), base.left() - own.left(), own.height()));
    ASSERT_FALSE(sign.isEmpty());
    QFontMetrics metrics(sqrt->font());
    EXPECT_LE(sign.height(), metrics.boundingRect(QChar(0x221A)).height() + 1);
    EXPECT_LT(sign.height(), base.height() / 2);
    // The bar on the radical's top row, from the sign to the right edge.
    int row = own.top();
    EXPECT_GT(countIf(image, QRect(base.left(), row, base.width(), 1), isInk), base.width() - 2);
    EXPECT_TRUE(isInk(image.pixel(own.right(), row)));

    // With a wide index the sign stays at the radical's corner: its stroke
    // meets the bar just left of the base, below the bar's row.
    const QImage rooted =
        render(QStringLiteral("<mroot><mi>x</mi><mrow><mi>n</mi><mo>+</mo><mn>1</mn></mrow></mroot>"));
    const auto* root = static_cast<const MmlRootBaseNode*>(find(Mml::MrootNode));
    const QRect radicalBase = onImage(root->firstChild());
    const QRect index = onImage(root->lastChild());
    const int barRow = radicalBase.top() - int(0.1 * radicalBase.height());
    ASSERT_LT(index.right(), radicalBase.left() - 3);
    EXPECT_GT(
        countIf(rooted, QRect(radicalBase.left() - 3, barRow + 1, 3, radicalBase.bottom() - barRow), isInk),
        0);
}

TEST_F(MmlPaint, TableFrameAndColumnRules)
{
    const QImage image =
        render(QStringLiteral("<mtable frame=\"dashed\" columnlines=\"solid none\">") +
               QStringLiteral("<mtr><mtd><mn>1</mn></mtd><mtd><mn>2</mn></mtd><mtd><mn>3</mn></mtd></mtr>")
                   .repeated(3) +
               QStringLiteral("</mtable>"));
    const auto* table = static_cast<const MmlMtableNode*>(find(Mml::MtableNode));
    const QRect own = onImage(table);
    const QPoint origin = own.topLeft() - table->ownRect().topLeft(); // the table's origin on the image
    const int spacing = table->columnSpacing();
    const QVector<int> widths = table->columnWidths();
    const int top = origin.y() - table->contentHeight() / 2;
    const int height = table->contentHeight();

    // A dashed frame: ink and gaps along its top edge.
    const int topInk = countIf(image, QRect(own.left(), own.top(), own.width(), 1), isInk);
    EXPECT_GT(topInk, own.width() / 4);
    EXPECT_LT(topInk, own.width() - 4);
    // A solid rule after the first column, none after the second.
    const int first = origin.x() + widths[0] + spacing / 2;
    const int second = origin.x() + widths[0] + widths[1] + spacing + spacing / 2;
    EXPECT_EQ(countIf(image, QRect(first, top + 1, 1, height - 2), isInk), height - 2);
    EXPECT_EQ(countIf(image, QRect(second, top + 1, 1, height - 2), isInk), 0);
}

TEST_F(MmlPaint, DebugFramesOnEveryNodeButFractionsRadicalsTablesAndPhantoms)
{
    MmlDocument::setDrawFrames(true);
    const QImage image = render(QStringLiteral("<mi>x</mi><mfrac><mi>a</mi><mi>b</mi></mfrac>"
                                               "<mtable><mtr><mtd><mi>c</mi></mtd></mtr></mtable>"));
    // The identifier's frame is red, its axis dotted.
    const QRect mi = onImage(find(Mml::MiNode));
    EXPECT_TRUE(isRed(image.pixel(mi.left(), mi.top())));
    EXPECT_TRUE(isRed(image.pixel(mi.left(), mi.bottom())));
    const QPoint axis = mi.topLeft() - find(Mml::MiNode)->ownRect().topLeft();
    const int axisRed = countIf(image, QRect(mi.left(), axis.y(), mi.width(), 1), isRed);
    EXPECT_GT(axisRed, 0);
    EXPECT_LT(axisRed, mi.width());
    // The fraction's own frame (its left edge, 2 pixels outside its parts)
    // is not drawn; the parts' frames are.
    // (The rows around it draw their own frames and axis across that column:
    // their top and bottom rows and the axis are left out.)
    const QRect frac = onImage(find(Mml::MfracNode));
    const int fracAxis = frac.top() - find(Mml::MfracNode)->ownRect().top();
    EXPECT_EQ(countIf(image, QRect(frac.left(), frac.top() + 1, 1, fracAxis - frac.top() - 1), isRed), 0);
    EXPECT_EQ(countIf(image, QRect(frac.left(), fracAxis + 1, 1, frac.bottom() - fracAxis - 1), isRed), 0);
    EXPECT_GT(countIf(image, onImage(find(Mml::MiNode, 1)), isRed), 0);
    // Nor the table's: its left edge lies outside its cells.
    const QRect table = onImage(find(Mml::MtableNode));
    const int tableAxis = table.top() - find(Mml::MtableNode)->ownRect().top();
    EXPECT_EQ(countIf(image, QRect(table.left(), table.top() + 1, 1, tableAxis - table.top() - 1), isRed), 0);

    MmlDocument::setDrawFrames(false);
    const QImage plain = render(QStringLiteral("<mi>x</mi>"));
    EXPECT_EQ(countIf(plain, plain.rect(), isRed), 0);
}

TEST_F(MmlPaint, StretchedFenceIsDrawnScaled)
{
    const QImage plain = render(QStringLiteral("<mo>(</mo><mi>a</mi>"));
    const QRect natural = inkBox(plain, onImage(find(Mml::MoNode)));
    const QImage image = render(QStringLiteral(
        "<mrow><mo>(</mo><mfrac><mfrac><mi>a</mi><mi>b</mi></mfrac><mi>c</mi></mfrac></mrow>"));
    const MmlNode* fence = find(Mml::MoNode);
    const QRect stretched = inkBox(image, onImage(fence).adjusted(0, -4, 0, 4));
    EXPECT_GT(stretched.height(), natural.height() * 1.5);
}

TEST_F(MmlPaint, BuilderTextDrawsLeftToRightUnderARightToLeftPainter)
{
    const QString formula = QStringLiteral("<mi>a(b</mi><mfenced><mi>c</mi></mfenced>");
    const QImage leftToRight = render(formula, Qt::LeftToRight);
    const QImage rightToLeft = render(formula, Qt::RightToLeft);
    EXPECT_EQ(leftToRight, rightToLeft);
    // Text inside an inferred row keeps the painter's direction.
    const QString inferred = QStringLiteral("<msqrt>a(b<mi>c</mi></msqrt>");
    EXPECT_NE(render(inferred, Qt::LeftToRight), render(inferred, Qt::RightToLeft));
}

TEST_F(MmlPaint, ColoursAndBackgrounds)
{
    const QImage image = render(QStringLiteral("<merror><mi mathcolor=\"blue\">W</mi></merror>"
                                               "<mstyle mathbackground=\"#00ff00\"><mi>m</mi></mstyle>"));
    const QRect error = onImage(find(Mml::MiNode));
    EXPECT_GT(countIf(image, error, isRed), 4);
    // The background fills the rectangle under the letter: no white is left.
    const QRect filled = onImage(find(Mml::MiNode, 1));
    int white = 0;
    int green = 0;
    for (int y = filled.top(); y <= filled.bottom(); ++y) {
        for (int x = filled.left(); x <= filled.right(); ++x) {
            white += image.pixel(x, y) == qRgb(255, 255, 255);
            green += image.pixel(x, y) == qRgb(0, 255, 0);
        }
    }
    EXPECT_EQ(white, 0);
    EXPECT_GT(green, filled.width() * filled.height() / 4);
}

TEST_F(MmlPaint, NothingToPaintOnIsHandled)
{
    parse("<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>");
    QImage null;
    QPainter inactive(&null); // cannot begin on a null image
    document.paint(&inactive, QPoint(0, 0));
    document.paint(nullptr, QPoint(0, 0));
    QImage tiny(1, 1, QImage::Format_ARGB32);
    QPainter painter(&tiny);
    document.paint(&painter, QPoint(-500, -500));
    parse("<math><mi></mi><mo></mo><mrow/></math>");
    document.paint(&painter, QPoint(0, 0));
    EXPECT_EQ(document.size(), QSize(0, 0));
}

} // namespace
