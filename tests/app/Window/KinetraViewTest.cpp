/*
 * Checks where the game view places its scene items and how long they live. BuiltView sizes a view
 * inside a plain widget and calls BuildScene, which creates the items; LayoutScene then fits the
 * same items to a new size, and ClearScene removes them until the next build. Expected rectangles
 * are worked out from fractions of the view: the meters take 28 percent of the width and a bottom
 * band of 15 percent of the height. The last test puts data sources into the repository and checks
 * which columns a shown profile gives the meters.
 */
#include "Window/KinetraView.h"

#include "DataStore/Repository/ZDataRepository.h"
#include "Display/KNCountDownClock.h"
#include "Display/KNDataDigits.h"
#include "Game/KNProfile.h"
#include "Graph/KNLineGraph.h"
#include "fakes/FakeMeterBundle.h"
#include "fakes/PlainDataSource.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>

namespace {

// Compares side by side with a tolerance, because products such as 0.28 * 1024 are not exact in
// binary. The labels tell which side failed.
void ExpectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6) << "y";
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6) << "width";
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6) << "height";
}

// Catches the NaN or infinity that a division by a zero size would leave in a rectangle.
bool IsFinite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height());
}

// A view in a window-to-be of W x H, its scene built.
struct BuiltView
{
    // Direction and size are set before BuildScene, because the scene is laid out from them. The
    // window is never shown here.
    BuiltView(int w, int h, Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        view = new KinetraView(&window);
        view->setLayoutDirection(direction);
        view->resize(w, h);
        view->BuildScene();
    }
    QWidget window;
    // Owned by window as its child widget, so it is deleted with it and must not be deleted by a
    // test.
    KinetraView* view = nullptr;
};

struct SceneSize
{
    int w;
    int h;
};

class ViewBuild : public ::testing::TestWithParam<SceneSize>
{
};

