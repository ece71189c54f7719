/*
 * Checks what an axis draws and how its ticks and labels are laid out. Some tests paint the axis
 * into an image and read pixels; others take the tick lines from ComputeTickLines, hand the major
 * ones to LayoutLabels and compare the resulting boxes and texts. Most set a unit range first,
 * because the division size and the first major value are read from the axis afterwards. The last
 * ones cover the axis thickness, the reports to the size container and unusable division sizes.
 */
#include "AxisTestSupport.h"

#include "Plot/ZAxisTickLayout.h"
#include "support/TestPicture.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Calls paint directly, with neither style option nor widget, so drawing has to manage without
// both. The image has the axis's own size, so item coordinates are pixel coordinates.
QImage Render(ZLinearAxis& axis)
{
    QImage image(axis.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    axis.paint(&painter, nullptr, nullptr);
    return image;
}

// Whether any pixel of the column range [x - 1, x + 1] at row y is the grid
// grey (192) rather than white or the lighter minor grey.
bool MajorTickAt(const QImage& image, double x, int y)
{
    // Three columns allow for rounding of the tick position: x = 100.4 looks at 99, 100 and 101.
    // Columns outside the image are skipped, since pixel() needs a valid position.
    for (int column = int(std::floor(x)) - 1; column <= int(std::floor(x)) + 1; ++column) {
        if (column < 0 || column >= image.width())
            continue;
        if (qGray(image.pixel(column, y)) < 215)
            return true;
    }
    return false;
}

bool IsFocusBlue(QRgb pixel)
{
    // Plain white has full blue too, so red and green must also be lowered: 255, 255, 255 fails on
    // red.
    return qBlue(pixel) > 240 && qRed(pixel) < 225 && qGreen(pixel) < 235;
}

class AxisDrawingTest : public ::testing::Test
{
protected:
    QString SavePicture(const QImage& image, const QString& name)
    {
        return SaveTestPicture(image, name, m_folder);
    }
    // Each test gets a fresh folder, which is deleted with its contents when the fixture goes.
    QTemporaryDir m_folder;
};

// Where a label's text lands inside its box.
QRectF TextPlace(const QFontMetricsF& metrics, const ZAxisTickLayout::Label& label)
{
    // A label's box can be wider than its text, so overlap has to be judged on the text. The text
    // rectangle starts centred in the box and then moves to the left or right edge if the
    // alignment asks for it.
    QRectF text(QPointF(), QSizeF(metrics.horizontalAdvance(label.text), metrics.height()));
    text.moveCenter(label.box.center());
    if (label.alignment & Qt::AlignLeft)
        text.moveLeft(label.box.left());
    if (label.alignment & Qt::AlignRight)
        text.moveRight(label.box.right());
    return text;
}

} // namespace

TEST_F(AxisDrawingTest, HorizontalAxisDrawsAMajorTickAtEveryMajorValueAndAFocusFrameOnlyWithFocus)
{
    QGraphicsScene scene;
    auto axis = MakeAxis(true, 400);
    // Focus belongs to a scene, so the axis has to be in one for the second half of the test.
    scene.addItem(axis.get());
    ASSERT_TRUE(axis->SetUnitRange(0, 20));
    const ZLinearScaleValues& values = axis->GetScaleValues();

    QImage image = Render(*axis);
    SavePicture(image, QStringLiteral("axis-horizontal.png"));
    int ticks = 0;
    for (double v = values.GetFirstMajorDivisionValue(); v <= axis->GetMaximum();
         v += values.GetMajorDivisionSize()) {
        const double x = axis->ValueToPosition(v);
        if (x > image.width() - 1)
            break; // on the far edge, outside the picture
        EXPECT_TRUE(MajorTickAt(image, x, 3)) << "no tick at " << v;
        ++ticks;
    }
    // Makes sure the loop really looked at ticks; with none visited it would pass without a check.
    EXPECT_GE(ticks, 4);
    // Between two major ticks there is no major grey.
    const double middle =
        axis->ValueToPosition(values.GetFirstMajorDivisionValue() + values.GetMajorDivisionSize() / 2);
    // A minor tick may stand at the midpoint, but its lighter grey stays at 215 or above.
    EXPECT_GE(qGray(image.pixel(int(middle) + 1, 5)), 215);
    EXPECT_FALSE(IsFocusBlue(image.pixel(2, 20)));

    // No window shows this scene, so it is activated by hand. An item reports focus only while its
    // scene is active.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&scene, &activate);
    axis->setFocus();
    ASSERT_TRUE(axis->hasFocus());
    image = Render(*axis);
    SavePicture(image, QStringLiteral("axis-horizontal-focus.png"));
    EXPECT_TRUE(IsFocusBlue(image.pixel(2, 20))) << std::hex << image.pixel(2, 20);
    // The axis belongs to the smart pointer, so the scene must give it up first.
    scene.removeItem(axis.get());
}

