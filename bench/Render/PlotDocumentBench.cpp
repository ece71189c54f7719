// A plot with three render sets of ten renderers each saved into a document
// and loaded into a fresh plot, beside a plain QDomDocument parse and write
// of the same text; and the four single-value kinds painted into an image,
// beside QCustomPlot drawing a straight line and a text of the same labels.
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/SingleValue/ZSingleValueRenderer.h"
#include "fakes/FakeRenderSetBundle.h"

#include <QDomDocument>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <memory>
#include <vector>

namespace {

// Compares a plot's save, load and single-value painting with plain Qt and QCustomPlot doing
// similar work. For the document half, ThreeSetsOfTenRenderers builds a plot on fake data bundles
// and Saved turns it into text, which one benchmark loads into a new plot and saves again while
// its reference only parses and writes it. For the painting half, both sides draw four marks at
// the values 2, 4, 6 and 8 into images of this same size. The plot benchmarks destroy the shared
// undo stack themselves, so that its state is not carried into the next measurement.
constexpr int kWidth = 600;
constexpr int kHeight = 400;

// Supplies the fake bundle in place of real data, so the figures cover the plot's own work and not
// a data store's.
class BenchRenderSet : public ZRenderSet
{
public:
    explicit BenchRenderSet(ZPlotArea* plot) : ZRenderSet(plot, nullptr) {}

protected:
    std::unique_ptr<IRenderSetBundle> NewDataBundle() override
    {
        return std::make_unique<FakeRenderSetBundle>();
    }
};

class BenchPlotArea : public ZPlotArea
{
public:
    // The plot starts with one render set already in it, which ThreeSetsOfTenRenderers relies on.
    // During construction the virtual call resolves to this class's own CreateRenderSet.
    BenchPlotArea() : ZPlotArea(nullptr, nullptr)
    {
        resize(kWidth, kHeight);
        AddRenderSet(CreateRenderSet());
    }
    ZRenderSet* CreateRenderSet() override { return new BenchRenderSet(this); }
};

// The plot writes itself into a root element it is handed, so the caller has to create the element
// and attach it to the document first.
QString Saved(ZPlotArea& plot)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Graph"));
    document.appendChild(root);
    plot.Save(root);
    return document.toString();
}

// Three sets, each with its own dependent axis and ten renderers.
QString ThreeSetsOfTenRenderers()
{
    BenchPlotArea plot;
    for (int s = 0; s < 3; ++s) {
        ZLinearAxis* axis = plot.CreateLinearAxis(0);
        plot.AddDependentAxis(axis, ZAxisUsage(&plot, ZAxisUsage::LeftDependent, -1));
        // The first pass reuses the set made by the constructor and the other two add one each.
        // That gives 3 sets and 3 x 10 = 30 renderers; creating one on every pass would leave 4
        // sets.
        ZRenderSet* set = s == 0 ? plot.GetRenderSets().first() : plot.CreateRenderSet();
        if (s > 0)
            plot.AddRenderSet(set);
        set->SetDependentAxis(axis);
        // Two new ids per token make each renderer's token distinct from the others.
        for (int r = 0; r < 10; ++r)
            set->AddRendererForToken(ZDataToken(QUuid::createUuid(), QUuid::createUuid(), 1000, 0x200),
                                     false);
    }
    return Saved(plot);
}

// The timed part is parsing the text, loading the plot and saving it again. Building the empty
// plot, counting its renderers and tearing it down happen while the clock is paused.
void BM_Kinetra_PlotSaveAndLoad(benchmark::State& state)
{
    const QString text = ThreeSetsOfTenRenderers();
    int renderers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto plot = std::make_unique<BenchPlotArea>();
        state.ResumeTiming();
        QDomDocument document;
        document.setContent(text);
        plot->Load(document.documentElement());
        const QString again = Saved(*plot);
        benchmark::DoNotOptimize(again.size());
        state.PauseTiming();
        // Reset on each iteration, so the counter shows the renderers of one loaded plot and not a
        // sum over all iterations.
        renderers = 0;
        for (const ZRenderSet* set : plot->GetRenderSets())
            renderers += set->GetActiveRenderers().size();
        // The plot goes before the undo stack, and both go before the next iteration builds a new
        // plot.
        plot.reset();
        ZUndoStack::DestroyInstance();
        state.ResumeTiming();
    }
    state.counters["renderers"] = renderers;
    state.counters["bytes"] = text.size();
}
BENCHMARK(BM_Kinetra_PlotSaveAndLoad)->Unit(benchmark::kMicrosecond);

