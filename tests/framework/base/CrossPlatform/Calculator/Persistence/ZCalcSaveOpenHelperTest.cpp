/*
 * Checks how calculator lines are read from XML and written back: smoothing windows, decimal
 * separators, missing columns, damaged trees, byte-sized fields and language ids. Most tests build
 * a Container text from Expression and ASTNode elements, hand it to LoadText, and then look at the
 * lines in document or at the DOM that SaveScope writes. The first test calls the helper's static
 * functions with no document at all. LoadText clears the document before it loads, so one test can
 * run several texts in turn.
 */
#include "Calculator/Persistence/ZCalcSaveOpenHelper.h"
#include "framework/base/CrossPlatform/Calculator/CalcScopeFixture.h"

#include <QDomDocument>

using namespace calctest;

namespace {

const QString kOptions = QStringLiteral("UsesDeg='FALSE' UsesDC='FALSE' UsesTM='FALSE'");

QString Container(const QString& rules, const QString& expressions)
{
    return QStringLiteral("<Container Scope='1' RulesVersion='%1'>%2</Container>").arg(rules, expressions);
}

QString Expression(int index, const QString& tree, const QString& options = kOptions)
{
    // The index is filled in by itself; options and tree then replace %2 and %3 in one call, so
    // nothing inside the options can be taken for the place of the tree.
    return QStringLiteral("<Expression Index='%1' %2>%3</Expression>").arg(index).arg(options, tree);
}

// The first "ASTNode" element below the element whose Type is the type.
QDomElement FindNode(const QDomElement& under, int type)
{
    // Goes depth first in document order: an element is tested before its children, and those
    // before its next sibling. The element passed in is not tested itself, and a missing Type
    // reads as 0.
    for (QDomElement e = under.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == "ASTNode" && e.attribute("Type").toInt() == type)
            return e;
        const QDomElement inner = FindNode(e, type);
        if (!inner.isNull())
            return inner;
    }
    return QDomElement();
}

} // namespace

class SaveOpenTest : public ScopeFixture
{
protected:
    void LoadText(const QString& text)
    {
        QDomDocument dom;
        // A failed ASSERT returns from LoadText only, not from the calling test, so the tests
        // check the line count or the root again afterwards.
        ASSERT_TRUE(dom.setContent(text));
        document->Clear(false);
        document->Load(dom.documentElement());
    }
    QDomElement SaveScope()
    {
        saved = QDomDocument();
        QDomElement element = saved.createElement(QStringLiteral("Container"));
        saved.appendChild(element);
        document->Save(element);
        return element;
    }
    QDomDocument saved;
};

// The rows fix the mapping: 2, 3 and 4 become 5, 6 becomes 7, 10 becomes 11, 0 becomes 1, while 5
// and 7 stay. The text has to follow the number, so "4.0" turns into "5", and a node without text
// gets one.
TEST(SaveOpenHelper, SmoothWindowsOfTheFirstRulesBecomeOdd)
{
    const struct
    {
        double window;
        const char* text;
        double upgraded;
        const char* upgradedText;
    } cases[] = {{2, "2", 5, "5"}, {3, "3", 5, "5"}, {4, "4.0", 5, "5"},
                 {6, "6", 7, "7"}, {0, "0", 1, "1"}, {10, "10", 11, "11"},
                 {5, "5", 5, "5"}, {7, "7", 7, "7"}, {4, nullptr, 5, "5"}};
    for (const auto& c : cases) {
        CalcNode* call = NewCalcNode(CalcNodeType::BuiltinCall);
        CalcNode* list = NewCalcNode(CalcNodeType::ArgumentList);
        CalcNode* number = NewCalcNode(CalcNodeType::Number);
        number->left.number = c.window;
        number->right.text = c.text ? CopyCalcText(c.text) : nullptr;
        // The argument list hangs on the call's right and the first argument, the window, on the
        // list's left.
        call->right.node = list;
        list->left.node = number;
        ZCalcSaveOpenHelper::UpgradeSmoothWindow(call);
        EXPECT_EQ(number->left.number, c.upgraded) << c.window;
        const bool keptText = c.upgraded == c.window;
        if (keptText)
            EXPECT_STREQ(number->right.text, c.text) << c.window;
        else
            EXPECT_STREQ(number->right.text, c.upgradedText) << c.window;
        FreeCalcNodeTree(call);
    }
    // The first separator only, in either direction.
    char text[] = "1.234.5";
    // The text is changed in place, hence the arrays. With 1 a point becomes a comma, with 2 a
    // comma becomes a point. The result is false when there is nothing to convert, as in the last
    // call, where "2.5" holds no comma.
    EXPECT_TRUE(ZCalcSaveOpenHelper::ConvertDecimalSeparator(text, 1));
    EXPECT_STREQ(text, "1,234.5");
    char comma[] = "2,5";
    EXPECT_TRUE(ZCalcSaveOpenHelper::ConvertDecimalSeparator(comma, 2));
    EXPECT_STREQ(comma, "2.5");
    EXPECT_FALSE(ZCalcSaveOpenHelper::ConvertDecimalSeparator(comma, 2));
}

