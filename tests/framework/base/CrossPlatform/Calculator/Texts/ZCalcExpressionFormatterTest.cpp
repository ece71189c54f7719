// The display, rich, postfix and MathML texts of expression trees: the game's
// score expression as golden texts, the formula shapes of the MathML writer,
// the user's blanks, the decimal comma, parts in error, the shown value, and
// well-formed output whatever the names hold.

#include "Calculator/Texts/ZCalcExpressionFormatter.h"
#include "framework/base/CrossPlatform/Calculator/CalcParserFixture.h"
#include "framework/base/CrossPlatform/Calculator/CalcSourceFixture.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Texts/ZCalcTextEnvironment.h"
#include "fakes/FakeCalcTextEnvironment.h"
#include "support/XmlWellFormed.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using calctest::ParserFixture;
using namespace CalcNodeType;

// This text serves as both the input and the expected display text. The second column has a comma
// inside its brackets, which must stay part of the name and not split an argument. Both columns
// carry the unit "(m)", which the sources of the test class have to know.
const char kScore[] = "Position Score=inrange(0,1,(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)]))))*"
                      "(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)])))*100";

class FormatterTest : public ::testing::Test
{
protected:
    FormatterTest()
    {
        // The unit text travels in both directions: the parser turns "m" into 1280 through the
        // source's units, and the formatter turns 1280 back into "m" through the environment. If
        // the two numbers differ, the score expression no longer reads back as typed.
        FakeCalcNameScopes::Source position;
        position.defaultUnit = 1280;
        position.units.insert("m", 1280);
        fixture.scopes.AddSource("[Position 1]", CalcSymbolKind::SensorColumn, position);
        fixture.scopes.AddSource("[Position, Ch X2]", CalcSymbolKind::SensorColumn, position);
        fixture.scopes.AddSource("[V]", CalcSymbolKind::SensorColumn);
        fixture.scopes.AddSource("[Time]", CalcSymbolKind::TimeColumn);
        environment.units.insert(1280, QStringLiteral("m"));
        // Text 0 is what the formatter writes for a value that is not a number, see
        // ValueShownAfterTheFormula.
        environment.texts.insert(0, QStringLiteral("n/a"));
    }

    // The formatter of the expression the text parses into.
    std::unique_ptr<ZCalcExpressionFormatter> Parse(const QByteArray& text, bool rich = false,
                                                    bool marks = false)
    {
        fixture.ParseText(text);
        return Make(fixture.Root(), rich, marks);
    }
    // Takes the tree as an argument instead of parsing, so that a test can change nodes of a
    // parsed tree and format it as it then stands. The check result still comes from the fixture's
    // current expression, or is a default one when there is none.
    std::unique_ptr<ZCalcExpressionFormatter> Make(const CalcNode* root, bool rich, bool marks)
    {
        CalcExpressionOptions options;
        // The formatter has to use the same separators as the parser did, or "7,5;2" would not be
        // written back as it was read.
        options.usesDC = fixture.parser.GetDecimalComma();
        const ZCalcExpression* expression = fixture.parser.GetCurrentExpression();
        const CalcCheckResult check = expression ? expression->GetCheckResult() : CalcCheckResult();
        auto formatter = std::make_unique<ZCalcExpressionFormatter>(options, root, check, QUuid(), rich,
                                                                    false, false, false, false, &environment);
        formatter->SetDirectionMarks(marks);
        return formatter;
    }
    QString Display(const QByteArray& text, bool rich = false)
    {
        QString out;
        Parse(text, rich)->GetDisplayText(out);
        return out;
    }
    // The last three arguments stay off, so the text has no value tail, and the fragments looked
    // for come from the formula alone.
    QString MathML(const QByteArray& text)
    {
        QString out;
        Parse(text)->GetMathML(out, QUuid(), false, false, false);
        return out;
    }

    ParserFixture fixture;
    FakeCalcTextEnvironment environment;
};

TEST_F(FormatterTest, TheScoreExpressionReadsBackAsTyped)
{
    // Display parses the text itself, so the status checked next belongs to this same parse.
    ASSERT_EQ(Display(kScore), QString::fromUtf8(kScore));
    ASSERT_EQ(fixture.Status(), 0);
}

