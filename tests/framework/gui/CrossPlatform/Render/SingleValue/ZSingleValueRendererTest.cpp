/*
 * Tests the marker lines that a renderer draws across a plot at one axis value, along with the
 * arrow outline they use. The fixture builds a scene, a parent item, a plot area and two axes;
 * Setup fills a setup struct from them, and Make turns it into a renderer that has also been
 * through SetValue. Most tests then read geometry, label text or colours back from the renderer
 * without painting. The arrow test paints into a recording device instead, and the parameterised
 * picture test renders the scene to an image and probes single pixels. Renderers are owned by the
 * test bodies, so they are gone before the fixture takes the scene apart.
 */
#include "Render/SingleValue/ZSingleValueRenderer.h"

#include "Datasheets/ZHWResourceInfo.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/SingleValue/ArrowHead.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QDir>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A paint device whose engine keeps every polygon it is given, in the
// painter's own coordinates (the engine takes the transforms itself).
class PolygonRecorder : public QPaintDevice
{
public:
    // Const in the base class yet returns a mutable pointer, which is why m_engine is declared
    // mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QList<QPolygonF>& Polygons() const { return m_engine.polygons; }
    const QList<QPaintEngine::PolygonDrawMode>& Modes() const { return m_engine.modes; }

protected:
    // QPainter asks for these numbers when it begins on the device. The size is nominal, since the
    // engine clips nothing and keeps whatever it is handed.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 200;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // Qt divides this metric by the same scale to get the fractional pixel ratio, so the
        // result is 1.0. Falling through to the default would report a ratio of 0.
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // With all features claimed, QPainter has no reason to transform or emulate anything
        // itself and passes the points on as the caller gave them.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        // A false result here would make QPainter::begin fail, and nothing would be recorded.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // Transforms arrive through this state and are dropped, so a recorded polygon shows
        // neither the position nor the rotation of the drawing.
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
        {
            // The points belong to the caller and are copied before the call returns. The mode is
            // appended in step, so one index fits both lists.
            polygons.append(QPolygonF(QVector<QPointF>(points, points + count)));
            modes.append(mode);
        }
        Type type() const override { return QPaintEngine::User; }
        QList<QPolygonF> polygons;
        QList<PolygonDrawMode> modes;
    };
    mutable Engine m_engine;
};

// A 400 x 300 parent in a scene, a plot area for the renderers to belong to,
// and two axes: horizontal 0..10 over 400 pixels, vertical 0..10 over 300.
class SingleValueRendererTest : public ::testing::Test
{
protected:
    // The fourth axis argument is true for the horizontal axis and false for the vertical one.
    // Sizes are set before the unit ranges; together they give 40 pixels a unit on x and 30 on y.
    SingleValueRendererTest()
        : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false)
    {
        plot = std::make_unique<ZPlotArea>(nullptr, nullptr);
        parent = new QGraphicsWidget;
        scene.addItem(parent);
        parent->resize(400, 300);
        x.resize(400, 10);
        x.SetUnitRange(0.0, 10.0);
        y.resize(10, 300);
        y.SetUnitRange(0.0, 10.0);
        font = QFont(QStringLiteral("DejaVu Sans"), 9);
    }
    ~SingleValueRendererTest() override
    {
        // Clearing the scene deletes the parent, so that pointer must not be used afterwards. The
        // items go before the plot area, and both go before the undo stack; the axes are members
        // and outlive this body.
        scene.clear();
        plot.reset();
        ZUndoStack::DestroyInstance();
    }

    // The struct carries raw pointers to the parent, axis and plot area, which stay owned by the
    // fixture or the test. Tests that need another opacity, owner or plot area change the returned
    // copy before building the renderer.
    SingleValueRendererSetup Setup(ZLinearAxis* axis, int kind, double value, const QString& name = QString())
    {
        SingleValueRendererSetup setup;
        setup.parent = parent;
        setup.axis = axis;
        setup.plotArea = plot.get();
        setup.name = name;
        setup.value = ZDataValue(value);
        setup.unitCode = 0x200;
        setup.kind = kind;
        setup.color = QColor(200, 0, 0);
        setup.opacity = 1.0;
        setup.labelFont = font;
        return setup;
    }
    std::unique_ptr<ZSingleValueRenderer> Make(ZLinearAxis* axis, int kind, double value,
                                               const QString& name = QString())
    {
        auto renderer = std::make_unique<ZSingleValueRenderer>(Setup(axis, kind, value, name));
        // The value is already in the setup; sending it through SetValue as well puts the renderer
        // through the same update that later value changes take.
        renderer->SetValue(ZDataValue(value));
        return renderer;
    }

    QGraphicsScene scene;
    std::unique_ptr<ZPlotArea> plot;
    QGraphicsWidget* parent = nullptr;
    ZLinearAxis x;
    ZLinearAxis y;
    QFont font;
};

