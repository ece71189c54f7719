/*
 * Checks how the game graph sets up its two axes, scales them from a profile, autoscales in one
 * undo step, shows a target beside the live column and labels its axes. The fixture creates the
 * data repository before a graph is built, because a graph takes its bundles from it, and destroys
 * it only after the scene is empty. Profiles go in through ApplyProfileScales or ShowProfile, and
 * the results are read back from the axes, the plot's first render set and the graph's tokens.
 * Where the look itself matters, the scene is painted into an image and its pixels are examined.
 */
#include "Graph/KNLineGraph.h"

#include "DataAdapters/ZDataAdapter.h"
#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataSources/UserColumns/ZUserEnteredDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IUserEnteredDataMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Display/KNAppearance.h"
#include "Game/KNProfile.h"
#include "Graph/KNLinearAxis.h"
#include "Graph/KNPlotArea.h"
#include "Graph/KNRenderSet.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/PlotArea/ZDataArea.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeRenderSetBundle.h"
#include "support/SceneDoubleClick.h"

#include <QCoreApplication>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

namespace {

// The source type that tokens of user-entered columns carry; the target's source and the axis
// label are both compared with it.
constexpr int kUserEnteredType = 1001;

class LineGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The types are registered and the repository is made before any graph, since building a
        // graph adds three bundles to the repository.
        ZDataBundle2D::Register();
        ZUserEnteredDataMeasurement::Register();
        ZDataRepository::CreateInstance();
    }
    void TearDown() override
    {
        // The scene owns the graph, so clearing it destroys the graph, which gives its bundles
        // back. That has to happen while the repository still exists.
        m_scene.clear();
        // No event loop runs between tests, so objects waiting on deleteLater are deleted here by
        // hand, before the repository they may use is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // This runs after every test, also after those that never initialized the undo stack.
        ZUndoStack::DestroyInstance();
        ZDataRepository::DestroyInstance();
    }

    // A graph in the scene, 1000 x 600, laid out.
    KNLineGraph* MakeGraph()
    {
        auto* graph = new KNLineGraph;
        // The scene takes ownership, so tests need not delete the graph. A test may still do so
        // early, because a graphics item removes itself from its scene when destroyed.
        m_scene.addItem(graph);
        // Without a size the axes have no length in pixels, and everything worked out per pixel,
        // such as the profile margins, would have no basis.
        graph->setGeometry(0, 0, 1000, 600);
        return graph;
    }

    // How far 10 pixels of the axis reach over [lo, hi].
    static double TenPixels(const ZLinearAxis* axis, double lo, double hi)
    {
        // Units per pixel times ten. For a range of 0 to 2 on an axis 500 pixels long this gives
        // 10 * 2 / 500 = 0.04.
        return 10.0 * (hi - lo) / axis->AxisLength();
    }

    QGraphicsScene m_scene;
};

