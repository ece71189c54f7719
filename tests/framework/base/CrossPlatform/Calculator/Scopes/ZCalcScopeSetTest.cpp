/*
 * Exercises the set of calculation scopes as a whole: how a name is looked up from one scope
 * through others, which scopes hear about a changed source symbol, and what is left in the lines
 * when a scope or the source symbols go away. Scopes are addressed by number, and containers that
 * a test creates are destroyed again by that test. The later tests build lines that hold
 * references first, remove what they refer to, and then inspect the trees and dependency lists for
 * leftovers.
 */
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "framework/base/CrossPlatform/Calculator/CalcScopeFixture.h"

using namespace calctest;

using ScopeSetTest = ScopeFixture;

TEST_F(ScopeSetTest, NamesResolveAlongTheScopeChain)
{
    ASSERT_EQ(Put(0, "k = 4"), 0);
    const QByteArray pi("\xCF\x80");
    // Scope 0 has no container yet, and the look-up still goes on to the document and, for the
    // constant, to the globals.
    EXPECT_EQ(set->FindSymbol("k", 0), document->FindSymbol("k")) << "an empty scope 0 is passed over";
    EXPECT_EQ(set->FindSymbol(pi, 0), globals->FindSymbol(pi));
    // The chain runs one way: a look-up that starts at the globals does not come back to the
    // document's names.
    EXPECT_EQ(set->FindSymbol("k", 2), nullptr);
    // Scopes 3 and 5 see only themselves and the globals; without their own
    // container nothing at all.
    for (int scope : {3, 5}) {
        EXPECT_EQ(set->FindSymbol(pi, scope), nullptr) << scope;
        ZCalcScopeContainer* own = set->CreateContainer(scope, true);
        // Passing false still returns the container that exists, so a second call neither replaces
        // nor duplicates it.
        EXPECT_EQ(set->CreateContainer(scope, false), own);
        EXPECT_EQ(set->FindSymbol(pi, scope), globals->FindSymbol(pi)) << scope;
        EXPECT_EQ(set->FindSymbol("k", scope), nullptr) << scope;
        set->DestroyContainer(scope);
        EXPECT_EQ(set->GetContainer(scope), nullptr);
    }
    // These two numbers get no container even when creation is asked for.
    EXPECT_EQ(set->CreateContainer(4, true), nullptr);
    EXPECT_EQ(set->CreateContainer(7, true), nullptr);
}

TEST_F(ScopeSetTest, ASourceSymbolIsAnnouncedToTheScopesThatSeeItsTwin)
{
    ZData::IDataSource* source = AddSource("x");
    CalcSymbol* column = set->FindSourceSymbolByEuid(source->GetEUID());
    ASSERT_NE(column, nullptr);
    ZCalcScopeContainer* internal = set->CreateContainer(0, true);
    // Vectors compare in order, so the sequence in which the scopes are told is checked as well as
    // their membership.
    EXPECT_EQ(set->ScopesToTell(column), (std::vector<ZCalcScopeContainer*>{globals, document, internal}));
    CalcSymbol* twin = document->FindOrCreateSymbol("t");
    column->twin = twin;
    // The twin lives in the document, so the globals drop out, while scope 0, whose look-ups reach
    // the document, stays.
    EXPECT_EQ(set->ScopesToTell(column), (std::vector<ZCalcScopeContainer*>{document, internal}));
    column->twin = nullptr;
    set->DestroyContainer(0);

    // While the scopes handle the change the symbol reads as kind 14.
    ASSERT_EQ(Put(0, "[x] * 2"), 0);
    // Records the symbol's kind at the moment the event arrives, because the mark is gone again
    // once the notification returns. The symbol must be set before the handler is attached.
    struct KindProbe : ZEventHandlerHost
    {
        void OnChanged(ZCalcParserLib::ICalculationScopeContainer*) { kinds.push_back(symbol->kind); }
        CalcSymbol* symbol = nullptr;
        std::vector<qint32> kinds;
    } probe;
    probe.symbol = column;
    const qint32 kind = column->kind;
    document->Changed.AddHandler(MakeDelegate(&probe, &KindProbe::OnChanged));
    set->NotifySymbolChanged(column, 1);
    document->Changed.RemoveHandler(MakeDelegate(&probe, &KindProbe::OnChanged));
    ASSERT_FALSE(probe.kinds.empty());
    EXPECT_EQ(probe.kinds[0], CalcSymbolKind::TemporaryMark);
    // The mark is temporary: the kind saved before the call is back, though the line that read the
    // column now has an unresolved name.
    EXPECT_EQ(column->kind, kind);
    EXPECT_EQ(document->GetLine(0)->GetStatus(), CalcStatus::UnresolvedName);
}

