// Parsing MathML into the node tree: the builder's messages, the XML
// reader's lines counted in the caller's text, comments, mfenced, implicit
// rows, table wrapping, text normalisation, prefixes bound to the MathML
// namespace, copies, and input that must fail cleanly or survive.

#include "MmlTestSupport.h"

#include "MmlAttributeValues.h"
#include "MmlMoNode.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using mmltest::DocumentFixture;

// Adds nothing to DocumentFixture and serves to give these tests their suite name. GoogleTest
// builds a new fixture object for each test, so tests share no document, but the cases looped over
// inside one test reuse the same one.
class MmlParser : public DocumentFixture
{
};

// These texts are well-formed XML, so the refusal comes from building the nodes and not from the
// XML reader. Such errors carry no position, and both outputs are then set to -1.
TEST_F(MmlParser, BuilderMessagesHaveNoLineOrColumn)
{
    // The mtable case names MtrNode although its text has no mtr: a row was put around the mi
    // before the mi was refused. Only one missing table level is filled in, so mi directly in
    // mtable fails, while mi in mtr and mtd in mtable are accepted in AcceptedShapes.
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"<math><mfrac><mi>a</mi></mfrac></math>", "element mfrac requires exactly 2 arguments, got 1"},
        {"<math><mfrac foo=\"1\"><mi>a</mi><mi>b</mi></mfrac></math>", "illegal attribute foo in MfracNode"},
        {"<math><mi><mi>x</mi></mi></math>", "illegal child MiNode for parent MiNode"},
        {"<math><mtable><mi>x</mi></mtable></math>", "illegal child MiNode for parent MtrNode"},
        {"<math><mtext><mi>x</mi></mtext></math>", "illegal child MiNode for parent MtextNode"},
        {"<math><msubsup><mi>a</mi><mi>b</mi></msubsup></math>",
         "element msubsup requires exactly 3 arguments, got 2"},
        {"<math><malignmark>x</malignmark></math>", "element malignmark requires exactly 0 arguments, got 1"},
        // A comment counts among the DOM children but builds no node.
        {"<math><mfrac><mi>a</mi><!-- b --></mfrac></math>",
         "element mfrac requires exactly 2 arguments, got 1"},
        // The first bad attribute in name order is named.
        {"<math><mi zeta=\"1\" alpha=\"2\">x</mi></math>", "illegal attribute alpha in MiNode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at 0 so that the -1 checked below must have been written by the failed parse.
        int line = 0;
        int column = 0;
        EXPECT_EQ(parseError(QString::fromUtf8(c.text), &line, &column), QString::fromUtf8(c.message));
        EXPECT_EQ(line, -1);
        EXPECT_EQ(column, -1);
        EXPECT_EQ(document.rootNode(), nullptr);
    }
}

