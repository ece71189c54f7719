// The game view's resize at 1024 x 768: LayoutScene (every item rescaled,
// divider, logo and clock placed again) followed by one full render of the
// scene, beside rendering the same scene without the layout. The difference
// is what a window resize adds to a repaint.
#include "DataStore/Repository/ZDataRepository.h"
#include "Window/KinetraView.h"
#include "fakes/FakeMeterBundle.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

const QSizeF kSize(1024, 768);
// The layout alternates between two sizes so that every pass really moves
// every item; both end at 1024 x 768 for the render.
const QSizeF kOtherSize(1023, 767);

void Render(QGraphicsScene& scene, QImage& image)
{
    QPainter painter(&image);
    scene.render(&painter, QRectF(0, 0, image.width(), image.height()), scene.sceneRect());
}

template <typename Body> void WithBuiltView(Body body)
{
    ZDataRepository::CreateInstance();
    {
        ScopedFakeMeterBundles bundles;
        QWidget window;
        auto* view = new KinetraView(&window);
        view->resize(kSize.toSize());
        view->BuildScene();
        QImage image(kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        body(*view, image);
    }
    ZDataRepository::DestroyInstance();
}

void BM_Kinetra_LayoutSceneAndRender(benchmark::State& state)
{
    WithBuiltView([&state](KinetraView& view, QImage& image) {
        for (auto _ : state) {
            view.LayoutScene(kOtherSize);
            view.LayoutScene(kSize);
            Render(*view.scene(), image);
        }
    });
}
BENCHMARK(BM_Kinetra_LayoutSceneAndRender)->Unit(benchmark::kMicrosecond);

void BM_Kinetra_RenderSceneWithoutLayout(benchmark::State& state)
{
    WithBuiltView([&state](KinetraView& view, QImage& image) {
        for (auto _ : state)
            Render(*view.scene(), image);
    });
}
BENCHMARK(BM_Kinetra_RenderSceneWithoutLayout)->Unit(benchmark::kMicrosecond);

} // namespace
