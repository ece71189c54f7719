/*
 * Tests the registered appearance object and the transformer that maps points from scene items and
 * embedded widgets to the view and the screen. Both are reached through static accessors, so what
 * one test registers is visible to the next; the fixture clears the transformer after each test,
 * and the appearance clears itself when destroyed. The mapping tests compare results with
 * QGraphicsView's own mapping, and the tests without a view check the neutral values returned
 * instead.
 */
#include "Plot/ZViewSceneTransformer.h"
#include "Plot/IGUIAppearance.h"

#include "support/MessageCapture.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The smallest appearance object: it registers itself like the
// application's does.
class TestAppearance : public IGUIAppearance
{
public:
    TestAppearance() { Register(this); }
    QBrush GetBackgroundBrush() const override { return QBrush(Qt::white); }
    QPen GetPen1() const override { return QPen(Qt::NoPen); }
    QPen GetPen2() const override { return QPen(Qt::NoPen); }
    QBrush GetBrush1() const override { return QBrush(); }
    QBrush GetBrush2() const override { return QBrush(); }
    QPen GetPen3() const override { return QPen(Qt::NoPen); }
    QPen GetPen4() const override { return QPen(Qt::NoPen); }
    QBrush GetBrush3() const override { return QBrush(); }
    QPen GetPen5() const override { return QPen(Qt::NoPen); }
    QFont GetFont1() const override { return QFont(); }
    QFont GetFont2() const override { return QFont(); }
    QFont GetFont3() const override { return QFont(); }
    QPen GetHighlightPen() const override { return QPen(Qt::black); }
    QLinearGradient GetNormalGradient() const override { return QLinearGradient(); }
    QLinearGradient GetHoverGradient() const override { return QLinearGradient(); }
    QLinearGradient GetGradient3() const override { return QLinearGradient(); }
    QFont GetDisplayFont() const override { return QFont(QStringLiteral("DejaVu Sans"), 12); }
    QFont GetFont4() const override { return QFont(); }
    QFont GetFont5() const override { return QFont(); }
    QFont GetFont6() const override { return QFont(); }
    QFont GetFont7() const override { return QFont(); }
    void SetReservedPair(int, int) override {}
    bool IsUsingLegacyFonts() const override { return false; }
    void SetReservedValue(int) override {}
    int GetReservedValue() const override { return 0; }
    bool IsHighDpi() const override { return false; }
    double GetFontScaleFactor() const override { return 1.0; }
    int GetScaleFactor() const override { return 1; }
    void SetPrinterFriendly(bool isPrinterFriendly) override
    {
        // Emits on every call without comparing to the previous value, so two identical calls give
        // two signals.
        emit UpdateColorAppearance(isPrinterFriendly);
    }
};

class ViewSceneTransformerTest : public ::testing::Test
{
protected:
    // The transformers and views are locals of the tests, so the static registration is cleared
    // even when an assertion ends a test early.
    void TearDown() override { ZViewSceneTransformer::ChangeInstance(nullptr, nullptr); }
};

} // namespace

TEST(IGUIAppearanceTest, InstanceIsNullUntilRegisteredAndAfterTheObjectGoes)
{
    // Holds only if no earlier test has left an appearance registered, since the instance is
    // process-wide.
    EXPECT_EQ(IGUIAppearance::Instance(), nullptr);
    {
        TestAppearance appearance;
        EXPECT_EQ(IGUIAppearance::Instance(), &appearance);
        QSignalSpy spy(&appearance, &IGUIAppearance::UpdateColorAppearance);
        appearance.SetPrinterFriendly(false);
        appearance.SetPrinterFriendly(false);
        EXPECT_EQ(spy.count(), 2);
    }
    EXPECT_EQ(IGUIAppearance::Instance(), nullptr);
}