// ---- placement --------------------------------------------------------------------

TEST_F(SingleValueRendererTest, HardThresholdOnHorizontalAxisSpansTheParentCentredOnTheValue)
{
    // Ten units over 400 pixels put 5.0 at 200. This is asserted first, so a wrong axis fails here
    // and not as a misplaced renderer.
    ASSERT_DOUBLE_EQ(x.ValueToPosition(5.0), 200.0);
    auto renderer = Make(&x, ZSingleValueRenderer::HardThreshold, 5.0);

    const QRectF area = renderer->geometry();
    const QRectF label = renderer->GetLabelRect(renderer->GetLabelText());
    EXPECT_DOUBLE_EQ(area.height(), parent->rect().height());
    EXPECT_DOUBLE_EQ(area.width(), label.width() + 9.0);
    EXPECT_DOUBLE_EQ(area.center().x(), 200.0);
    EXPECT_EQ(renderer->GetArrowPlacement(), 1);

    const ZSingleValueRenderer::ArrowAndLine arrow = renderer->GetArrowAndLine();
    // The drawing area is the item's rectangle less one pixel on each side. For a height of 300
    // its bottom is 299, so the arrow tip is expected at 280. The inset is even, so the centre
    // stays on the value.
    const QRectF inner = renderer->rect().adjusted(1, 1, -1, -1);
    EXPECT_TRUE(arrow.arrowDrawn);
    // At the bottom, pointing up: the shaft runs down to the bottom edge.
    EXPECT_DOUBLE_EQ(arrow.tip.y(), inner.bottom() - 19.0);
    EXPECT_DOUBLE_EQ(arrow.angle, 0.0);
    EXPECT_DOUBLE_EQ(arrow.line.x1(), inner.center().x());
    // The label stands left of the line, its bottom at the arrow tip.
    const QRectF placed = renderer->GetLabelPlacement();
    EXPECT_DOUBLE_EQ(placed.right(), arrow.line.x1() - 3.0);
    EXPECT_DOUBLE_EQ(placed.bottom(), arrow.tip.y());
    // The label reaches beyond the narrow widget; the item's bounds hold it,
    // so a repaint clears it.
    EXPECT_LT(placed.left(), renderer->rect().left());
    EXPECT_TRUE(renderer->boundingRect().contains(placed));
}

// The item hangs down from the value, since y grows downwards in the scene. Its line is level
// along the top of the inset area at y 1, the arrow tip touches that line from below, and the
// label starts at y 3.
TEST_F(SingleValueRendererTest, UpperLimitOnVerticalAxisLiesBelowTheValue)
{
    auto renderer = Make(&y, ZSingleValueRenderer::UpperLimit, 5.0);
    const double p = y.ValueToPosition(5.0);

    EXPECT_DOUBLE_EQ(renderer->geometry().top(), p);
    EXPECT_DOUBLE_EQ(renderer->geometry().width(), parent->rect().width());
    EXPECT_EQ(renderer->GetArrowPlacement(), 1);
    const ZSingleValueRenderer::ArrowAndLine arrow = renderer->GetArrowAndLine();
    const QRectF inner = renderer->rect().adjusted(1, 1, -1, -1);
    EXPECT_DOUBLE_EQ(arrow.tip.y(), inner.top());
    EXPECT_DOUBLE_EQ(arrow.angle, 0.0);
    EXPECT_DOUBLE_EQ(arrow.line.y1(), inner.top());
    EXPECT_DOUBLE_EQ(arrow.line.y2(), inner.top());
    EXPECT_DOUBLE_EQ(renderer->GetLabelPlacement().top(), renderer->rect().top() + 3.0);
}

