// Loads a renderer element of arbitrary text ("ZRSIndividualRenederer" with
// its property set, z value, unique id and curve-fit children) into a
// two-dimensional renderer over a scripted bundle, paints it once, saves it
// and loads the save into a second renderer. Checks: no crash or undefined
// behaviour, a usable unique id and a finite z value, and the second renderer
// reads back the same id, z value and properties.
#include "Plot/ZLinearAxis.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeRendererDataBundle.h"
#include "support/OffscreenApplication.h"
#include "support/XmlMutator.h"

#include <QApplication>
#include <QDomDocument>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <memory>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

using FuzzSupport::Check;

void EnsureWidgetApplication()
{
    FuzzSupport::EnsureOffscreenApplication("RendererLoadFuzz");
}

// Axes of 10 pixels per unit and a bundle of a short curve.
struct Stage
{
    Stage() : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false)
    {
        x.resize(64, 10);
        x.SetUnitRange(0, 6.4);
        y.resize(10, 48);
        y.SetUnitRange(0, 4.8);
        bundle.SetSeries({QPointF(0.5, 1), QPointF(1.5, 3), QPointF(2.5, 2), QPointF(4, 4)});
        renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr);
        renderer->SetClock(&clock);
        renderer->resize(64, 48);
    }
    FakeMonotonicClock clock;
    ZLinearAxis x;
    ZLinearAxis y;
    FakeRendererDataBundle bundle;
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
};

QString Saved(const ZTwoDimensionDataRender& renderer)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("ZRSIndividualRenederer"));
    document.appendChild(element);
    renderer.Save(element);
    return document.toString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureWidgetApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureWidgetApplication();
    const FuzzSupport::StagedInput input = FuzzSupport::SplitStagedInput(data, size);
    QDomDocument document;
    if (!document.setContent(input.document))
        return 0;
    Stage first;
    first.renderer->Load(document.documentElement());
    Check(!first.renderer->GetUniqueId().isNull());
    Check(std::isfinite(first.renderer->zValue()));
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        first.renderer->paint(&painter, nullptr, nullptr);
    }

    const QString saved = Saved(*first.renderer);
    QDomDocument again;
    Check(again.setContent(saved));
    Stage second;
    second.renderer->Load(again.documentElement());
    Check(second.renderer->GetUniqueId() == first.renderer->GetUniqueId());
    Check(second.renderer->zValue() == first.renderer->zValue());
    Check(Saved(*second.renderer) == saved);
    return 0;
}