TEST_F(AxisDrawingTest, VerticalAxisTicksAndLabelsStayInside)
{
    auto axis = MakeAxis(false, 300);
    // Both ends lie between major values, so the list of major lines also holds a tick beyond the
    // end of the axis.
    ASSERT_TRUE(axis->SetUnitRange(-0.3, 9.7));
    const QImage image = Render(*axis);
    SavePicture(image, QStringLiteral("axis-vertical.png"));
    const QRectF r = axis->GetAxisRect();
    QList<QLineF> major, minor;
    axis->ComputeTickLines(major, minor);
    int inside = 0;
    for (const QLineF& line : major) {
        // A tick up to 2 pixels past either end still counts as inside and is expected to have a
        // label.
        if (line.y1() > r.top() - 2 && line.y1() < r.bottom() + 2)
            ++inside;
        if (line.y1() >= 0 && line.y1() < image.height()) {
            // Vertical ticks reach the right edge of the axis, so the pixel 3 to the left of it
            // must be major grey.
            EXPECT_LT(qGray(image.pixel(int(r.right()) - 3, int(line.y1()))), 215) << line.y1();
        }
    }
    // Without a tick outside, the equal counts below would not show that such a tick goes without
    // a label.
    ASSERT_LT(inside, major.size()) << "the first tick lies below the axis";
    EXPECT_EQ(axis->GetLabelRectangles().size(), inside);
    for (const QRectF& box : axis->GetLabelRectangles()) {
        // Labels keep 3 pixels from the top and bottom ends; 1e-9 only absorbs rounding.
        EXPECT_GE(box.top(), r.top() + 3 - 1e-9);
        EXPECT_LE(box.bottom(), r.bottom() - 3 + 1e-9);
        // The right side of a box must leave room for the major tick and the gap between tick and
        // label.
        EXPECT_LE(box.right(), r.right() - axis->GetLabelGap() - axis->GetMajorTickLength() + 1e-9);
    }
}

TEST_F(AxisDrawingTest, HorizontalLabelsArePushedInsideAndOutsideTicksGetNone)
{
    auto axis = MakeAxis(true, 300);
    ASSERT_TRUE(axis->SetUnitRange(-0.5, 9.5));
    // The image itself is not needed. Painting comes first so that the label rectangles read below
    // belong to this range.
    Render(*axis);
    const QRectF r = axis->GetAxisRect();
    QList<QLineF> major, minor;
    axis->ComputeTickLines(major, minor);
    int inside = 0;
    // Each comparison adds 1 or 0, with the same allowance of 2 pixels as on the vertical axis.
    for (const QLineF& line : major)
        inside += line.x1() > r.left() - 2 && line.x1() < r.right() + 2;
    EXPECT_LT(inside, major.size());
    ASSERT_EQ(axis->GetLabelRectangles().size(), inside);
    // Labels centred on ticks near the ends would stick out, so the first and last ones show
    // whether they were pushed in to the 3 pixel margin.
    EXPECT_GE(axis->GetLabelRectangles().first().left(), r.left() + 3 - 1e-9);
    EXPECT_LE(axis->GetLabelRectangles().last().right(), r.right() - 3 + 1e-9);
}

