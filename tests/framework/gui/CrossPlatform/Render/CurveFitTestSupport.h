#pragma once

#include "Plot/ZLinearAxis.h"
#include "Render/ZCurveFitRenderer.h"
#include "Render/ZLinearCurveFitRenderer.h"
#include "fakes/FakeCurveFitBundle.h"

#include <QImage>
#include <QPainter>

#include <memory>

// A free-standing axis that tells its customers of changes; one without
// extent maps every pixel length to 0 units.
class CurveAxis : public ZLinearAxis
{
public:
    explicit CurveAxis(bool horizontal) : ZLinearAxis(nullptr, nullptr, nullptr, horizontal, false)
    {
        InitializeDataSelector();
    }
    double PixelsToUnits(int pixels) const override
    {
        return withoutExtent ? 0.0 : ZLinearAxis::PixelsToUnits(pixels);
    }
    bool withoutExtent = false;
};

// A curve-fit renderer over two free-standing axes and a fake curve-fit
// bundle: x from xMinimum to xMaximum over width pixels, y likewise over
// height pixels; the renderer is as large as the axes.
struct CurveRig
{
    struct Range
    {
        double minimum;
        double maximum;
        int pixels;
    };

    CurveRig(Range xRange, Range yRange, int displayType, bool linear = false) : x(true), y(false)
    {
        x.withoutExtent = xRange.pixels == 0;
        x.resize(xRange.pixels, 20);
        x.SetUnitRange(xRange.minimum, xRange.maximum);
        y.resize(20, yRange.pixels);
        y.SetUnitRange(yRange.minimum, yRange.maximum);
        if (linear)
            renderer = std::make_unique<ZLinearCurveFitRenderer>(nullptr, nullptr, &bundle, 1, nullptr, &y);
        else
            renderer = std::make_unique<ZCurveFitRenderer>(nullptr, nullptr, &bundle, 1, nullptr, &y);
        renderer->SetIndependentAxis(&x);
        renderer->resize(xRange.pixels, yRange.pixels);
        renderer->SetFitDisplayType(displayType);
        renderer->baseColor = QColor(200, 0, 0);
        renderer->antialiasedDrawing = false;
        renderer->RestartSampling();
    }

    QImage Paint()
    {
        QImage image(int(renderer->size().width()), int(renderer->size().height()), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer->paint(&painter, nullptr, nullptr);
        return image;
    }
    // Paints until the curve is complete (at most the given number of paints).
    QImage PaintAll(int paints = 50)
    {
        QImage image = Paint();
        for (int i = 1; i < paints && renderer->IsTimerRunning(); ++i)
            image = Paint();
        return image;
    }

    FakeCurveFitBundle bundle;
    CurveAxis x;
    CurveAxis y;
    std::unique_ptr<ZCurveFitRenderer> renderer;
};