TEST_F(FormatterTest, ScoreGoldenTexts)
{
    QString postfix;
    Parse(kScore)->GetPostfixText(postfix);
    // The assigned name and the parentheses leave no trace. Commas are written as operators that
    // nest to the right: inrange(0,1,z) becomes "0 1 z , , inrange". The product nests the same
    // way, A*(B*100), hence "100 * * " at the end and not a "*" before the 100.
    EXPECT_EQ(postfix, QStringLiteral("0 1 1 [Position 1 (m)] [Position, Ch X2 (m)] - abs avg - , , inrange "
                                      "1 [Position 1 (m)] [Position, Ch X2 (m)] - abs avg - 100 * * "));

    const QString black = QStringLiteral("<span style=\"color:#000000;\">");
    // The brackets stay outside the column's own span and take the colour of the text around them;
    // only the name with its unit is inside.
    const QString first = QStringLiteral("[") + black + QStringLiteral("Position 1 (m)</span>]");
    const QString second = QStringLiteral("[") + black + QStringLiteral("Position, Ch X2 (m)</span>]");
    const QString factor =
        QStringLiteral("(1-avg(abs(") + first + QStringLiteral("-") + second + QStringLiteral(")))");
    QString rich;
    Parse(kScore, true)->GetDisplayText(rich);
    EXPECT_EQ(rich, black + QStringLiteral("Position Score=inrange(0,1,") + factor + QStringLiteral(")*") +
                        factor + QStringLiteral("*100</span>"));

    // Direction marks around the assigned name, "=" and inside the column brackets.
    const QString mark(QChar(0x200E));
    QString marked;
    Parse(kScore, false, true)->GetDisplayText(marked);
    // The 17 characters are one mark, the 14 of "Position Score", one mark and the "=".
    EXPECT_EQ(marked.left(17), mark + QStringLiteral("Position Score") + mark + QStringLiteral("="));
    EXPECT_TRUE(marked.contains(QStringLiteral("[Position 1 (m)") + mark +
                                QStringLiteral("]-[Position, Ch X2 (m)") + mark + QStringLiteral("]")));
}

TEST_F(FormatterTest, ScoreMathMLGolden)
{
    // The empty separators attribute is needed because mfenced by default puts commas between its
    // children, which would show up between the operands and operators inside.
    const QString paren = QStringLiteral("<mfenced open=\"(\" close=\")\" separators=\"\">");
    // Unlike the display text, MathML has no blank between the name and its unit: "Position 1 (m)"
    // becomes "Position 1(m)".
    const QString columns =
        QStringLiteral("<mfenced open=\"[\" close=\"]\" separators=\"\"><mi color=\"white\">"
                       "Position 1(m)</mi></mfenced><mo>-</mo>"
                       "<mfenced open=\"[\" close=\"]\" separators=\"\"><mi color=\"white\">"
                       "Position, Ch X2(m)</mi></mfenced>");
    // The three closing tags end the parentheses of abs, of avg and of the factor itself, in that
    // order.
    const QString factor = paren + QStringLiteral("<mn>1</mn><mo>-</mo><mo>avg</mo>") + paren +
                           QStringLiteral("<mo>abs</mo>") + paren + columns +
                           QStringLiteral("</mfenced></mfenced></mfenced>");
    const QString expected = QStringLiteral("<math><mstyle color=\"white\"><mi>Position Score</mi><mo>=</mo>"
                                            "<mo>inrange</mo>") +
                             paren + QStringLiteral("<mn>0</mn><mo>,</mo><mn>1</mn><mo>,</mo>") + factor +
                             QStringLiteral("</mfenced><mo>*</mo>") + factor +
                             QStringLiteral("<mo>*</mo><mn>100</mn></mstyle></math>");
    EXPECT_EQ(MathML(kScore), expected);
    EXPECT_TRUE(testsupport::IsWellFormedXml(expected));
}