TEST_F(LineGraphTest, InitializeKeepsTheAxesStillWithTheGameDivisionsAndSteps)
{
    KNLineGraph* graph = MakeGraph();
    KNPlotArea* plot = graph->GetGamePlotArea();
    ASSERT_NE(plot, nullptr);
    KNLinearAxis* dependent = graph->GetFirstDependentAxis();
    KNLinearAxis* independent = graph->GetIndependentAxis();
    // These stop the test at once, because the checks that follow dereference both axes.
    ASSERT_NE(dependent, nullptr);
    ASSERT_NE(independent, nullptr);
    EXPECT_FALSE(dependent->IsIndependentAxis());
    EXPECT_TRUE(independent->IsIndependentAxis());

    EXPECT_EQ(plot->GetBehaviorWhenNewDataSetAdded(), 1);
    EXPECT_EQ(plot->GetAutoScalingBehaviorWhenDataPointChanges(), 0);
    EXPECT_EQ(plot->GetAutoScalingBehaviorWhenNewDataSetAdded(), 0);
    // Both axes must carry the same settings, so one loop checks them and a change made to only
    // one of them fails.
    for (KNLinearAxis* axis : {dependent, independent}) {
        EXPECT_EQ(axis->GetAutomaticScalingMechanism(), 0);
        EXPECT_DOUBLE_EQ(axis->GetMaximumNumberOfMajorDivisions(), 10.0);
        EXPECT_DOUBLE_EQ(axis->GetNumberOfMinorDivisions(), 0.0);
        EXPECT_TRUE(axis->GetManualScaleControl());
        EXPECT_EQ(axis->GetMajorGridColor(), QColor(Qt::black));
        EXPECT_EQ(axis->GetScaleValueColor(), QColor(Qt::black));
        EXPECT_FALSE(axis->GetShowMinorDivisions());
    }
    // The data area reports a grid colour of its own, so it is checked apart from the colours of
    // the axes.
    EXPECT_EQ(plot->GetDataArea()->GetMajorGridColor(), QColor(Qt::black));
    EXPECT_DOUBLE_EQ(dependent->GetMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(dependent->GetMaximum(), 1.0);
    // The starting range 0 to 1 in steps of 0.1 makes ten divisions, which just fits the maximum
    // of 10 checked above.
    EXPECT_DOUBLE_EQ(dependent->GetUnitStep(), 0.1);
    EXPECT_DOUBLE_EQ(independent->GetUnitStep(), 1.0);
    // One dependent axis on the left, with the game's render set.
    EXPECT_EQ(plot->GetLeftAxes().size(), 1);
    EXPECT_TRUE(plot->GetRightAxes().isEmpty());
    ASSERT_NE(plot->GetFirstRenderSet(), nullptr);
    EXPECT_EQ(plot->GetFirstRenderSet()->GetDependentAxis(), dependent);
}

TEST_F(LineGraphTest, LiveDataNeverMoveAnAxis)
{
    KNLineGraph* graph = MakeGraph();
    KNLinearAxis* dependent = graph->GetFirstDependentAxis();
    KNLinearAxis* independent = graph->GetIndependentAxis();
    // The limits are noted first, so the test holds for any starting range and does not depend on
    // the values set at initialization.
    const double depMin = dependent->GetMinimum();
    const double depMax = dependent->GetMaximum();
    const double indMin = independent->GetMinimum();
    const double indMax = independent->GetMaximum();
    // The range -50 to 80 passes the starting 0 to 1 at both ends, so an axis that did follow the
    // data would show it in its minimum and in its maximum.
    dependent->AutoScaleToIncludeRange(-50.0, 80.0);
    independent->AutoScaleToIncludeRange(0.0, 400.0);
    EXPECT_DOUBLE_EQ(dependent->GetMinimum(), depMin);
    EXPECT_DOUBLE_EQ(dependent->GetMaximum(), depMax);
    EXPECT_DOUBLE_EQ(independent->GetMinimum(), indMin);
    EXPECT_DOUBLE_EQ(independent->GetMaximum(), indMax);
}

TEST(LineGraphStepTable, DependentStepFollowsTheSpan)
{
    // The spans sit on both sides of each change of step. 0.2 still gives 0.05 and 0.2001 gives
    // 0.1, so the first limit belongs to the finer step, and so does 0.4. At 2.0 it is the other
    // way round: 1.99 gives 0.2 and 2.0 itself already gives 0.4. Beyond that the step stays at
    // 0.4, so a span of 30 has 75 steps.
    const struct
    {
        double span;
        double step;
    } cases[] = {{0.0, 0.05},   {0.2, 0.05}, {0.2001, 0.1}, {0.4, 0.1},
                 {0.4001, 0.2}, {1.99, 0.2}, {2.0, 0.4},    {30.0, 0.4}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(KNLineGraph::DependentStepForSpan(c.span), c.step) << "span " << c.span;
}

TEST_F(LineGraphTest, ProfileScalesWidenBothRangesByTenPixels)
{
    KNLineGraph* graph = MakeGraph();
    KNLinearAxis* dependent = graph->GetFirstDependentAxis();
    KNLinearAxis* independent = graph->GetIndependentAxis();
    const KNProfile position; // the default profile: x -3..10, y 0..2
    graph->ApplyProfileScales(position);
    // The profile's height of 2 lies exactly on the last change in the step table, which already
    // gives the coarse step.
    EXPECT_DOUBLE_EQ(dependent->GetUnitStep(), 0.4);
    // The margin is worked out from the profile's own span, not from the widened one. For x the
    // span is 13, so on an axis 650 pixels long ten pixels are 0.2 and the axis would run from
    // -3.2 to 10.2.
    const double dy = TenPixels(dependent, 0.0, 2.0);
    const double dx = TenPixels(independent, -3.0, 10.0);
    // With a margin of zero the four checks below would also accept an axis that was not widened
    // at all.
    EXPECT_GT(dy, 0.0);
    EXPECT_GT(dx, 0.0);
    EXPECT_NEAR(dependent->GetMinimum(), -dy, 1e-9);
    EXPECT_NEAR(dependent->GetMaximum(), 2.0 + dy, 1e-9);
    EXPECT_NEAR(independent->GetMinimum(), -3.0 - dx, 1e-9);
    EXPECT_NEAR(independent->GetMaximum(), 10.0 + dx, 1e-9);

    // Only the y limits change; the x limits keep their defaults. The height is again 2, so the
    // step stays at 0.4 although the range now reaches below zero.
    KNProfile velocity;
    velocity.scaleYMin = -1.0;
    velocity.scaleYMax = 1.0;
    graph->ApplyProfileScales(velocity);
    EXPECT_DOUBLE_EQ(dependent->GetUnitStep(), 0.4);
    EXPECT_LT(dependent->GetMinimum(), -1.0);
    EXPECT_GT(dependent->GetMaximum(), 1.0);
}

TEST_F(LineGraphTest, ProfileWithMeetingOrSwappedLimitsStillGivesAnOrderedAxis)
{
    KNLineGraph* graph = MakeGraph();
    KNLinearAxis* dependent = graph->GetFirstDependentAxis();
    KNLinearAxis* independent = graph->GetIndependentAxis();

    // Equal limits have a span of zero, and pixels per unit would then be a division by zero. The
    // graph has to open the range around 1.5, by 0.1 or more in all, and the smallest step of the
    // table applies.
    KNProfile flat;
    flat.scaleYMin = 1.5;
    flat.scaleYMax = 1.5;
    graph->ApplyProfileScales(flat);
    EXPECT_LT(dependent->GetMinimum(), 1.5);
    EXPECT_GT(dependent->GetMaximum(), 1.5);
    EXPECT_GE(dependent->GetMaximum() - dependent->GetMinimum(), 0.1);
    // An infinite scale would send each value mapped through this axis to a useless position, so
    // the scale is checked as well as the limits.
    EXPECT_TRUE(std::isfinite(dependent->GetPixelsPerUnit()));
    EXPECT_DOUBLE_EQ(dependent->GetUnitStep(), 0.05);

    // Both pairs are given upside down. The axes must come out in order and still reach past the
    // profile's limits: below -3 and above 10 in x, below 0 and above 2 in y.
    KNProfile swapped;
    swapped.scaleXMin = 10.0;
    swapped.scaleXMax = -3.0;
    swapped.scaleYMin = 2.0;
    swapped.scaleYMax = 0.0;
    graph->ApplyProfileScales(swapped);
    EXPECT_LT(independent->GetMinimum(), -3.0);
    EXPECT_GT(independent->GetMaximum(), 10.0);
    EXPECT_LT(dependent->GetMinimum(), 0.0);
    EXPECT_GT(dependent->GetMaximum(), 2.0);

    // Limits that are not numbers leave the axes as they were.
    const double before = independent->GetMinimum();
    // One NaN is enough to refuse the profile's x range. Comparisons with NaN are false, so a test
    // for swapped or equal limits alone would not notice it.
    KNProfile broken;
    broken.scaleXMin = std::nan("");
    graph->ApplyProfileScales(broken);
    EXPECT_DOUBLE_EQ(independent->GetMinimum(), before);
}

TEST_F(LineGraphTest, DataRangeIsTheAxesRange)
{
    KNLineGraph* graph = MakeGraph();
    // The plot holds no data here, so the range reported below can come only from the axes that
    // this call sets.
    graph->ApplyProfileScales(KNProfile());
    KNPlotArea* plot = graph->GetGamePlotArea();
    // The arrays start inside out, as for a search of minimum and maximum, so a limit that is
    // never written cannot pass for a real one. Index 0 is the independent axis and index 1 the
    // dependent one.
    double minimum[2] = {DBL_MAX, DBL_MAX};
    double maximum[2] = {-DBL_MAX, -DBL_MAX};
    EXPECT_TRUE(plot->GetDataRange(minimum, maximum));
    EXPECT_DOUBLE_EQ(minimum[0], graph->GetIndependentAxis()->GetMinimum());
    EXPECT_DOUBLE_EQ(maximum[0], graph->GetIndependentAxis()->GetMaximum());
    EXPECT_DOUBLE_EQ(minimum[1], graph->GetFirstDependentAxis()->GetMinimum());
    EXPECT_DOUBLE_EQ(maximum[1], graph->GetFirstDependentAxis()->GetMaximum());
}

TEST_F(LineGraphTest, AutoScaleOfAnEmptyPlotIsOneUndoStepToMinusOneToTen)
{
    // The undo stack is set up before the graph, and only in the tests that count steps on it.
    ZUndoStack::Initialize(true);
    KNLineGraph* graph = MakeGraph();
    graph->ApplyProfileScales(KNProfile());
    QUndoStack* stack = ZUndoStack::Instance()->GetMainStack();
    ASSERT_NE(stack, nullptr);
    // Counted after the profile scales are applied, so that whatever those may have pushed is not
    // taken for the step of AutoScale.
    const int before = stack->count();
    graph->AutoScale();
    // With no data to fit, the independent axis goes to the fixed range -1 to 10. The profile's
    // minimum lay below -3, so the change can be told from the range before.
    EXPECT_DOUBLE_EQ(graph->GetIndependentAxis()->GetMinimum(), -1.0);
    EXPECT_DOUBLE_EQ(graph->GetIndependentAxis()->GetMaximum(), 10.0);
    ASSERT_EQ(stack->count(), before + 1);
    // Commands are numbered from zero, so the old count is the index of the newly pushed one.
    EXPECT_EQ(stack->text(before), QStringLiteral("AutoScale"));
    ZUndoStack::Instance()->Undo();
    // Undo must bring back the profile's range with its margin, which begins below -3, and not the
    // range the graph was built with.
    EXPECT_LT(graph->GetIndependentAxis()->GetMinimum(), -3.0);
}

// A double click on the game plot's data area is the graph's own AutoScale:
// one "AutoScale" step that the plot does not repeat its own way.
TEST_F(LineGraphTest, ADoubleClickOnThePlotIsTheGraphsAutoScale)
{
    ZUndoStack::Initialize(true);
    KNLineGraph* graph = MakeGraph();
    graph->ApplyProfileScales(KNProfile());
    QUndoStack* stack = ZUndoStack::Instance()->GetMainStack();
    ASSERT_NE(stack, nullptr);
    const int before = stack->count();
    ZDataArea* area = graph->GetGamePlotArea()->GetDataArea();
    // The click goes through the scene to the middle of the data area, so it takes the same way as
    // a player's click and does not call AutoScale directly.
    DoubleClickItemAt(m_scene, area, area->rect().center());
    EXPECT_DOUBLE_EQ(graph->GetIndependentAxis()->GetMinimum(), -1.0);
    EXPECT_DOUBLE_EQ(graph->GetIndependentAxis()->GetMaximum(), 10.0);
    // Exactly one new step: if the plot also scaled in its own way, the count would rise by two
    // and one undo would not restore the view.
    ASSERT_EQ(stack->count(), before + 1);
    EXPECT_EQ(stack->text(before), QStringLiteral("AutoScale"));
    // The graph must not be left in its busy state once the click has been handled.
    EXPECT_FALSE(graph->IsBusy());
}

TEST_F(LineGraphTest, PlotFontIsDejaVuWithoutAnAppearanceAndTheGameFontWithOne)
{
    // Built while no appearance exists, so this graph has to fall back to the fixed font.
    KNLineGraph* graph = MakeGraph();
    EXPECT_EQ(graph->GetFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(graph->GetFont().pointSize(), 12);
    EXPECT_EQ(graph->GetGamePlotArea()->GetFont(), graph->GetFont());
    {
        // The graph is not handed the appearance; it finds the one that exists. The object
        // therefore has to be made before the graph.
        KNAppearance appearance;
        KNLineGraph* themed = MakeGraph();
        EXPECT_EQ(themed->GetFont(), appearance.GetDisplayFont());
        EXPECT_EQ(themed->GetGamePlotArea()->GetFont(), appearance.GetDisplayFont());
        // Deleted inside the block, before the appearance goes out of scope. Left to the scene,
        // the graph would live until TearDown and so outlive the appearance.
        delete themed;
    }
}

TEST_F(LineGraphTest, DisplayBundleHasNoGenericTokenRulesAndIsGivenBack)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    const int before = repository->GetBundleCount();
    // This graph never enters the scene, so the test owns it and deletes it below, to see what its
    // destructor gives back.
    auto* graph = new KNLineGraph;
    ASSERT_NE(graph->GetDataBundle(), nullptr);
    // The display's bundle and the two axes' label bundles.
    EXPECT_EQ(repository->GetBundleCount(), before + 3);
    auto* detail = dynamic_cast<ZDataBundle*>(graph->GetDataBundle());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->GetGenericTokenMode(), 0);
    EXPECT_EQ(detail->GetInputTrackingMode(0), 0);
    EXPECT_EQ(detail->GetInputTrackingMode(1), 0);
    // The id is copied out before the delete, since the bundle can no longer be asked for it
    // afterwards.
    const QUuid id = graph->GetDataBundle()->GetEUID();
    delete graph;
    // The full count is compared, so a label bundle that was left behind fails the test just as
    // the display's own bundle would.
    EXPECT_EQ(repository->GetBundleCount(), before);
    EXPECT_EQ(repository->FindDataBundle(id), nullptr);
}

TEST_F(LineGraphTest, AProfileWithoutTargetShowsTheLiveMeasurementAlone)
{
    KNLineGraph* graph = MakeGraph();
    ZDataRepository* repository = ZDataRepository::Instance();
    const ZDataToken measured =
        repository->CreateUserEnteredDataDefault(QStringLiteral("Position"), 0, false);
    // UedId is left at its default, and that is what makes this a profile without a target. Only
    // the measured column is named.
    KNProfile profile;
    profile.DependentAxisId = measured.GetEUID();
    graph->ShowProfile(profile, Namespaces::ZNumberedObjectID(QStringLiteral("Run"), 1));
    EXPECT_FALSE(graph->IsProfileShown());
    EXPECT_FALSE(graph->GetGamePlotArea()->IsProfileShown());
    EXPECT_TRUE(graph->GetTargetToken().GetEUID().isNull());
    // ShowProfile must leave its busy state also on this short way, where there is no target to
    // show.
    EXPECT_FALSE(graph->IsBusy());
}

TEST_F(LineGraphTest, AProfileWithTargetShowsItAndTheLiveTokenBesideIt)
{
    KNLineGraph* graph = MakeGraph();
    ZDataRepository* repository = ZDataRepository::Instance();
    const ZDataToken target = repository->CreateUserEnteredDataDefault(QStringLiteral("Target"), 0, false);
    const ZDataToken measured =
        repository->CreateUserEnteredDataDefault(QStringLiteral("Position"), 0, false);
    const ZDataToken other = repository->CreateUserEnteredDataDefault(QStringLiteral("Velocity"), 0, false);
    const ZDataToken time = repository->CreateUserEnteredDataDefault(QStringLiteral("Game time"), 0, false);
    ASSERT_NE(repository->FindDataSource(target.GetEUID()), nullptr);
    // The token is asked from the data source itself, because the render set is later questioned
    // with it and the source type must be the real one.
    const ZDataToken targetSource = repository->FindDataSource(target.GetEUID())->GetDataToken();
    ASSERT_EQ(targetSource.GetSourceType(), kUserEnteredType);
    // The target's values live in a data set of their own.
    auto* targetColumn =
        dynamic_cast<ZData::IUserEnteredDataMeasurement*>(repository->FindDataSource(target.GetEUID()));
    ASSERT_NE(targetColumn, nullptr);
    // The target gets one run under a fresh id, so its data set cannot be one that the live column
    // or the plot uses.
    targetColumn->CreateRunsFor({QUuid::createUuid()});

    KNProfile profile;
    // UedId names the target's values, TimeId the column they run against and DependentAxisId the
    // live measurement drawn beside them.
    profile.UedId = target.GetEUID();
    profile.TimeId = time.GetEUID();
    profile.DependentAxisId = measured.GetEUID();
    graph->ShowProfile(profile, Namespaces::ZNumberedObjectID(QStringLiteral("Run"), 1));
    EXPECT_TRUE(graph->IsProfileShown());
    EXPECT_EQ(graph->GetTargetToken().GetEUID(), target.GetEUID());
    EXPECT_EQ(graph->GetLiveToken().GetEUID(), measured.GetEUID());
    KNRenderSet* set = graph->GetGamePlotArea()->GetFirstRenderSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetProfileTimeToken().GetEUID(), time.GetEUID());
    // The target runs on the profile's time column, whatever the plot's
    // independent measurement is.
    EXPECT_EQ(set->IndependentTokenFor(targetSource).GetEUID(), time.GetEUID());
    // Guards the check before it: if the plot's independent column were the profile's time column
    // anyway, that match would prove nothing.
    EXPECT_NE(graph->GetGamePlotArea()->GetIndependentDataToken().GetEUID(), time.GetEUID());

    // Both are shown by the render set; the target's curve reads the
    // profile's time column.
    EXPECT_TRUE(set->ContainsToken(target.SourceOnly()));
    EXPECT_TRUE(set->ContainsToken(measured.SourceOnly()));
    {
        // A curve built for the target reads the profile's time column; the
        // live run keeps the plot's time axis.
        KNPlotArea* plot = graph->GetGamePlotArea();
        FakeRenderSetBundle targetBundle;
        // The bundle starts with the plot's own independent token on channel 0, so finding the
        // time column there afterwards shows that CreateRenderer replaced it.
        targetBundle.SetInputToken(0, plot->GetIndependentDataToken());
        targetBundle.SetInputToken(1, targetSource);
        // The caller owns the returned renderer. It is declared after its bundle and so is
        // destroyed before the bundle it was built on.
        std::unique_ptr<ZTwoDimensionDataRender> curve(
            set->CreateRenderer(plot->GetDataArea(), &targetBundle, plot->GetIndependentAxis(),
                                set->GetDependentAxis(), plot, false, 1));
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(targetBundle.GetInputToken(0).GetEUID(), time.GetEUID());
        FakeRenderSetBundle liveBundle;
        liveBundle.SetInputToken(0, plot->GetIndependentDataToken());
        // A token with fresh ids and another source type stands for a live run: it is not the
        // profile's target, so channel 0 must stay untouched.
        liveBundle.SetInputToken(1, ZDataToken(QUuid::createUuid(), QUuid::createUuid(), 1000, 0));
        std::unique_ptr<ZTwoDimensionDataRender> live(
            set->CreateRenderer(plot->GetDataArea(), &liveBundle, plot->GetIndependentAxis(),
                                set->GetDependentAxis(), plot, false, 1));
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(liveBundle.GetInputToken(0).GetEUID(), plot->GetIndependentDataToken().GetEUID());
    }

    // Only the live column changes, and the same profile is shown again. The new column must
    // replace the old one while the target stays. The render set pointer from the first call is
    // used again, so the second call is expected to keep that object.
    profile.DependentAxisId = other.GetEUID();
    graph->ShowProfile(profile, Namespaces::ZNumberedObjectID(QStringLiteral("Run"), 2));
    EXPECT_EQ(graph->GetLiveToken().GetEUID(), other.GetEUID());
    EXPECT_TRUE(set->ContainsToken(other.SourceOnly()));
    EXPECT_FALSE(set->ContainsToken(measured.SourceOnly()));
    EXPECT_TRUE(set->ContainsToken(target.SourceOnly()));

    // The target source goes mid-game: the graph keeps drawing.
    repository->DeleteDataSource(target.GetEUID(), false);
    // The scene is painted once after the source is gone. There is nothing to compare: the test
    // passes when painting gets through without the target's data.
    QImage image(400, 300, QImage::Format_ARGB32);
    QPainter painter(&image);
    m_scene.render(&painter);
}