TEST_F(ScopeSetTest, RemovingTheGlobalsTellsTheDocument)
{
    ASSERT_EQ(Put(0, "r = 2 * \xCF\x80"), 0);
    EXPECT_TRUE(document->GetLine(0)->IsValid(false));
    set->DestroyContainer(2);
    // The fixture's own pointer would otherwise still refer to the destroyed container.
    globals = nullptr;
    // Either outcome passes: the line is no longer valid, or it is valid with a status other than
    // 0.
    EXPECT_FALSE(document->GetLine(0)->IsValid(false) && document->GetLine(0)->GetStatus() == 0);
    // The document's trees no longer point at the deleted constant.
    document->GetLine(0)->Recheck(false);
}

TEST_F(ScopeSetTest, RebuildingTheSourcesLeavesNoLineHoldingAnOldSourceSymbol)
{
    AddSource("A");
    AddSource("B");
    ZCalcScopeContainer* internal = set->CreateContainer(0, true);
    // The lines cover a direct read of both sources, a read both directly and through y, and a
    // read from another scope.
    ASSERT_EQ(Put(0, "y = [A] * 2 + [B]"), 0);
    ASSERT_EQ(Put(1, "z = y + [A]"), 0);
    ASSERT_EQ(Put(0, "[B] / 4", false, nullptr, internal), 0);
    ZCalcDataSourceManager* sources = set->GetDataSourceManager();
    CalcSymbol* oldA = sources->FindSymbol("[A]");
    ASSERT_NE(oldA, nullptr);
    CalcSymbol* y = document->FindSymbol("y");
    ASSERT_NE(y, nullptr);
    ASSERT_TRUE(DependsOn(y, oldA, true)) << "the fixture must hold a chain to the source";
    CalcSymbol* t = document->FindOrCreateSymbol("t");
    // The twin link is set by hand, so that a document symbol also points at a source symbol about
    // to be destroyed.
    t->twin = oldA;

    // Every source symbol goes at once; the ones made by the scan are new.
    sources->Rebuild();

    EXPECT_EQ(t->twin, nullptr);
    // A chain left pointing at a destroyed symbol is read here (and caught
    // by the address sanitizer).
    for (const CalcSymbolCell* cell = y->dependencies; cell; cell = cell->next)
        EXPECT_NE(cell->symbol->scope, 4) << cell->symbol->name.constData();
    // The names each line must have released, in the order its references are collected. In z = y
    // + [A] only [A] is listed, because y is a document symbol and stays bound.
    const struct
    {
        ZCalcScopeContainer* scope;
        int line;
        std::vector<QByteArray> names;
    } cases[] = {
        {document, 0, {"[A]", "[B]"}},
        {document, 1, {"[A]"}},
        {internal, 0, {"[B]"}},
    };
    for (const auto& c : cases) {
        ZCalcExpression* expression = c.scope->GetLine(c.line)->GetExpressionObject();
        ASSERT_NE(expression, nullptr);
        EXPECT_EQ(expression->GetCheckResult().status, CalcStatus::UnresolvedName) << c.line;
        CalcPointerList<CalcNode> references;
        CollectNodesOfType(expression->GetRoot(), CalcNodeType::Reference, -1, references);
        std::vector<QByteArray> released;
        for (const CalcNode* reference : references) {
            // A released reference has no symbol but keeps its name as text, which is how it can
            // be matched with the table. One still bound must not lead to scope 4, where the
            // source symbols live.
            if (reference->left.symbol == nullptr)
                released.push_back(reference->right.text);
            else
                EXPECT_NE(reference->left.symbol->scope, 4) << c.line;
        }
        EXPECT_EQ(released, c.names) << "scope " << c.scope->GetScope() << " line " << c.line;
        if (const CalcPointerList<CalcSymbol>* dependencies = expression->GetDependencyList()) {
            for (const CalcSymbol* symbol : *dependencies)
                EXPECT_NE(symbol->scope, 4) << c.line;
        }
    }
    // The table above still points at this container, so it goes last.
    set->DestroyContainer(0);
}
