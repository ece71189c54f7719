/*
 * Covers editing a scope as a list of lines: adding, moving, removing and trimming them, loading
 * and saving with gaps, duplicate names, and the change notices that follow. Edits mark line
 * indices as changed and the Changed event hands out the marked list, so the tests check both the
 * resulting lines and the indices reported. Lines refer to each other through symbols, which is
 * why an edit of one line can also change the value or state of others.
 */
#include "Calculator/Scopes/ZCalcTransactionInfo.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "framework/base/CrossPlatform/Calculator/CalcScopeFixture.h"

#include <QDomDocument>

#include <algorithm>
#include <functional>
#include <vector>

using namespace calctest;

namespace {

// Records the changed lists a scope reports; an optional action runs inside
// the event (a receiver that edits the scope again).
struct ChangeLog : ZEventHandlerHost
{
    // Attached for the lifetime of the log, so the scope has to outlive it; tests limit what is
    // recorded by where they declare the log.
    explicit ChangeLog(ZCalcScopeContainer* scope) : m_scope(scope)
    {
        scope->Changed.AddHandler(MakeDelegate(this, &ChangeLog::OnChanged));
    }
    ~ChangeLog() { m_scope->Changed.RemoveHandler(MakeDelegate(this, &ChangeLog::OnChanged)); }
    void OnChanged(ZCalcParserLib::ICalculationScopeContainer* scope)
    {
        // The indices are copied while the event runs, because the scope's own list changes with
        // the next edit.
        std::vector<int> lines;
        for (int i = 0; i < scope->GetChangedCount(); ++i)
            lines.push_back(scope->GetChangedIndex(i));
        // Stored before the action runs, so that notices raised from inside the action come after
        // this one in the record.
        raised.push_back(lines);
        if (action) {
            // Running from a local keeps the callable alive while its edits make the scope enter
            // this method again.
            auto run = std::move(action);
            run();
        }
    }
    ZCalcScopeContainer* m_scope;
    std::vector<std::vector<int>> raised;
    std::function<void()> action;
};

// Fills a document owned by the caller, so the element's tree stays available for the whole test.
QDomElement ContainerElement(QDomDocument& document, const QString& text)
{
    EXPECT_TRUE(document.setContent(text));
    return document.documentElement();
}

} // namespace

using ScopeContainerTest = ScopeFixture;

TEST_F(ScopeContainerTest, RemovingTheOnlyLineLeavesOneEmptyLine)
{
    ASSERT_EQ(Put(0, "a = b + 3"), 0);
    // Held across the removal and read again afterwards: the symbol of a stays and only loses its
    // definition, while b, which no line ever defined, disappears.
    CalcSymbol* a = document->FindSymbol("a");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(document->FindSymbol("b"), nullptr);
    ASSERT_EQ(document->GetExpressionCount(), 1);
    EXPECT_TRUE(document->RemoveExpression(0, true, nullptr));
    ASSERT_EQ(document->GetExpressionCount(), 1);
    EXPECT_TRUE(document->IsExpressionEmpty(0));
    EXPECT_NE(document->GetLine(0)->GetExpressionObject(), nullptr) << "an empty line, not a hole";
    // The name is undefined; the undefined name it read, used by nothing
    // else, is swept from the table.
    EXPECT_EQ(a->kind, CalcSymbolKind::Undefined);
    EXPECT_EQ(a->definition, nullptr);
    EXPECT_EQ(document->FindSymbol("b"), nullptr);
    // One line is left, so index 1 is past the end and is refused.
    EXPECT_FALSE(document->RemoveExpression(1, true, nullptr));
}