TEST_F(LineGraphTest, DataAreaCornerLiesInsideTheGraph)
{
    KNLineGraph* graph = MakeGraph();
    // The bounds are half of the graph's 1000 by 600, so the corner must lie in the upper left
    // quarter. It must be truly right of the edge, as the left axis needs room, while its y may be
    // zero.
    const QPointF corner = graph->GetDataAreaTopLeft();
    EXPECT_GT(corner.x(), 0.0);
    EXPECT_GE(corner.y(), 0.0);
    EXPECT_LT(corner.x(), 500.0);
    EXPECT_LT(corner.y(), 300.0);
}

} // namespace

namespace {

TEST_F(LineGraphTest, AxesNameTheShownColumnsInLabelsWithTheWarningIcon)
{
    KNLineGraph* graph = MakeGraph();
    KNPlotArea* plot = graph->GetGamePlotArea();
    ASSERT_NE(plot, nullptr);
    KNLinearAxis* dependent = plot->GetFirstDependentAxis();
    KNLinearAxis* independent = plot->GetGameIndependentAxis();
    ASSERT_TRUE(dependent && independent);
    struct Expected
    {
        KNLinearAxis* axis;
        int channel;
        double rotation;
    };
    // The dependent label stands on channel 1 and is turned by -90 degrees to run along the left
    // axis; the independent one stands on channel 0 and lies flat.
    for (const Expected& e : {Expected{dependent, 1, -90.0}, Expected{independent, 0, 0.0}}) {
        ZDataSelectorGraphicsItem* label = e.axis->GetMeasurementLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetChannel(), e.channel);
        EXPECT_DOUBLE_EQ(label->rotation(), e.rotation);
        EXPECT_FALSE(label->GetIcon().isNull());
        EXPECT_EQ(label->GetNamingConvention(), 0);
        EXPECT_TRUE(label->GetKeepNamingConvention());
        EXPECT_TRUE(label->GetAddMeasurementMenuEnabled());
        EXPECT_FALSE(label->GetAllowChannelIDName());
        // The game's labels name and take no clicks.
        EXPECT_TRUE(label->GetCustomTextDisplayFlag());
        EXPECT_FALSE(label->GetMeasurementSelectionEnabled());
        EXPECT_TRUE(label->GetUnitSelectionEnabled());
    }

