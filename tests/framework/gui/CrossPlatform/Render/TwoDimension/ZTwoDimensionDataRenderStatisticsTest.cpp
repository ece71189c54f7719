/*
 * Checks the statistic lines a renderer keeps for its two inputs, 0 the independent and 1 the
 * dependent one, each line being a ZSingleValueRenderer found by input and slot. Tests set public
 * flags on the renderer and then call an Apply method, which creates, updates or deletes lines.
 * The fake bundle supplies the values, and its events are raised by hand to announce later
 * changes. Hiding or deactivating the renderer keeps its lines, whereas clearing a flag deletes
 * them. The last test follows the curve-fit flag to the items and through XML.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRenderStatistics.h"
#include "Analysis/ZDataStatsResult.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "Plot/ZLinearAxis.h"
#include "Render/SingleValue/ZSingleValueRenderer.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "RenderSetTestSupport.h"
#include "RenderTestSupport.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QDomDocument>
#include <QFont>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Slot = ZTwoDimensionDataRender::StatisticSlot;

// A renderer on a plot area, over free axes of 10 pixels per unit and a
// bundle whose independent column is of the given source type.
struct StatisticsRig
{
    // Type 1000 makes the independent column a sensor and 1002 makes it time, which decides
    // whether input 0 can have lines at all.
    explicit StatisticsRig(int independentType = 1000)
        : plot(nullptr, &plotOwner), x(nullptr, nullptr, nullptr, true, false),
          y(nullptr, nullptr, nullptr, false, false)
    {
        plot.resize(300, 200);
        x.resize(200, 10);
        x.SetUnitRange(0, 20);
        y.resize(10, 100);
        y.SetUnitRange(-5, 5);
        // The token and both ranges are in the bundle before the renderer is built on it, so the
        // first lines already find their values.
        bundle.tokens[0] = ZDataToken(QUuid::createUuid(), QUuid::createUuid(), independentType, 0x100);
        bundle.SetRange(0, 2.0, 12.0);
        bundle.SetRange(1, -1.0, 3.0);
        renderer =
            std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr, &plot);
    }
    // Destroys the renderer while the plot area, axes and bundle it was given are still alive,
    // whatever order the members are declared in.
    ~StatisticsRig() { renderer.reset(); }
    // Minimum and maximum only, with the non-time flag as given.
    void SelectMinimumAndMaximum(bool nonTime)
    {
        // Clears the mean and standard deviation flags as well, so a test that wants the band must
        // set its flag after this call.
        renderer->showMeanStatistic = false;
        renderer->showStandardDeviationStatistic = false;
        renderer->showMinimumStatistic = true;
        renderer->showMaximumStatistic = true;
        renderer->showNonTimeIndependentStatistics = nonTime;
        renderer->showSelectedStatistics = true;
        // The fields are plain data; this call is what makes the lines follow them.
        renderer->ApplySelectedStatisticsVisibility();
    }
    // Which of the four lines of the input exist, as "min max mean sd" flags.
    QString Lines(int input) const
    {
        QString flags;
        // Yields one character for each slot from MinimumSlot to MedianSlot, six in all, so
        // "110000" means that only the minimum and maximum lines exist.
        for (int slot = Slot::MinimumSlot; slot <= Slot::MedianSlot; ++slot)
            flags +=
                renderer->Statistics().GetStatisticsLine(input, slot) ? QLatin1Char('1') : QLatin1Char('0');
        return flags;
    }

    // Declared before plot, whose constructor takes its address, so it also outlives the plot
    // area.
    RecordingPlotAreaOwner plotOwner;
    ZPlotArea plot;
    ZLinearAxis x;
    ZLinearAxis y;
    FakeRendererDataBundle bundle;
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
};

// A curve-fit item that keeps the visibility it is given.
class VisibilityItem : public PlainCurveFitItem
{
public:
    using PlainCurveFitItem::PlainCurveFitItem;
    void SetVisible(bool visible) override { shown = visible; }
    bool IsVisible() const override { return shown; }
    // Starts as true, so reading false later proves that the renderer really called
    // SetVisible(false).
    bool shown = true;
};

} // namespace

// Input 0 gets lines only when the non-time flag is set and its column is not time; input 1 gets
// them in all three cases.
TEST(ZTwoDimensionDataRenderStatisticsTest, LinesFollowTheFlagsAndTheKindOfTheIndependentColumn)
{
    struct Case
    {
        const char* name;
        int independentType;
        bool nonTime;
        const char* independent;
        const char* dependent;
    } cases[] = {
        {"time column, non-time flag set", 1002, true, "000000", "110000"},
        {"sensor column, non-time flag set", 1000, true, "110000", "110000"},
        {"sensor column, non-time flag clear", 1000, false, "000000", "110000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatisticsRig rig(c.independentType);
        rig.SelectMinimumAndMaximum(c.nonTime);
        EXPECT_EQ(rig.Lines(0), QString::fromLatin1(c.independent));
        EXPECT_EQ(rig.Lines(1), QString::fromLatin1(c.dependent));
    }
}

TEST(ZTwoDimensionDataRenderStatisticsTest, ClearingAFlagDeletesOnlyItsLinesAndModeAndMedianMakeNone)
{
    StatisticsRig rig(1000);
    rig.SelectMinimumAndMaximum(true);
    rig.renderer->showMaximumStatistic = false;
    // One call handles both inputs: the maximum line goes from input 0 and input 1, and the
    // minimum lines stay.
    rig.renderer->ApplyMaximumStatisticVisibility();
    EXPECT_EQ(rig.Lines(0), QStringLiteral("100000"));
    EXPECT_EQ(rig.Lines(1), QStringLiteral("100000"));

    rig.renderer->showMinimumStatistic = false;
    rig.renderer->showModeStatistic = true;
    rig.renderer->showMedianStatistic = true;
    // The minimum flag is now clear as well, so any line left would have to come from the mode or
    // median flag, and neither makes one.
    rig.renderer->ApplyStatisticsSelection();
    EXPECT_EQ(rig.Lines(0), QStringLiteral("000000"));
    EXPECT_EQ(rig.Lines(1), QStringLiteral("000000"));

    // Switching the selected statistics off deletes every line.
    rig.SelectMinimumAndMaximum(true);
    // The renderer is explicitly shown first, so the lines vanish because of the statistics flag
    // and not because of hiding.
    rig.renderer->SetShowRenderer(true);
    rig.renderer->showSelectedStatistics = false;
    rig.renderer->ApplySelectedStatisticsVisibility();
    // Six slots for each of two inputs make twelve zeros.
    EXPECT_EQ(rig.Lines(0) + rig.Lines(1), QStringLiteral("000000000000"));
}

TEST(ZTwoDimensionDataRenderStatisticsTest, LinesShowTheBundlesValuesAndHideWhenTheRendererDoes)
{
    StatisticsRig rig(1000);
    // A reference into the bundle, so the mean and deviation set through it are what the lines
    // read when they are created.
    ZDataStatsResult& dependent = rig.bundle.ranges[1];
    dependent.statistics[ZDataStatsResult::Mean] = ZPhysicalQuantity(1.0, ZData::UnitType(0x200));
    dependent.statistics[ZDataStatsResult::StdDev] = ZPhysicalQuantity(0.5, ZData::UnitType(0x200));
    rig.renderer->showStandardDeviationStatistic = true;
    rig.SelectMinimumAndMaximum(true);
    // Needed again because SelectMinimumAndMaximum has just cleared this flag.
    rig.renderer->showStandardDeviationStatistic = true;
    rig.renderer->ApplyStandardDeviationStatisticVisibility();

    ZSingleValueRenderer* minimum = rig.renderer->Statistics().GetStatisticsLine(1, Slot::MinimumSlot);
    ZSingleValueRenderer* maximum = rig.renderer->Statistics().GetStatisticsLine(1, Slot::MaximumSlot);
    ZSingleValueRenderer* band = rig.renderer->Statistics().GetStatisticsLine(1, Slot::StandardDeviationSlot);
    ZSingleValueRenderer* independentMaximum =
        rig.renderer->Statistics().GetStatisticsLine(0, Slot::MaximumSlot);
    // Stops the test before the pointers are used, as GetStatisticsLine gives null for a slot
    // without a line.
    ASSERT_TRUE(minimum && maximum && band && independentMaximum);
    EXPECT_DOUBLE_EQ(minimum->GetValue().GetRawValue(), -1.0);
    EXPECT_DOUBLE_EQ(maximum->GetValue().GetRawValue(), 3.0);
    EXPECT_DOUBLE_EQ(independentMaximum->GetValue().GetRawValue(), 12.0);
    // The standard deviation line sits at the mean, 1.0; the deviation of 0.5 is not its value.
    EXPECT_DOUBLE_EQ(band->GetValue().GetRawValue(), 1.0);
    EXPECT_EQ(band->GetKind(), int(ZSingleValueRenderer::SoftThreshold));
    EXPECT_TRUE(band->GetShowBand());
    EXPECT_EQ(band->GetShownValue(), 1);
    EXPECT_EQ(minimum->GetKind(), int(ZSingleValueRenderer::UpperLimit));
    EXPECT_EQ(minimum->GetName(), QStringLiteral("ZTDDR Minimum"));
    EXPECT_EQ(minimum->GetLineColor().rgb(), rig.renderer->baseColor.rgb());
    // Dependent lines take the renderer's base colour, while independent ones are black.
    EXPECT_EQ(independentMaximum->GetLineColor().rgb(), QColor(Qt::black).rgb());
    EXPECT_TRUE(minimum->isVisible() && band->isVisible() && independentMaximum->isVisible());

    // A new result moves the lines; a statistic that is no longer valid hides
    // its line.
    rig.bundle.SetRange(1, -2.0, 4.0);
    // Changing the fake's range does not reach the lines by itself; this event for input 1 does.
    rig.bundle.RaiseStatistics(1);
    EXPECT_DOUBLE_EQ(minimum->GetValue().GetRawValue(), -2.0);
    EXPECT_DOUBLE_EQ(maximum->GetValue().GetRawValue(), 4.0);
    // The new range carries no valid mean or deviation, so the band is hidden. The line must
    // survive, since the pointer taken earlier is still used here.
    EXPECT_FALSE(band->isVisible());

    rig.renderer->SetShowRenderer(false);
    EXPECT_FALSE(minimum->isVisible() || maximum->isVisible() || independentMaximum->isVisible());
    rig.renderer->SetShowRenderer(true);
    EXPECT_TRUE(minimum->isVisible() && independentMaximum->isVisible());
    rig.renderer->active = false;
    rig.renderer->ApplyActive();
    EXPECT_FALSE(minimum->isVisible());
    // Deactivating hides the line but keeps the object in its slot.
    EXPECT_NE(rig.renderer->Statistics().GetStatisticsLine(1, Slot::MinimumSlot), nullptr);
}

TEST(ZTwoDimensionDataRenderStatisticsTest, LinesTakeTheInputsNumberFormatAndFollowItsChanges)
{
    StatisticsRig rig(1000);
    // Set before the lines exist, so this covers the format a line takes on creation; the event
    // further down covers later changes.
    rig.bundle.formatters[1].SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    rig.bundle.formatters[1].SetFixedDecimals(4);
    rig.SelectMinimumAndMaximum(true);
    ZSingleValueRenderer* minimum = rig.renderer->Statistics().GetStatisticsLine(1, Slot::MinimumSlot);
    ZSingleValueRenderer* independentMinimum =
        rig.renderer->Statistics().GetStatisticsLine(0, Slot::MinimumSlot);
    ASSERT_TRUE(minimum && independentMinimum);
    // Only the end of the label is compared, so the text in front of the value does not matter: -1
    // with four decimals ends in "-1.0000".
    EXPECT_TRUE(minimum->GetLabelText().endsWith(QStringLiteral("-1.0000")))
        << minimum->GetLabelText().toStdString();

    // A new format of one input relabels that input's lines only.
    const QString independentLabel = independentMinimum->GetLabelText();
    // Copied before the change, because the event carries both the old and the new format.
    const ZNumberFormatter old = rig.bundle.formatters[1];
    rig.bundle.formatters[1].SetFixedDecimals(1);
    ZData::ZInputNumberFormatterChangedEventArgs args(1, old, rig.bundle.formatters[1], 0);
    rig.bundle.InputNumberFormatterChanged.Raise(rig.bundle, args);
    EXPECT_TRUE(minimum->GetLabelText().endsWith(QStringLiteral("-1.0")))
        << minimum->GetLabelText().toStdString();
    EXPECT_EQ(independentMinimum->GetLabelText(), independentLabel);
}

TEST(ZTwoDimensionDataRenderStatisticsTest, ANewIndependentSourceRecoloursItsLines)
{
    StatisticsRig rig(1000);
    rig.SelectMinimumAndMaximum(true);
    ZSingleValueRenderer* independentMinimum =
        rig.renderer->Statistics().GetStatisticsLine(0, Slot::MinimumSlot);
    ASSERT_NE(independentMinimum, nullptr);
    EXPECT_EQ(independentMinimum->baseColor.rgb(), QColor(Qt::black).rgb());
    // The base colour alone does not recolour the lines.
    rig.renderer->SetBaseColor(QColor(Qt::blue));
    EXPECT_NE(rig.renderer->Statistics().GetStatisticsLine(1, Slot::MinimumSlot)->baseColor.rgb(),
              QColor(Qt::blue).rgb());

    // The event names input 0, yet the check that follows is on the line of input 1: a source
    // change brings the dependent lines up to the current base colour too.
    ZData::ZInputDataSourceChangedEventArgs changed(0, nullptr, nullptr);
    rig.bundle.InputDataSourceChanged.Raise(rig.bundle, changed);
    // The line is looked up afresh, so the check does not depend on the old object surviving the
    // event.
    EXPECT_EQ(rig.renderer->Statistics().GetStatisticsLine(1, Slot::MinimumSlot)->baseColor.rgb(),
              QColor(Qt::blue).rgb());
    ASSERT_NE(rig.renderer->Statistics().GetStatisticsLine(0, Slot::MinimumSlot), nullptr);
}

TEST(ZTwoDimensionDataRenderStatisticsTest, OpacityFontAndGradientReachTheLines)
{
    StatisticsRig rig(1000);
    rig.SelectMinimumAndMaximum(true);
    rig.renderer->showStandardDeviationStatistic = true;
    // Has to follow SelectMinimumAndMaximum, which clears the deviation flag; otherwise the loop
    // below would find no band.
    rig.renderer->ApplyStandardDeviationStatisticVisibility();
    rig.renderer->SetStatisticsOpacity(0.3);
    QFont font(QStringLiteral("DejaVu Sans"), 17);
    rig.renderer->SetFont(font);
    for (int input = 0; input < 2; ++input) {
        for (int slot : {Slot::MinimumSlot, Slot::MaximumSlot, Slot::StandardDeviationSlot}) {
            // There are fewer than ten slots, so input * 10 + slot gives every line its own number
            // in a failure message.
            SCOPED_TRACE(input * 10 + slot);
            ZSingleValueRenderer* line = rig.renderer->Statistics().GetStatisticsLine(input, slot);
            ASSERT_NE(line, nullptr);
            EXPECT_DOUBLE_EQ(line->GetRendererOpacity(), 0.3);
            EXPECT_EQ(line->GetLabelFont().pointSize(), 17);
        }
    }
    // The dependent band takes the gradient flag at once, the independent
    // one at its next update.
    rig.renderer->showStandardDeviationGradient = false;
    rig.renderer->ApplyStandardDeviationGradientVisibility();
    EXPECT_FALSE(rig.renderer->Statistics().GetStatisticsLine(1, Slot::StandardDeviationSlot)->GetGradient());
    EXPECT_TRUE(rig.renderer->Statistics().GetStatisticsLine(0, Slot::StandardDeviationSlot)->GetGradient());
    // A full refresh of the selection is such an update, and it carries the gradient flag to the
    // independent band.
    rig.renderer->ApplyStatisticsSelection();
    EXPECT_FALSE(rig.renderer->Statistics().GetStatisticsLine(0, Slot::StandardDeviationSlot)->GetGradient());
}

TEST(ZTwoDimensionDataRenderStatisticsTest, IndependentLineLabelsWidenTheSideMargins)
{
    StatisticsRig rig(1000);
    rig.renderer->showDataPoints = true;
    rig.renderer->dataPointSize = 6;
    rig.renderer->showDataSymbol = true;
    rig.renderer->dataSymbolSize = 8;
    rig.SelectMinimumAndMaximum(true);
    const ZSingleValueRenderer* minimum = rig.renderer->Statistics().GetStatisticsLine(0, Slot::MinimumSlot);
    const ZSingleValueRenderer* maximum = rig.renderer->Statistics().GetStatisticsLine(0, Slot::MaximumSlot);
    ASSERT_TRUE(minimum && maximum);
    // Guards the test's premise: the label must be wider than the 8 pixels the marks already need,
    // or the left margin would not show the label's effect.
    ASSERT_GT(minimum->rect().width(), 8.0);
    double left = 0;
    double right = 0;
    double bottom = 0;
    double top = 0;
    ASSERT_TRUE(rig.renderer->GetPixelMargins(left, right, bottom, top));
    EXPECT_DOUBLE_EQ(top, 25.0);
    EXPECT_DOUBLE_EQ(bottom, 25.0);
    // The minimum line's label widens the left side and the maximum line's label the right, while
    // top and bottom stay at 25.
    EXPECT_DOUBLE_EQ(left, minimum->rect().width());
    EXPECT_DOUBLE_EQ(right, maximum->rect().width());
}

TEST(ZTwoDimensionDataRenderStatisticsTest, TheShowCurveFitsFlagShowsTheItemsAndIsStoredAndSaved)
{
    StatisticsRig rig;
    auto* item = new VisibilityItem(rig.renderer.get(), 2);
    rig.renderer->AdoptCurveFit(item);
    // Switched off and then on, so that both directions are seen to reach the adopted item.
    rig.renderer->SetShowCurveFits(false);
    EXPECT_FALSE(item->IsVisible());
    rig.renderer->SetShowCurveFits(true);
    EXPECT_TRUE(item->IsVisible());
    EXPECT_TRUE(rig.renderer->GetShowCurveFits());
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("ZRSIndividualRenederer"));
    document.appendChild(element);
    rig.renderer->Save(element);
    FakeRendererDataBundle otherBundle;
    ZTwoDimensionDataRender loaded(nullptr, &otherBundle, nullptr, nullptr, nullptr, nullptr);
    // A new renderer starts with the flag off, so finding it on after Load shows that it came from
    // the XML.
    ASSERT_FALSE(loaded.GetShowCurveFits());
    loaded.Load(element);
    EXPECT_TRUE(loaded.GetShowCurveFits());
}
