/*
 * Checks how names are found across the numbered scopes of a set and how a change in one scope
 * reaches the others. The fixture supplies the set with its document and globals containers, while
 * the tests create and destroy scopes 0, 3 and 5 themselves. Lines entered with Put serve as
 * dependents: their status shows whether a changed source or a deleted container was announced to
 * them.
 */
#include "CalcScopeFixture.h"
#include "Foundation/ZEvent.h"
#include "Foundation/ZEventHandlerHost.h"

using namespace calctest;

using ScopeSetTest = ScopeFixture;

TEST_F(ScopeSetTest, NamesResolveAlongTheScopeChain)
{
    ASSERT_EQ(Put(0, "k = 4"), 0);
    const QByteArray pi("\xCF\x80");
    EXPECT_EQ(set->FindSymbol("k", 0), document->FindSymbol("k")) << "an empty scope 0 is passed over";
    EXPECT_EQ(set->FindSymbol(pi, 0), globals->FindSymbol(pi));
    // The chain runs one way only: scope 0 sees the document and the globals, but the globals do
    // not see the document.
    EXPECT_EQ(set->FindSymbol("k", 2), nullptr);
    // Scopes 3 and 5 see only themselves and the globals; without their own
    // container nothing at all.
    for (int scope : {3, 5}) {
        EXPECT_EQ(set->FindSymbol(pi, scope), nullptr) << scope;
        ZCalcScopeContainer* own = set->CreateContainer(scope, true);
        // Asking again returns the existing container, not a second one.
        EXPECT_EQ(set->CreateContainer(scope, false), own);
        EXPECT_EQ(set->FindSymbol(pi, scope), globals->FindSymbol(pi)) << scope;
        EXPECT_EQ(set->FindSymbol("k", scope), nullptr) << scope;
        set->DestroyContainer(scope);
        EXPECT_EQ(set->GetContainer(scope), nullptr);
    }
    // 4 and 7 are not scopes the set can hold, so creation answers null.
    EXPECT_EQ(set->CreateContainer(4, true), nullptr);
    EXPECT_EQ(set->CreateContainer(7, true), nullptr);
}

TEST_F(ScopeSetTest, ASourceSymbolIsAnnouncedToTheScopesThatSeeItsTwin)
{
    ZData::IDataSource* source = AddSource("x");
    CalcSymbol* column = set->FindSourceSymbolByEuid(source->GetEUID());
    ASSERT_NE(column, nullptr);
    ZCalcScopeContainer* internal = set->CreateContainer(0, true);
    EXPECT_EQ(set->ScopesToTell(column), (std::vector<ZCalcScopeContainer*>{globals, document, internal}));
    CalcSymbol* twin = document->FindOrCreateSymbol("t");
    column->twin = twin;
    // The twin lives in the document, which the globals cannot see, so they drop out of the list.
    EXPECT_EQ(set->ScopesToTell(column), (std::vector<ZCalcScopeContainer*>{document, internal}));
    column->twin = nullptr;
    set->DestroyContainer(0);

    // While the scopes handle the change the symbol reads as kind 14.
    ASSERT_EQ(Put(0, "[x] * 2"), 0);
    // Notes the symbol's kind at the moment the event fires. After the call the old kind is back,
    // so the mark can be seen only from inside a handler.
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
    // The probe is a local, so its handler must be gone before the probe is.
    document->Changed.RemoveHandler(MakeDelegate(&probe, &KindProbe::OnChanged));
    ASSERT_FALSE(probe.kinds.empty());
    EXPECT_EQ(probe.kinds[0], CalcSymbolKind::TemporaryMark);
    EXPECT_EQ(column->kind, kind);
    EXPECT_EQ(document->GetLine(0)->GetStatus(), CalcStatus::UnresolvedName);
}

TEST_F(ScopeSetTest, RemovingTheGlobalsTellsTheDocument)
{
    ASSERT_EQ(Put(0, "r = 2 * \xCF\x80"), 0);
    EXPECT_TRUE(document->GetLine(0)->IsValid(false));
    set->DestroyContainer(2);
    // The container has just been deleted, so the fixture's pointer to it must not be used again.
    globals = nullptr;
    // Either sign is enough, an invalid line or a status other than 0; only a line that still
    // passes as valid with status 0 fails.
    EXPECT_FALSE(document->GetLine(0)->IsValid(false) && document->GetLine(0)->GetStatus() == 0);
    // The document's trees no longer point at the deleted constant.
    document->GetLine(0)->Recheck(false);
}
