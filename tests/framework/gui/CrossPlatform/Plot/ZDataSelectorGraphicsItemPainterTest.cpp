/*
 * Checks when the painter draws a frame, text and a left icon. The frame rules run as a table of
 * label states, the text is checked by painting into an image and counting dark pixels, and the
 * icon by asking the painter directly. The painter answers from the label's current state, so one
 * painter serves before and after a change.
 */
#include "ZDataSelectorTestSupport.h"

#include "Plot/ZDataSelectorGraphicsItemPainter.h"

#include <QImage>
#include <QPainter>

namespace {

// One row of the frame table: four label settings, then the expected answer. Rows are filled by
// position, so swapping two of the bools still compiles but tests something else. The name becomes
// part of the test's name, so it must be unique and hold no spaces or punctuation.
struct FrameCase
{
    const char* name;
    bool bound;
    bool hovered;
    bool alwaysFrame;
    bool customText;
    bool framed;
};

class SelectorFrameTest : public SelectorFixture, public ::testing::WithParamInterface<FrameCase>
{
};

// How many dark pixels the label paints into a white image of its size.
int DarkPixelsPainted(const ZDataSelectorGraphicsItemPainter& painter, const QSizeF& size)
{
    QImage image(size.toSize(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; without the fill the count would be random.
    image.fill(Qt::white);
    QPainter p(&image);
    // The scene clips every item it draws; the painter keeps within it.
    p.setClipRect(image.rect());
    painter.Paint(p);
    p.end();
    // A pixel is dark when its grey value is below 128: white gives 255 and is skipped, black
    // gives 0 and counts, and faint smoothed glyph edges drop out.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

} // namespace

TEST_P(SelectorFrameTest, FrameShowsWhereThePersonCanPickOrNothingIsShown)
{
    const FrameCase& c = GetParam();
    if (c.bound)
        Bind(0, AddColumn(QStringLiteral("Position"), QStringLiteral("m")));
    m_label->SetAlwaysShowFrame(c.alwaysFrame);
    m_label->SetCustomTextDisplayFlag(c.customText);
    // With the unit shown the label's centre belongs to no zone, so the unit is hidden before
    // hovering.
    if (c.hovered) {
        m_label->SetShowUnits(false);
        Hover(Centre());
    }
    ZDataSelectorGraphicsItemPainter painter(*m_label);
    EXPECT_EQ(painter.DrawsFrame(), c.framed);
}

// The rows follow one rule: a frame is drawn if it is always on, or if there is no custom text and
// the label is hovered or unbound. AlwaysFramed has custom text and still gets its frame, because
// the first condition wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectorFrameTest,
    ::testing::Values(FrameCase{"BoundAndIdle", true, false, false, false, false},
                      FrameCase{"BoundAndHovered", true, true, false, false, true},
                      FrameCase{"HoveredCustomText", true, true, false, true, false},
                      FrameCase{"AlwaysFramed", true, false, true, true, true},
                      FrameCase{"NothingBound", false, false, false, false, true},
                      FrameCase{"NothingBoundCustomText", false, false, false, true, false}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

using SelectorPainterTest = SelectorFixture;

TEST_F(SelectorPainterTest, TextIsPaintedOnlyWhenTheLabelOffersSomething)
{
    Bind(0, AddColumn(QStringLiteral("Position"), QStringLiteral("m")));
    ZDataSelectorGraphicsItemPainter painter(*m_label);
    // Without a frame, its lines can't be mistaken for text in the pixel count below.
    ASSERT_FALSE(painter.DrawsFrame());
    EXPECT_GT(DarkPixelsPainted(painter, m_label->size()), 20) << "the measurement's name";
    m_label->SetMeasurementSelectionEnabled(false);
    m_label->SetUnitSelectionEnabled(false);
    EXPECT_EQ(DarkPixelsPainted(painter, m_label->size()), 0);
}

TEST_F(SelectorPainterTest, RunSymbolIsALeftIconOnlyWhenShown)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeNamedRun* run = column->AddRun(QStringLiteral("Run 1"));
    m_bundle.inputs[0].dataSetSource = true;
    Bind(0, column, run);
    ZDataSelectorGraphicsItemPainter painter(*m_label);
    EXPECT_FALSE(painter.DrawsLeftIcon());
    // Binding a run isn't enough for the icon; this flag alone changes the answer.
    m_label->SetShowDataSetSymbol(true);
    EXPECT_TRUE(painter.DrawsLeftIcon());
}
