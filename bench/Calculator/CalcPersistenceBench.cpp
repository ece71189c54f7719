// Saving and loading 500 document expressions (a third of them reading
// columns, some with column functions) as the "CalculationManager" element,
// beside parsing and writing the same XML with QDomDocument alone: the
// calculator's share on top of the DOM. Loading includes the checks and the
// binding of every line; the columns are stand-in sources of the repository.
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopeSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "fakes/FakeCalcSourceKinds.h"
#include "fakes/ScopedStagingFolder.h"

#include <QDomDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Serves three ends: the number of lines built, the item count behind the per-line rates, and the
// count BM_LoadExpressions expects after its last load.
constexpr int kExpressions = 500;
constexpr int kColumns = 20;

// Each benchmark builds one of these before its timed loop, so the setup stays out of the figures.
// The units, the repository and the manager are process-wide, so two worlds must not be alive at
// once.
class PersistenceWorld
{
public:
    PersistenceWorld()
    {
        QDomDocument units;
        units.setContent(QStringLiteral("<Index><Units><UnitGroup ID='5'><Unit ID='0' Tag='m' Scale='1'/>"
                                        "</UnitGroup></Units></Index>"));
        ZUnitRegistry::Load(units);
        ZDataRepository::CreateInstance();
        kinds = std::make_unique<ScopedFakeCalcSourceKinds>();
        // The columns must be in the repository before the expressions below name them, as
        // "[Column 0]" to "[Column 19]".
        for (int i = 0; i < kColumns; ++i) {
            std::unique_ptr<ZData::IDataSource> source = ZDataSourceFactory::CreateSource(1001, QUuid());
            source->SetLongName(QStringLiteral("Column %1").arg(i));
            source->ChangeGenericTypeAndUnit(0, 1280, true, 0);
            ZDataRepository::Instance()->AddDataSource(std::move(source));
        }
        CreateCalcManager();
        manager = GetCalcManager();
        manager->Reset();
        ZCalcParser& parser = *manager->GetParserObject();
        ZCalcScopeContainer* scope = manager->GetScopeSet()->GetContainer(1);
        // Three kinds of line take turns. i = 21 gives "v21 = [Column 1] * 2 + 1", i = 1 gives "v1
        // = 1.5 * sin(30) + abs(-1)", and i = 2 gives "v2 = v1 * 3 - (1 + 2) / 4". The last kind
        // reads the line assigned just before it, so the order of the loop matters.
        for (int i = 0; i < kExpressions; ++i) {
            QByteArray text = "v" + QByteArray::number(i) + " = ";
            if (i % 3 == 0)
                text += "[Column " + QByteArray::number(i % kColumns) + "] * 2 + 1";
            else if (i % 3 == 1)
                text += QByteArray::number(i) + ".5 * sin(30) + abs(-" + QByteArray::number(i) + ")";
            else
                text += "v" + QByteArray::number(i - 1) + " * 3 - (1 + 2) / 4";
            parser.Reset();
            parser.Parse(text, false);
            ZCalcExpression* expression = parser.TakeCurrentExpression();
            int placed = -1;
            // A result of 0 means the scope has taken the expression over; on any other result it
            // still belongs to this loop and has to be deleted here.
            if (scope->AssignExpression(-1, expression, false, QUuid(), nullptr, placed) != 0)
                delete expression;
        }
        QDomElement element = saved.createElement(QStringLiteral("CalculationManager"));
        saved.appendChild(element);
        manager->Save(element);
        // This fills the member, not the loop's local of the same name, which is out of scope by
        // now.
        text = saved.toByteArray();
    }
    ~PersistenceWorld()
    {
        // Undoes the constructor in reverse. kinds is reset by hand because members are destroyed
        // only after this body, which would be after the repository has gone.
        DestroyCalcManager();
        kinds.reset();
        ZDataRepository::DestroyInstance();
        ZUnitRegistry::Reset();
    }

    // Declared first, so it exists before the constructor body runs and outlives all the other
    // members.
    ScopedStagingFolder staging;
    std::unique_ptr<ScopedFakeCalcSourceKinds> kinds;
    ZCalcManager* manager = nullptr;
    QDomDocument saved;
    QByteArray text;
};

void BM_SaveExpressions(benchmark::State& state)
{
    PersistenceWorld world;
    for (auto _ : state) {
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("CalculationManager"));
        document.appendChild(element);
        world.manager->Save(element);
        benchmark::DoNotOptimize(document.toByteArray());
    }
    state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(BM_SaveExpressions)->Unit(benchmark::kMillisecond);

void BM_WriteSameXmlWithDomAlone(benchmark::State& state)
{
    PersistenceWorld world;
    for (auto _ : state) {
        // The same element tree built node by node, then written.
        QDomDocument document;
        // The deep copy leaves world.saved whole for the next iteration; appending its root
        // directly would move the node out of it.
        document.appendChild(document.importNode(world.saved.documentElement(), true));
        benchmark::DoNotOptimize(document.toByteArray());
    }
    state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(BM_WriteSameXmlWithDomAlone)->Unit(benchmark::kMillisecond);

void BM_LoadExpressions(benchmark::State& state)
{
    PersistenceWorld world;
    for (auto _ : state) {
        QDomDocument document;
        document.setContent(world.text);
        world.manager->Load(document.documentElement());
    }
    // Checked once, after the timing. Every load goes into the same manager, already filled by the
    // constructor, so a load that added to the old lines would fail here as well.
    if (world.manager->GetScopeSet()->GetContainer(1)->GetExpressionCount() != kExpressions)
        state.SkipWithError("the load lost lines");
    state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(BM_LoadExpressions)->Unit(benchmark::kMillisecond);

void BM_ParseSameXmlWithDomAlone(benchmark::State& state)
{
    PersistenceWorld world;
    // Parses the same text as BM_LoadExpressions, so the gap between the two is the cost of the
    // manager's Load.
    for (auto _ : state) {
        QDomDocument document;
        document.setContent(world.text);
        benchmark::DoNotOptimize(document.documentElement());
    }
    state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(BM_ParseSameXmlWithDomAlone)->Unit(benchmark::kMillisecond);

// A scope whose only expression sits at line N - 1: the lines before it are
// padding that the load keeps as placeholders. The time should grow with N
// no faster than linearly (per-line figure flat from 10^3 to 10^5).
void BM_LoadOneFarLine(benchmark::State& state)
{
    const int lines = int(state.range(0));
    PersistenceWorld world;
    // Index counts from 0: for 1000 lines the single element has Index 999, and the scope must
    // then report 1000 expressions.
    const QByteArray text = "<CalculationManager><Container Scope=\"1\"><Expression Index=\"" +
                            QByteArray::number(lines - 1) + "\"/></Container></CalculationManager>";
    for (auto _ : state) {
        QDomDocument document;
        document.setContent(text);
        world.manager->Load(document.documentElement());
    }
    if (world.manager->GetScopeSet()->GetContainer(1)->GetExpressionCount() != lines)
        state.SkipWithError("the load lost lines");
    // Counts lines, not elements, so time that grows linearly with N shows as a constant rate.
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_LoadOneFarLine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