// The floor under the plot's figure: the same DOM parse and write with no plot in between. The
// text is built anew here, with the same structure but its own random ids.
void BM_Reference_DomParseAndWrite(benchmark::State& state)
{
    const QString text = ThreeSetsOfTenRenderers();
    for (auto _ : state) {
        QDomDocument document;
        document.setContent(text);
        const QString again = document.toString();
        benchmark::DoNotOptimize(again.size());
    }
}
BENCHMARK(BM_Reference_DomParseAndWrite)->Unit(benchmark::kMicrosecond);

// Indexed by kind, in step with the value 2.0 * (kind + 1): entry 0 says 2.00 and entry 3 says
// 8.00. Only the QCustomPlot side uses these texts, so a change to the values must be made here
// too.
const char* const kLabels[] = {"SVR Hard Threshold: 2.00", "SVR Soft Threshold: 4.00",
                               "SVR Upper Limit: 6.00", "SVR Lower Limit: 8.00"};

void BM_Kinetra_SingleValueKindsPaint(benchmark::State& state)
{
    BenchPlotArea plot;
    auto* parent = new QGraphicsWidget;
    QGraphicsScene scene;
    // The scene takes ownership of the widget, which is why it is never deleted here.
    scene.addItem(parent);
    parent->resize(kWidth, kHeight);
    ZLinearAxis axis(nullptr, nullptr, nullptr, true, false);
    axis.resize(kWidth, 10);
    axis.SetUnitRange(0.0, 10.0);
    std::vector<std::unique_ptr<ZSingleValueRenderer>> renderers;
    for (int kind = 0; kind < 4; ++kind) {
        SingleValueRendererSetup setup;
        setup.parent = parent;
        setup.axis = &axis;
        setup.plotArea = &plot;
        // Kinds 0 to 3 get the values 2, 4, 6 and 8, all inside the axis range of 0 to 10.
        setup.value = ZDataValue(2.0 * (kind + 1));
        setup.kind = kind;
        setup.color = Qt::red;
        setup.labelFont = QFont(QStringLiteral("DejaVu Sans"), 9);
        renderers.push_back(std::make_unique<ZSingleValueRenderer>(setup));
        renderers.back()->SetValue(setup.value);
    }
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (const auto& renderer : renderers) {
            // No view is drawing here, so the loop does what a scene would: it moves the painter
            // to the item's position before calling paint. Restoring afterwards keeps one item's
            // offset from adding to the next.
            painter.save();
            painter.translate(renderer->pos());
            renderer->paint(&painter, nullptr, nullptr);
            painter.restore();
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // The renderers are released while the scene, the axis and the plot they were set up with
    // still exist.
    renderers.clear();
    ZUndoStack::DestroyInstance();
}
BENCHMARK(BM_Kinetra_SingleValueKindsPaint)->Unit(benchmark::kMicrosecond);

void BM_Reference_QCustomPlotStraightLinesWithTexts(benchmark::State& state)
{
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    plot.xAxis->setRange(0.0, 10.0);
    plot.yAxis->setRange(0.0, 10.0);
    plot.xAxis->setVisible(false);
    plot.yAxis->setVisible(false);
    plot.xAxis->grid()->setVisible(false);
    plot.yAxis->grid()->setVisible(false);
    // Without margins the axis rectangle fills the whole image, so x = 2 of 0 to 10 falls at pixel
    // 120 of 600.
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
    for (int kind = 0; kind < 4; ++kind) {
        const double x = 2.0 * (kind + 1);
        // The plot owns the items created on it and deletes them with itself.
        auto* line = new QCPItemStraightLine(&plot);
        line->setPen(QPen(Qt::red));
        // Two points with the same x make the line vertical.
        line->point1->setCoords(x, 0.0);
        line->point2->setCoords(x, 10.0);
        auto* text = new QCPItemText(&plot);
        text->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        text->setText(QString::fromLatin1(kLabels[kind]));
        text->position->setCoords(x, 1.0);
    }
    plot.replot();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QCPPainter painter(&image);
        plot.toPainter(&painter, kWidth, kHeight);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Reference_QCustomPlotStraightLinesWithTexts)->Unit(benchmark::kMicrosecond);

} // namespace