TEST_F(FormatterTest, FormulaShapesInMathML)
{
    // Each fragment only has to occur somewhere in the output, so a case pins down one shape and
    // not the whole text. Names without a definition, such as v in "integral(v,t)", get a white
    // mstyle of their own, which is why some fragments start or stop in the middle of such an
    // element.
    const struct
    {
        // The names show how subscripts are split. "a_b_c" nests to the right, so c is a subscript
        // of b. Digits after a single underscore become a number (mn), but after a double one a
        // name (mi). Subscript digits in Unicode are gathered, so y with the subscripts one and
        // two gets a single 12, and the name then goes on with z.
        const char* text;
        const char* fragment;
    } cases[] = {
        {"sqrt([V])",
         "<msqrt><mfenced open=\"[\" close=\"]\" separators=\"\"><mi color=\"white\">V</mi></mfenced>"
         "</msqrt>"},
        {"integral([V],[Time])",
         "<mo>&int;</mo><mfenced open=\"[\" close=\"]\" separators=\"\"><mi color=\"white\">"
         "V</mi></mfenced><mi>d</mi><mfenced open=\"[\" close=\"]\" separators=\"\">"
         "<mi color=\"white\">Time</mi></mfenced>"},
        {"integral(v,t)", "<mo>&int;</mo></mstyle><mstyle color=\"white\"><mi>v</mi></mstyle><mi>d</mi>"},
        {"derivative(2,[V],[Time])",
         "<mfrac><mrow><mi>d</mi><mfenced open=\"[\" close=\"]\" separators=\"\">"
         "<mi color=\"white\">V</mi></mfenced></mrow><mrow><mi>d</mi>"
         "<mfenced open=\"[\" close=\"]\" separators=\"\"><mi color=\"white\">Time</mi>"
         "</mfenced></mrow></mfrac>"},
        {"x_1", "<msub><mi>x</mi><mn>1</mn></msub>"},
        {"a_b_c", "<msub><mi>a</mi><msub><mi>b</mi><mi>c</mi></msub></msub>"},
        {"x__1", "<msub><mi>x</mi><mi>1</mi></msub>"},
        {"y\xE2\x82\x81\xE2\x82\x82z_2",
         "<mrow><msub><mi>y</mi><mn>12</mn></msub><msub><mi>z</mi><mn>2</mn></msub></mrow>"},
        {"a<b", "<mo>&lt;</mo>"},
        {"a>=b", "<mo>&GreaterEqual;</mo>"},
        {"1/x", "<mfrac><mrow><mn>1</mn></mrow><mrow>"},
        {"(a+b)^2",
         "<msup><mrow><mstyle color=\"white\"><mfenced open=\"(\" close=\")\" separators=\"\"><mstyle"},
        {"-(a+b)", "<mo>-</mo><mstyle color=\"white\"><mfenced open=\"(\" close=\")\" separators=\"\">"},
        {"2x", "<mn>2</mn><mstyle color=\"white\"><mi>x</mi></mstyle>"},
        {"2*3", "<mn>2</mn><mo>*</mo><mn>3</mn>"},
        {"{1 .. 2;5}",
         "<mfenced open=\"{\" close=\"}\" separators=\"\"><mn>1</mn> .. <mn>2</mn>;<mn>5</mn></mfenced>"},
        {"sin(x)", "<mo>sin</mo></mstyle><mfenced open=\"(\" close=\")\" separators=\"\">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString mathml = MathML(c.text);
        EXPECT_TRUE(mathml.contains(QString::fromUtf8(c.fragment))) << qPrintable(mathml);
        // The whole text is checked here, because a matching fragment says nothing about elements
        // left open around it.
        EXPECT_TRUE(testsupport::IsWellFormedXml(mathml)) << qPrintable(mathml);
    }
}

TEST_F(FormatterTest, DisplayTextKeepsTheUsersBlanks)
{
    const struct
    {
        const char* text;
        const char* plain;
        // Every blank turns into &nbsp; here, since HTML would fold a run of plain blanks into
        // one: "  2 +x" starts with two of them. "<" is escaped in this form only; the plain text
        // keeps it as typed.
        const char* rich; // inside the black span
    } cases[] = {
        {"  2 +x", "  2 +x", "&nbsp;&nbsp;2&nbsp;+x"},
        {"y = 2 *  x", "y = 2 *  x", "y&nbsp;=&nbsp;2&nbsp;*&nbsp;&nbsp;x"},
        {"2x", "2x", "2x"},
        {"a<b", "a<b", "a&lt;b"},
        {"x\xC2\xB2+x^-3", "x\xC2\xB2+x^-3", "x\xC2\xB2+x^-3"},
        {"sin( x )", "sin( x )", "sin(&nbsp;x&nbsp;)"},
        {"{1 .. 2;5}", "{1 .. 2;5}", "{1&nbsp;..&nbsp;2;5}"},
        {"{1  ..  2;5}", "{1  ..  2;5}", "{1&nbsp;&nbsp;..&nbsp;&nbsp;2;5}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Display(c.text), QString::fromUtf8(c.plain));
        // One span holds the whole text, so undefined names such as x are not coloured apart here,
        // as they are in MathML.
        EXPECT_EQ(Display(c.text, true), QStringLiteral("<span style=\"color:#000000;\">") +
                                             QString::fromUtf8(c.rich) + QStringLiteral("</span>"));
    }
}

TEST_F(FormatterTest, DecimalCommaSeparatesArgumentsWithSemicolons)
{
    // This must come before the parse: only with the decimal comma is "7,5" a single number and
    // ";" the separator of arguments.
    fixture.parser.SetDecimalComma(true);
    const QByteArray text = "a=mod(7,5;2)";
    EXPECT_EQ(Display(text), QStringLiteral("a=mod(7,5;2)"));
    fixture.ParseText(text);
    ASSERT_EQ(fixture.Status(), 0);
    // This is a copy, so the value set on it reaches the formatter without touching the parser's
    // expression.
    CalcCheckResult check = fixture.parser.GetCurrentExpression()->GetCheckResult();
    check.value = 1.5; // the expression's evaluated value
    CalcExpressionOptions options;
    options.usesDC = true;
    const auto formatter = std::make_unique<ZCalcExpressionFormatter>(
        options, fixture.Root(), check, QUuid(), false, false, false, false, false, &environment);
    QString mathml;
    // The fourth argument asks for the value after the formula, and the value follows the decimal
    // comma too: 1.5 is written as "1,5".
    formatter->GetMathML(mathml, QUuid(), false, true, false);
    EXPECT_TRUE(mathml.contains(QStringLiteral("<mn>7,5</mn><mo>;</mo><mn>2</mn>"))) << qPrintable(mathml);
    EXPECT_TRUE(mathml.endsWith(QStringLiteral("<mpadded width=\"+2em\"/>=1,5</mstyle></math>")))
        << qPrintable(mathml);
}

TEST_F(FormatterTest, EmptyArgumentIsRed)
{
    const QString rich = Display("mod(,2)", true);
    // An empty argument has no text that could be coloured, so the comma next to it is shown red
    // in its place, and the 2 after it keeps the normal colour.
    EXPECT_TRUE(rich.contains(QStringLiteral("<span style=\"color:#ff0000;\">,</span>2)")))
        << qPrintable(rich);
    const QString mathml = MathML("mod(,2)");
    EXPECT_TRUE(mathml.contains(QStringLiteral("<mstyle color=\"red\"><mo>,</mo></mstyle><mn>2</mn>")))
        << qPrintable(mathml);
}

TEST_F(FormatterTest, ValueShownAfterTheFormula)
{
    const QUuid source = QUuid::createUuid();
    // The format belongs to the source whose id is given to the formatter below. With 2 stored for
    // it, the value 6.0 is written as "6.00".
    environment.formats.insert(source, 2);
    const struct
    {
        const char* text;
        double value;     // the expression's evaluated value
        // "a=5" shows no value although one is asked for, as "=5" would only repeat the formula. A
        // value that is not a number is replaced by the environment's text 0, and an infinite one
        // by its sign and the infinity character.
        const char* tail; // empty: no value shown
    } cases[] = {
        {"a=2*3", 6.0, "<mpadded width=\"+2em\"/>=6.00"},
        {"a=5", 5.0, ""},
        {"a=2*b", std::numeric_limits<double>::quiet_NaN(), "<mpadded width=\"+2em\"/>=n/a"},
        {"a=2*b", -std::numeric_limits<double>::infinity(), "<mpadded width=\"+2em\"/>=-\xE2\x88\x9E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fixture.ParseText(c.text);
        CalcCheckResult check = fixture.parser.GetCurrentExpression()->GetCheckResult();
        // b has no definition, so the result of the check is set by hand to that of an expression
        // with a value; the cases of NaN and infinity are about the tail, not about the undefined
        // name.
        if (QByteArray(c.text) == "a=2*b") {
            check.status = 0;
            check.resultKind = 4;
        }
        check.value = c.value;
        ZCalcExpressionFormatter formatter(CalcExpressionOptions(), fixture.Root(), check, source, false,
                                           false, false, false, false, &environment);
        QString mathml;
        formatter.GetMathML(mathml, QUuid(), false, true, false);
        EXPECT_TRUE(mathml.endsWith(QString::fromUtf8(c.tail) + QStringLiteral("</mstyle></math>")))
            << qPrintable(mathml);
        // With an empty tail the check above holds for any closed formula, so it is this line that
        // proves no value was written.
        EXPECT_EQ(mathml.contains(QStringLiteral("mpadded")), *c.tail != 0);
    }
}

TEST_F(FormatterTest, CallsInErrorInRichText)
{
    // A call in error shows its name red, its arguments in their own colours;
    // a column function bound to a transform is red as a whole.
    fixture.ParseText("sin(1)+avg([V])");
    ASSERT_EQ(fixture.Status(), 0);
    // The tree is changed in place, so the marks set below last only until the next parse. That is
    // why the texts come from Make, which leaves the tree alone, and not from Parse.
    CalcNode* sum = const_cast<CalcNode*>(fixture.Root());
    ASSERT_EQ(sum->right.node->type, Transform);
    // Only the call nodes are marked, not their arguments, which lets the test tell whether the
    // colour of a call spreads to what stands inside it.
    sum->left.node->valueState = CalcValueState::Invalid;
    sum->right.node->valueState = CalcValueState::Invalid;
    QString rich;
    Make(sum, true, false)->GetDisplayText(rich);
    const QString red = QStringLiteral("<span style=\"color:#ff0000;\">");
    EXPECT_TRUE(rich.contains(red + QStringLiteral("sin</span>(1)+"))) << qPrintable(rich);
    // The red span closes after the ")", so it covers the arguments as well, while the column name
    // inside keeps its own black span. The last closing tag belongs to the span around the whole
    // text.
    EXPECT_TRUE(
        rich.endsWith(red + QStringLiteral("avg([<span style=\"color:#000000;\">V</span>])</span></span>")))
        << qPrintable(rich);
    QString mathml;
    Make(sum, false, false)->GetMathML(mathml, QUuid(), false, false, false);
    EXPECT_TRUE(mathml.contains(QStringLiteral("<mstyle color=\"red\"><mo>sin</mo></mstyle>")))
        << qPrintable(mathml);
}

// Hand-built trees whose names hold every character XML reserves.
class HostileNames : public ::testing::Test
{
protected:
    HostileNames()
    {
        environment.units.insert(1280, QStringLiteral("m<&>\""));
        environment.runs.insert(qMakePair(1, 2), QStringLiteral("Run \"1\" <&>"));
        environment.texts.insert(0, QStringLiteral("<nan & \"x\">"));
        environment.texts.insert(1, QStringLiteral("<latest & \"run\">"));
        // Operator 0 is the plus sign; replacing it with a name in angle brackets shows that
        // operator texts are escaped like the names.
        environment.operators.insert(0, QByteArray("<plus>"));
    }
    ~HostileNames() override
    {
        // Only the top node of a tree may be in roots, since a node listed together with its
        // parent would be freed twice. The symbols are members and are destroyed after this body,
        // so they outlive the trees that point to them.
        for (CalcNode* root : roots)
            FreeCalcNodeTree(root);
    }

    CalcSymbol* Symbol(const QByteArray& name, qint32 kind)
    {
        // Each symbol is allocated on its own, so the pointers handed out stay valid when the
        // vector grows.
        symbols.push_back(std::make_unique<CalcSymbol>(name));
        symbols.back()->kind = kind;
        return symbols.back().get();
    }
    static CalcNode* Node(qint32 type, CalcNode* left = nullptr, CalcNode* right = nullptr)
    {
        CalcNode* node = NewCalcNode(type);
        node->left.node = left;
        node->right.node = right;
        return node;
    }
    CalcNode* Reference(CalcSymbol* symbol)
    {
        CalcNode* node = NewCalcNode(CalcNodeType::Reference);
        node->left.symbol = symbol;
        return node;
    }

    // name<&"> = x<&">_1 <plus> [P<1>&"] (with unit and run) + f<>&"([q<&>"]) + g("u<v")
    CalcNode* Assignment()
    {
        CalcSymbol* column = Symbol("[P<1>&\"]", CalcSymbolKind::SensorColumn);
        column->dataSourceName = 1;
        column->euid = QUuid::createUuid();
        CalcNode* columnReference = Reference(column);
        // The selectors form a chain on the right side of the reference: first the unit, then on
        // the unit's right the data group. The group's pair 1 and 2 is the key under which the
        // constructor stored the run's name.
        CalcNode* unit = NewCalcNode(UnitSelector);
        unit->left.integer = 1280;
        CalcNode* group = NewCalcNode(DataGroupSelector);
        group->left.integer = 1;
        group->right.integer = 2;
        unit->right.node = group;
        columnReference->right.node = unit;

        CalcSymbol* function = Symbol("f<>&\"", CalcSymbolKind::BuiltinFunction);
        function->functionId = 11;
        CalcNode* call = NewCalcNode(BuiltinCall);
        call->left.symbol = function;
        // This reference has no symbol; its name is the text on its right side, which the
        // formatter must write and escape just the same.
        CalcNode* unbound = NewCalcNode(CalcNodeType::Reference);
        unbound->right.text = CopyCalcText("[q<&>\"]");
        call->right.node = unbound;

        CalcSymbol* quotedName = Symbol("u<v\"", CalcSymbolKind::Variable);
        quotedName->quoted = 2;
        CalcSymbol* plain = Symbol("x<&\">_1", CalcSymbolKind::Variable);

        CalcNode* sum =
            Node(Add, Node(Add, Reference(plain), columnReference), Node(Add, call, Reference(quotedName)));
        CalcSymbol* target = Symbol("name<&\">", CalcSymbolKind::Variable);
        CalcNode* root = NewCalcNode(CalcNodeType::Assignment);
        root->left.symbol = target;
        root->right.node = sum;
        roots.push_back(root);
        return root;
    }
    // Builds a tree of one node that holds a text in error: the whole text on the left, the start
    // of the faulty span on the right and its length in wsCount[3]. The length is cut to eight
    // bits, so it must stay below 256.
    CalcNode* ErrorString(const QByteArray& text, int column, int length)
    {
        CalcNode* node = NewCalcNode(ExpressionString);
        node->left.text = CopyCalcText(text.constData());
        node->right.integer = column;
        node->wsCount[3] = quint8(length);
        node->valueState = CalcValueState::Invalid;
        roots.push_back(node);
        return node;
    }

    // Every form the writer makes of the tree.
    QStringList AllForms(const CalcNode* root, const CalcCheckResult& check)
    {
        // Six forms come back: the rich text without and with direction marks, and four MathML
        // texts. The plain display text is left out because it holds "<" and "&" as they are and
        // is no XML.
        QStringList forms;
        for (const bool marks : {false, true}) {
            ZCalcExpressionFormatter rich(CalcExpressionOptions(), root, check, QUuid(), true, false, true,
                                          false, false, &environment);
            rich.SetDirectionMarks(marks);
            QString text;
            rich.GetDisplayText(text);
            forms << text;
        }
        ZCalcExpressionFormatter formatter(CalcExpressionOptions(), root, check, QUuid(), false, false, false,
                                           false, false, &environment);
        for (const bool tableRow : {false, true}) {
            for (const bool documentRoot : {false, true}) {
                QString mathml;
                // The last argument holds a quote and a "<" as well, so it must not break the
                // markup either.
                formatter.GetMathML(mathml, QUuid(), tableRow, true, documentRoot, QStringLiteral("1em\"<"));
                forms << mathml;
            }
        }
        return forms;
    }

    FakeCalcTextEnvironment environment;
    std::vector<std::unique_ptr<CalcSymbol>> symbols;
    std::vector<CalcNode*> roots;
};

TEST_F(HostileNames, EveryFormIsWellFormedAndKeepsTheNames)
{
    CalcCheckResult check;
    check.status = 0;
    check.resultKind = 4;
    // NaN brings the environment's text 0 into the MathML forms, and that text holds reserved
    // characters too.
    check.value = std::nan("");
    const CalcNode* root = Assignment();
    for (const QString& form : AllForms(root, check)) {
        QString characters;
        QString error;
        EXPECT_TRUE(testsupport::IsWellFormedXml(form, &characters, &error))
            << qPrintable(form) << qPrintable(error);
        // The names are compared with the character data after its escapes are resolved. The
        // variable is looked for without its "_1", because MathML turns that part into a subscript
        // and drops the underscore.
        for (const char* name :
             {"name<&\">", "x<&\">", "P<1>&\"", "f<>&\"", "q<&>\"", "u<v\"", "Run \"1\" <&>"})
            EXPECT_TRUE(characters.contains(QString::fromUtf8(name))) << name << " in " << qPrintable(form);
    }
}

TEST_F(HostileNames, ErrorTextsAreEscapedAndSplitAtTheirSpan)
{
    CalcCheckResult check;
    check.status = CalcStatus::MisplacedAssignSign;
    const QByteArray text = "<script>alert(\"x&y\")</script>";
    // The text has 29 characters. Column 0 puts the span at the very start, 8 puts it on "alert"
    // right after "<script>", and 200 lies beyond the end, where the text must still be written
    // whole.
    for (const int column : {0, 8, 200}) {
        SCOPED_TRACE(column);
        const CalcNode* root = ErrorString(text, column, 5);
        for (const QString& form : AllForms(root, check)) {
            QString characters;
            EXPECT_TRUE(testsupport::IsWellFormedXml(form, &characters)) << qPrintable(form);
            EXPECT_TRUE(characters.contains(QString::fromUtf8(text))) << qPrintable(form);
        }
    }
    QString mathml;
    ZCalcExpressionFormatter(CalcExpressionOptions(), ErrorString(text, 8, 5), check, QUuid(), false, false,
                             false, false, false, &environment)
        .GetMathML(mathml, QUuid(), false, false, false);
    // The span in error has no style of its own and takes the red of the element around it; the
    // parts before and after it are set back to white.
    EXPECT_TRUE(
        mathml.contains(QStringLiteral("<mstyle color=\"red\"><mstyle color=\"white\">&lt;script&gt;</mstyle>"
                                       "alert<mstyle color=\"white\">(&quot;x&amp;y&quot;)&lt;/script&gt;"
                                       "</mstyle></mstyle>")))
        << qPrintable(mathml);
}

TEST_F(HostileNames, VeryLongNamesAndDeepTrees)
{
    // A name of 40,000 characters with 10,000 subscripts in a tree 2,000
    // levels deep is written whole and well-formed in every form; a tree
    // 100,000 levels deep is written without deep recursion.
    QByteArray name;
    // Each round adds one "<" and one underscore, so counting "<" in the output tells whether
    // every piece of the name was written exactly once.
    for (int i = 0; i < 10000; ++i)
        name += "a<_&";
    CalcNode* root = Reference(Symbol(name, CalcSymbolKind::Variable));
    for (int i = 0; i < 2000; ++i)
        root = Node(Parentheses, root);
    CalcCheckResult check;
    check.status = 0;
    for (const QString& form : AllForms(root, check)) {
        QString characters;
        EXPECT_TRUE(testsupport::IsWellFormedXml(form, &characters));
        EXPECT_EQ(characters.count(QLatin1Char('<')), 10000);
    }
    // Goes on wrapping the same tree, so 98,000 more levels make 100,000 in all.
    for (int i = 2000; i < 100000; ++i)
        root = Node(Parentheses, root);
    // The tree is handed over for freeing only now, when its top node is final; an earlier root
    // would by now be a child of this one.
    roots.push_back(root);
    ZCalcExpressionFormatter plain(CalcExpressionOptions(), root, check, QUuid(), false, false, false, false,
                                   false);
    QString text;
    plain.GetDisplayText(text);
    // Each level adds two parentheses to the 40,000 characters of the name, 240,000 in all. The
    // name therefore starts at index 100,000, right after the opening ones.
    EXPECT_EQ(text.size(), 40000 + 2 * 100000);
    EXPECT_EQ(text.mid(100000, 8), QStringLiteral("a<_&a<_&"));
}

TEST_F(HostileNames, CharactersXmlCannotHoldAreReplaced)
{
    CalcCheckResult check;
    check.status = CalcStatus::SyntaxError;
    // XML 1.0 allows neither the control characters 0x08 and 0x1A nor U+FFFF, whose UTF-8 bytes
    // are EF BF BF. That makes the three replacements counted below; the first lies before the
    // span in error, which covers only the "f", and the others after it.
    const CalcNode* root = ErrorString("\x08{f(a\x1A)}=\xEF\xBF\xBF;", 2, 1);
    for (const QString& form : AllForms(root, check)) {
        QString characters;
        EXPECT_TRUE(testsupport::IsWellFormedXml(form, &characters)) << qPrintable(form);
        EXPECT_EQ(characters.count(QChar(QChar::ReplacementCharacter)), 3) << qPrintable(form);
    }
}

TEST(FormatterText, SuperscriptDigits)
{
    QString out;
    EXPECT_TRUE(ZCalcExpressionFormatter::ToSuperscript(QStringLiteral("-1230"), out));
    // The superscripts of 1, 2 and 3 are Latin-1 characters, while the minus and the 0 lie in
    // another block, so the digits cannot be reached by adding a fixed offset.
    EXPECT_EQ(out, QString::fromUtf8("\xE2\x81\xBB\xC2\xB9\xC2\xB2\xC2\xB3\xE2\x81\xB0"));
    EXPECT_FALSE(ZCalcExpressionFormatter::ToSuperscript(QStringLiteral("1.5"), out));
    // A minus is accepted only in front of the digits.
    EXPECT_FALSE(ZCalcExpressionFormatter::ToSuperscript(QStringLiteral("1-"), out));
}

} // namespace

namespace {

// The program's own environment reads units and result formats from the
// repository's sources.
class RepositoryTextEnvironment : public calctest::SourceFixture
{
};

TEST_F(RepositoryTextEnvironment, UnitsAndFormatsComeFromTheSources)
{
    ZData::IDataSource* position = AddSource(QStringLiteral("Position"));
    ASSERT_NE(position, nullptr);
    CalcSymbol symbol("[Position]");
    // The id is the symbol's link to its source; the unit text is looked up through it.
    symbol.euid = position->GetEUID();
    ZCalcTextEnvironment environment;
    EXPECT_EQ(environment.GetUnitText(symbol, calctest::kMetre), QStringLiteral("m"));
    EXPECT_EQ(environment.GetUnitText(symbol, -1), QString());
    QString text;
    EXPECT_TRUE(environment.FormatResult(position->GetEUID(), 2.5, text));
    EXPECT_FALSE(text.isEmpty());
    // An id that belongs to no source is answered with false, so a caller has to be ready to
    // format the number itself.
    EXPECT_FALSE(environment.FormatResult(QUuid::createUuid(), 2.5, text));
    EXPECT_EQ(environment.GetManagerText(0), QString());

    QMap<int, QString> texts{{0, QStringLiteral("--")}};
    ZCalcLocalization localization;
    localization.SetFunctionToken(21, QStringLiteral("betrag"));
    // The environment is given pointers to both objects, so they are declared before it and
    // outlive it.
    ZCalcTextEnvironment withTexts(&localization, &texts);
    EXPECT_EQ(withTexts.GetManagerText(0), QStringLiteral("--"));
    EXPECT_EQ(withTexts.GetOperatorName(21), QByteArray("betrag"));
    // No token was set for operator 0, so its built-in sign is used.
    EXPECT_EQ(withTexts.GetOperatorName(0), QByteArray("+"));
}

} // namespace