TEST_F(ViewSceneTransformerTest, WithoutAViewNothingIsShownOrMapped)
{
    MessageCapture capture;
    ZViewSceneTransformer transformer;
    EXPECT_EQ(ZViewSceneTransformer::Instance(), nullptr) << "the plain constructor registers nothing";
    // A transformer is registered even when its view is null; the missing view is only logged, as
    // exactly one line.
    ZViewSceneTransformer::ChangeInstance(nullptr, &transformer);
    ASSERT_EQ(capture.GetLines().size(), 1);
    EXPECT_TRUE(capture.GetLines()[0].contains(QStringLiteral(" - View widget not set.")));
    EXPECT_EQ(ZViewSceneTransformer::Instance(), &transformer);

    QGraphicsRectItem item(0, 0, 10, 10);
    QMenu menu;
    EXPECT_FALSE(transformer.ShowMenuAtItemPoint(&item, &menu, QPointF(1, 1)));
    // Without a view the result is the origin, which a caller cannot tell apart from a point that
    // really maps to (0, 0). The rectangle and the polygon come back empty instead.
    EXPECT_EQ(transformer.MapItemPointToGlobal(&item, QPointF(5, 5)), QPoint(0, 0));
    EXPECT_TRUE(transformer.MapItemRectOut(&item, QRectF(0, 0, 4, 4), true).isNull());
    EXPECT_TRUE(transformer.MapViewPolygonToScene(QPolygon(QRect(0, 0, 3, 3))).isEmpty());
    EXPECT_EQ(transformer.MapItemPointOut(&item, QPointF(2, 2), false), QPointF(0, 0));
}

TEST_F(ViewSceneTransformerTest, MapsItemPointsThroughTheRegisteredView)
{
    QGraphicsScene scene(0, 0, 400, 300);
    QGraphicsView view(&scene);
    // With no frame and no scroll bars the viewport has the full 400 by 300 pixels, the same as
    // the scene, so nothing is scrolled or shifted.
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(400, 300);
    view.move(50, 60);
    view.show();
    // Unlike the plain constructor, the one that takes a view registers the new object straight
    // away.
    ZViewSceneTransformer transformer(&view);
    EXPECT_EQ(ZViewSceneTransformer::Instance(), &transformer);

    auto* item = scene.addRect(0, 0, 20, 20);
    item->setPos(100, 40);
    const QPoint global = transformer.MapItemPointToGlobal(item, QPointF(5, 7));
    // The item's position is added first: (100, 40) plus (5, 7) is scene point (105, 47), which
    // then goes through the viewport to the screen.
    EXPECT_EQ(global, view.viewport()->mapToGlobal(view.mapFromScene(QPointF(105, 47))));
    const QRectF window = transformer.MapItemRectOut(item, QRectF(0, 0, 10, 10), false);
    // With false as the last argument the rectangle stays in the view's coordinates and is not
    // moved on to the screen.
    EXPECT_EQ(window.topLeft(), QPointF(view.mapFromScene(QPointF(100, 40))));

    // A top-level widget outside the scene has no menu of ours.
    QWidget plain;
    QMenu menu;
    EXPECT_FALSE(transformer.ShowMenuForWidget(&plain, &menu, QPoint(1, 1)));
    // A widget without a proxy falls back to its own global mapping, so callers can use this
    // method for either kind.
    EXPECT_EQ(transformer.MapWidgetPointToGlobal(&plain, QPoint(3, 4)), plain.mapToGlobal(QPoint(3, 4)));

    // An embedded widget maps through its proxy.
    QWidget* embedded = new QWidget;
    embedded->resize(50, 20);
    // The proxy takes ownership of the widget and the scene owns the proxy, so neither is deleted
    // here.
    QGraphicsProxyWidget* proxy = scene.addWidget(embedded);
    proxy->setPos(30, 30);
    EXPECT_TRUE(ZViewSceneTransformer::IsEmbedded(embedded));
    EXPECT_EQ(transformer.MapWidgetPointToGlobal(embedded, QPoint(2, 3)),
              view.viewport()->mapToGlobal(view.mapFromScene(QPointF(32, 34))));
}

TEST_F(ViewSceneTransformerTest, DestroyingAnotherTransformerKeepsTheRegistration)
{
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    ZViewSceneTransformer registered(&view);
    {
        // Its destructor runs at the end of this block and must clear the registration only if it
        // is the registered object itself.
        ZViewSceneTransformer other;
    }
    EXPECT_EQ(ZViewSceneTransformer::Instance(), &registered);
    EXPECT_EQ(ZViewSceneTransformer::GetView(), &view);
    // Unregistering drops the view together with the transformer, so no pointer to either local
    // remains.
    ZViewSceneTransformer::Unregister(&registered);
    EXPECT_EQ(ZViewSceneTransformer::Instance(), nullptr);
    EXPECT_EQ(ZViewSceneTransformer::GetView(), nullptr);
}
