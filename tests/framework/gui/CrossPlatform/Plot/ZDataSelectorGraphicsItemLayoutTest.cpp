/*
 * Checks how the layout object turns the label's icon, font and text into sizes and rectangles.
 * Each test binds a fake column to m_label and builds a ZDataSelectorGraphicsItemLayout on that
 * label. Changes made to the label afterwards must show up in the next query, so the layout has to
 * read the label's live state instead of values taken when it was built.
 */
#include "ZDataSelectorTestSupport.h"

#include "Plot/ZDataSelectorGraphicsItemLayout.h"
#include "Plot/ZTextItemWidget.h"

#include <QFontMetricsF>
#include <cmath>

namespace {

// QPixmap needs a running QGuiApplication, so call this from inside a test and not from a static
// initialiser. Expected widths come from the label's GetIconSize(), not from these 16 pixels.
QIcon LayoutTestIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

} // namespace

using SelectorLayoutTest = SelectorFixture;

// The steps build on each other: every expectation relies on the flags the earlier ones left set,
// so reordering them changes the results.
TEST_F(SelectorLayoutTest, IconSpaceIsKeptOnlyForAShownRunSymbolOrAMissingSensor)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeNamedRun* run = column->AddRun(QStringLiteral("Run 1"));
    m_bundle.inputs[0].dataSetSource = true;
    Bind(0, column, run);
    ZDataSelectorGraphicsItemLayout layout(*m_label);
    const int icon = m_label->GetIconSize().width();
    EXPECT_EQ(layout.IconSpace(), 0) << "no icon";

    m_label->SetIcon(LayoutTestIcon());
    EXPECT_EQ(layout.IconSpace(), 0) << "a measurement label of a present column";
    m_label->SetRunSelectionEnabled(true); // shows the run's name and symbol
    EXPECT_EQ(layout.IconSpace(), icon + ZDataSelectorGraphicsItemLayout::kIconGap);
    m_label->SetShowDataSetName(false);
    EXPECT_EQ(layout.IconSpace(), icon) << "the symbol alone needs no gap";
    m_label->SetShowDataSetSymbol(false);
    EXPECT_EQ(layout.IconSpace(), 0);
    // The symbol is switched on again so that the zero below can come only from the vertical
    // orientation.
    m_label->SetShowDataSetSymbol(true);
    m_label->SetOrientation(ZDataSelectorGraphicsItem::Vertical, false);
    EXPECT_EQ(layout.IconSpace(), 0) << "a vertical run label keeps no room";
}

TEST_F(SelectorLayoutTest, OnlyThePreferredSizeFollowsTheText)
{
    Bind(0, AddColumn(QStringLiteral("Position"), QStringLiteral("m")));
    ZDataSelectorGraphicsItemLayout layout(*m_label);
    EXPECT_EQ(layout.SizeHint(Qt::MinimumSize, QSizeF()), QSizeF(0, 0));
    EXPECT_GT(layout.SizeHint(Qt::MaximumSize, QSizeF()).width(), 1e6);
    const QSizeF shortText = layout.SizeHint(Qt::PreferredSize, QSizeF());
    m_label->SetLabelText(QStringLiteral("A much longer measurement name (m)"));
    const QSizeF longText = layout.SizeHint(Qt::PreferredSize, QSizeF());
    EXPECT_GT(longText.width(), shortText.width());
    // Both texts take a single line, so the height depends on the font and not on the length.
    EXPECT_EQ(longText.height(), shortText.height());
    const QFontMetricsF metrics(m_label->font());
    EXPECT_GE(longText.width(),
              metrics.horizontalAdvance(QStringLiteral("A much longer measurement name (m)")));
}

TEST_F(SelectorLayoutTest, WrappedTextFramesOnlyItsOwnWidthCentredInTheLabel)
{
    Bind(0, AddColumn(QStringLiteral("Position"), QStringLiteral("m")));
    ZDataSelectorGraphicsItemLayout layout(*m_label);
    m_label->resize(300, 60);
    EXPECT_EQ(layout.LabelRect(), m_label->rect()) << "unwrapped text frames the whole label";
    m_label->SetOrientation(ZDataSelectorGraphicsItem::Horizontal, true);
    // Resizing again pins the label at 300 by 60 whatever the orientation change did to its size;
    // the 300 below depends on it.
    m_label->resize(300, 60);
    const QRectF framed = layout.LabelRect();
    EXPECT_LT(framed.width(), 300.0);
    EXPECT_GT(framed.width(), 0.0);
    // The label's centre is at x = 150, so the frame's centre may lie between 149.5 and 150.5.
    EXPECT_NEAR(framed.center().x(), m_label->rect().center().x(), 0.5);
    EXPECT_EQ(framed.height(), m_label->rect().height());
}

TEST_F(SelectorLayoutTest, TextItemSitsRightOfTheIconAndALabelWithAnIconFitsItsText)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeNamedRun* run = column->AddRun(QStringLiteral("Run 1"));
    m_bundle.inputs[0].dataSetSource = true;
    Bind(0, column, run);
    m_label->SetIcon(LayoutTestIcon());
    m_label->SetRunSelectionEnabled(true);
    ZDataSelectorGraphicsItemLayout layout(*m_label);
    layout.UpdateEditorGeometry();
    QGraphicsItem* textItem = nullptr;
    // The text item is found by its type among the label's children. The assertion after the loop
    // guards the pointer, which is dereferenced next.
    for (QGraphicsItem* child : m_label->childItems())
        if (dynamic_cast<ZTextItemWidget*>(child))
            textItem = child;
    ASSERT_NE(textItem, nullptr);
    EXPECT_EQ(textItem->pos().x(), layout.IconSpace());

    layout.FitToText();
    const QSizeF preferred = layout.SizeHint(Qt::PreferredSize, QSizeF());
    // Fitting rounds up to whole pixels: a preferred size of 83.2 by 17.5 would give 84 by 18.
    // Rounding down could cut off the text.
    EXPECT_EQ(m_label->size(), QSizeF(std::ceil(preferred.width()), std::ceil(preferred.height())));
}
