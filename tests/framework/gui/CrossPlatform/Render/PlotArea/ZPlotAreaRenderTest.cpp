/*
 * Draws a plot area offscreen and reads pixels back to check the grid, the zero line and the focus
 * frame. The fixture builds a 400 x 300 plot in a scene, and Render paints that scene into an
 * image of the same size, so a scene coordinate is also a pixel coordinate. The tests take
 * positions from the data area or an axis, map them to the scene and sample the image there.
 * Colours drawn with alpha are expected as a blend over the white background.
 */
#include "RenderTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A plot of two left axes with its grid, rendered offscreen; the PNG goes to
// the test's temporary folder for a person to look at.
class PlotAreaRender : public ::testing::Test
{
protected:
    // The scene takes ownership of the plot, so nothing here deletes it. The ranges are set before
    // RecomputeGridlines because the tests read the lines that belong to -10..10 and -2..8.
    void SetUp() override
    {
        plot = new TestPlotArea(nullptr);
        scene.addItem(plot);
        plot->resize(400, 300);
        left0 = plot->AddAxis(ZAxisUsage::LeftDependent, 45);
        plot->AddAxis(ZAxisUsage::LeftDependent, 45);
        plot->SetPrimaryDependentAxis(left0);
        left0->SetUnitRange(-10.0, 10.0);
        plot->GetIndependentAxis()->SetUnitRange(-2.0, 8.0);
        area = plot->GetDataArea();
        area->RecomputeGridlines();
    }

    QImage Render(const QString& name)
    {
        QImage image(400, 300, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, and white is the background the blend sums
        // assume.
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 400, 300), QRectF(0, 0, 400, 300));
        painter.end();
        const QString path = QDir(QString::fromStdString(::testing::TempDir())).filePath(name);
        EXPECT_TRUE(image.save(path));
        return image;
    }

    // The colour drawn on a horizontal line of the data area at y (item
    // coordinates), looked for on the rows next to it.
    static bool RowHas(const QImage& image, const QPointF& scenePoint, const QColor& colour)
    {
        // A line can fall between rows: y 57.5 looks at rows 56, 57 and 58. Nothing checks the
        // bounds, so the point must lie at least one pixel inside the image.
        for (int dy = -1; dy <= 1; ++dy) {
            const QRgb pixel = image.pixel(int(scenePoint.x()), int(std::floor(scenePoint.y())) + dy);
            if (qRed(pixel) == colour.red() && qGreen(pixel) == colour.green() &&
                qBlue(pixel) == colour.blue())
                return true;
        }
        return false;
    }

    QGraphicsScene scene;
    TestPlotArea* plot = nullptr;
    ZLinearAxis* left0 = nullptr;
    ZDataArea* area = nullptr;
};

TEST_F(PlotAreaRender, MajorGridAndZeroLineShowInTheirColours)
{
    const QImage image = Render(QStringLiteral("plot-grid.png"));
    const double middleX = area->rect().center().x() + 3.0;
    int checked = 0;
    for (const QLineF& line : area->GetMajorLines()) {
        // Lines on the data area's edges are clipped away.
        if (line.y1() != line.y2() || line.y1() < 2.0 || line.y1() > area->rect().bottom() - 2.0)
            continue;
        EXPECT_TRUE(RowHas(image, area->mapToScene(QPointF(middleX, line.y1())), QColor(192, 192, 192)))
            << "major line at " << line.y1();
        ++checked;
    }
    // Keeps the test from passing without comparing anything when the loop skips its lines.
    EXPECT_GE(checked, 3);
    const double zeroY = left0->ValueToPosition(0.0);
    EXPECT_TRUE(RowHas(image, area->mapToScene(QPointF(middleX, zeroY)), QColor(0, 0, 0)));
}

TEST_F(PlotAreaRender, WithoutOpacityTheGridKeepsItsOwnAlpha)
{
    area->SetUseOpacity(false);
    const QImage image = Render(QStringLiteral("plot-grid-alpha.png"));
    // (192,192,192) at alpha 166 over white.
    const int blended = qRound(255 + (192 - 255) * 166 / 255.0);
    const double middleX = area->rect().center().x() + 3.0;
    int checked = 0;
    for (const QLineF& line : area->GetMajorLines()) {
        // Lines on the data area's edges are clipped away.
        if (line.y1() != line.y2() || line.y1() < 2.0 || line.y1() > area->rect().bottom() - 2.0)
            continue;
        const QPointF point = area->mapToScene(QPointF(middleX, line.y1()));
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy) {
            const QRgb pixel = image.pixel(int(point.x()), int(std::floor(point.y())) + dy);
            // The blend comes to 255 - 63 * 166 / 255 = 213.99, rounded to 214. White (255) and
            // the opaque grid grey (192) are both far outside the tolerance of 1.
            found = std::abs(qRed(pixel) - blended) <= 1 && qRed(pixel) == qBlue(pixel);
        }
        EXPECT_TRUE(found) << "major line at " << line.y1();
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST_F(PlotAreaRender, TheActivityFrameShowsOnlyWithFocus)
{
    const QPointF framePoint =
        area->mapToScene(QPointF(area->rect().left() + 2.0, area->rect().top() + 40.5));
    // White and grey have equal red and blue, while the blended frame has red near 208 and blue
    // 255, well past the margin of 20.
    auto frameVisible = [&](const QImage& image) {
        const QRgb pixel = image.pixel(int(framePoint.x()), int(framePoint.y()));
        return qBlue(pixel) > qRed(pixel) + 20;
    };
    EXPECT_FALSE(frameVisible(Render(QStringLiteral("plot-no-focus.png"))));

    // An item reports focus only in an active scene, and no view is there to activate this one, so
    // the event is sent by hand before setFocus.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&scene, &activate);
    area->setFocus();
    ASSERT_TRUE(area->hasFocus());
    const QImage focused = Render(QStringLiteral("plot-focus.png"));
    EXPECT_TRUE(frameVisible(focused));
    // The frame is (188,202,255) at alpha 180 over white.
    const QRgb pixel = focused.pixel(int(framePoint.x()), int(framePoint.y()));
    EXPECT_NEAR(qRed(pixel), qRound(255 + (188 - 255) * 180 / 255.0), 2);
    EXPECT_NEAR(qGreen(pixel), qRound(255 + (202 - 255) * 180 / 255.0), 2);
}

} // namespace
