/*
 * Checks what a line's EUID, its data source and its dependents do when the expression on that
 * line is replaced, moved, renamed or loses its source. The tests place text by line index with
 * Put, where 0 means the line was accepted, and then compare EuidAt with the symbol table and the
 * repository. A ZCalcTransactionInfo handed to Put carries options in, such as the rename mode,
 * and reports back what the replacement did.
 */
#include "Calculator/Scopes/ZCalcTransactionInfo.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "framework/base/CrossPlatform/Calculator/CalcScopeFixture.h"

using namespace calctest;

namespace {

// Keeps the old and new EUID of each morph in order of arrival, so a test can check both how many
// there were and their direction.
struct MorphLog : ZEventHandlerHost
{
    void OnMorphed(ZCalcParserLib::ICalculationExpressionAccess&, ZExpressionMorphedEventArgs& args)
    {
        morphs.push_back({args.GetOldEUID(), args.GetNewEUID()});
    }
    std::vector<std::pair<QUuid, QUuid>> morphs;
};

} // namespace

using LineReplacementTest = ScopeFixture;

TEST_F(LineReplacementTest, AColumnKeepsItsSourceAndGetsItBackAfterASingleValue)
{
    AddSource("x");
    ASSERT_EQ(Put(0, "a = [x] * 2"), 0);
    const QUuid column = EuidAt(0);
    ASSERT_FALSE(column.isNull());
    EXPECT_EQ(TypeOf(column), 1007);
    EXPECT_EQ(document->FindSymbol("a")->euid, column);

    // Redefinition with the same kind of result: same EUID, same source.
    ASSERT_EQ(Put(0, "a = [x] * 3"), 0);
    EXPECT_EQ(EuidAt(0), column);
    ASSERT_NE(Repository().FindDataSource(column), nullptr);

    // A single value: a new immediate calculation, the line morphs.
    MorphLog log;
    // The same line object is used through both replacements below, so a new expression must go
    // into the existing line and leave its handlers attached.
    ZCalcScopedExpression* line = document->GetLine(0);
    line->ExpressionMorphed.AddHandler(MakeDelegate(&log, &MorphLog::OnMorphed));
    ASSERT_EQ(Put(0, "a = 5"), 0);
    const QUuid single = EuidAt(0);
    EXPECT_NE(single, column);
    EXPECT_EQ(TypeOf(single), 101);
    ASSERT_EQ(log.morphs.size(), 1u);
    EXPECT_EQ(log.morphs[0].first, column);
    EXPECT_EQ(log.morphs[0].second, single);
    EXPECT_EQ(Repository().FindDataSource(column), nullptr) << "the column waits for undo";

    // Back to a column: the first column's EUID comes back from the identities.
    ZCalcTransactionInfo info(1);
    // The second morph runs the other way, from the single value to the column, and must find the
    // old EUID instead of making a third one.
    ASSERT_EQ(Put(0, "a = [x] * 2", false, &info), 0);
    EXPECT_EQ(EuidAt(0), column);
    EXPECT_TRUE(info.GetIdentityReused());
    EXPECT_NE(Repository().FindDataSource(column), nullptr);
    EXPECT_EQ(log.morphs.size(), 2u);
    EXPECT_EQ(document->GetMorphIdentityCount(), 1);
    // The log is a local, while the line belongs to the document, so the handler has to go before
    // the test returns.
    line->ExpressionMorphed.RemoveHandler(MakeDelegate(&log, &MorphLog::OnMorphed));
}

TEST_F(LineReplacementTest, AMovedDefinitionLeavesItsOldLineEmpty)
{
    AddSource("x");
    ASSERT_EQ(Put(0, "q = 1"), 0);
    ASSERT_EQ(Put(1, "a = [x] * 2"), 0);
    ASSERT_EQ(Put(2, "r = 2"), 0);
    ASSERT_EQ(Put(3, "s = a + 1"), 0);
    const QUuid column = EuidAt(1);
    ZCalcTransactionInfo info(1);
    ASSERT_EQ(Put(2, "a = [x] * 4", true, &info), 0);
    EXPECT_TRUE(document->IsExpressionEmpty(1));
    EXPECT_EQ(EuidAt(1), QUuid());
    CalcSymbol* a = document->FindSymbol("a");
    bool isAssignment = false;
    EXPECT_EQ(document->FindDefiningExpression(a, true, isAssignment), 2);
    EXPECT_EQ(EuidAt(2), column) << "the definition took its source along";
    EXPECT_EQ(info.GetIndex(), 2);
    // r lost its line and is undefined.
    CalcSymbol* r = document->FindSymbol("r");
    EXPECT_TRUE(r == nullptr || r->kind == CalcSymbolKind::Undefined);
}

TEST_F(LineReplacementTest, ARenamedLineTakesItsReferencesAlong)
{
    ASSERT_EQ(Put(0, "a = 2"), 0);
    ASSERT_EQ(Put(1, "b = a + 1"), 0);
    ASSERT_EQ(Put(2, "a * 10"), 0);
    ZCalcTransactionInfo info(1);
    info.SetRenameMode(1);
    ASSERT_EQ(Put(0, "z = 2", false, &info), 0);
    CalcSymbol* z = document->FindSymbol("z");
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(DependsOn(document->FindSymbol("b"), z, true));
    EXPECT_TRUE(info.GetDependentsChanged());
    EXPECT_TRUE(document->GetLine(2)->DependsOn(z));
    EXPECT_DOUBLE_EQ(document->GetLine(1)->GetValue(), 3.0);
}

TEST_F(LineReplacementTest, RenamingOnTheRightSidesKeepsTheDefiningName)
{
    ASSERT_EQ(Put(0, "a = 2"), 0);
    ASSERT_EQ(Put(1, "b = a + 1"), 0);
    CalcSymbol* a = document->FindSymbol("a");
    CalcSymbol* n = document->FindOrCreateSymbol("n");
    EXPECT_EQ(document->RenameSymbol(a, n, false, true), 1);
    EXPECT_EQ(document->GetLine(0)->GetResultSymbol(false), a);
    EXPECT_TRUE(DependsOn(document->FindSymbol("b"), n, true));
    EXPECT_FALSE(DependsOn(document->FindSymbol("b"), a, true));
}

TEST_F(LineReplacementTest, ASourceDeletedForGoodLeavesNoLinePointingAtIt)
{
    ZData::IDataSource* source = AddSource("x");
    // Copied now, because the source must not be touched once the repository has deleted it.
    const QUuid euid = source->GetEUID();
    ASSERT_EQ(Put(0, "y = avg([x]) * 2"), 0);
    ASSERT_EQ(Put(1, "[x] + 1"), 0);
    ASSERT_TRUE(Repository().DeleteDataSource(euid, false));
    EXPECT_EQ(set->GetDataSourceManager()->FindSymbolByEUID(euid), nullptr);
    for (int i = 0; i < 2; ++i) {
        // Checking again reads what the trees point at (the sanitizer watches).
        document->GetLine(i)->Recheck(false);
        EXPECT_FALSE(document->GetLine(i)->IsValid(false)) << i;
    }
}