TEST_P(ViewBuild, ItemsTakeTheirFractionsOfTheView)
{
    const double W = GetParam().w;
    const double H = GetParam().h;
    BuiltView built(GetParam().w, GetParam().h);
    KinetraView& view = *built.view;
    // b is the height of the bottom band and d the width of a meter. At 1024 x 768 they are 115.2
    // and 286.72, and the graph's panel ends at 645.12.
    const double b = 0.15 * H;
    const double d = 0.28 * W;
    ExpectRect(view.GetBackgroundPanel()->rect(), QRectF(0, 0, W, H - 0.16 * H));
    ExpectRect(view.GetLineGraph()->geometry(), QRectF(10, 10, W - 20, H - 0.16 * H - 20));
    ExpectRect(view.GetMeasurementDigits()->geometry(), QRectF(0, H - b, d, b - 1));
    ExpectRect(view.GetScoreDigits()->geometry(), QRectF(W - d, H - b, d, b - 1));
    // The divider fills what the two meters leave free: at 1024 x 768 it is 1024 - 2 * 286.72 =
    // 450.56 wide.
    ExpectRect(view.GetDivider()->rect(), QRectF(d, H - b + 1, W - 2 * d, b - 3));
    const QPen pen = view.GetDivider()->pen();
    EXPECT_EQ(pen.color(), QColor(QStringLiteral("#447fc1")));
    EXPECT_EQ(pen.widthF(), 2.0);
    const QSizeF logo = view.GetLogo()->pixmap().size();
    // A pixmap item's position is its top left corner, so half the picture is added to get the
    // centre.
    EXPECT_NEAR(view.GetLogo()->pos().x() + logo.width() / 2, W / 2, 1e-6);
    EXPECT_NEAR(view.GetLogo()->pos().y() + logo.height() / 2, H - b / 2, 1e-6);
    // The clock is centred on the graph, 200 x 200, hidden until a run arms.
    KNCountDownClock* clock = view.GetClock();
    const QRectF onScene = clock->mapRectToScene(clock->rect());
    EXPECT_NEAR(onScene.center().x(), view.GetLineGraph()->geometry().center().x(), 1e-6);
    EXPECT_NEAR(onScene.center().y(), view.GetLineGraph()->geometry().center().y(), 1e-6);
    EXPECT_EQ(clock->size(), QSizeF(200, 200));
    EXPECT_FALSE(clock->isVisible());
    EXPECT_EQ(view.scene()->sceneRect(), QRectF(0, 0, W, H));
    // Panel and divider clip to their shapes: plain rectangles covering the
    // pen, which the painter clips to cheaply on every repaint.
    for (QGraphicsRectItem* item : {view.GetBackgroundPanel(), view.GetDivider()}) {
        const QGraphicsItem::GraphicsItemFlags clips =
            QGraphicsItem::ItemClipsToShape | QGraphicsItem::ItemClipsChildrenToShape;
        EXPECT_EQ(item->flags() & clips, clips);
        const QPainterPath shape = item->shape();
        // A plain rectangle path has five elements: one move and four lines, the last of them back
        // to the start. A stroked outline would have more and make clipping dearer.
        EXPECT_EQ(shape.elementCount(), 5);
        // Half the pen lies outside the rectangle, so the divider's pen of 2 widens its shape by 1
        // on each side.
        const double half = item->pen().widthF() / 2;
        EXPECT_EQ(shape.boundingRect(), item->rect().adjusted(-half, -half, half, half));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ViewBuild, ::testing::Values(SceneSize{1024, 768}, SceneSize{800, 600}));

TEST(View, RightToLeftSwapsTheMetersAndTheDividerStillSpansTheGap)
{
    BuiltView built(1024, 768, Qt::RightToLeft);
    KinetraView& view = *built.view;
    const QRectF score = view.GetScoreDigits()->geometry();
    const QRectF measurement = view.GetMeasurementDigits()->geometry();
    EXPECT_EQ(score.x(), 0);
    EXPECT_NEAR(measurement.x(), 1024 - 0.28 * 1024, 1e-6);
    const QRectF divider = view.GetDivider()->rect();
    // Mirrored, the score meter covers 0 to 286.72 and the measurement starts at 737.28; the
    // divider must take its edges from where the meters now stand.
    EXPECT_NEAR(divider.left(), score.right(), 1e-6);
    EXPECT_NEAR(divider.right(), measurement.left(), 1e-6);
    // And after a resize too.
    view.LayoutScene(QSizeF(800, 600));
    EXPECT_NEAR(view.GetDivider()->rect().left(), view.GetScoreDigits()->geometry().right(), 1e-6);
    EXPECT_NEAR(view.GetDivider()->rect().right(), view.GetMeasurementDigits()->geometry().left(), 1e-6);
}

TEST(View, ResizeKeepsEveryFractionAndMovesTheLogoToItsResizedBand)
{
    BuiltView built(1024, 768);
    KinetraView& view = *built.view;
    view.LayoutScene(QSizeF(1280, 960));
    const double W = 1280, H = 960;
    ExpectRect(view.GetBackgroundPanel()->rect(), QRectF(0, 0, W, 0.84 * H));
    // A resize scales the graph as it was built instead of applying the margins afresh. 1280 /
    // 1024 is 1.25, so the margin of 10 becomes 12.5.
    ExpectRect(view.GetLineGraph()->geometry(),
               QRectF(10 * 1.25, 10 * 1.25, (1024 - 20) * 1.25, (0.84 * 768 - 20) * 1.25));
    ExpectRect(view.GetScoreDigits()->geometry(),
               QRectF(W - 0.28 * W, H - 0.15 * H, 0.28 * W, (0.15 * 768 - 1) * 1.25));
    const QSizeF logo = view.GetLogo()->pixmap().size();
    // After a resize the logo is centred in a band of 0.155 of the height, not the 0.15 used when
    // building: at 960 its centre is at 885.6 instead of 888.
    EXPECT_NEAR(view.GetLogo()->pos().y() + logo.height() / 2, H - 0.155 * H / 2, 1e-6);
    EXPECT_EQ(view.sceneRect(), QRectF(0, 0, W, H));
    EXPECT_EQ(view.GetClock()->size(), QSizeF(200, 200));
}

TEST(View, DegenerateSizesLeaveNoBrokenGeometry)
{
    BuiltView built(1024, 768);
    KinetraView& view = *built.view;
    // The order is deliberate: empty and negative sizes, then a tiny and a huge one, and the
    // starting size last, so that any damage from the earlier steps shows in the final comparison.
    for (const QSizeF size :
         {QSizeF(0, 0), QSizeF(-1, -1), QSizeF(1, 1), QSizeF(10000, 10000), QSizeF(1024, 768)}) {
        view.LayoutScene(size);
        for (const QRectF& rect : {view.GetBackgroundPanel()->rect(), view.GetLineGraph()->geometry(),
                                   view.GetMeasurementDigits()->geometry(), view.GetScoreDigits()->geometry(),
                                   view.GetDivider()->rect(), view.GetClock()->geometry()})
            EXPECT_TRUE(IsFinite(rect)) << size.width();
        EXPECT_TRUE(std::isfinite(view.GetLogo()->pos().y()));
    }
    // An empty size changes nothing, so the last good size is back exactly.
    ExpectRect(view.GetBackgroundPanel()->rect(), QRectF(0, 0, 1024, 0.84 * 768));
}

TEST(View, ViewWithoutAWindowBuildsAnEmptySceneThatLaysOutOnceItHasASize)
{
    KinetraView view;
    EXPECT_EQ(view.GetWidgetSize(), QSizeF(-1, -1));
    view.BuildScene();
    ASSERT_NE(view.GetLineGraph(), nullptr);
    EXPECT_TRUE(IsFinite(view.GetLineGraph()->geometry()));
    view.LayoutScene(QSizeF(1024, 768));
    ExpectRect(view.GetBackgroundPanel()->rect(), QRectF(0, 0, 1024, 0.84 * 768));
    // The height is the band less a full 1, as in a first build; nothing was scaled up from the
    // missing size.
    ExpectRect(view.GetMeasurementDigits()->geometry(),
               QRectF(0, 768 - 0.15 * 768, 0.28 * 1024, 0.15 * 768 - 1));
}

TEST(View, EveryNewGameLeavesOneSetOfItems)
{
    BuiltView built(1024, 768);
    KinetraView& view = *built.view;
    // items() also lists child items, so an equal count after five rebuilds rules out leftovers at
    // any depth.
    const int items = view.scene()->items().size();
    for (int i = 0; i < 5; ++i)
        view.BuildScene();
    EXPECT_EQ(view.scene()->items().size(), items);
    int graphs = 0;
    for (QGraphicsItem* item : view.scene()->items())
        graphs += dynamic_cast<KNLineGraph*>(item) ? 1 : 0;
    EXPECT_EQ(graphs, 1);
}

TEST(View, ClearingTheSceneForgetsEveryItemAndANewBuildBringsThemBack)
{
    BuiltView built(1024, 768);
    KinetraView& view = *built.view;
    const int items = view.scene()->items().size();
    // A foreign item, added after counting, shows that clearing empties the whole scene and not
    // just the view's own items.
    view.scene()->addRect(0, 0, 10, 10);
    view.ClearScene();
    EXPECT_TRUE(view.scene()->items().isEmpty());
    EXPECT_EQ(view.GetLineGraph(), nullptr);
    EXPECT_EQ(view.GetMeasurementDigits(), nullptr);
    EXPECT_EQ(view.GetScoreDigits(), nullptr);
    EXPECT_EQ(view.GetClock(), nullptr);
    EXPECT_EQ(view.GetLogo(), nullptr);
    // Nothing to show on: a profile shown now changes nothing.
    view.ShowProfile(KNProfile(), QUuid(), Namespaces::ZNumberedObjectID());
    // The getters return new pointers after this, so pointers kept from before ClearScene must not
    // be used.
    view.BuildScene();
    EXPECT_EQ(view.scene()->items().size(), items);
    ASSERT_NE(view.GetLineGraph(), nullptr);
}

TEST(View, WithoutAppearanceTheSceneIsTheGameBlueWithoutScrollBars)
{
    BuiltView built(1024, 768);
    KinetraView& view = *built.view;
    EXPECT_EQ(view.scene()->backgroundBrush().color(), QColor(QStringLiteral("#204e9a")));
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.minimumSize(), QSize(480, 400));
    // GetView is asked without an object, so the view must have registered itself by now.
    EXPECT_EQ(ZViewSceneTransformer::GetView(), &view);
}

