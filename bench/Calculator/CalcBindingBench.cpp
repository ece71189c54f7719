// Binding and re-checking 500 expressions over 50 data sources (the hidden
// expressions of their column functions and their hidden sources included),
// beside parsing the same 500 texts alone. The sources live in the process's
// repository with stand-in kinds of every type; the data-source manager
// follows it and answers the parser's names.
#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "fakes/FakeCalcScopeSet.h"
#include "fakes/FakeCalcSourceKinds.h"

#include <QDomDocument>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSources = 50;
constexpr int kExpressions = 500;

// The repository with 50 columns, the manager and the scopes over it, a
// parser, and 500 texts: column arithmetic with units, and one in five with
// two column functions (two hidden expressions each).
class BindingWorld
{
public:
    BindingWorld()
    {
        QDomDocument units;
        units.setContent(QStringLiteral("<Index><Units><UnitGroup ID='5'><Unit ID='0' Tag='m' Scale='1'/>"
                                        "<Unit ID='1' Tag='cm' Scale='100'/></UnitGroup></Units></Index>"));
        ZUnitRegistry::Load(units);
        ZDataRepository::CreateInstance();
        for (int i = 0; i < kSources; ++i) {
            std::unique_ptr<ZData::IDataSource> source = ZDataSourceFactory::CreateSource(1001, QUuid());
            source->SetLongName(QStringLiteral("Column %1").arg(i));
            source->ChangeGenericTypeAndUnit(0, 1280, true, 0);
            ZDataRepository::Instance()->AddDataSource(std::move(source));
        }
        manager = std::make_unique<ZCalcDataSourceManager>(scopes);
        scopes.SetManager(manager.get());
        parser.SetNameScopes(&scopes);
        parser.RegisterBuiltInFunctions(ZCalcLocalization());
        parser.SetFunctionDisabled(ZCalcFunctionTable::kNegId, true);
        parser.SetCurrentScope(1);
        for (int i = 0; i < kExpressions; ++i) {
            const auto column = [i](int step) {
                return QByteArray("[Column ") + QByteArray::number((i * 7 + step * 13) % kSources);
            };
            QByteArray text = "r" + QByteArray::number(i) + " = ";
            if (i % 5 == 0)
                text += "avg(" + column(0) + "]) + avg(" + column(1) + "]) * 2";
            else
                text += column(0) + "] * 2 + " + column(1) + " (cm)] / (1 + " + column(2) + "]) - " +
                        column(3) + "]^2";
            texts.push_back(text);
        }
    }
    ~BindingWorld()
    {
        expressions.clear();
        parser.Reset();
        manager->ClearAll();
        scopes.SetManager(nullptr);
        manager.reset();
        ZDataRepository::DestroyInstance();
        ZUnitRegistry::Reset();
    }

    // Each text parsed once, its result source made: what binding works on.
    void Prepare()
    {
        for (const QByteArray& text : texts) {
            parser.Reset();
            parser.Parse(text, false);
            std::unique_ptr<ZCalcExpression> expression(parser.TakeCurrentExpression());
            expression->CreateResultSource(true);
            // Not lines of the stand-in scopes: their upkeep is not the
            // scope set's, and nothing here renames or deletes a column.
            expressions.push_back(std::move(expression));
        }
    }

    ScopedFakeCalcSourceKinds kinds;
    FakeCalcScopeSet scopes;
    std::unique_ptr<ZCalcDataSourceManager> manager;
    ZCalcParser parser;
    std::vector<QByteArray> texts;
    std::vector<std::unique_ptr<ZCalcExpression>> expressions;
};

void BM_ParseTexts(benchmark::State& state)
{
    BindingWorld world;
    for (auto _ : state) {
        for (const QByteArray& text : world.texts) {
            world.parser.Reset();
            world.parser.Parse(text, false);
            benchmark::DoNotOptimize(world.parser.GetCurrentExpression());
        }
    }
    if (world.parser.GetStatus() != 0)
        state.SkipWithError("a text did not check");
    state.counters["expressions/s"] =
        benchmark::Counter(double(state.iterations()) * kExpressions, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseTexts)->Unit(benchmark::kMillisecond);

void BM_BindAndRecheck(benchmark::State& state)
{
    BindingWorld world;
    world.Prepare();
    for (auto _ : state) {
        for (const auto& expression : world.expressions) {
            expression->Rebind(nullptr, true, nullptr);
            expression->Recheck(nullptr);
        }
    }
    for (const auto& expression : world.expressions) {
        if (expression->GetCheckResult().status != 0 || expression->GetBindings().empty()) {
            state.SkipWithError("an expression did not bind");
            break;
        }
    }
    state.counters["expressions/s"] =
        benchmark::Counter(double(state.iterations()) * kExpressions, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BindAndRecheck)->Unit(benchmark::kMillisecond);

} // namespace
