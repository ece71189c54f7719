// The semantic checks: every status of a checked tree, the result kinds and
// symbol kinds of assignments, the construct flags and figures the evaluation
// needs, and what the check collects.
#include "Calculator/Checks/CalcSemanticCheck.h"
#include "framework/base/CrossPlatform/Calculator/CalcParserFixture.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <gtest/gtest.h>

using namespace calctest;

namespace {

// Names the cases use: a constant k, a variable v, columns of every
// measurement kind, two of them with several runs.
class CheckFixture : public ParserFixture
{
public:
    // The names u, w, a, b and y are not registered here, so the cases can use them as undefined
    // names or as new assignment targets.
    CheckFixture()
    {
        scopes.AddSymbol(1, "k", CalcSymbolKind::Constant, 3.0);
        scopes.AddSymbol(1, "v", CalcSymbolKind::Variable, 2.0);
        FakeCalcNameScopes::Source sensor;
        // Without this unit entry the text "[Position (m)]" could not select a unit of the column,
        // which the UnitSelected case below relies on.
        sensor.units.insert("m", 1280);
        scopes.AddSource("[Position]", CalcSymbolKind::SensorColumn, sensor);
        scopes.AddSource("[Time]", CalcSymbolKind::TimeColumn);
        FakeCalcNameScopes::Source table;
        table.runCount = 2;
        scopes.AddSource("[Table]", CalcSymbolKind::UserEnteredColumn, table);
        table.runCount = 3;
        scopes.AddSource("[Other]", CalcSymbolKind::OtherColumn, table);
        // [Current] has the same kind as [Other] but a single run that follows the current one.
        // That difference lets [Current] + [Position] pass with 0 where [Position] + [Other] gives
        // 42.
        table.runCount = 1;
        table.currentRun = true;
        scopes.AddSource("[Current]", CalcSymbolKind::OtherColumn, table);
        FakeCalcNameScopes::Source model;
        // These series flags make a mere reference to [Model] raise the continuous and unbounded
        // range flags, with no range written in the text.
        model.seriesFlags = 3;
        scopes.AddSource("[Model]", CalcSymbolKind::ModelRangeColumn, model);
    }
};

// One row of the status table. The bad argument counts from 0, so integral([Position], 5) expects
// 1 for its second argument; -1 stands for a call that fails as a whole, as sin(a, b) does with
// its wrong number of arguments.
struct CheckCase
{
    const char* text;
    int status;
    int badArgument = -2; // -2: not compared
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of CheckCase. Failed rows are then printed by their text instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const CheckCase& c)
{
    return out << '"' << c.text << '"';
}

// GoogleTest builds a new object for each row, so symbols and parser state from one text cannot
// influence the next.
class CheckTable : public ::testing::TestWithParam<CheckCase>
{
protected:
    CheckFixture fixture;
};

TEST_P(CheckTable, TextGivesStatus)
{
    const CheckCase& c = GetParam();
    fixture.ParseText(c.text);
    ASSERT_NE(fixture.Root(), nullptr);
    EXPECT_EQ(fixture.Status(), c.status);
    if (c.badArgument != -2) {
        // The status above comes from the check made during the parse; the argument index is read
        // from a second check run over the same tree.
        CalcSemanticCheck check(&fixture.scopes);
        check.Check(const_cast<CalcNode*>(fixture.Root()));
        EXPECT_EQ(check.GetBadArgument(), c.badArgument);
    }
}

// Several rows fix which status wins when more than one could apply. A wrong argument count beats
// undefined names, so sin(a, b) gives 7 and not 1; an undefined name beats a wrong kind of
// argument, so avg(u) gives 1 where avg(k) gives 10; a malformed number beats the call around it,
// so previous(1e2.5, [Position]) gives 17 and not 12. Neighbouring rows mark limits: smooth takes
// 5 but neither 3 nor 4, and limit takes the literals -1 and (2) but not the variable v.
INSTANTIATE_TEST_SUITE_P(
    Statuses, CheckTable,
    ::testing::Values(
        CheckCase{"2 + 3 * k", 0}, CheckCase{"u + 1", 1}, CheckCase{"sin(u)", 1},
        CheckCase{"sin(a, b)", 7, -1}, CheckCase{"random(1)", 7}, CheckCase{"sin()", 7},
        CheckCase{"pow(, 2)", 8, 0}, CheckCase{"avg(5)", 10, 0}, CheckCase{"avg(k)", 10, 0},
        CheckCase{"avg(u)", 1}, CheckCase{"limit(v, 1, [Position])", 11, 0},
        CheckCase{"limit(-1, (2), [Position])", 0}, CheckCase{"previous(0, [Position])", 12, 0},
        CheckCase{"previous(1.5, [Position])", 12, 0}, CheckCase{"valueAt(\xE2\x88\x9E, [Position])", 12},
        CheckCase{"derivative(1, [Position], [Time])", 13, 0}, CheckCase{"smooth(4, [Position])", 14, 0},
        CheckCase{"smooth(3, [Position])", 14, 0}, CheckCase{"smooth(5, [Position])", 0},
        CheckCase{"integral([Position], 5)", 15, 1}, CheckCase{"integral([Position], u)", 1},
        CheckCase{"integral([Position], [Time])", 0}, CheckCase{".e5", 16}, CheckCase{"1.2.3", 17},
        CheckCase{"1e2.5", 17}, CheckCase{"1.5e3", 0}, CheckCase{"previous(1e2.5, [Position])", 17},
        CheckCase{"x = x + 1", 20}, CheckCase{"{0 .. 10; 0}", 22}, CheckCase{"{0 .. 10; 2.5}", 22},
        CheckCase{"{0 .. 10; -2}", 23}, CheckCase{"{0 .. \xE2\x88\x9E; 5}", 23},
        CheckCase{"{10 .. 0; +2}", 24}, CheckCase{"{5 .. 5; -2}", 25},
        CheckCase{"{-\xE2\x88\x9E .. 0; 5}", 25}, CheckCase{"{0 .. u; 5}", 26}, CheckCase{"{0 .. 10; u}", 27},
        CheckCase{"{0 .. 10; 5\xC2\xB0}", 27}, CheckCase{"{0\xC2\xB0 .. 10; 5}", 28},
        CheckCase{"{0 .. 2k; k}", 0}, CheckCase{"{10 .. 0; -2}", 0}, CheckCase{"{0 .. 10; \xE2\x84\x9D}", 0},
        CheckCase{"[Nothing] + 1", 33}, CheckCase{"[Table] + [Other]", 42}, CheckCase{"[Table] + [Table]", 0},
        CheckCase{"[Position] + [Other]", 42}, CheckCase{"[Position] + [Table]", 0},
        CheckCase{"[Current] + [Position]", 0}, CheckCase{"outputswitch(1)", 44},
        CheckCase{"outputvoltage(1)", 45}, CheckCase{"outputstate(1, 2, 3)", 46},
        CheckCase{"2 * \xE2\x88\x9E", 0}));

// Statuses of trees the grammar never builds (they come from documents or
// other builders), and of the sources and options around a check.
TEST(SemanticCheck, TreesAndSourcesTheGrammarDoesNotMake)
{
    CheckFixture fixture;
    // The same check object is used for all the hand-built trees, so each call of Check has to
    // start afresh and not keep the status of the tree before.
    CalcSemanticCheck check(&fixture.scopes);
    EXPECT_EQ(check.Check(nullptr), 4);

    // A missing operand, an expression string, a bad assignment, an
    // assignment inside an expression.
    CalcNode* sum = NewCalcNode(CalcNodeType::Add);
    // Only the left operand is filled in; the unset right one is what gives status 3. These trees
    // belong to the test, not to the parser, and must be freed here. The expectations in between
    // are non-fatal, so a failure does not return before the tree is freed.
    sum->left.node = NewCalcNode(CalcNodeType::Number);
    EXPECT_EQ(check.Check(sum), 3);
    FreeCalcNodeTree(sum);
    CalcNode* text = NewCalcNode(CalcNodeType::ExpressionString);
    EXPECT_EQ(check.Check(text), 3);
    FreeCalcNodeTree(text);
    CalcNode* bad = NewCalcNode(CalcNodeType::BadAssignment);
    // The operand alone would give 3, as the case before shows, so 21 proves that the bad
    // assignment is reported ahead of its content.
    bad->right.node = NewCalcNode(CalcNodeType::ExpressionString);
    EXPECT_EQ(check.Check(bad), 21);
    FreeCalcNodeTree(bad);
    CalcNode* inner = NewCalcNode(CalcNodeType::Add);
    inner->left.node = NewCalcNode(CalcNodeType::Number);
    inner->right.node = NewCalcNode(CalcNodeType::Assignment);
    // The name comes first and the scope second here, the reverse of AddSymbol.
    inner->right.node->left.symbol = fixture.scopes.FindSymbol("k", 1);
    inner->right.node->right.node = NewCalcNode(CalcNodeType::Number);
    EXPECT_EQ(check.Check(inner), 18);
    FreeCalcNodeTree(inner);

    // A symbol marked by the scopes, and a circular reference through a
    // dependency chain.
    CalcSymbol* marked = fixture.scopes.AddSymbol(1, "m", CalcSymbolKind::TemporaryMark);
    fixture.ParseText("m + 1");
    EXPECT_EQ(fixture.Status(), 33);
    marked->kind = CalcSymbolKind::Constant;
    CalcSymbol* y = fixture.scopes.AddSymbol(1, "y", CalcSymbolKind::Constant, 1.0);
    CalcSymbol* x = fixture.scopes.AddSymbol(1, "x", CalcSymbolKind::Constant, 1.0);
    // Records that y depends on x. Assigning y + 1 to x then closes the circle x, y, x, although x
    // does not appear on its own right-hand side as it does in "x = x + 1".
    AddDependency(y, x);
    fixture.ParseText("x = y + 1");
    EXPECT_EQ(fixture.Status(), 20);

    // Assigning a name whose source is an experimental constant.
    CalcSymbol* c = fixture.scopes.AddSymbol(1, "c", CalcSymbolKind::Constant, 1.0);
    // c is added just as x and y are; the source type in its details is what turns the assignment
    // into status 19.
    fixture.scopes.DetailsOf(c).type = 100;
    fixture.ParseText("c = 5");
    EXPECT_EQ(fixture.Status(), 19);

    // Columns where the caller allows none.
    fixture.parser.SetFourthOption(false);
    // The option survives the Reset that ParseText makes first, so a text with columns added after
    // this point would meet it too.
    fixture.ParseText("[Position] + 1");
    EXPECT_EQ(fixture.Status(), 43);
}

TEST(SemanticCheck, AssignmentsGetTheirResultKindAndSymbolKind)
{
    // The target takes its kind from the columns read, even inside a call: avg([Model]) still
    // makes y a model range column. An undefined name leaves result kind 0 and makes the target a
    // Parameter, since nothing can be said yet about its value.
    const struct
    {
        const char* text;
        int resultKind;
        qint32 symbolKind;
    } cases[] = {
        {"y = 2 k", 4, CalcSymbolKind::Constant},
        {"y = [Position] * 2", 5, CalcSymbolKind::SensorColumn},
        {"y = [Time] + 1", 5, CalcSymbolKind::TimeColumn},
        {"y = avg([Model])", 5, CalcSymbolKind::ModelRangeColumn},
        {"y = [Table] - 1", 5, CalcSymbolKind::UserEnteredColumn},
        {"y = {0 .. 10; 5}", 6, CalcSymbolKind::ModelRangeColumn},
        {"y = u + 1", 0, CalcSymbolKind::Parameter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CheckFixture fixture;
        fixture.ParseText(c.text);
        // Accepted is asked for instead of status 0 because "y = u + 1" has status 1 and still has
        // to get its kinds.
        ASSERT_TRUE(fixture.Accepted());
        EXPECT_EQ(fixture.parser.GetResultKind(), c.resultKind);
        // The fixture does not register y, so the kind read here was set while this text was
        // parsed and checked.
        EXPECT_EQ(fixture.parser.GetAssignedSymbol(false)->kind, c.symbolKind);
    }
}

TEST(SemanticCheck, FlagsAndFiguresOfTheConstructs)
{
    // Look-back and window are the largest need of a single call, not a sum: previous(3, ...) +
    // diff(2, ...) gives 3 and not 5, and smoothing windows of 7 and 5 give 7. A degree literal
    // frees sin from the angle setting, while arctan depends on it through its result. The
    // derivative rows show that orders 3 and 4 look back one row and order 2 does not.
    const struct
    {
        const char* text;
        quint32 flags; // all of them must be set
        // None of these may be set, whereas flags named in neither mask are not compared.
        quint32 absent;
        int lookBack;
        int maxWindow;
    } cases[] = {
        {"sin(v)", CalcCheckFlags::AngleDependent, 0, 0, 0},
        {"sin(30\xC2\xB0)", 0, CalcCheckFlags::AngleDependent, 0, 0},
        {"arctan(1)", CalcCheckFlags::AngleDependent, 0, 0, 0},
        {"avg([Position])",
         CalcCheckFlags::TransformCall | CalcCheckFlags::StatisticsOrPeaks | CalcCheckFlags::Statistics, 0, 0,
         0},
        {"derivative(3, [Position], [Time])", CalcCheckFlags::OddDerivative | CalcCheckFlags::History, 0, 1,
         0},
        {"derivative(4, [Position], [Time])", CalcCheckFlags::EvenDerivative, 0, 1, 0},
        {"derivative(2, [Position], [Time])", CalcCheckFlags::TwoPointWindow, CalcCheckFlags::OddDerivative,
         0, 0},
        {"previous(3, [Position]) + diff(2, [Position])", CalcCheckFlags::LookBack, 0, 3, 0},
        {"smooth(7, [Position]) + smooth(5, [Time])", CalcCheckFlags::Smoothing, 0, 0, 7},
        {"filter(0, 1, [Position])", CalcCheckFlags::Filters, 0, 0, 0},
        {"{0 .. 10; \xE2\x84\x9D}", CalcCheckFlags::ModelRange | CalcCheckFlags::ContinuousRange,
         CalcCheckFlags::UnboundedRange, 0, 0},
        {"{0 .. \xE2\x88\x9E; \xE2\x84\x9D}", CalcCheckFlags::UnboundedRange, 0, 0, 0},
        {"[Model] * 2", CalcCheckFlags::ContinuousRange | CalcCheckFlags::UnboundedRange, 0, 0, 0},
        {"[Position (m)]",
         CalcCheckFlags::ReferenceRoot | CalcCheckFlags::UnitSelected | CalcCheckFlags::CurrentRun, 0, 0, 0},
        {"y = 2", CalcCheckFlags::AssignmentRoot, CalcCheckFlags::ReferenceRoot, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CheckFixture fixture;
        fixture.ParseText(c.text);
        ASSERT_EQ(fixture.Status(), 0);
        CalcCheckResult record;
        fixture.parser.GetCheckRecord(record);
        EXPECT_EQ(record.flags & c.flags, c.flags);
        EXPECT_EQ(record.flags & c.absent, 0u);
        EXPECT_EQ(record.lookBack, c.lookBack);
        EXPECT_EQ(record.maxWindow, c.maxWindow);
    }

    // Source flags: the kinds of columns used, more than one source, and their
    // low byte again in bits 16-23.
    CheckFixture fixture;
    // The low byte is 0x03 | 0x05 | 0x10 = 0x17, so bits 16-23 must hold 0x17 as well.
    fixture.ParseText("[Position] + [Time]");
    CalcCheckResult record;
    fixture.parser.GetCheckRecord(record);
    EXPECT_EQ(record.sourceFlags & 0xFFu, 0x03u | 0x05u | 0x10u);
    EXPECT_EQ((record.sourceFlags >> 16) & 0xFFu, record.sourceFlags & 0xFFu);
}

TEST(SemanticCheck, CollectsColumnsCallsAndUndefinedNames)
{
    CheckFixture fixture;
    fixture.ParseText("u * [Position] + avg([Time]) + w + u");
    ASSERT_EQ(fixture.Status(), 1);
    CalcSemanticCheck check(&fixture.scopes);
    CalcNode* root = const_cast<CalcNode*>(fixture.Root());
    // A bound column function holds its transform where a plain call holds its function symbol.
    // Unbinding turns avg back into a plain call, so that the check lists it among the calls and
    // its symbol can be read below.
    UnbindTransforms(root);
    check.Check(root);
    // The column inside avg counts as well as the one outside. The fatal assertion keeps At(0)
    // from being reached with an empty list.
    ASSERT_EQ(check.GetMeasurements().Count(), 2);
    EXPECT_EQ(check.GetMeasurements().At(0)->left.symbol->name, QByteArray("[Position]"));
    ASSERT_EQ(check.GetCalls().Count(), 1);
    EXPECT_EQ(check.GetCalls().At(0)->left.symbol->functionId, 36);
    // u occurs twice but is listed once, and names stand in order of first use, which puts w at
    // index 1.
    ASSERT_EQ(check.GetUndefined().Count(), 2);
    EXPECT_EQ(check.GetUndefined().At(1)->name, QByteArray("w"));

    // A failed call is the offending node, its function id the status text.
    fixture.ParseText("1 + sin(1, 2)");
    CalcCheckResult record;
    fixture.parser.GetCheckRecord(record);
    EXPECT_EQ(record.text, QString(QChar(11)));
    // The record carries just the function id as a character; the readable message comes from the
    // check itself, which is run again on the new tree.
    check.Check(const_cast<CalcNode*>(fixture.Root()));
    EXPECT_EQ(check.ResultText(), QStringLiteral("Wrong number of parameters"));
    fixture.ParseText("smooth(4, [Position])");
    check.Check(const_cast<CalcNode*>(fixture.Root()));
    EXPECT_EQ(check.ResultText(),
              QStringLiteral("Bad function call for argument 0: expected odd integer literal >= 5"));
}

TEST(SemanticCheck, NodeClassesAreStoredAndCleared)
{
    CheckFixture fixture;
    // One operand is undefined and the other a malformed number, so the sum shows which class a
    // parent takes: Invalid outranks Undefined.
    fixture.ParseText("u + 1.2.3");
    const CalcNode* root = fixture.Root();
    EXPECT_EQ(root->left.node->valueState, CalcValueState::Undefined);
    EXPECT_EQ(root->right.node->valueState, CalcValueState::Invalid);
    EXPECT_EQ(root->valueState, CalcValueState::Invalid);

    // Clearing resets the class computed for the sum, but not those that follow from the leaves
    // themselves.
    CalcSemanticCheck::ClearNodeClasses(const_cast<CalcNode*>(root), nullptr, false);
    EXPECT_EQ(root->valueState, 0);
    EXPECT_EQ(root->left.node->valueState, CalcValueState::Undefined); // u is still undefined
    EXPECT_EQ(root->right.node->valueState, CalcValueState::Invalid);  // literals keep theirs

    // Without storing, a check leaves the tree and the target alone.
    fixture.ParseText("y = 2");
    CalcSymbol* y = fixture.parser.GetAssignedSymbol(false);
    // The parse has already stored a kind for y, so another one is set by hand; had the second
    // check written to the target, it would no longer be Variable. The result kind is still worked
    // out and reported as 4.
    y->kind = CalcSymbolKind::Variable;
    CalcSemanticCheck check(&fixture.scopes);
    check.SetStoreClasses(false);
    check.Check(const_cast<CalcNode*>(fixture.Root()));
    EXPECT_EQ(check.GetResultKind(), 4);
    EXPECT_EQ(y->kind, CalcSymbolKind::Variable);
}

// A tree deeper than any stack would take: nested calls and a long sum.
TEST(SemanticCheck, DeepTreesAreCheckedWithoutRecursion)
{
    CheckFixture fixture;
    // At one stack frame or more per level, a recursive walk of this many levels would exhaust a
    // usual thread stack. The parser has to cope with the depth too, as the text passes through it
    // first.
    const int depth = 100000;
    QByteArray text;
    for (int i = 0; i < depth; ++i)
        text += "abs(";
    text += "[Position]" + QByteArray(depth, ')');
    fixture.ParseText(text);
    EXPECT_EQ(fixture.Status(), 0);
    // The single column at the bottom must be collected through all the calls around it.
    EXPECT_EQ(fixture.parser.GetCurrentExpression()->GetMeasurements().Count(), 1);

    // Here the failing call is the innermost node, so its status 7 has to come through 100000
    // pairs of parentheses unchanged.
    fixture.ParseText(QByteArray(depth, '(') + "sin(1, 2)" + QByteArray(depth, ')'));
    EXPECT_EQ(fixture.Status(), 7);
}

} // namespace