TEST_F(SingleValueRendererTest, NonFiniteValuesLieJustInsideTheAxisEnds)
{
    auto nan = Make(&x, ZSingleValueRenderer::HardThreshold, std::numeric_limits<double>::quiet_NaN());
    auto inf = Make(&x, ZSingleValueRenderer::HardThreshold, std::numeric_limits<double>::infinity());
    const double height = nan->GetLabelRect(nan->GetLabelText()).height();
    // The expected places are insets of whole pixels cut from the label height. More than 4 makes
    // the half height at least 2 after truncation, so neither inset can shrink to nothing and pass
    // at the bare axis end.
    ASSERT_GT(height, 4.0);

    // NaN goes to the low end, in by half the label height; positive infinity goes to the high
    // end, in by the whole height. With a label 14 high that is 7 pixels from the start and 14
    // from the end.
    EXPECT_DOUBLE_EQ(nan->geometry().center().x(), x.ValueToPosition(x.PixelsToUnits(int(height / 2.0))));
    EXPECT_DOUBLE_EQ(
        inf->geometry().center().x(),
        x.ValueToPosition(10.0 - x.PixelsToUnits(int(inf->GetLabelRect(inf->GetLabelText()).height()))));
    EXPECT_LT(nan->geometry().center().x(), inf->geometry().center().x());
}

TEST_F(SingleValueRendererTest, WithoutAxisOrPlotAreaThePlaceStays)
{
    // This test needs an axis that it can destroy while the renderer lives, so it makes its own
    // and leaves the fixture's alone.
    auto axis = std::make_unique<ZLinearAxis>(nullptr, nullptr, nullptr, true, false);
    axis->resize(400, 10);
    axis->SetUnitRange(0.0, 10.0);
    auto renderer = Make(axis.get(), ZSingleValueRenderer::HardThreshold, 5.0);
    const QRectF placed = renderer->geometry();

    axis.reset();
    // The renderer must notice that its axis has gone: GetAxis turns null, and a new value leaves
    // the geometry where it was.
    EXPECT_EQ(renderer->GetAxis(), nullptr);
    renderer->SetValue(ZDataValue(9.0));
    EXPECT_EQ(renderer->geometry(), placed);

    SingleValueRendererSetup setup = Setup(&x, ZSingleValueRenderer::HardThreshold, 5.0);
    setup.plotArea = nullptr;
    ZSingleValueRenderer unplaced(setup);
    unplaced.SetValue(ZDataValue(2.0));
    // Without a plot area the item was never placed, so its geometry is still the empty default
    // rectangle.
    EXPECT_EQ(unplaced.geometry(), QRectF());
}

// ---- label ------------------------------------------------------------------------

TEST_F(SingleValueRendererTest, EmptyNameTakesTheKindsName)
{
    // Indexed by kind, so the order here must match the enumerators' values 0 to 3.
    const char* const names[] = {"Hard Threshold", "Soft Threshold", "Upper Limit", "Lower Limit"};
    for (int kind = 0; kind < 4; ++kind) {
        auto renderer = Make(&x, kind, 1.0);
        EXPECT_EQ(renderer->GetLabelText(), QStringLiteral("SVR %1: 1.00").arg(QLatin1String(names[kind])));
    }
    auto named = Make(&x, ZSingleValueRenderer::LowerLimit, 1.0, QStringLiteral("Floor"));
    EXPECT_EQ(named->GetName(), QStringLiteral("Floor"));
}

// The prefix depends on whether an owner renderer is set, the unit follows SetShowUnit, and
// SetShownValue picks the number: 0 for the value, 1 for the second and 2 for the third. SetValue
// comes last, after the settings that the text depends on.
TEST_F(SingleValueRendererTest, LabelFormatsFollowTheOwnerRendererAndTheUnitChoice)
{
    FakeRendererDataBundle bundle;
    ZTwoDimensionDataRender owner(parent, &bundle, nullptr, &x, &y, nullptr);
    // The unit's name is looked up and not written out, so the expected text follows the resource
    // table.
    const QString unit = ZHWResourceInfo::Instance()->GetUnitName(0x200);
    struct Case
    {
        bool withOwner;
        bool showUnit;
        int shown;
        QString expected;
    } const cases[] = {
        {false, true, 0, QStringLiteral("SVR Mean: 2.50 ") + unit},
        {false, false, 0, QStringLiteral("SVR Mean: 2.50")},
        {true, true, 0, QStringLiteral("ZTDDR Mean: 2.50 ") + unit},
        {true, false, 0, QStringLiteral("ZTDDR Mean: 2.50")},
        {false, false, 1, QStringLiteral("SVR Mean: 0.75")},
        {false, false, 2, QStringLiteral("SVR Mean: -1.25")},
    };
    for (const Case& c : cases) {
        SingleValueRendererSetup setup =
            Setup(&y, ZSingleValueRenderer::HardThreshold, 2.5, QStringLiteral("Mean"));
        setup.ownerRenderer = c.withOwner ? &owner : nullptr;
        ZSingleValueRenderer renderer(setup);
        renderer.SetShowUnit(c.showUnit);
        renderer.SetShownValue(c.shown);
        renderer.SetSecondValue(ZDataValue(0.75));
        renderer.SetThirdValue(ZDataValue(-1.25));
        renderer.SetValue(ZDataValue(2.5));
        EXPECT_EQ(renderer.GetLabelText(), c.expected);
    }
}

