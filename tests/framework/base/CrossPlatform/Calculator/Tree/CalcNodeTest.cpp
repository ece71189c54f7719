// Expression trees: the kinds and what they own, copies and releases of deep
// trees, constant values, the walks, and the white space kept for redisplay.
#include "Calculator/Tree/CalcNode.h"
#include "framework/base/CrossPlatform/Calculator/CalcParserFixture.h"
#include "Calculator/Tree/CalcNodeDebug.h"
#include "Calculator/Parsing/CalcNodeList.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Parsing/CalcNodeWhitespace.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace calctest;
using namespace CalcNodeType;

namespace {

// Checks calculator expression trees built in two ways: some tests assemble nodes by hand with
// NewCalcNode, the others let a ParserFixture parse text and inspect the tree it returns. What a
// node's left and right slots hold depends on its type, so a test has to read the slot member that
// fits the kind: a child node, a symbol, a number, a sign or a text. Hand-built trees are released
// in the test that made them, through FreeCalcNodeTree or the node list, while parsed trees are
// only borrowed from the fixture.
struct KindCase
{
    qint32 type;
    bool left;
    bool right;
    int precedence;
};

// Child ownership is asked in two ways here: by kind alone for the table, and for one actual node
// at the end, because a Reference cannot be judged by its type number.
TEST(CalcNodeKinds, OwnedChildrenAndPrecedenceFollowTheKind)
{
    const KindCase cases[] = {
        {UnresolvedColumn, false, false, -1},
        {Number, false, false, 5},
        {DegreesNumber, false, false, 5},
        {Reference, false, false, 5},
        {UnitSelector, false, true, -1},
        {Add, true, true, 1},
        {Subtract, true, true, 1},
        {Multiply, true, true, 2},
        {Divide, true, true, 2},
        {ImplicitMultiply, true, true, 2},
        {AbsoluteValue, true, false, 4},
        {UnaryPlus, true, false, 4},
        {UnaryMinus, true, false, 4},
        {Power, true, true, 3},
        {SuperscriptPower, true, true, 3},
        {Greater, true, true, 0},
        {LessEqual, true, true, 0},
        {BuiltinCall, false, true, 3},
        {UserCall, false, true, 3},
        {FunctionDefinition, false, true, 3},
        {Transform, false, true, 3},
        {ArgumentList, true, true, 0},
        {Sequence, true, true, -1},
        {Assignment, false, true, 5},
        {Parentheses, true, false, 4},
        {ExpressionString, false, false, -1},
        {BadAssignment, false, true, -1},
        {ModelRange, true, true, -1},
        {ValueRange, true, true, -1},
        {BranchIfThen, true, true, -1},
        {BranchIfThenElse, true, true, -1},
        {BranchThenElse, true, true, -1},
        {Infinity, false, false, 5},
        {DataGroupSelector, false, false, -1},
        {EmptyParameter, false, false, 5},
        {39, false, false, -1},
    };
    for (const KindCase& c : cases) {
        // All rows fail on the same source lines, so the trace adds the kind number to tell them
        // apart.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(TypeHasLeftChild(c.type), c.left);
        EXPECT_EQ(TypeHasRightChild(c.type), c.right);
        EXPECT_EQ(CalcNodePrecedence(c.type), c.precedence);
    }
    // The comparison works on the ranks from the table: Add has 1 and Multiply 2, which gives -1,
    // while Power and BuiltinCall both have 3, which gives 0.
    EXPECT_EQ(CompareCalcNodePrecedence(Add, Multiply), -1);
    EXPECT_EQ(CompareCalcNodePrecedence(Power, BuiltinCall), 0);
    // A reference owns its unit only while it has a symbol.
    CalcSymbol symbol("x");
    CalcNode reference;
    reference.type = Reference;
    EXPECT_FALSE(CalcNodeHasRight(&reference));
    // Without a symbol the right slot of a reference can hold its name as text, as the unbound
    // references in later tests do, so code must not follow it as a node until left.symbol is set.
    reference.left.symbol = &symbol;
    EXPECT_TRUE(CalcNodeHasRight(&reference));
}

// A chain of 200,000 nodes is copied and released without deep recursion.
TEST(CalcNodeTrees, DeepTreesCopyAndReleaseIteratively)
{
    CalcNode* root = NewCalcNode(Number);
    root->left.number = 1.0;
    root->right.text = CopyCalcText("1");
    // Each round puts a UnaryMinus and an Add on top of the previous root, so 100,000 rounds make
    // a left spine 200,000 levels deep, with an EmptyParameter leaf beside each Add.
    for (int i = 0; i < 100000; ++i) {
        CalcNode* minus = NewCalcNode(UnaryMinus);
        minus->left.node = root;
        CalcNode* sum = NewCalcNode(Add);
        sum->left.node = minus;
        sum->right.node = NewCalcNode(EmptyParameter);
        root = sum;
    }
    // Evaluation state and blank counts are set on the original only to show that CopyCalcNode
    // does not carry them over: both read 0 on the copy.
    root->valueState = CalcValueState::Constant;
    root->wsCount[0] = 3;
    CalcNode* copy = CopyCalcNode(root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->valueState, 0);
    EXPECT_EQ(copy->wsCount[0], 0);
    const CalcNode* bottom = copy;
    // Both kinds on the spine keep their operand in left.node, so following left alone reaches the
    // Number leaf.
    while (bottom->type != Number)
        bottom = bottom->left.node;
    EXPECT_STREQ(bottom->right.text, "1");
    // Copy and original are released separately, so no node or text may be shared between them, or
    // it would be freed twice.
    FreeCalcNodeTree(copy, true);
    FreeCalcNodeTree(root, true);
}

// The hand-built tree is an ArgumentList with a Transform over an unbound reference on the left
// and a ModelRange on the right. It covers slots holding a transform, a text, a sign and nothing
// at all.
TEST(CalcNodeTrees, CopiesOwnTheirTextsAndTurnTransformsIntoCalls)
{
    CalcSymbol avg("avg");
    avg.kind = CalcSymbolKind::BuiltinFunction;
    avg.functionId = 36;

    CalcNode* unbound = NewCalcNode(Reference);
    unbound->right.text = CopyCalcText("[missing]");
    CalcNode* transform = NewCalcNode(Transform);
    transform->left.transform = new ZCalcTransformCall(&avg);
    transform->right.node = unbound;
    CalcNode* range = NewCalcNode(ModelRange);
    // The right slots of the range nodes stay unset, so the copy must accept a missing child and
    // keep it null.
    range->left.node = NewCalcNode(ValueRange);
    range->left.node->left.node = NewCalcNode(Infinity);
    range->left.node->left.node->left.sign = -1;
    range->left.node->left.node->right.text = CopyCalcText("-\xE2\x88\x9E");
    CalcNode* list = NewCalcNode(ArgumentList);
    list->left.node = transform;
    list->right.node = range;

    CalcNode* copy = CopyCalcNode(list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->left.node->type, BuiltinCall);
    // The symbol itself is not duplicated: the copied call points at the same avg, which therefore
    // has to outlive both trees.
    EXPECT_EQ(copy->left.node->left.symbol, &avg);
    // Different pointers with equal contents show that the text was duplicated, not shared.
    EXPECT_NE(copy->left.node->right.node->right.text, unbound->right.text);
    EXPECT_STREQ(copy->left.node->right.node->right.text, "[missing]");
    EXPECT_EQ(copy->right.node->right.node, nullptr);
    EXPECT_EQ(copy->right.node->left.node->left.node->left.sign, -1);
    FreeCalcNodeTree(list, true);
    FreeCalcNodeTree(copy, true);
}

// Zero is also the answer for a tree that has no constant value, such as "a + 1" or an unbound
// reference, so callers cannot tell that case from a real zero by the result. The degree literal
// gives 90, not its value in radians.
TEST(CalcNodeTrees, ConstantValues)
{
    ParserFixture fixture;
    const struct
    {
        const char* text;
        double value;
    } cases[] = {
        {"2.5", 2.5},
        {"-(3)", -3.0},
        {"\xCF\x80", 3.141592653589793},
        {"-\xE2\x88\x9E", -INFINITY},
        {"\xE2\x88\x9E", INFINITY},
        {"90\xC2\xB0", 90.0},
        {"a + 1", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CalcNodeConstantValue(fixture.ParseText(c.text)), c.value);
    }
    CalcNode unbound;
    unbound.type = Reference;
    EXPECT_EQ(CalcNodeConstantValue(&unbound), 0.0);

    fixture.ParseText("{-1 .. 2\xCF\x80; 4}");
    double low = 0.0;
    double high = 0.0;
    int count = 0;
    // The bounds and count mean something only when the call returns true; a tree that is no
    // range, such as the plain "1" below, makes it return false.
    ASSERT_TRUE(ReadModelRange(fixture.Root(), low, high, count));
    EXPECT_EQ(low, -1.0);
    EXPECT_EQ(high, 0.0); // an implicit product is no constant until evaluated
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(ReadModelRange(fixture.ParseText("1"), low, high, count));
}

TEST(CalcNodeTrees, NodeListReleasesWhatNoTreeTook)
{
    CalcNodeList list;
    CalcNode* a = NewCalcNode(Number, &list);
    a->right.text = CopyCalcText("1");
    NewCalcNode(ExpressionString, &list)->left.text = CopyCalcText("text");
    // The node was already registered when NewCalcNode received the list, so appending it again
    // leaves the count at 2. A second entry would make FreeAll release it twice.
    list.Append(a);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.CountOfType(Number), 1);
    EXPECT_EQ(list.At(1)->type, ExpressionString);
    // An index past the end yields null.
    EXPECT_EQ(list.At(2), nullptr);
    list.SetAllocationLimit(2);
    // The list already holds two nodes, so with a limit of 2 the next creation throws and does not
    // return null.
    EXPECT_THROW(NewCalcNode(Number, &list), std::bad_alloc);
    list.FreeAll();
    EXPECT_TRUE(list.IsEmpty());
}