TEST_F(AxisDrawingTest, LabelTextsNeverRunIntoEachOther)
{
    // Labels pushed inside near the ends came over their neighbours' texts
    // ("950" and "1000" drawn over each other on a 1,000-pixel axis).
    struct Case
    {
        bool horizontal;
        double length;
        double minimum;
        double maximum;
    };
    const Case cases[] = {{true, 1000, 0, 1000},   {true, 300, 0, 1000},     {true, 250, 0, 12345.678},
                          {true, 400, -0.5, 9.5},  {true, 180, -1e6, 3e6},   {false, 120, 0, 1000},
                          {false, 300, -7, 7},     {false, 90, -1e-3, 1e-3}};
    for (const Case& c : cases) {
        auto axis = MakeAxis(c.horizontal, c.length);
        ASSERT_TRUE(axis->SetUnitRange(c.minimum, c.maximum));
        Render(*axis);
        QList<QLineF> major, minor;
        axis->ComputeTickLines(major, minor);
        // Asks for the layout itself, because the check needs each label's text and alignment as
        // well as its box.
        const QList<ZAxisTickLayout::Label> labels = ZAxisTickLayout::LayoutLabels(*axis, major);
        const std::string name = (c.horizontal ? "horizontal " : "vertical ") + std::to_string(c.length) +
                                 " px, " + std::to_string(c.minimum) + " to " + std::to_string(c.maximum);
        // An empty layout would pass the loop below without comparing anything.
        ASSERT_FALSE(labels.isEmpty()) << name;
        const QFontMetricsF metrics(axis->GetFont());
        // Not valid until the first label is stored, so the first comparison is skipped. After
        // that each text is checked against the one before it.
        QRectF last;
        for (const ZAxisTickLayout::Label& label : labels) {
            const QRectF text = TextPlace(metrics, label);
            EXPECT_FALSE(last.isValid() && last.intersects(text))
                << name << ": \"" << label.text.toStdString() << "\" runs into the label before";
            last = text;
        }
    }
}

// A range whose ends are major values labels both ends, at every length
// (the game's axes after a new layout, a snapshot or a print lost the top
// "2.0" of 0.1 to 2.0).
TEST_F(AxisDrawingTest, VerticalEndsOnMajorValuesAreLabelled)
{
    struct Case
    {
        double length;
        double minimum;
        double maximum;
    };
    // The short ones crowd: inner labels give way, the ends stay (a game
    // window of 640 x 480 showed "-0.1" at the bottom and no top label).
    const Case cases[] = {{480, 0.0, 2.0},  {300, 0.0, 2.0},  {200, 0.0, 2.0},  {480, -2.0, 2.0},
                          {300, 0.0, 10.0}, {480, 0.1, 2.0},  {150, -0.1, 2.0}, {120, -0.1, 0.1},
                          {90, 0.0, 2.0},   {60, -1.0, 1.0}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.length) + " px, " + std::to_string(c.minimum) + " to " +
                                 std::to_string(c.maximum);
        auto axis = MakeAxis(false, c.length);
        ASSERT_TRUE(axis->SetUnitRange(c.minimum, c.maximum)) << name;
        // May change the division size, so it has to run before the size and the tick lines are
        // read.
        axis->ChooseDivisionsForLabels();
        const ZLinearScaleValues& values = axis->GetScaleValues();
        const double size = values.GetMajorDivisionSize();
        // The major values at or inside the ends.
        const double low = std::ceil(c.minimum / size - 1e-9) * size;
        // With a step of 0.5, the range -0.1 to 2.0 gives a low of 0 (ceil of -0.2) and a high of
        // 2.0 (floor of 4). The 1e-9 keeps a quotient that rounding left just beside a whole
        // number on that number.
        const double high = std::floor(c.maximum / size + 1e-9) * size;
        QList<QLineF> major, minor;
        axis->ComputeTickLines(major, minor);
        QStringList texts;
        for (const ZAxisTickLayout::Label& label : ZAxisTickLayout::LayoutLabels(*axis, major))
            texts << label.text;
        ASSERT_FALSE(texts.isEmpty()) << name;
        const std::string shown = name + ": " + texts.join(' ').toStdString();
        // Labels come in rising order of value, so the first text belongs to the bottom end and
        // the last to the top. They are compared as numbers, within a millionth of a step, so the
        // way they are written does not matter.
        EXPECT_NEAR(texts.first().toDouble(), low, size * 1e-6) << shown;
        EXPECT_NEAR(texts.last().toDouble(), high, size * 1e-6) << shown;
    }
}