// Compares the built tree with a compact text form, which makes nodes visible that the builder
// adds on its own, such as fence operators, table wrappers and inferred rows.
TEST_F(MmlParser, AcceptedShapes)
{
    // An msqrt gets a row of its own only when it has several children: none for a single mi, one
    // for a and b. In mfenced the last separator repeats when there are too few, so ";" between
    // three arguments yields a ; b ; c, while ";:" yields a ; b : c.
    const struct
    {
        const char* text;
        // Children stand in parentheses after their parent, text in quotes, and an asterisk marks
        // an inferred row. The outer Mrow is the root the builder supplies; the math element
        // itself appears as Unknown below it.
        const char* tree;
    } cases[] = {
        {"<math/>", "Mrow(Unknown)"},
        {"<math></math>", "Mrow(Unknown)"},
        {"<math xmlns:mml=\"x\"><mi xmlns:mml=\"y\">x</mi></math>", "Mrow(Unknown(Mi(\"x\")))"},
        {"<math><mi>x<malignmark/></mi></math>", "Mrow(Unknown(Mi(\"x\" MalignMark)))"},
        {"<math><mtable><mtd><mi>x</mi></mtd></mtable></math>", "Mrow(Unknown(Mtable(Mtr(Mtd(Mi(\"x\"))))))"},
        {"<math><mtable><mtr><mi>x</mi></mtr></mtable></math>", "Mrow(Unknown(Mtable(Mtr(Mtd(Mi(\"x\"))))))"},
        {"<math><mtable><!-- c --><mtr><mtd/></mtr></mtable></math>", "Mrow(Unknown(Mtable(Mtr(Mtd))))"},
        {"<math><mrow><mi>a</mi><!-- c --><mi>b</mi></mrow></math>",
         "Mrow(Unknown(Mrow(Mi(\"a\") Mi(\"b\"))))"},
        {"<math><msqrt><mi>a</mi></msqrt></math>", "Mrow(Unknown(Msqrt(Mi(\"a\"))))"},
        {"<math><msqrt><mi>a</mi><mi>b</mi></msqrt></math>",
         "Mrow(Unknown(Msqrt(Mrow*(Mi(\"a\") Mi(\"b\")))))"},
        {"<math><msqrt/></math>", "Mrow(Unknown(Msqrt))"},
        {"<math><mfenced><mi>a</mi><mi>b</mi><mi>c</mi></mfenced></math>",
         "Mrow(Unknown(Mfenced(Mo(\"(\") Mi(\"a\") Mo(\",\") Mi(\"b\") Mo(\",\") Mi(\"c\") Mo(\")\"))))"},
        {"<math><mfenced separators=\";:\"><mi>a</mi><mi>b</mi><mi>c</mi></mfenced></math>",
         "Mrow(Unknown(Mfenced(Mo(\"(\") Mi(\"a\") Mo(\";\") Mi(\"b\") Mo(\":\") Mi(\"c\") Mo(\")\"))))"},
        {"<math><mfenced separators=\";\"><mi>a</mi><mi>b</mi><mi>c</mi></mfenced></math>",
         "Mrow(Unknown(Mfenced(Mo(\"(\") Mi(\"a\") Mo(\";\") Mi(\"b\") Mo(\";\") Mi(\"c\") Mo(\")\"))))"},
        {"<math><mfenced separators=\"\" open=\"[\" close=\"}\"><mi>a</mi><mi>b</mi></mfenced></math>",
         "Mrow(Unknown(Mfenced(Mo(\"[\") Mi(\"a\") Mi(\"b\") Mo(\"}\"))))"},
        {"<math><mfenced open=\"\"><mi>a</mi></mfenced></math>",
         "Mrow(Unknown(Mfenced(Mo(\"\") Mi(\"a\") Mo(\")\"))))"},
        {"<math><mfenced/></math>", "Mrow(Unknown(Mfenced(Mo(\"(\") Mo(\")\"))))"},
        // Unbound and foreign prefixes stay unknown; bound ones read by local name.
        {"<math><mml:mi>x</mml:mi></math>", "Mrow(Unknown(Unknown(\"x\")))"},
        {"<mml:math xmlns:mml=\"http://www.w3.org/1998/Math/MathML\"><mml:mfrac><mml:mi>a</mml:mi>"
         "<mml:mn>2</mml:mn></mml:mfrac></mml:math>",
         "Mrow(Unknown(Mfrac(Mi(\"a\") Mn(\"2\"))))"},
        {"<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><n:mi xmlns:n=\"urn:other\">x</n:mi>"
         "<m:mi>y</m:mi></m:math>",
         "Mrow(Unknown(Unknown(\"x\") Mi(\"y\")))"},
        {"<m:math xmlns:m=\"urn:other\"><m:mi>x</m:mi></m:math>", "Mrow(Unknown(Unknown(\"x\")))"},
        // The nearest declaration of a prefix holds.
        {"<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mrow xmlns:m=\"urn:other\"><m:mi>x</m:mi>"
         "</m:mrow></m:math>",
         "Mrow(Unknown(Unknown(Unknown(\"x\"))))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        parse(c.text);
        EXPECT_EQ(tree(), QString::fromUtf8(c.tree));
    }
}

// Checks what the tree text does not show: the root row's flag and parent, the direction flag of
// text nodes, and the sibling links.
TEST_F(MmlParser, RootRowAndTextDirections)
{
    parse("<math><mfenced><mi>a</mi></mfenced><msqrt>b<mi>c</mi></msqrt></math>");
    const MmlNode* root = document.rootNode();
    // Has to be an ASSERT, since the static_cast that follows is valid only for a row node. The
    // root row counts as explicit even though no mrow was written.
    ASSERT_EQ(root->nodeType(), Mml::MrowNode);
    EXPECT_FALSE(static_cast<const MmlMrowNode*>(root)->isInferred());
    EXPECT_EQ(root->parent(), nullptr);
    // Text of token elements and of the fence's operators draws left to
    // right; text inside an inferred row does not.
    const QList<MmlNode*> texts = mmltest::findAll(document.rootNode(), Mml::TextNode);
    // Stops the test on a wrong count, because the loop below indexes the five entries of expected
    // by position in this list.
    ASSERT_EQ(texts.size(), 5);
    const bool expected[] = {true, true, true, false, true}; // ( a ) b c
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(static_cast<MmlTextNode*>(texts[i])->isLeftToRight(), expected[i]) << i;
    // Siblings link both ways.
    const MmlNode* fenced = find(Mml::MfencedNode);
    // The fence holds "(", a and ")", so first and last child differ and the links are tested
    // across a real chain of three.
    EXPECT_EQ(fenced->firstChild()->nextSibling()->previousSibling(), fenced->firstChild());
    EXPECT_EQ(fenced->firstChild()->lastSibling(), fenced->lastChild());
    EXPECT_EQ(fenced->lastChild()->firstSibling(), fenced->firstChild());
}

// Covers the order of the steps: references are resolved and outer blanks dropped before the check
// for a lone invisible operator. That is why function application with a blank on each side still
// ends up empty, while invisible times after an a is kept.
TEST_F(MmlParser, TextIsNormalised)
{
    const struct
    {
        const char* text; // inside an mo
        const char* kept;
    } cases[] = {
        {"&le;", "\xE2\x89\xA4"},
        {"&lt;&amp;&gt;", "<&>"},
        {"&#x2264;", "\xE2\x89\xA4"},
        {" \n\t x \n ", "x"},
        {"\xC2\xA0x\xE2\x80\x89", "\xC2\xA0x\xE2\x80\x89"}, // no-break and thin spaces stay
        {"\xE2\x80\x83x\xE2\x80\x83", "x"},                 // an em space goes
        {"\xE2\x81\xA2", ""},                               // invisible times alone
        {" \xE2\x81\xA1 ", ""},                             // function application alone
        {"\xE2\x81\xA3", ""},                               // invisible separator alone
        {"a\xE2\x81\xA2", "a\xE2\x81\xA2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        parse(QStringLiteral("<math><mo>") + QString::fromUtf8(c.text) + QStringLiteral("</mo></math>"));
        const MmlNode* text = find(Mml::TextNode);
        // Guards the dereference below. It also states a rule for the cases that end up empty: the
        // text node stays in the tree with an empty string and is not dropped.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QString::fromUtf8(c.kept));
    }
    // A token's text joins its text children with one blank.
    parse("<math><mi>a<malignmark/>b</mi></math>");
    EXPECT_EQ(find(Mml::MiNode)->text(), QStringLiteral("a b"));
}

TEST_F(MmlParser, XmlErrorsCountTheCallersLines)
{
    int line = 0;
    int column = 0;
    const QString message = parseError(QStringLiteral("<math>\n<mi>x</mo></math>"), &line, &column);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(line, 2);
    // The exact column depends on where the reader notices the mismatched end tag, so the test
    // asks just for a position.
    EXPECT_GT(column, 0);
    EXPECT_EQ(document.rootNode(), nullptr);

    // A text that ends too early is reported on its own last line, here 1, and not on a line of
    // the prefix.
    EXPECT_FALSE(parseError(QStringLiteral("<math><mi>x</mi>"), &line).isEmpty());
    EXPECT_EQ(line, 1);
    // The prefix holds fifteen line feeds: the declaration and the entities.
    EXPECT_EQ(MmlDocument::entityDoctype().count(QLatin1Char('\n')), 14);
    EXPECT_TRUE(MmlDocument::entityDoctype().startsWith(
        QStringLiteral("<!DOCTYPE math [\n\t<!ENTITY and \"&#x02227;\">\n")));
    EXPECT_TRUE(
        MmlDocument::entityDoctype().endsWith(QStringLiteral("\t<!ENTITY Sqrt \"&#x0221A;\">\n]>\n")));
}

// Fixes the contract of the outputs: a successful parse sets line and column to -1 and does not
// write the message, while an empty text returns before it touches any of the three.
TEST_F(MmlParser, SuccessSetsLineAndColumnToMinusOneAndEmptyTextIsEmptyDocument)
{
    // A value that is neither -1 nor a line of the one-line text, so a write and a missing write
    // can be told apart.
    int line = 7;
    int column = 7;
    QString message = QStringLiteral("untouched");
    EXPECT_TRUE(document.setContent(QStringLiteral("<math><mi>x</mi></math>"), &message, &line, &column));
    EXPECT_EQ(line, -1);
    EXPECT_EQ(column, -1);
    EXPECT_NE(document.rootNode(), nullptr);

    line = 7;
    // The document still holds the tree of the previous call, so this also shows that an empty
    // text clears it and counts as success.
    EXPECT_TRUE(document.setContent(QString(), &message, &line, &column));
    EXPECT_EQ(document.rootNode(), nullptr);
    EXPECT_EQ(line, 7); // left alone
    EXPECT_EQ(message, QStringLiteral("untouched"));
    // No outputs at all.
    EXPECT_FALSE(document.setContent(QStringLiteral("<math>")));
    // The outputs are optional on success as well as on failure, and a failed parse does not keep
    // the document from taking the next text.
    EXPECT_TRUE(document.setContent(QStringLiteral("<math/>")));
}

// The row that msqrt infers prints as Mrow* in the source but as plain Mrow in the copy. Code that
// depends on the inferred or left-to-right flag therefore can't rely on a copied tree.
TEST_F(MmlParser, CopyTreeCarriesStructureNotFlags)
{
    parse("<math><msqrt><mi>a</mi><mi>b</mi></msqrt><mfenced><mi>c</mi></mfenced></math>");
    MmlDocument copy;
    ASSERT_TRUE(copy.copyTree(document));
    EXPECT_EQ(mmltest::treeText(copy.rootNode()),
              QStringLiteral(
                  "Mrow(Unknown(Msqrt(Mrow(Mi(\"a\") Mi(\"b\"))) Mfenced(Mo(\"(\") Mi(\"c\") Mo(\")\"))))"));
    for (MmlNode* text : mmltest::findAll(copy.rootNode(), Mml::TextNode))
        EXPECT_FALSE(static_cast<MmlTextNode*>(text)->isLeftToRight());
    // Copied nodes must belong to the new document. If they still pointed at the source, they
    // would use its settings and dangle once it is destroyed.
    EXPECT_EQ(copy.rootNode()->firstChild()->document(), &copy);

    MmlDocument empty;
    MmlDocument target;
    // Fills the target first, so that copying an empty document has to remove an existing tree and
    // not merely leave none.
    ASSERT_TRUE(target.copyTree(document));
    EXPECT_TRUE(target.copyTree(empty));
    EXPECT_EQ(target.rootNode(), nullptr);
}

TEST_F(MmlParser, DeepNestingIsRefusedWithAMessage)
{
    // Puts depth mrow elements around a single mi, inside one math element.
    const auto nested = [](int depth) {
        return QStringLiteral("<math>") + QStringLiteral("<mrow>").repeated(depth) +
               QStringLiteral("<mi>x</mi>") + QStringLiteral("</mrow>").repeated(depth) +
               QStringLiteral("</math>");
    };
    parse(nested(200));
    // A copy of a tree as deep as the builder allows is made and laid out.
    const MmlDocument copy(document);
    // The 200 written rows plus the root row. The math element is an Unknown node and does not
    // count here.
    EXPECT_EQ(mmltest::findAll(copy.rootNode(), Mml::MrowNode).size(), 201);
    EXPECT_GT(copy.size().width(), 0);
    // The large depths could exhaust the stack if some step recursed through them before the limit
    // was applied, so the refusal has to come early.
    for (int depth : {300, 10000, 100000}) {
        int line = 0;
        EXPECT_EQ(parseError(nested(depth), &line), QStringLiteral("formula nested deeper than 256 levels"));
        EXPECT_EQ(line, -1);
        // The tree of 200 rows parsed above must be gone too: a failed parse leaves the document
        // empty and does not keep the old formula.
        EXPECT_EQ(document.rootNode(), nullptr);
    }
    // Inferred rows and table wrappers count as levels too: the builder
    // refuses what the light scan lets through.
    const QString styles = QStringLiteral("<math>") + QStringLiteral("<mstyle><mi>a</mi>").repeated(200) +
                           QStringLiteral("</mstyle>").repeated(200) + QStringLiteral("</math>");
    EXPECT_EQ(parseError(styles), QStringLiteral("formula nested deeper than 256 levels"));
    // Comments, CDATA and quoted values do not fool the scan.
    parse(QStringLiteral("<math><!-- <mrow><mrow> --><mrow class=\"/\"><mi id=\">\">x</mi></mrow>"
                         "<![CDATA[<mrow>]]><?pi <mrow>?></math>"));
    // The CDATA section and the processing instruction build no nodes, so just the row and its mi
    // remain.
    EXPECT_EQ(tree(), QStringLiteral("Mrow(Unknown(Mrow(Mi(\"x\"))))"));
}

// Passing means getting through the calls without a crash. The results of setContent are ignored
// on purpose, as some of these texts may be accepted and others refused.
TEST_F(MmlParser, SurvivesHostileInput)
{
    const char* const texts[] = {
        "<!DOCTYPE foo><math><mi>a</mi></math>",
        "<math><mi>&undefined;</mi></math>",
        "<math><mi>&#xFFFFFFFF;</mi></math>",
        "<math><mi>\x01\x02</mi></math>",
        "<math><mi>  </mi><mo/></math>",
        "<math><mi>\xED\xA0\x80</mi></math>", // an unpaired surrogate in UTF-8
        "<math",
        "",
        "<math><mstyle scriptlevel=\"2147483647\"><mi>x</mi></mstyle></math>",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        document.setContent(QString::fromUtf8(text)); // either outcome, no crash
    }
    // Assembled from a QChar because decoding the ill-formed bytes above with fromUtf8 does not
    // deliver a lone surrogate. This way one really reaches the parser.
    QString surrogate = QStringLiteral("<math><mi>a");
    surrogate += QChar(0xD800);
    surrogate += QStringLiteral("</mi></math>");
    document.setContent(surrogate);

    // The value is no valid colour, yet it must not disturb the parse, and the text of the same
    // length must come through uncut.
    const QString longValue = QStringLiteral("x").repeated(10000);
    parse(QStringLiteral("<math><mi mathcolor=\"") + longValue + QStringLiteral("\">") + longValue +
          QStringLiteral("</mi></math>"));
    EXPECT_EQ(find(Mml::MiNode)->text().size(), 10000);
}

// Guards against work that grows with the square of the sibling count. Walking the chain from its
// start for each new child would take about 5 billion steps for 100000 children.
TEST_F(MmlParser, WideAndLargeFormulasBuildInBoundedTime)
{
    QElapsedTimer timer;
    timer.start();
    parse(QStringLiteral("<math><mrow>") + QStringLiteral("<mi>x</mi>").repeated(100000) +
          QStringLiteral("</mrow></math>"));
    EXPECT_EQ(mmltest::findAll(document.rootNode(), Mml::MiNode).size(), 100000);
    // Clearing inside the timed span makes the destruction of the wide tree count towards the
    // limit as well.
    document.clear();
    EXPECT_LT(timer.elapsed(), 60000);
}

} // namespace