struct WhitespaceCase
{
    const char* text;
    std::vector<int> counts; // byte 1 of the nodes in source order of their first token
};

// The white space before each token as the user typed it.
TEST(CalcNodeWhitespace, CountsTheBlanksBeforeEachToken)
{
    ParserFixture fixture;
    const CalcNode* root = fixture.ParseText("y = 2 *  x");
    ASSERT_EQ(root->type, Assignment);
    // For an assignment, entry 0 counts the blanks before the name and entry 1 those before the
    // equals sign.
    EXPECT_EQ(root->wsCount[0], 0);
    EXPECT_EQ(root->wsCount[1], 1);
    const CalcNode* product = root->right.node;
    EXPECT_EQ(product->left.node->wsCount[0], 1);
    // A binary node counts the blanks before its operator; blanks before an operand belong to the
    // operand's own node, hence 1 on the "2" and 2 on the "x".
    EXPECT_EQ(product->wsCount[0], 1);
    EXPECT_EQ(product->right.node->wsCount[0], 2);

    root = fixture.ParseText(" max( a ;  b )");
    // A call uses three entries: blanks before the name, before the opening parenthesis and before
    // the closing one, here 1, 0 and 1.
    EXPECT_EQ(root->wsCount[0], 1);
    EXPECT_EQ(root->wsCount[1], 0);
    EXPECT_EQ(root->wsCount[2], 1);
    EXPECT_EQ(root->right.node->wsCount[0], 1);
    // Entry 3 of an argument list is no count: it stores the separator character that was typed.
    EXPECT_EQ(root->right.node->wsCount[3], ';');
    EXPECT_EQ(root->right.node->right.node->wsCount[0], 2);

    // Other spellings of the operators, names as written, quoted names, units
    // inside brackets, superscripts.
    const struct
    {
        const char* text;
        bool measured;
    } texts[] = {{"2 \xC3\x97  3", true},    {"alpha  + 1", true},
                 {"x_1 +  2", true},         {" \"my name\"  = 1", true},
                 {"a \xE2\x89\xA5 b", true}, {"x\xC2\xB2 + 1", true},
                 {"{ 0 .. 1 ; 5 }", true},   {"( 1 )", true}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        fixture.ParseText(t.text);
        ASSERT_TRUE(fixture.Accepted());
        // Measuring writes into the nodes, hence the const_cast. The names as written come from
        // the parse just done, so the call must follow the ParseText for the same text.
        EXPECT_EQ(MeasureWhitespace(const_cast<CalcNode*>(fixture.Root()), t.text,
                                    fixture.parser.GetNamesAsWritten()),
                  t.measured);
    }
    root = fixture.ParseText("alpha  + 1");
    EXPECT_EQ(root->wsCount[0], 2);
    root = fixture.ParseText(" \"my name\"  = 1");
    EXPECT_EQ(root->wsCount[0], 1);
    EXPECT_EQ(root->wsCount[1], 2);
}