TEST_F(SingleValueRendererTest, NegativeValueUnderRightToLeftLayoutGetsALeftToRightMark)
{
    // The layout direction is global to the application. It is set back before any expectation
    // runs, so a failure cannot carry it into other tests.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    auto renderer = Make(&x, ZSingleValueRenderer::HardThreshold, -3.0, QStringLiteral("V"));
    auto positive = Make(&x, ZSingleValueRenderer::HardThreshold, 3.0, QStringLiteral("V"));
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    auto leftToRight = Make(&x, ZSingleValueRenderer::HardThreshold, -3.0, QStringLiteral("V"));

    // This text is read after the direction is left-to-right again, and still holds the mark. The
    // label is therefore settled when the renderer is built and given its value, not when it is
    // read.
    EXPECT_EQ(renderer->GetLabelText(), QStringLiteral("SVR V: ") + QChar(0x200E) + QStringLiteral("-3.00"));
    EXPECT_EQ(positive->GetLabelText(), QStringLiteral("SVR V: 3.00"));
    EXPECT_EQ(leftToRight->GetLabelText(), QStringLiteral("SVR V: -3.00"));
}

// ---- colours and arrow ------------------------------------------------------------

TEST_F(SingleValueRendererTest, OpacityScalesLineAndBandAlphas)
{
    SingleValueRendererSetup setup = Setup(&x, ZSingleValueRenderer::SoftThreshold, 5.0);
    setup.opacity = 0.5;
    ZSingleValueRenderer renderer(setup);

    // The setup colour is opaque, and half of 255 would be about 127. The expected 100 shows that
    // the line's alpha does not start from the colour's own.
    EXPECT_EQ(renderer.GetLineColor().alpha(), 100);
    EXPECT_EQ(renderer.GetBandCentreColor().alpha(), 64);
    EXPECT_EQ(renderer.GetBandEdgeColor().alpha(), 4);
    // QColor::rgb reports an opaque alpha, so this compares the hue alone and the scaling cannot
    // disturb it.
    EXPECT_EQ(renderer.GetLineColor().rgb(), QColor(200, 0, 0).rgb());
}

// Two arrows with different sizes must not share an outline. The arguments read off the points as
// half head width, full length, head length and half shaft width: 4, 19, 7, 2 gives a head corner
// at (4, 7) and a shaft end at (2, 19). The first is turned by 90 degrees, yet its points are
// recorded unturned.
TEST(ArrowHeadTest, EachArrowDrawsItsOwnOutline)
{
    PolygonRecorder device;
    {
        QPainter painter(&device);
        ArrowHead(4.0, 19.0, 7.0, 2.0).DrawArrowHead(&painter, QPointF(50, 50), 90.0, Qt::black, Qt::red);
        ArrowHead(7.0, 25.0, 9.0, 3.0).DrawArrowHead(&painter, QPointF(10, 10), 0.0, Qt::black, Qt::red);
    }

    ASSERT_EQ(device.Polygons().size(), 2);
    EXPECT_EQ(device.Polygons().at(0),
              QPolygonF({{0, 0}, {4, 7}, {2, 7}, {2, 19}, {-2, 19}, {-2, 7}, {-4, 7}}));
    EXPECT_EQ(device.Polygons().at(1),
              QPolygonF({{0, 0}, {7, 9}, {3, 9}, {3, 25}, {-3, 25}, {-3, 9}, {-7, 9}}));
    EXPECT_EQ(device.Modes().at(1), QPaintEngine::OddEvenMode);
}

// ---- pictures ---------------------------------------------------------------------