TEST_F(SaveOpenTest, OnlyTheFirstRulesUpgradeSmoothWindowsOnLoad)
{
    ZData::IDataSource* x = AddSource("x");
    const QString tree =
        QStringLiteral("<ASTNode Type='21' FuncType='49' Name='smooth'><ASTNode Type='25' ArgSep=','>"
                       "<ASTNode Type='1' Value='4' String='4'/><ASTNode Type='3' Name='[x]' EUID='%1'>"
                       "<ASTNode Type='4' BaseUnit='1280'/></ASTNode></ASTNode></ASTNode>")
            .arg(x->GetEUID().toString());
    // The same tree is loaded under both versions: 1.0 turns the window 4 into 5, 1.1 leaves it at
    // 4. The check reads the saved XML, so Value and String must agree.
    for (const auto& rules : {std::make_pair(QStringLiteral("1.0"), QStringLiteral("5")),
                              std::make_pair(QStringLiteral("1.1"), QStringLiteral("4"))}) {
        LoadText(Container(rules.first, Expression(0, tree)));
        ASSERT_EQ(document->GetExpressionCount(), 1) << rules.first.toStdString();
        const QDomElement number = FindNode(SaveScope(), 1);
        ASSERT_FALSE(number.isNull()) << rules.first.toStdString();
        EXPECT_EQ(number.attribute("Value"), rules.second) << rules.first.toStdString();
        EXPECT_EQ(number.attribute("String"), rules.second) << rules.first.toStdString();
    }
}

// The stored String has a comma and says so with UsesDC, while the parser is set to points.
// Loading keeps the value 2.5, clears the line's flag and converts the text, so the line is saved
// as "2.5" with UsesDC FALSE.
TEST_F(SaveOpenTest, NumbersFollowTheDecimalSeparatorOfTheDay)
{
    parser.SetDecimalComma(false);
    LoadText(Container("1.1", Expression(0, "<ASTNode Type='1' Value='2.5' String='2,5'/>",
                                         "UsesDeg='FALSE' UsesDC='TRUE' UsesTM='FALSE'")));
    ASSERT_EQ(document->GetExpressionCount(), 1);
    EXPECT_DOUBLE_EQ(document->GetLine(0)->GetValue(), 2.5);
    EXPECT_FALSE(document->GetLine(0)->GetFlags()->usesDC);
    QDomElement saved = SaveScope();
    EXPECT_EQ(saved.firstChildElement("Expression").attribute("UsesDC"), "FALSE");
    EXPECT_EQ(FindNode(saved, 1).attribute("String"), "2.5");
}

// No source has been added for this EUID, so the reference has a null symbol and carries its
// display text in right.text. Unit and run go inside the closing bracket: [Position 1] becomes
// [Position 1 (m)] and then [Position 1 (m), 2:3]. Such a line loads, but it is not valid.
TEST_F(SaveOpenTest, AMissingColumnReadsAsItsNameWithUnitAndRun)
{
    const struct
    {
        const char* element;
        const char* text;
    } cases[] = {
        {"<ASTNode Type='3' Name='[Position 1]' EUID='{11111111-2222-3333-4444-555555555555}'>"
         "<ASTNode Type='4' BaseUnit='1280'/></ASTNode>",
         "[Position 1 (m)]"},
        {"<ASTNode Type='3' Name='[Position 1]' EUID='{11111111-2222-3333-4444-555555555555}'>"
         "<ASTNode Type='4' BaseUnit='1280'><ASTNode Type='37' DataGroup='2' DataGroupNumber='3'/></ASTNode>"
         "</ASTNode>",
         "[Position 1 (m), 2:3]"},
        {"<ASTNode Type='3' Name='[Position 1]'/>", "[Position 1]"},
    };
    for (const auto& c : cases) {
        LoadText(Container("1.1", Expression(0, c.element)));
        ASSERT_EQ(document->GetExpressionCount(), 1) << c.text;
        const CalcNode* root = document->GetLine(0)->GetRoot();
        ASSERT_NE(root, nullptr) << c.text;
        ASSERT_EQ(root->type, CalcNodeType::Reference) << c.text;
        EXPECT_EQ(root->left.symbol, nullptr) << c.text;
        EXPECT_STREQ(root->right.text, c.text);
        EXPECT_FALSE(document->GetLine(0)->IsValid(false)) << c.text;
    }
    ZCalcSaveOpenHelper helper(document, 1, 1.1);
    QDomDocument dom;
    dom.setContent(QStringLiteral("<ASTNode Type='3'/>"));
    EXPECT_EQ(helper.MissingColumnText(dom.documentElement()), "Unknown");
}