TEST(CalcNodeWhitespace, SaturatesAtOneByteAndFailsWithoutText)
{
    ParserFixture fixture;
    const QByteArray text = "a" + QByteArray(300, ' ') + "+ 1";
    const CalcNode* root = fixture.ParseText(text);
    // The count stops at 255; simply cutting 300 down to one byte would leave 44.
    EXPECT_EQ(root->wsCount[0], 255);
    EXPECT_FALSE(MeasureWhitespace(const_cast<CalcNode*>(root), QByteArray()));
    EXPECT_FALSE(MeasureWhitespace(nullptr, "1"));
    // The text must match the tree token by token: the tree holds "a", so a text that starts with
    // "b" is refused.
    EXPECT_FALSE(MeasureWhitespace(const_cast<CalcNode*>(root), "b + 1"));
}

TEST(CalcNodeWalks, NegCallsBecomePrefixMinus)
{
    ParserFixture fixture;
    // The function has to be enabled before the text is parsed, so that neg(x) is read as a call.
    fixture.parser.SetFunctionDisabled(ZCalcFunctionTable::kNegId, false);
    fixture.ParseText("2 neg(x) + neg(y)");
    ASSERT_TRUE(fixture.Accepted());
    EXPECT_TRUE(fixture.parser.RewriteNegCalls());
    // The first minus gets parentheses because it follows an implicit product: "2 -x" would read
    // as a subtraction. After the plus sign none are needed.
    EXPECT_EQ(fixture.Tree(), "(+ (i* 2 (paren (neg x))) (neg y))");
    // The result tells whether anything was rewritten, so a second run finds no call left and
    // returns false.
    EXPECT_FALSE(fixture.parser.RewriteNegCalls());
}