    ZDataRepository* repository = ZDataRepository::Instance();
    const ZDataToken measured =
        repository->CreateUserEnteredDataDefault(QStringLiteral("Position"), 0, false);
    KNProfile profile;
    profile.DependentAxisId = measured.GetEUID();
    graph->ShowProfile(profile, Namespaces::ZNumberedObjectID(QStringLiteral("Run"), 1));
    // The labels do part of their work from the event loop, so pending events have to run before a
    // label is asked for its source.
    QCoreApplication::processEvents();
    // The dependent label reads the live column through the repository's
    // own bundle (a column without a run binds; it used not to when the
    // bundle library's statics started before the repository's).
    ZDataSelectorGraphicsItem* label = dependent->GetMeasurementLabel();
    ASSERT_TRUE(label->HasDataSource(1));
    EXPECT_EQ(label->GetSourceType(1), kUserEnteredType);
    EXPECT_FALSE(ZDataRepository::PlaceholderEUID.isNull());
    // The naming convention is fixed before the text is compared, so the result is the name the
    // column was created with, whatever the label showed before.
    label->SetNamingConvention(IDataSelector::LongName);
    EXPECT_EQ(label->GetLabelText(), QStringLiteral("Position"));
    // The render set names its dependent axis by what the label shows.
    EXPECT_EQ(plot->GetFirstRenderSet()->GetDependentAxisName(), QStringLiteral("Position"));

