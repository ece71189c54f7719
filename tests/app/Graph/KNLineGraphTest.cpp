#include "Graph/KNLineGraph.h"

#include "DataAdapters/ZDataAdapter.h"
#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataSources/ZUserEnteredDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Display/KNAppearance.h"
#include "Game/KNProfile.h"
#include "Graph/KNLinearAxis.h"
#include "Graph/KNPlotArea.h"
#include "Graph/KNRenderSet.h"
#include "Plot/ZUndoStack.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

constexpr int kUserEnteredType = 1001;

class LineGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZDataBundle2D::Register();
        ZUserEnteredDataMeasurement::Register();
        ZDataRepository::CreateInstance();
    }
    void TearDown() override
    {
        m_scene.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZUndoStack::DestroyInstance();
        ZDataRepository::DestroyInstance();
    }

    // A graph in the scene, 1000 x 600, laid out.
    KNLineGraph* MakeGraph()
    {
        auto* graph = new KNLineGraph;
        m_scene.addItem(graph);
        graph->setGeometry(0, 0, 1000, 600);
        return graph;
    }

    // How far 10 pixels of the axis reach over [lo, hi].
    static double TenPixels(const ZLinearAxis* axis, double lo, double hi)
    {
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
    ASSERT_NE(dependent, nullptr);
    ASSERT_NE(independent, nullptr);
    EXPECT_FALSE(dependent->IsIndependentAxis());
    EXPECT_TRUE(independent->IsIndependentAxis());

    EXPECT_EQ(plot->GetBehaviorWhenNewDataSetAdded(), 1);
    EXPECT_EQ(plot->GetAutoScalingBehaviorWhenDataPointChanges(), 0);
    EXPECT_EQ(plot->GetAutoScalingBehaviorWhenNewDataSetAdded(), 0);
    for (KNLinearAxis* axis : {dependent, independent}) {
        EXPECT_EQ(axis->GetAutomaticScalingMechanism(), 0);
        EXPECT_DOUBLE_EQ(axis->GetMaximumNumberOfMajorDivisions(), 10.0);
        EXPECT_DOUBLE_EQ(axis->GetNumberOfMinorDivisions(), 0.0);
        EXPECT_TRUE(axis->GetManualScaleControl());
        EXPECT_EQ(axis->GetMajorGridColor(), QColor(Qt::black));
        EXPECT_EQ(axis->GetScaleValueColor(), QColor(Qt::black));
        EXPECT_FALSE(axis->GetShowMinorDivisions());
    }
    EXPECT_EQ(plot->GetDataArea()->GetMajorGridColor(), QColor(Qt::black));
    EXPECT_DOUBLE_EQ(dependent->GetMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(dependent->GetMaximum(), 1.0);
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
    const double depMin = dependent->GetMinimum();
    const double depMax = dependent->GetMaximum();
    const double indMin = independent->GetMinimum();
    const double indMax = independent->GetMaximum();
    dependent->AutoScaleToIncludeRange(-50.0, 80.0);
    independent->AutoScaleToIncludeRange(0.0, 400.0);
    EXPECT_DOUBLE_EQ(dependent->GetMinimum(), depMin);
    EXPECT_DOUBLE_EQ(dependent->GetMaximum(), depMax);
    EXPECT_DOUBLE_EQ(independent->GetMinimum(), indMin);
    EXPECT_DOUBLE_EQ(independent->GetMaximum(), indMax);
}

TEST(LineGraphStepTable, DependentStepFollowsTheSpan)
{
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
    EXPECT_DOUBLE_EQ(dependent->GetUnitStep(), 0.4);
    const double dy = TenPixels(dependent, 0.0, 2.0);
    const double dx = TenPixels(independent, -3.0, 10.0);
    EXPECT_GT(dy, 0.0);
    EXPECT_GT(dx, 0.0);
    EXPECT_NEAR(dependent->GetMinimum(), -dy, 1e-9);
    EXPECT_NEAR(dependent->GetMaximum(), 2.0 + dy, 1e-9);
    EXPECT_NEAR(independent->GetMinimum(), -3.0 - dx, 1e-9);
    EXPECT_NEAR(independent->GetMaximum(), 10.0 + dx, 1e-9);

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

    KNProfile flat;
    flat.scaleYMin = 1.5;
    flat.scaleYMax = 1.5;
    graph->ApplyProfileScales(flat);
    EXPECT_LT(dependent->GetMinimum(), 1.5);
    EXPECT_GT(dependent->GetMaximum(), 1.5);
    EXPECT_GE(dependent->GetMaximum() - dependent->GetMinimum(), 0.1);
    EXPECT_TRUE(std::isfinite(dependent->GetPixelsPerUnit()));
    EXPECT_DOUBLE_EQ(dependent->GetUnitStep(), 0.05);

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
    KNProfile broken;
    broken.scaleXMin = std::nan("");
    graph->ApplyProfileScales(broken);
    EXPECT_DOUBLE_EQ(independent->GetMinimum(), before);
}

TEST_F(LineGraphTest, DataRangeIsTheAxesRange)
{
    KNLineGraph* graph = MakeGraph();
    graph->ApplyProfileScales(KNProfile());
    KNPlotArea* plot = graph->GetGamePlotArea();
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
    ZUndoStack::Initialize(true);
    KNLineGraph* graph = MakeGraph();
    graph->ApplyProfileScales(KNProfile());
    QUndoStack* stack = ZUndoStack::Instance()->GetMainStack();
    ASSERT_NE(stack, nullptr);
    const int before = stack->count();
    graph->AutoScale();
    EXPECT_DOUBLE_EQ(graph->GetIndependentAxis()->GetMinimum(), -1.0);
    EXPECT_DOUBLE_EQ(graph->GetIndependentAxis()->GetMaximum(), 10.0);
    ASSERT_EQ(stack->count(), before + 1);
    EXPECT_EQ(stack->text(before), QStringLiteral("AutoScale"));
    ZUndoStack::Instance()->Undo();
    EXPECT_LT(graph->GetIndependentAxis()->GetMinimum(), -3.0);
}

TEST_F(LineGraphTest, PlotFontIsDejaVuWithoutAnAppearanceAndTheGameFontWithOne)
{
    KNLineGraph* graph = MakeGraph();
    EXPECT_EQ(graph->GetFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(graph->GetFont().pointSize(), 12);
    EXPECT_EQ(graph->GetGamePlotArea()->GetFont(), graph->GetFont());
    {
        KNAppearance appearance;
        KNLineGraph* themed = MakeGraph();
        EXPECT_EQ(themed->GetFont(), appearance.GetDisplayFont());
        EXPECT_EQ(themed->GetGamePlotArea()->GetFont(), appearance.GetDisplayFont());
        delete themed;
    }
}

TEST_F(LineGraphTest, DisplayBundleHasNoGenericTokenRulesAndIsGivenBack)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    const int before = repository->GetBundleCount();
    auto* graph = new KNLineGraph;
    ASSERT_NE(graph->GetDataBundle(), nullptr);
    EXPECT_EQ(repository->GetBundleCount(), before + 1);
    auto* detail = dynamic_cast<ZDataBundle*>(graph->GetDataBundle());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->GetGenericTokenMode(), 0);
    EXPECT_EQ(detail->GetInputTrackingMode(0), 0);
    EXPECT_EQ(detail->GetInputTrackingMode(1), 0);
    const QUuid id = graph->GetDataBundle()->GetEUID();
    delete graph;
    EXPECT_EQ(repository->GetBundleCount(), before);
    EXPECT_EQ(repository->FindDataBundle(id), nullptr);
}