TEST(CalcNodeWalks, CollectAndMarkReferences)
{
    ParserFixture fixture;
    // The column must be known to the scopes before parsing, or "[Position]" would have no symbol
    // to bind to.
    CalcSymbol* column = fixture.scopes.AddSource("[Position]", CalcSymbolKind::SensorColumn);
    CalcNode* root = const_cast<CalcNode*>(fixture.ParseText("a * [Position] + sin(a) - b"));
    ASSERT_TRUE(fixture.Accepted());

    CalcPointerList<CalcSymbol> symbols;
    CollectReferencedSymbols(root, symbols);
    // The name "a" occurs twice but is listed once, and symbols come in the order they first
    // appear: a, the column, b.
    ASSERT_EQ(symbols.Count(), 3);
    EXPECT_EQ(symbols.At(0)->name, QByteArray("a"));
    EXPECT_EQ(symbols.At(1), column);

    CalcPointerList<CalcNode> measurements;
    CollectMeasurementsAndTransforms(root, measurements);
    ASSERT_EQ(measurements.Count(), 1);
    EXPECT_EQ(measurements.At(0)->left.symbol, column);

    CalcPointerList<CalcNode> calls;
    EXPECT_TRUE(CollectNodesOfType(root, BuiltinCall, -1, calls));
    EXPECT_EQ(CountCallArguments(calls.At(0)), 1);

    QVector<QUuid> identities;
    EXPECT_TRUE(CollectNodeIdentities(measurements, identities));
    // Nodes, identities and values are matched by position, so the single measurement takes the
    // value 7. With one node but empty lists, the call below returns false.
    EXPECT_TRUE(MarkBoundNodes(measurements, identities, {7}));
    EXPECT_EQ(measurements.At(0)->valueState, CalcValueState::Bound);
    EXPECT_EQ(measurements.At(0)->storedValue, 7.0);
    EXPECT_FALSE(MarkBoundNodes(measurements, {}, {}));

    // Deleting the column unbinds its references; the nodes above them turn ordinary.
    root->valueState = CalcValueState::Constant;
    root->right.node->valueState = CalcValueState::Constant;
    // The tree is (a * [Position] + sin(a)) - b. The root lies above the column and loses its
    // Constant state, while "b" on the right does not depend on it and keeps its own.
    EXPECT_TRUE(MarkSymbol(root, column, true, true));
    EXPECT_EQ(root->valueState, CalcValueState::Ordinary);
    EXPECT_EQ(root->right.node->valueState, CalcValueState::Constant);
    const CalcNode* reference = root->left.node->left.node->right.node;
    EXPECT_EQ(reference->valueState, CalcValueState::Invalid);
    EXPECT_EQ(reference->left.symbol, nullptr);
    // The name moves into the node's text when the symbol pointer is cleared, so the formula can
    // still show what it referred to.
    EXPECT_STREQ(reference->right.text, "[Position]");
    EXPECT_EQ(fixture.Tree(), "(- (+ (* a ?[Position]) (sin a)) b)");
}

