/*
 * Fills a document scope line by line through the fixture and then calls ZCalcScopeDependents on
 * it directly, without going through another edit. The cases are a value change that must reach
 * its readers, an undefine, a sweep of unread symbols and the search for a defining line. Results
 * are read back from the document's symbols and lines, so the lines must have been put first; a
 * Put that answers 0 succeeded.
 */
#include "Calculator/Scopes/ZCalcScopeDependents.h"
#include "framework/base/CrossPlatform/Calculator/CalcScopeFixture.h"

#include <algorithm>
#include <vector>

using namespace calctest;

namespace {

// The lines of the scope marked changed, sorted.
std::vector<int> MarkedLines(const ZCalcScopeContainer& scope)
{
    std::vector<int> lines;
    for (int i = 0; i < scope.GetChangedCount(); ++i)
        lines.push_back(scope.GetChangedIndex(i));
    // The order in which lines were marked is not part of what the tests expect, so sorting lets
    // them compare with a fixed list.
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

using ScopeDependentsTest = ScopeFixture;

// c reads b, which is defined on a later line: c must be computed after b,
// whatever the line order; an unnamed line that reads a follows too.
TEST_F(ScopeDependentsTest, ANewValueReachesEveryReaderAfterWhatEachReads)
{
    ASSERT_EQ(Put(0, "a = 1"), 0);
    ASSERT_EQ(Put(1, "c = b + a"), 0);
    ASSERT_EQ(Put(2, "b = a * 10"), 0);
    ASSERT_EQ(Put(3, "a + 100"), 0);
    ASSERT_EQ(Put(4, "7"), 0);
    ASSERT_DOUBLE_EQ(document->GetLine(1)->GetValue(), 11.0);

    CalcSymbol* a = document->FindSymbol("a");
    ASSERT_NE(a, nullptr);
    a->value = 2;
    ZCalcScopeDependents(*document).PropagateChange(a, 1, nullptr);
    EXPECT_DOUBLE_EQ(document->FindSymbol("b")->value, 20.0);
    // b becomes 2 * 10 = 20 and c 20 + 2 = 22. Had c been computed before b, it would have used
    // the old 10 and given 12.
    EXPECT_DOUBLE_EQ(document->FindSymbol("c")->value, 22.0);
    EXPECT_DOUBLE_EQ(document->GetLine(3)->GetValue(), 102.0);
    EXPECT_DOUBLE_EQ(document->GetLine(4)->GetValue(), 7.0);
}

TEST_F(ScopeDependentsTest, UndefiningASymbolMarksItsReadersOnly)
{
    ASSERT_EQ(Put(0, "a = 1"), 0);
    ASSERT_EQ(Put(1, "b = a + 1"), 0);
    ASSERT_EQ(Put(2, "5 * 2"), 0);
    ASSERT_EQ(Put(3, "z = 4"), 0);
    ASSERT_EQ(Put(4, "a * 3"), 0);
    // The puts above leave marks of their own. They are raised before the handler is attached, so
    // that the log holds just what the undefine causes.
    while (document->GetChangedCount() > 0)
        document->RaiseChanged();

    // Watch the marks the undefine leaves before it raises them.
    std::vector<std::vector<int>> raised;
    // A local struct cannot capture the test's vector, so it holds a pointer to it, which must be
    // set before the handler is attached.
    struct Log : ZEventHandlerHost
    {
        std::vector<std::vector<int>>* raised = nullptr;
        void OnChanged(ZCalcParserLib::ICalculationScopeContainer* scope)
        {
            // The cast holds because this handler is attached to the document's event alone.
            raised->push_back(MarkedLines(*static_cast<ZCalcScopeContainer*>(scope)));
        }
    } log;
    log.raised = &raised;
    document->Changed.AddHandler(MakeDelegate(&log, &Log::OnChanged));
    CalcSymbol* a = document->FindSymbol("a");
    ZCalcScopeDependents(*document).Undefine(a, nullptr);
    document->Changed.RemoveHandler(MakeDelegate(&log, &Log::OnChanged));

    EXPECT_EQ(a->kind, CalcSymbolKind::Undefined);
    EXPECT_EQ(a->dependencies, nullptr);
    EXPECT_EQ(document->FindSymbol("b")->kind, CalcSymbolKind::Parameter);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0], (std::vector<int>{1, 4}));
}

TEST_F(ScopeDependentsTest, SweepingRemovesOnlyUndefinedSymbolsNothingReads)
{
    ASSERT_EQ(Put(0, "y + 1"), 0);
    ASSERT_EQ(Put(1, "k = 3"), 0);
    CalcSymbol* x = document->FindOrCreateSymbol("x");
    CalcSymbol* y = document->FindSymbol("y");
    ASSERT_NE(y, nullptr) << "the line made its name";
    x->kind = CalcSymbolKind::Undefined;
    y->kind = CalcSymbolKind::Undefined;
    CalcSymbol* k = document->FindSymbol("k");
    CalcPointerList<CalcSymbol> list;
    list.Append(x);
    list.Append(y);
    list.Append(k);

    ZCalcScopeDependents(*document).SweepOrphans(list, nullptr);
    // The check goes by name, since the pointer x must not be used once the sweep has removed the
    // symbol.
    EXPECT_EQ(document->FindSymbol("x"), nullptr) << "undefined and unread";
    EXPECT_EQ(document->FindSymbol("y"), y) << "a line reads it";
    EXPECT_EQ(document->FindSymbol("k"), k) << "defined";
    EXPECT_EQ(document->GetExpressionCount(), 2);
}

// The roots are made once for many look-ups; a line that moved since must
// still be found where it is now.
TEST_F(ScopeDependentsTest, DefiningLinesAreFoundAfterTheLinesMoved)
{
    ASSERT_EQ(Put(0, "a = 1"), 0);
    ASSERT_EQ(Put(1, "b = 2"), 0);
    ASSERT_EQ(Put(2, "c = 3"), 0);
    ZCalcScopeDependents dependents(*document);
    ZCalcScopeDependents::LineRoots roots;
    EXPECT_EQ(dependents.FindDefiningLine(document->FindSymbol("c"), roots), 2);
    EXPECT_EQ(dependents.FindDefiningLine(document->FindSymbol("a"), roots), 0);

    ASSERT_EQ(document->MoveExpression(2, 0), 0);
    EXPECT_EQ(dependents.FindDefiningLine(document->FindSymbol("c"), roots), 0);
    EXPECT_EQ(dependents.FindDefiningLine(document->FindSymbol("a"), roots), 1);
    EXPECT_EQ(dependents.FindDefiningLine(nullptr, roots), -1);
    CalcSymbol* unknown = document->FindOrCreateSymbol("u");
    EXPECT_EQ(dependents.FindDefiningLine(unknown, roots), -1) << "no definition";
}