TEST_F(LineGraphTest, AProfileWithoutTargetShowsTheLiveMeasurementAlone)
{
    KNLineGraph* graph = MakeGraph();
    ZDataRepository* repository = ZDataRepository::Instance();
    const ZDataToken measured =
        repository->CreateUserEnteredDataDefault(QStringLiteral("Position"), 0, false);
    KNProfile profile;
    profile.DependentAxisId = measured.GetEUID();
    graph->ShowProfile(profile, Namespaces::ZNumberedObjectID(QStringLiteral("Run"), 1));
    EXPECT_FALSE(graph->IsProfileShown());
    EXPECT_FALSE(graph->GetGamePlotArea()->IsProfileShown());
    EXPECT_TRUE(graph->GetTargetToken().GetEUID().isNull());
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
    const ZDataToken targetSource = repository->FindDataSource(target.GetEUID())->GetDataToken();
    ASSERT_EQ(targetSource.GetSourceType(), kUserEnteredType);

    KNProfile profile;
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
    EXPECT_NE(graph->GetGamePlotArea()->GetIndependentDataToken().GetEUID(), time.GetEUID());

    profile.DependentAxisId = other.GetEUID();
    graph->ShowProfile(profile, Namespaces::ZNumberedObjectID(QStringLiteral("Run"), 2));
    EXPECT_EQ(graph->GetLiveToken().GetEUID(), other.GetEUID());
}

TEST_F(LineGraphTest, DataAreaCornerLiesInsideTheGraph)
{
    KNLineGraph* graph = MakeGraph();
    const QPointF corner = graph->GetDataAreaTopLeft();
    EXPECT_GT(corner.x(), 0.0);
    EXPECT_GE(corner.y(), 0.0);
    EXPECT_LT(corner.x(), 500.0);
    EXPECT_LT(corner.y(), 300.0);
}

} // namespace