TEST(CalcNodeWalks, ArgumentsAreCountedAlongTheList)
{
    ParserFixture fixture;
    const CalcNode* root = fixture.ParseText("derivative(2, x, y)");
    CalcPointerList<CalcNode> arguments;
    // The optional second parameter collects the argument nodes in source order, so index 2 is the
    // third argument.
    EXPECT_EQ(CountCallArguments(root, &arguments), 3);
    EXPECT_EQ(arguments.At(2)->left.symbol->name, QByteArray("y"));
    EXPECT_EQ(CountCallArguments(fixture.ParseText("random()")), 0);
}

// For "1.25 + 2" the literal with the most digits decides: two decimals, and three digits in
// scientific form. An exponent in the text switches the mode to Scientific, and "1 / 3" gets three
// decimals although its literals have none.
TEST(CalcNodeWalks, SignificantDigitsFollowTheLiterals)
{
    ParserFixture fixture;
    const struct
    {
        const char* text;
        int mode;
        int fixed;
        int scientific;
    } cases[] = {
        {"1.25 + 2", ZNumberFormatter::FixedDecimals, 2, 3},
        {"1.2345e3", ZNumberFormatter::Scientific, 0, 5},
        {"1 / 3", ZNumberFormatter::FixedDecimals, 3, 3},
        {"{0 .. 1; 4}", ZNumberFormatter::FixedDecimals, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ZNumberFormatter formatter;
        // Each case starts from zero decimals, so the result does not depend on the formatter's
        // default.
        formatter.SetFixedDecimals(0);
        EXPECT_TRUE(CountSignificantDigits(fixture.ParseText(c.text), formatter));
        EXPECT_EQ(formatter.GetOutputFormatMode(), c.mode);
        EXPECT_EQ(formatter.GetFixedDecimals(), c.fixed);
        EXPECT_EQ(formatter.GetDodavuzezaDigits(), c.scientific);
    }
    ZNumberFormatter formatter;
    // A tree without any literal gives nothing to count, and the call reports false.
    EXPECT_FALSE(CountSignificantDigits(fixture.ParseText("a"), formatter));
}

// Children are indented two more blanks than their parent and start with L or R for the slot they
// sit in, left before right.
TEST(CalcNodeDebugViews, DumpShowsOneLinePerNode)
{
    ParserFixture fixture;
    const QString dump = CalcNodeDumpText(fixture.ParseText("y = a / 2"));
    EXPECT_EQ(dump, QStringLiteral("==> y\n  R binop 8 (\\)\n    L ref a\n    R number            2"));

    struct Sink : ICalcTreeSink
    {
        void* AddItem(int depth, int kind, const QString& text, void* parent) override
        {
            // The depth becomes leading dots, so one flat list of strings shows both the order of
            // the calls and the nesting.
            items.push_back(QString(depth, QLatin1Char('.')) + QString::number(kind) + text);
            Q_UNUSED(parent);
            // The returned pointer serves only as a handle: a later push_back may move the
            // strings, so parent must not be dereferenced.
            return &items.back();
        }
        void SetState(void*, int state) override { states.push_back(state); }
        std::vector<QString> items;
        std::vector<int> states;
    } sink;
    fixture.ParseText("-(x) * 2");
    ASSERT_TRUE(fixture.parser.DumpTree(sink));
    // Parents come before their children. The minus stands at the top with the product beneath it,
    // so "-(x) * 2" is read as -((x) * 2).
    EXPECT_EQ(sink.items,
              (std::vector<QString>{QStringLiteral("1-"), QStringLiteral(".4*"), QStringLiteral("..1()"),
                                    QStringLiteral("...2x;{00000000-"), QStringLiteral("..02")}));
    // The character 0xB0 becomes the two UTF-8 bytes C2 B0. The expected literal is split because
    // "abc" are hex digits and would otherwise be read as part of the \xB0 escape.
    EXPECT_EQ(PrependChar("abc", char(0xB0)), QByteArray("\xC2\xB0"
                                                         "abc"));
}

} // namespace