TEST_F(ScopeContainerTest, LineEditsAndTheirIndices)
{
    // Index -1 appends, and the 0 that comes back means accepted; it is not the new line's index.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Put(-1, QByteArray("v") + QByteArray::number(i) + " = " + QByteArray::number(i)), 0);
    ASSERT_EQ(document->GetExpressionCount(), 4);
    ZCalcScopedExpression* first = document->GetLine(0);
    {
        // Lives only in this block, so the moves tried further down are not recorded.
        ChangeLog log(document);
        EXPECT_EQ(document->MoveExpression(0, 4), 3);
        EXPECT_EQ(document->GetLine(3), first);
        ASSERT_EQ(log.raised.size(), 1u);
        EXPECT_EQ(log.raised[0], (std::vector<int>{0, 1, 2, 3}));
    }
    // A move to the line's own gap gives -1, while the gap just behind it is accepted and returns
    // the same index: 3 to 4 gives 3, and 0 to 1 gives 0. A negative source or a gap beyond 4, the
    // number of lines, gives -1.
    const struct
    {
        int from, to, result;
    } moves[] = {{3, 3, -1}, {3, 4, 3}, {0, 1, 0}, {-1, 0, -1}, {0, 5, -1}};
    for (const auto& m : moves)
        EXPECT_EQ(document->MoveExpression(m.from, m.to), m.result) << m.from << "->" << m.to;
    EXPECT_EQ(document->InsertEmptyExpression(-1), 0);
    EXPECT_EQ(document->GetExpressionCount(), 5);
    // The position behind the last of the five lines is refused here with 1; appending is asked
    // for with -1.
    EXPECT_EQ(document->InsertEmptyExpression(5), 1);
    // A plain expression beyond the end appends one line; a named one is refused.
    EXPECT_EQ(Put(9, "1 + 1"), 0);
    EXPECT_EQ(document->GetExpressionCount(), 6);
    // Refused with 1, and the count shows that no line was added on the way.
    EXPECT_EQ(Put(9, "w = 1"), 1);
    EXPECT_EQ(document->GetExpressionCount(), 6);
}

TEST_F(ScopeContainerTest, ADuplicateNameGoesToTheNewLineOnlyWhenAMoveIsAllowed)
{
    ASSERT_EQ(Put(0, "a = 1"), 0);
    ASSERT_EQ(Put(1, "b = a * 2"), 0);
    // With nobody asked, the name counts as new.
    EXPECT_EQ(Put(2, "a = 7"), 0);
    // Redefining on the defining line keeps the line.
    CalcSymbol* a = document->FindSymbol("a");
    bool isAssignment = false;
    // The line is looked up instead of assumed, because the Put above may have moved the
    // definition. Redefining it there as 8 makes b = 8 * 2 = 16.
    const int defining = document->FindDefiningExpression(a, true, isAssignment);
    ASSERT_GE(defining, 0);
    EXPECT_EQ(Put(defining, "a = 8"), 0);
    EXPECT_EQ(document->FindDefiningExpression(a, true, isAssignment), defining);
    EXPECT_DOUBLE_EQ(document->GetLine(1)->GetValue(), 16.0) << "the dependent followed the redefinition";

    // A receiver of the duplicate query that says no refuses the line.
    struct Refuser : ZEventHandlerHost
    {
        void OnQuery(ZCalcParserLib::ICalculationScopeContainer*,
                     ZCalcDuplicateAssignmentQueryEventArgs* args)
        {
            names.push_back(args->GetName());
        }
        std::vector<QByteArray> names;
    } refuser;
    document->DuplicateAssignmentQuery.AddHandler(MakeDelegate(&refuser, &Refuser::OnQuery));
    ASSERT_EQ(Put(3, "c = 0"), 0);
    EXPECT_EQ(Put(3, "a = 9"), 2);
    ASSERT_EQ(refuser.names.size(), 1u);
    EXPECT_EQ(refuser.names[0], QByteArray("a"));
    document->DuplicateAssignmentQuery.RemoveHandler(MakeDelegate(&refuser, &Refuser::OnQuery));
}

