// The measurement label's menu filled from a repository summary of 200
// columns (summary, texts, check marks and mappings) beside filling a bare
// QMenu with the same 200 texts; and the label's new text on a unit change
// of its channel.
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "fakes/FakeRunMeasurement.h"
#include "fakes/FakeSelectorBundle.h"

#include <QGraphicsScene>
#include <QMenu>
#include <benchmark/benchmark.h>

namespace {

constexpr int kColumns = 200;

// A repository with 200 listed columns and a label on the first.
class MenuScene
{
public:
    MenuScene()
    {
        ZDataRepository::CreateInstance();
        for (int i = 0; i < kColumns; ++i) {
            auto column =
                std::make_unique<FakeRunMeasurement>(1001, QStringLiteral("Column %1").arg(i), 0x200);
            column->m_unitName = QStringLiteral("m");
            columns.append(column.get());
            texts.append(QStringLiteral("Column %1 (m)").arg(i));
            ZDataRepository::Instance()->AddDataSource(std::move(column));
        }
        definition.AddChild(16)->AddChild(11);
        label = new ZDataSelectorGraphicsItem(nullptr, 0, false);
        scene.addItem(label);
        label->SetUseOwnSummaryDefinition(false);
        label->SetExternalSummaryDefinition(&definition);
        bundle.inputs[0].source = columns.first();
        label->SetDataChannel(0, &bundle);
        label->SetShowUnits(false);
        label->EditMeasurementAndUnits(); // the measurement zone, as a click finds it
    }
    ~MenuScene()
    {
        delete label;
        ZDataRepository::DestroyInstance();
    }

    QGraphicsScene scene;
    FakeSelectorBundle bundle;
    ZDataSummaryDefinition definition;
    ZDataSelectorGraphicsItem* label = nullptr;
    QList<FakeRunMeasurement*> columns;
    QStringList texts;
};

void BM_Kinetra_DataSelectorMeasurementMenu200(benchmark::State& state)
{
    MenuScene menuScene;
    for (auto _ : state) {
        menuScene.label->PopulateMenu();
        benchmark::DoNotOptimize(menuScene.label->GetMainMenu()->actions().size());
    }
    if (menuScene.label->GetMainMenu()->actions().size() != kColumns)
        state.SkipWithError("the menu does not list the 200 columns");
}
BENCHMARK(BM_Kinetra_DataSelectorMeasurementMenu200);

void BM_Reference_QMenuAddActions200(benchmark::State& state)
{
    MenuScene menuScene;
    QMenu menu;
    for (auto _ : state) {
        menu.clear();
        for (const QString& text : menuScene.texts)
            menu.addAction(text)->setCheckable(true);
        benchmark::DoNotOptimize(menu.actions().size());
    }
}
BENCHMARK(BM_Reference_QMenuAddActions200);

void BM_Kinetra_DataSelectorUnitChange(benchmark::State& state)
{
    MenuScene menuScene;
    menuScene.label->SetShowUnits(true);
    int unit = 0x200;
    for (auto _ : state) {
        unit = unit == 0x200 ? 0x201 : 0x200;
        ZData::ZInputUnitChangedEventArgs args(0, 0, unit);
        menuScene.bundle.InputUnitChanged.Raise(menuScene.bundle, args);
        benchmark::DoNotOptimize(menuScene.label->GetLabelText());
    }
}
BENCHMARK(BM_Kinetra_DataSelectorUnitChange);

} // namespace