// Crowded labels thin from the inside: both ends stay, no two texts touch,
// and what is left out lies between labels that are kept.
TEST_F(AxisDrawingTest, CrowdedLabelsKeepBothEndsAndLeaveOutInnerOnes)
{
    struct Case
    {
        bool horizontal;
        double length;
        double minimum;
        double maximum;
    };
    // Short vertical axes crowd (a horizontal one chooses its divisions by
    // its labels' widths and rarely does).
    const Case cases[] = {{false, 120, -0.1, 2.0}, {false, 100, 0.0, 10.0}, {false, 90, -1.0, 1.0}};
    for (const Case& c : cases) {
        const std::string name = (c.horizontal ? "horizontal " : "vertical ") + std::to_string(c.length) +
                                 " px, " + std::to_string(c.minimum) + " to " + std::to_string(c.maximum);
        auto axis = MakeAxis(c.horizontal, c.length);
        ASSERT_TRUE(axis->SetUnitRange(c.minimum, c.maximum)) << name;
        QList<QLineF> major, minor;
        axis->ComputeTickLines(major, minor);
        const QRectF r = axis->GetAxisRect();
        // The texts of all ticks that could have a label, in the same order as the layout, to
        // compare with what was kept.
        QStringList candidates;
        const ZLinearScaleValues& values = axis->GetScaleValues();
        for (int k = 0; k < major.size(); ++k) {
            const double at = c.horizontal ? major[k].x1() : major[k].y1();
            const double from = c.horizontal ? r.left() : r.top();
            const double to = c.horizontal ? r.right() : r.bottom();
            // Uses the same allowance of 2 pixels past the ends as the tests above. The flag
            // passed to LabelText can be true only for the first candidate of a horizontal axis,
            // so it stays false for these vertical cases.
            if (at > from - 2 && at < to + 2)
                candidates << axis->LabelText(values.GetFirstMajorDivisionValue() +
                                                  k * values.GetMajorDivisionSize(),
                                              c.horizontal && candidates.isEmpty());
        }
        const QList<ZAxisTickLayout::Label> labels = ZAxisTickLayout::LayoutLabels(*axis, major);
        QStringList texts;
        for (const ZAxisTickLayout::Label& label : labels)
            texts << label.text;
        const std::string shown = name + ": " + texts.join(' ').toStdString() + " of " +
                                  candidates.join(' ').toStdString();
        // With fewer than three candidates there would be no inner label to leave out.
        ASSERT_GE(candidates.size(), 3) << shown;
        // Proves that the case is really crowded; if all labels fitted, the checks on the ends
        // would say little.
        ASSERT_LT(texts.size(), candidates.size()) << "crowded: " << shown;
        // Two labels must remain so that the first and the last can be different ones.
        ASSERT_GE(texts.size(), 2) << shown;
        EXPECT_EQ(texts.first(), candidates.first()) << shown;
        EXPECT_EQ(texts.last(), candidates.last()) << shown;
        const QFontMetricsF metrics(axis->GetFont());
        QRectF before;
        for (const ZAxisTickLayout::Label& label : labels) {
            const QRectF text = TextPlace(metrics, label);
            EXPECT_FALSE(before.isValid() && before.intersects(text))
                << shown << ": \"" << label.text.toStdString() << "\" covers the label before";
            before = text;
        }
    }
}