TEST_F(SaveOpenTest, DamagedTreesLoadAsSyntaxErrorsAndTheRestLoads)
{
    QString deep;
    for (int i = 0; i < 1500; ++i)
        deep += "<ASTNode Type='28'>";
    deep += "<ASTNode Type='1' Value='1' String='1'/>";
    for (int i = 0; i < 1500; ++i)
        deep += "</ASTNode>";
    const QString expressions =
        // A division with one operand: not x/x.
        Expression(0, "<ASTNode Type='8'><ASTNode Type='1' Value='6' String='6'/></ASTNode>") +
        Expression(1, deep) +
        // A node type outside 1..38 is dropped with what it holds.
        Expression(2, "<ASTNode Type='99'><ASTNode Type='1' Value='1' String='1'/></ASTNode>") +
        // A number without its text.
        Expression(3,
                   "<ASTNode Type='5'><ASTNode Type='1' Value='2'/><ASTNode Type='1' Value='3' String='3'/>"
                   "</ASTNode>") +
        Expression(4, "<ASTNode Type='1' Value='9' String='9'/>");
    LoadText(Container("1.1", expressions));
    // A damaged line still takes its place, so the lines after it keep their indexes.
    ASSERT_EQ(document->GetExpressionCount(), 5);
    EXPECT_EQ(document->GetLine(0)->GetStatus(), CalcStatus::SyntaxError);
    EXPECT_EQ(document->GetLine(0)->GetRoot(), nullptr);
    EXPECT_EQ(document->GetLine(1)->GetStatus(), CalcStatus::SyntaxError);
    EXPECT_EQ(document->GetLine(2)->GetRoot(), nullptr);
    // The operand without a String still counts with its Value, which gives 2 + 3 = 5.
    EXPECT_DOUBLE_EQ(document->GetLine(3)->GetValue(), 5.0);
    EXPECT_DOUBLE_EQ(document->GetLine(4)->GetValue(), 9.0);
}

// A node has four counts, each held to a byte. The list of five leaves them all 0; a shorter list
// fills from the front. In '300,x,2' the 300 is cut to 255, the x reads as 0 and the 2 keeps its
// third place.
TEST_F(SaveOpenTest, WhiteSpaceCountsAndSpanLengthsAreBytes)
{
    LoadText(Container(
        "1.1",
        Expression(0, "<ASTNode Type='5' WSCount='1,2,3,4,5'><ASTNode Type='1' Value='1' String='1' "
                      "WSCount='7'/><ASTNode Type='1' Value='2' String='2' WSCount='300,x,2'/></ASTNode>") +
            Expression(1,
                       "<ASTNode Type='30' Name='q'><ASTNode Type='29' String='q=' ErrCol='2' "
                       "ErrLen='999'/></ASTNode>",
                       "UsesDeg='FALSE' UsesDC='FALSE' UsesTM='FALSE' ExpValidity='21'")));
    const CalcNode* sum = document->GetLine(0)->GetRoot();
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(std::vector<int>(sum->wsCount, sum->wsCount + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>(sum->left.node->wsCount, sum->left.node->wsCount + 4),
              (std::vector<int>{7, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>(sum->right.node->wsCount, sum->right.node->wsCount + 4),
              (std::vector<int>{255, 0, 2, 0}));
    const CalcNode* pending = document->GetLine(1)->GetRoot();
    ASSERT_NE(pending, nullptr);
    ASSERT_EQ(pending->type, CalcNodeType::BadAssignment);
    // The ErrLen of 999 lands in the fourth count, cut to 255.
    EXPECT_EQ(pending->right.node->wsCount[3], 255);
    // Saved again, the pending line keeps its validity.
    const QDomElement saved = SaveScope();
    QDomElement second = saved.firstChildElement("Expression").nextSiblingElement("Expression");
    EXPECT_EQ(second.attribute("ExpValidity").toInt(), document->GetLine(1)->GetStatus());
}

// 1033 is 0x409: the call, abs, writes its language as hex 409, while the column function, avg,
// writes the same id as decimal 1033.
TEST_F(SaveOpenTest, FunctionLanguagesAreWrittenHexForCallsAndDecimalForColumnFunctions)
{
    parser.RegisterBuiltInFunctions([] {
        ZCalcLocalization english;
        english.SetLanguageId(1033);
        return english;
    }());
    ZData::IDataSource* x = AddSource("x");
    Q_UNUSED(x);
    ASSERT_EQ(Put(0, "s = avg(abs([x]))"), 0);
    const QDomElement saved = SaveScope();
    const QDomElement transform = FindNode(saved, 24);
    ASSERT_FALSE(transform.isNull());
    EXPECT_EQ(transform.attribute("SymLangID"), "1033");
    EXPECT_EQ(transform.attribute("FuncType"), "36");
    const QDomElement call = FindNode(saved, 21);
    ASSERT_FALSE(call.isNull());
    EXPECT_EQ(call.attribute("SymLangID"), "409");
    EXPECT_EQ(call.attribute("FuncType"), "21");

    // Loaded back, the column reads the same source by its EUID.
    const QUuid euid = EuidAt(0);
    LoadText(saved.ownerDocument().toString());
    ASSERT_EQ(document->GetExpressionCount(), 1);
    EXPECT_EQ(document->GetLine(0)->GetEUID(), euid);
    EXPECT_TRUE(document->GetLine(0)->IsValid(false));
}