TEST(View, OverlayAnchorIsTheDataAreaCornerPlusTheTextOffset)
{
    KinetraView bare;
    // With no scene built there is no graph to measure from, and the offset alone is returned.
    EXPECT_EQ(bare.GetOverlayAnchor(), QPointF(10, 20));
    BuiltView built(1024, 768);
    EXPECT_EQ(built.view->GetOverlayAnchor(),
              built.view->GetLineGraph()->GetDataAreaTopLeft() + QPointF(10, 20));
}

TEST(View, ShowProfileGivesBothMetersTheirColumnsAndStartsTheScoreRefresh)
{
    // The repository must exist before sources are added and outlive its users. The inner block
    // ends the view and the fake bundles before DestroyInstance runs.
    ZDataRepository::CreateInstance();
    {
        // Declared before the view, so the fakes are in place when it builds its meters and are
        // removed after it is gone.
        ScopedFakeMeterBundles bundles;
        BuiltView built(1024, 768);
        KinetraView& view = *built.view;
        // The run's measurement and its score as the repository holds them.
        KNProfile profile;
        profile.DependentAxisId = QUuid::createUuid();
        const QUuid scoreId = QUuid::createUuid();
        // Both columns are in the repository before ShowProfile, so the meters have a source to
        // attach to.
        for (const QUuid& euid : {profile.DependentAxisId, scoreId})
            ZDataRepository::Instance()->AddDataSource(std::make_unique<PlainDataSource>(1000, euid, 0));
        const Namespaces::ZNumberedObjectID runId(QStringLiteral("Run"), 1);
        view.ShowProfile(profile, scoreId, runId);
        EXPECT_TRUE(view.GetScoreDigits()->IsRefreshTimerRunning());
        EXPECT_FALSE(view.GetMeasurementDigits()->IsRefreshTimerRunning());

        // Each meter reads its own column of the run the graph shows.
        const struct
        {
            const char* meter;
            KNDataDigits* digits;
            QUuid column;
        } meters[] = {{"measurement", view.GetMeasurementDigits(), profile.DependentAxisId},
                      {"score", view.GetScoreDigits(), scoreId}};
        for (const auto& m : meters) {
            SCOPED_TRACE(m.meter);
            auto* bundle = dynamic_cast<FakeMeterBundle*>(m.digits->GetBundle());
            ASSERT_NE(bundle, nullptr);
            EXPECT_EQ(bundle->token.GetEUID(), m.column);
            // The data set must be the one the graph's token names for this run, or a meter would
            // show values from another run.
            EXPECT_EQ(bundle->token.GetDataSetID(), KNLineGraph::RunTokenOf(m.column, runId).GetDataSetID());
        }
        built.window.close();
    }
    ZDataRepository::DestroyInstance();
}

} // namespace