    // A new name changes the label's size, so pending events run again before the picture is
    // taken.
    QCoreApplication::processEvents();
    QImage image(1000, 600, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Without the white ground the count of dark pixels would
    // mean nothing.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Source and target rectangles are equal, so one scene unit is one pixel and scene coordinates
    // can index the image directly.
    m_scene.render(&painter, QRectF(0, 0, 1000, 600), QRectF(0, 0, 1000, 600));
    // Painting is ended before the image is saved or read.
    painter.end();
    // The picture is kept only on request through the environment variable, so a normal run leaves
    // no file behind.
    if (qEnvironmentVariableIsSet("KINETRA_KEEP_TEST_IMAGES"))
        image.save(QDir::temp().filePath(QStringLiteral("graph-labels.png")));
    // The turned label inside the dependent axis, left of its scale values:
    // dark text pixels, none of them in the data area.
    const QRect box = label->mapRectToScene(label->rect()).toAlignedRect().intersected(image.rect());
    ASSERT_FALSE(box.isEmpty());
    int dark = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    // Smooth text is mostly grey at its edges, so pixels count from a grey value below 100, and
    // more than 20 of them are wanted as a sign of real letters.
    EXPECT_GT(dark, 20);
    const QRectF area = plot->GetDataArea()->mapRectToScene(plot->GetDataArea()->rect());
    EXPECT_LT(box.right(), area.left());
    // A label that reads sideways is taller than wide; an unturned one would fail here.
    EXPECT_GT(box.height(), box.width());
}

} // namespace