// The four kinds on one axis at values 2, 4, 6 and 8, soft band shown,
// rendered over white; the PNG goes to the test's temporary folder.
class SingleValuePictureTest : public SingleValueRendererTest, public ::testing::WithParamInterface<bool>
{
protected:
    QImage Render(const QString& name)
    {
        QImage image(400, 300, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Source and target rectangles are equal, so one scene unit is one pixel and scene
        // coordinates can index the image directly.
        scene.render(&painter, QRectF(0, 0, 400, 300), QRectF(0, 0, 400, 300));
        // Painting must be finished before the image is saved and returned.
        painter.end();
        EXPECT_TRUE(image.save(QDir(QString::fromStdString(::testing::TempDir())).filePath(name)));
        return image;
    }
    // Sum of the three channels, from 0 for black to 765 for white; a fainter band over white
    // scores higher.
    static int Lightness(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel); }
};

TEST_P(SingleValuePictureTest, LinesSitAtTheirValuesAndTheBandFadesOutwards)
{
    const bool horizontal = GetParam();
    ZLinearAxis* axis = horizontal ? &x : &y;
    // Keeps all four renderers alive until the picture is taken; a destroyed item leaves the
    // scene.
    std::vector<std::unique_ptr<ZSingleValueRenderer>> renderers;
    for (int kind = 0; kind < 4; ++kind) {
        auto renderer = std::make_unique<ZSingleValueRenderer>(Setup(axis, kind, 2.0 * (kind + 1)));
        renderer->SetShowBand(true);
        renderer->SetSecondValue(ZDataValue(0.5));
        renderer->SetThirdValue(ZDataValue(0.5));
        renderer->SetValue(ZDataValue(2.0 * (kind + 1)));
        renderers.push_back(std::move(renderer));
    }
    // Lines stand across their axis, so the horizontal axis gives the picture of vertical lines.
    // Separate names keep one run from overwriting the other's picture.
    const QImage image = Render(horizontal ? QStringLiteral("SingleValueKindsVerticalLines.png")
                                           : QStringLiteral("SingleValueKindsHorizontalLines.png"));

    for (int kind = 0; kind < 4; ++kind) {
        const ZSingleValueRenderer& renderer = *renderers[size_t(kind)];
        const QLineF line = renderer.GetArrowAndLine().line;
        const QPointF start = renderer.mapToScene(QPointF(int(line.x1()), int(line.y1())));
        const double value = 2.0 * (kind + 1);
        // Thresholds are centred on the value; a limit's line runs along the
        // item's edge at the value, one pixel inside it, on whole pixels.
        const double expected = axis->ValueToPosition(value);
        const double along = horizontal ? start.x() : start.y();
        // Cutting to whole pixels costs less than one pixel, which is the allowance for
        // thresholds; limits get one more for the inset.
        EXPECT_LE(std::abs(along - expected), kind < 2 ? 1.0 : 2.0) << "kind " << kind;
        // A pixel of the line away from the arrow and the label is the line colour.
        const QPoint probe =
            horizontal ? QPoint(int(start.x()), 5) : QPoint(int(start.x()) + 150, int(start.y()));
        const QRgb pixel = image.pixel(probe);
        // White has a green of 255, so the green bound rejects bare background and a faint band,
        // while the red bound rejects black.
        EXPECT_GT(qRed(pixel), 150) << "kind " << kind;
        EXPECT_LT(qGreen(pixel), 100) << "kind " << kind;
    }

    // The soft threshold's band: darker beside the line than at its edges.
    const ZSingleValueRenderer& soft = *renderers[1];
    const QRectF band = soft.mapRectToScene(soft.rect().adjusted(1, 1, -1, -1));
    const QPointF centre = band.center();
    if (horizontal) {
        // Probes keep 3 pixels or more from the centre to miss the line itself, and 1 pixel inside
        // the edges to stay on the band.
        const int row = int(band.top()) + 5;
        EXPECT_GT(Lightness(image.pixel(int(band.left()) + 1, row)),
                  Lightness(image.pixel(int(centre.x()) - 3, row)));
        EXPECT_GT(Lightness(image.pixel(int(band.right()) - 1, row)),
                  Lightness(image.pixel(int(centre.x()) + 3, row)));
    } else {
        const int column = int(band.right()) - 5;
        EXPECT_GT(Lightness(image.pixel(column, int(band.top()) + 1)),
                  Lightness(image.pixel(column, int(centre.y()) - 3)));
        EXPECT_GT(Lightness(image.pixel(column, int(band.bottom()) - 1)),
                  Lightness(image.pixel(column, int(centre.y()) + 4)));
    }
}

// Bool runs the test for false and true; the function replaces the index in the test name with the
// axis direction.
INSTANTIATE_TEST_SUITE_P(Orientations, SingleValuePictureTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "HorizontalAxis" : "VerticalAxis");
                         });

} // namespace