TEST_F(ScopeContainerTest, LoadingPlacesLinesByIndexAndSavingKeepsTheGaps)
{
    QDomDocument dom;
    // Index 0 appears twice, 3 leaves a gap, -2 is invalid, and Count claims 17 lines.
    QDomElement element = ContainerElement(
        dom, QStringLiteral("<Container Scope='1' Count='17' RulesVersion='1.1'>"
                            "<Expression Index='0' UsesDeg='FALSE' UsesDC='FALSE' UsesTM='FALSE'>"
                            "<ASTNode Type='1' Value='1' String='1' WSCount='0,0,0'/></Expression>"
                            "<Expression Index='3' UsesDeg='FALSE' UsesDC='FALSE' UsesTM='FALSE'>"
                            "<ASTNode Type='1' Value='3' String='3'/></Expression>"
                            "<Expression Index='0' UsesDeg='TRUE' UsesDC='FALSE' UsesTM='FALSE'>"
                            "<ASTNode Type='1' Value='5' String='5'/></Expression>"
                            "<Expression Index='-2'><ASTNode Type='1' Value='9' String='9'/></Expression>"
                            "</Container>"));
    document->Clear(false);
    document->Load(element);
    // The length follows from the highest valid index: 3 + 1 = 4. The element with index -2 adds
    // nothing.
    ASSERT_EQ(document->GetExpressionCount(), 4) << "Count has no effect";
    EXPECT_DOUBLE_EQ(document->GetLine(0)->GetValue(), 5.0) << "the later element wins";
    // The flags come from the later element as well, not just its value.
    EXPECT_TRUE(document->GetLine(0)->GetFlags()->usesDeg);
    // A line skipped by the indices is a placeholder without an expression object, unlike the
    // empty line left by a removal.
    EXPECT_EQ(document->GetLine(1)->GetExpressionObject(), nullptr);
    EXPECT_TRUE(document->IsExpressionEmpty(2));
    EXPECT_DOUBLE_EQ(document->GetLine(3)->GetValue(), 3.0);

    QDomDocument out;
    QDomElement saved = out.createElement(QStringLiteral("Container"));
    out.appendChild(saved);
    document->Save(saved);
    // Count is written from the real length, and the two gaps are left out of the elements; the
    // stored indices are enough to rebuild them.
    EXPECT_EQ(saved.attribute("Count"), "4");
    EXPECT_EQ(saved.attribute("RulesVersion"), "1.1");
    QStringList indices;
    for (QDomElement e = saved.firstChildElement("Expression"); !e.isNull();
         e = e.nextSiblingElement("Expression"))
        indices << e.attribute("Index");
    EXPECT_EQ(indices, QStringList({"0", "3"}));
}

TEST_F(ScopeContainerTest, AHugeLineIndexFromADocumentIsRefused)
{
    QDomDocument dom;
    QDomElement element = ContainerElement(
        dom,
        QStringLiteral("<Container Scope='1'>"
                       "<Expression Index='2000000000'><ASTNode Type='1' Value='1' String='1'/></Expression>"
                       "<Expression Index='1'><ASTNode Type='1' Value='2' String='2'/></Expression>"
                       "</Container>"));
    document->Clear(false);
    document->Load(element);
    // Only the element with the huge index is dropped, since padding up to it would need two
    // billion lines. Loading goes on, and index 1 gives one line of padding plus itself.
    EXPECT_EQ(document->GetExpressionCount(), 2);
    EXPECT_DOUBLE_EQ(document->GetLine(1)->GetValue(), 2.0);
}

TEST_F(ScopeContainerTest, ALoadedLineWaitsForTheNameALaterLineDefines)
{
    // Placed ahead of the definition on purpose: in the saved element c comes before a, so the
    // load meets a name that is not defined yet.
    ASSERT_EQ(Put(0, "c = a * 2"), 0);
    ASSERT_EQ(Put(1, "a = 3"), 0);
    QDomDocument out;
    QDomElement saved = out.createElement(QStringLiteral("Container"));
    out.appendChild(saved);
    document->Save(saved);
    // The saved element belongs to its own DOM document, so clearing the scope does not affect it.
    document->Clear(false);
    EXPECT_EQ(document->GetExpressionCount(), 0);
    document->Load(saved);
    ASSERT_EQ(document->GetExpressionCount(), 2);
    EXPECT_EQ(document->GetLine(0)->GetStatus(), CalcStatus::Valid);
    // Once a = 3 has been read, the waiting line is checked again and gives 3 * 2 = 6.
    EXPECT_DOUBLE_EQ(document->GetLine(0)->GetValue(), 6.0);
    EXPECT_NE(document->FindSymbol("a")->kind, CalcSymbolKind::Undefined);
}