TEST_F(AxisDrawingTest, HiddenScaleValuesDrawNeitherLabelsNorTicks)
{
    auto axis = MakeAxis(true, 300);
    ASSERT_TRUE(axis->SetUnitRange(0, 10));
    // Switches off the ticks along with the labels, although the division settings are not
    // touched.
    axis->SetShowScaleValues(false);
    const QImage image = Render(*axis);
    SavePicture(image, QStringLiteral("axis-hidden.png"));
    EXPECT_TRUE(axis->GetLabelRectangles().isEmpty());
    // Looks at the whole image, so a stray line anywhere is found. ASSERT ends the test at the
    // first coloured pixel instead of reporting each of them.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST_F(AxisDrawingTest, ThicknessNeverDropsBelowFifteen)
{
    struct Case
    {
        bool horizontal;
        bool scaleValues;
        bool major;
        bool minor;
    };
    // The first two cases hide the scale values and must give exactly 15, even with both kinds of
    // division shown. The other two only have 15 as their lower limit.
    const Case cases[] = {{true, false, false, false},
                          {false, false, true, true},
                          {true, true, false, false},
                          {false, true, true, false}};
    for (const Case& c : cases) {
        auto axis = MakeAxis(c.horizontal, 300);
        axis->SetShowScaleValues(c.scaleValues);
        axis->SetShowMajorDivisions(c.major);
        axis->SetShowMinorDivisions(c.minor);
        const double thickness = ZAxisTickLayout::Thickness(*axis);
        EXPECT_GE(thickness, 15.0);
        if (!c.scaleValues) {
            EXPECT_EQ(thickness, 15.0);
        }
    }
    auto axis = MakeAxis(false, 300);
    // On a vertical axis the labels lie across it, so long numbers make it thicker.
    ASSERT_TRUE(axis->SetUnitRange(-123456, 654321));
    EXPECT_GT(ZAxisTickLayout::Thickness(*axis), 40.0) << "wide labels need room";
}

TEST_F(AxisDrawingTest, SizeContainerIsToldOnlyWhenTheThicknessChanges)
{
    RecordingSizeContainer container;
    auto axis = MakeAxis(false, 300, nullptr, &container);
    // Gives the axis the thickness it asks for, so the report below has no change to pass on.
    axis->resize(ZAxisTickLayout::Thickness(*axis), 300);
    // Drops what creating and resizing the axis may have reported.
    container.vertical.clear();
    axis->ReportSizeToContainer();
    EXPECT_TRUE(container.vertical.isEmpty());
    // The longer numbers change the thickness, and setting the range has to report that without a
    // call to ReportSizeToContainer.
    ASSERT_TRUE(axis->SetUnitRange(-1234567, 7654321));
    EXPECT_FALSE(container.vertical.isEmpty());
    // A vertical axis must not turn up in the container's horizontal list.
    EXPECT_TRUE(container.horizontal.isEmpty());
}

TEST_F(AxisDrawingTest, DocumentDivisionSizesDoNotRunTheTickLoopsAway)
{
    // Sizes that a loop adding one division at a time cannot use: 0 never gets any further, -2
    // runs the wrong way, and 1e-12 needs 10,000,000,000,000 steps for a range of 10.
    for (double size : {0.0, 1e-12, double(NAN), -2.0, 1e-300}) {
        auto axis = MakeAxis(true, 300);
        ZScaleState state = axis->GetScaleState();
        state.divisionSize = size;
        // The count is out of proportion as well, so it cannot serve as a limit for the loops
        // either.
        state.majorCount = 1e9;
        axis->SetScaleState(state);
        QList<QLineF> major, minor;
        axis->ComputeTickLines(major, minor);
        EXPECT_LE(major.size(), 31) << size;
        // Nothing is compared here; the point is that painting with this state comes to an end.
        Render(*axis);
        auto vertical = MakeAxis(false, 300);
        vertical->SetScaleState(state);
        // The lists still hold the horizontal axis's lines. If the call added to them instead of
        // starting afresh, both sets would count towards the limit of 31.
        vertical->ComputeTickLines(major, minor);
        EXPECT_LE(major.size(), 31) << size;
        Render(*vertical);
    }
}
