// One 100 ms tick of the game view's live items: the count-down clock's and
// a digit panel's repaint (scene render of the item's rectangle) beside
// rendering a plain QGraphicsRectItem of the same size. Their share counts
// against the 2 ms budget of one poll.
#include "DataStore/Repository/ZDataRepository.h"
#include "Display/ICountDownSource.h"
#include "Display/KNCountDownClock.h"
#include "Display/KNDataDigits.h"
#include "fakes/FakeMeterBundle.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// Times repaints by rendering a scene into an off-screen image of the item's own size, so no
// window is involved. The clock and the digit panel are given a new value before each render, as a
// live tick would do, while the plain rectangles are rendered unchanged. This fake source lets the
// loop set the time directly instead of waiting for it to pass.
class TickingCountDown : public ICountDownSource
{
public:
    double GetCurrentTime() const override { return time; }
    double GetStartThreshold() const override { return 3; }
    double time = -2.95;
};

void Render(QGraphicsScene& scene, QImage& image)
{
    QPainter painter(&image);
    // Source and target rectangles are equal, so the scene is drawn without scaling.
    scene.render(&painter, QRectF(0, 0, image.width(), image.height()),
                 QRectF(0, 0, image.width(), image.height()));
}

void BM_Kinetra_CountDownClockTick(benchmark::State& state)
{
    QGraphicsScene scene;
    auto source = std::make_unique<TickingCountDown>();
    // Kept before the move: the item takes over the source, and the loop still needs to set its
    // time.
    TickingCountDown* clock = source.get();
    auto* item = new KNCountDownClock(std::move(source));
    scene.addItem(item);
    item->setGeometry(0, 0, 200, 200);
    item->HandleStateChange(0, 1);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Goes up by 0.1, for example from -1.05 to -0.95, and starts again at -2.95 when the next
        // step would pass -0.05. The time therefore stays negative for the whole run.
        clock->time = clock->time + 0.1 > -0.05 ? -2.95 : clock->time + 0.1;
        Render(scene, image);
    }
}
BENCHMARK(BM_Kinetra_CountDownClockTick)->Unit(benchmark::kMicrosecond);

void BM_Kinetra_DigitPanelTick(benchmark::State& state)
{
    ZDataRepository::CreateInstance();
    {
        // This inner scope destroys the panel, the scene and the fake bundles before the
        // repository is taken down.
        ScopedFakeMeterBundles bundles;
        QGraphicsScene scene;
        auto* digits = new KNDataDigits(false);
        scene.addItem(digits);
        digits->setGeometry(0, 0, 240, 100);
        FakeMeterBundle* bundle = bundles.last;
        QImage image(240, 100, QImage::Format_ARGB32_Premultiplied);
        int i = 0;
        for (auto _ : state) {
            // Runs from 1.00 through 1.37 up to 19.13 and then repeats, so the text differs at
            // every tick and grows from four to five characters on the way.
            bundle->SetLatest(QString::number(1.0 + (i++ % 50) * 0.37, 'f', 2));
            digits->UpdateDisplay();
            Render(scene, image);
        }
    }
    ZDataRepository::DestroyInstance();
}
BENCHMARK(BM_Kinetra_DigitPanelTick)->Unit(benchmark::kMicrosecond);

void BM_Reference_RectItemRepaint200(benchmark::State& state)
{
    QGraphicsScene scene;
    scene.addRect(0, 0, 200, 200, QPen(Qt::black), QBrush(Qt::lightGray));
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        Render(scene, image);
}
BENCHMARK(BM_Reference_RectItemRepaint200)->Unit(benchmark::kMicrosecond);

void BM_Reference_RectItemRepaint240x100(benchmark::State& state)
{
    QGraphicsScene scene;
    scene.addRect(0, 0, 240, 100, QPen(Qt::transparent), QBrush(QColor(0x44, 0x7f, 0xc1)));
    QImage image(240, 100, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        Render(scene, image);
}
BENCHMARK(BM_Reference_RectItemRepaint240x100)->Unit(benchmark::kMicrosecond);

} // namespace