// Removing every empty line closes the gaps in one pass: the lines keep their
// order, a change mark moves with its line, and each line that moved is
// marked; with keep-last the final empty line stays.
TEST_F(ScopeContainerTest, TrimmingAllEmptyLinesClosesTheGapsAndMarksTheMovedLines)
{
    for (const bool keepLast : {false, true}) {
        SCOPED_TRACE(keepLast ? "keep the last line" : "remove them all");
        QDomDocument dom;
        document->Clear(false);
        document->Load(ContainerElement(
            dom, QStringLiteral("<Container Scope='1'>"
                                "<Expression Index='0'><ASTNode Type='1' Value='1' String='1'/></Expression>"
                                "<Expression Index='3'><ASTNode Type='1' Value='3' String='3'/></Expression>"
                                "<Expression Index='4'><ASTNode Type='1' Value='4' String='4'/></Expression>"
                                "<Expression Index='7'><ASTNode Type='1' Value='7' String='7'/></Expression>"
                                "</Container>")));
        ASSERT_EQ(document->InsertEmptyExpression(-1), 0) << "appended";
        // Indices 0 to 7 come from the load and one line was appended. Empty are 1, 2, 5, 6 and 8.
        ASSERT_EQ(document->GetExpressionCount(), 9);
        ASSERT_TRUE(document->IsExpressionEmpty(8));
        // Drains the marks left by loading and appending, so that the list examined below comes
        // from the one mark set here and from the trim.
        while (document->GetChangedCount() > 0)
            document->RaiseChanged();
        document->MarkChanged(4, false); // a mark that must follow its line

        EXPECT_TRUE(document->TrimEmptyLines(true, false, keepLast));
        std::vector<double> values;
        for (int i = 0; i < document->GetExpressionCount(); ++i) {
            if (!document->IsExpressionEmpty(i))
                values.push_back(document->GetLine(i)->GetValue());
        }
        EXPECT_EQ(values, (std::vector<double>{1, 3, 4, 7}));
        // Four lines have content; with keepLast the empty line at the end stays as a fifth.
        ASSERT_EQ(document->GetExpressionCount(), keepLast ? 5 : 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(document->IsExpressionEmpty(i)) << i;
        std::vector<int> changed;
        for (int i = 0; i < document->GetChangedCount(); ++i)
            changed.push_back(document->GetChangedIndex(i));
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed.front(), 1) << "the first line that moved";
        EXPECT_TRUE(std::find(changed.begin(), changed.end(), 2) != changed.end()) << "the marked line moved";
        // A line that both moved and was marked before must still be listed once; in the sorted
        // list a duplicate would sit next to its twin.
        EXPECT_EQ(std::adjacent_find(changed.begin(), changed.end()), changed.end());
        // Marks of removed lines must not survive as indices past the new end.
        EXPECT_LT(changed.back(), document->GetExpressionCount());
    }
}

TEST_F(ScopeContainerTest, ChangedListsCarryEachLineOnceAndSurviveReceiversThatEditAgain)
{
    ASSERT_EQ(Put(0, "a = 1"), 0);
    ASSERT_EQ(Put(1, "b = a + 1"), 0);
    // Declared after the two setup lines, so the record starts with the edit under test.
    ChangeLog log(document);
    // The receiver places another line while the first notice runs.
    log.action = [&] { EXPECT_EQ(Put(2, "d = b * 10"), 0); };
    ASSERT_EQ(Put(0, "a = 5"), 0);
    ASSERT_GE(log.raised.size(), 2u);
    for (const std::vector<int>& lines : log.raised) {
        std::vector<int> sorted = lines;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a line twice";
    }
    EXPECT_DOUBLE_EQ(document->GetLine(1)->GetValue(), 6.0);
    // With a = 5, b becomes 6 and the line added from inside the event reads that new value: 6 *
    // 10 = 60.
    EXPECT_DOUBLE_EQ(document->GetLine(2)->GetValue(), 60.0);
    // The nested edit must not leave marks behind that nobody is told about.
    EXPECT_EQ(document->GetChangedCount(), 0);
}

TEST_F(ScopeContainerTest, CyclicDefinitionsEndTheirPropagation)
{
    // At this point d is still undefined; the cycle closes with the next line, and e hangs on it
    // from outside.
    ASSERT_EQ(Put(0, "c = d + 1"), 0);
    ASSERT_EQ(Put(1, "d = c + 1"), 0);
    ASSERT_EQ(Put(2, "e = c * 2"), 0);
    // Redefining one of the two walks the cycle once and ends.
    EXPECT_EQ(Put(0, "c = d + 2"), 0);
    EXPECT_EQ(document->GetExpressionCount(), 3);
    // Taking out d breaks the cycle while c still reads the name, so this propagation has to end
    // as well. Only the line count is checked, not the values.
    EXPECT_TRUE(document->RemoveExpression(1, true, nullptr));
    EXPECT_EQ(document->GetExpressionCount(), 2);
}
