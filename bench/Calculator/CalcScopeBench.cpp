// Edits of one scope of 100 or 1,000 lines made of chains of 100 lines each
// ("c0n1 = c0n0 + 1", ...): assigning the head of a chain again (every line of
// the chain computes again) and renaming a head's symbol on every right side
// that reads it (and back). The scope manages no data sources, so the figures
// are the scope's own upkeep: classification, dependency tables, propagation.
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopeSet.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "DataStore/Repository/ZDataRepository.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kChainDepth = 100;

class ScopeWorld
{
public:
    explicit ScopeWorld(int lines)
    {
        ZDataRepository::CreateInstance();
        set = std::make_unique<ZCalcScopeSet>(&parser);
        parser.SetNameScopes(set.get());
        parser.RegisterBuiltInFunctions(ZCalcLocalization());
        parser.SetFunctionDisabled(ZCalcFunctionTable::kNegId, true);
        set->CreateContainer(2, false);
        scope = set->CreateContainer(1, false);
        parser.SetCurrentScope(1);
        for (int i = 0; i < lines; ++i) {
            const int chain = i / kChainDepth;
            const int step = i % kChainDepth;
            QByteArray text = Name(chain, step) + " = ";
            text += step == 0 ? QByteArray("1") : Name(chain, step - 1) + " + 1";
            Assign(-1, text);
        }
    }
    ~ScopeWorld()
    {
        set->DestroyContainer(1);
        set->DestroyContainer(2);
        set.reset();
        ZDataRepository::DestroyInstance();
    }
    static QByteArray Name(int chain, int step)
    {
        return "c" + QByteArray::number(chain) + "n" + QByteArray::number(step);
    }
    void Assign(int index, const QByteArray& text)
    {
        parser.Reset();
        parser.Parse(text, false);
        ZCalcExpression* expression = parser.TakeCurrentExpression();
        int placed = -1;
        if (scope->AssignExpression(index, expression, false, QUuid(), nullptr, placed) != 0)
            delete expression;
    }

    ZCalcParser parser;
    std::unique_ptr<ZCalcScopeSet> set;
    ZCalcScopeContainer* scope = nullptr;
};

void BM_AssignChainHead(benchmark::State& state)
{
    ScopeWorld world(int(state.range(0)));
    // The head of the last chain: every one of its lines follows.
    const int chains = int(state.range(0)) / kChainDepth;
    const int head = (chains - 1) * kChainDepth;
    int value = 2;
    for (auto _ : state) {
        world.Assign(head, ScopeWorld::Name(chains - 1, 0) + " = " + QByteArray::number(value++));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AssignChainHead)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RenameChainHead(benchmark::State& state)
{
    ScopeWorld world(int(state.range(0)));
    const int chains = int(state.range(0)) / kChainDepth;
    CalcSymbol* head = world.scope->FindSymbol(ScopeWorld::Name(chains - 1, 0));
    CalcSymbol* other = world.scope->FindOrCreateSymbol("renamed");
    if (head == nullptr) {
        state.SkipWithError("no chain head");
        return;
    }
    for (auto _ : state) {
        if (world.scope->RenameSymbol(head, other, false, true) != 1 ||
            world.scope->RenameSymbol(other, head, false, true) != 1) {
            state.SkipWithError("the rename reached no line");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RenameChainHead)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
