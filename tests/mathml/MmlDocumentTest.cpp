// The document the text items keep: setContent and its errors, defaults,
// copies, the MathML writer (exact output, escaping, well-formed for
// xmllint, round trips through the reader) and the debug dump.

#include "MmlTestSupport.h"

#include "MmlWriter.h"
#include "QtMmlDocument.h"
#include "support/MessageCapture.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The opening tag the writer puts out, compared character for character; both namespaces are
// declared whether or not a formula uses them.
const QString kRoot =
    QStringLiteral("<mml:math xmlns:mml=\"http://www.w3.org/1998/Math/MathML\" "
                   "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">");
const QString kEnd = QStringLiteral("</mml:math>");

// To be called before setContent, so that the layout is made with one known family for all roles.
void pinFonts(QtMmlDocument& document)
{
    for (int role = 0; role < Mml::FontRoleCount; ++role)
        document.setFontName(Mml::FontRole(role), QStringLiteral("DejaVu Serif"));
}

// What xmllint says of the text; empty when it is well formed.
QString xmllint(const QString& text)
{
    QProcess process;
    process.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")});
    if (!process.waitForStarted())
        return QStringLiteral("xmllint did not start");
    process.write(text.toUtf8());
    // xmllint reads its standard input to the end; with the channel left open it would keep
    // waiting and never finish.
    process.closeWriteChannel();
    process.waitForFinished();
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // Text on the error channel counts as a failure even with exit code 0. A failure without text
    // is reported by its code, so that the result is not mistaken for success.
    if (process.exitCode() != 0 || !errors.isEmpty())
        return errors.isEmpty() ? QStringLiteral("exit code %1").arg(process.exitCode()) : errors;
    return QString();
}

// The written MathML of a formula.
QString written(const QString& formula)
{
    QtMmlDocument document;
    QString message;
    // ASSERT cannot be used in a function that returns a value, so a formula that is not read is
    // reported here and the caller's comparison still runs.
    EXPECT_TRUE(document.setContent(formula, &message)) << qPrintable(message) << qPrintable(formula);
    return document.toMathML();
}

TEST(QtMmlDocument, SetContentAndItsErrors)
{
    QtMmlDocument document;
    EXPECT_TRUE(document.setContent(QStringLiteral("<math><mi>x</mi></math>")));
    EXPECT_GT(document.size().width(), 0);

    // An empty text: true, empty document, nothing written.
    EXPECT_TRUE(document.setContent(QString()));
    EXPECT_EQ(document.size(), QSize(0, 0));
    EXPECT_EQ(document.toMathML(), QString());

    // A builder's failure: message, line and column -1; the old tree is gone.
    EXPECT_TRUE(document.setContent(QStringLiteral("<math><mi>x</mi></math>")));
    QString message;
    int line = 0;
    int column = 0;
    EXPECT_FALSE(document.setContent(QStringLiteral("<math><mfrac><mi>a</mi></mfrac></math>"), &message,
                                     &line, &column));
    EXPECT_EQ(message, QStringLiteral("element mfrac requires exactly 2 arguments, got 1"));
    EXPECT_EQ(line, -1);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(document.toMathML(), QString());
    EXPECT_EQ(document.size(), QSize(0, 0));

    // An XML error: the reader's message, the caller's line and a column.
    EXPECT_FALSE(document.setContent(QStringLiteral("<math>\n\n<mi>x</math>"), &message, &line, &column));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(line, 3);
    EXPECT_GT(column, 0);
    // No outputs at all.
    EXPECT_FALSE(document.setContent(QStringLiteral("<math><mi>")));

    // clear, then paint: nothing happens.
    EXPECT_TRUE(document.setContent(QStringLiteral("<math><mi>x</mi></math>")));
    document.clear();
    QImage image(20, 20, QImage::Format_ARGB32);
    QPainter painter(&image);
    document.paint(&painter, QPoint(0, 0));
    EXPECT_EQ(document.toMathML(), QString());
}

TEST(QtMmlDocument, DefaultsAndSettersThatOnlyStore)
{
    QtMmlDocument document;
    const char* const families[] = {"Century Schoolbook L", "Fraktur",   "Luxi Sans",
                                    "Urw Chancery L",       "Luxi Mono", "Doublestruck"};
    for (int role = 0; role < 6; ++role)
        EXPECT_EQ(document.fontName(Mml::FontRole(role)), QLatin1String(families[role]));
    // Only roles 0 to 5 exist. Asking for a role outside them gives a null name, and setting one
    // is ignored.
    EXPECT_TRUE(document.fontName(Mml::FontRole(6)).isNull());
    EXPECT_TRUE(document.fontName(Mml::FontRole(-1)).isNull());
    document.setFontName(Mml::FontRole(6), QStringLiteral("X"));
    EXPECT_TRUE(document.fontName(Mml::FontRole(6)).isNull());
    EXPECT_EQ(document.baseFontPointSize(), 16);
    EXPECT_EQ(document.baseFontPixelSize(), 22);

    pinFonts(document);
    const QString formula = QStringLiteral("<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>");
    ASSERT_TRUE(document.setContent(formula));
    const QSize at22 = document.size();
    // Pixel-size mode: the pixel size counts, and only from the next setContent.
    document.setBaseFontPointSize(40);
    // Read again so that the point size set just now had its chance to count; the unchanged size
    // shows that it did not.
    ASSERT_TRUE(document.setContent(formula));
    EXPECT_EQ(document.size(), at22);
    document.setBaseFontPixelSize(44);
    EXPECT_EQ(document.size(), at22);
    ASSERT_TRUE(document.setContent(formula));
    // The pixel size went from 22 to 44. The height must grow by more than half, which leaves room
    // for parts that do not scale exactly.
    EXPECT_GT(document.size().height(), at22.height() * 3 / 2);
    document.setPixelSizeMode(false);
    ASSERT_TRUE(document.setContent(formula));
    // With pixel mode off, the 40 points stored earlier finally count.
    EXPECT_NE(document.size(), at22);
}

TEST(QtMmlDocument, CopiesAndAssignment)
{
    QtMmlDocument empty;
    const QtMmlDocument emptyCopy(empty);
    EXPECT_EQ(emptyCopy.toMathML(), QString());
    EXPECT_EQ(emptyCopy.size(), QSize(0, 0));

    QtMmlDocument document;
    pinFonts(document);
    document.setBaseFontPixelSize(30);
    ASSERT_TRUE(document.setContent(QStringLiteral("<math><msqrt><mi>a</mi><mi>b</mi></msqrt></math>")));
    // msqrt with two children holds them in a row the reader added itself; the writer leaves that
    // row out, so the output matches the input.
    EXPECT_EQ(document.toMathML(), kRoot +
                                       QStringLiteral("<mml:msqrt><mml:mi>a</mml:mi><mml:mi>b</mml:mi>"
                                                      "</mml:msqrt>") +
                                       kEnd);
    const QtMmlDocument copy(document);
    EXPECT_EQ(copy.size(), document.size());
    EXPECT_EQ(copy.baseFontPixelSize(), 30);
    EXPECT_EQ(copy.fontName(Mml::NormalFont), QStringLiteral("DejaVu Serif"));
    // The copy no longer knows its row was inferred.
    EXPECT_EQ(copy.toMathML(), kRoot +
                                   QStringLiteral("<mml:msqrt><mml:mrow><mml:mi>a</mml:mi><mml:mi>b</mml:mi>"
                                                  "</mml:mrow></mml:msqrt>") +
                                   kEnd);

    QtMmlDocument assigned;
    assigned = document;
    // Assignment must end with the same tree as copy construction, including the row that is now
    // written out.
    EXPECT_EQ(assigned.toMathML(), copy.toMathML());
    EXPECT_EQ(assigned.size(), document.size());
    // Assigning an empty document has to drop the tree held before.
    assigned = empty;
    EXPECT_EQ(assigned.toMathML(), QString());
    // Self-assignment must leave the document usable.
    assigned = assigned;
    EXPECT_EQ(assigned.size(), QSize(0, 0));
}

TEST(MmlWriter, ExactOutput)
{
    // Several cases show that the writer works from the tree and not from the source text. mfenced
    // is written as the operators it stands for, so a and b become (a,b) spelled out in elements;
    // attributes come out sorted by name; a cell placed directly in a table gains the missing row;
    // semantics vanishes and leaves its contents.
    const struct
    {
        const char* formula;
        const char* body; // between the root's tags
    } cases[] = {
        {"<math><mfrac><mi>a</mi><mn>2</mn></mfrac></math>",
         "<mml:mfrac><mml:mi>a</mml:mi><mml:mn>2</mml:mn></mml:mfrac>"},
        {"<math><mfenced><mi>a</mi><mi>b</mi></mfenced></math>",
         "<mml:mo>(</mml:mo><mml:mi>a</mml:mi><mml:mo>,</mml:mo><mml:mi>b</mml:mi><mml:mo>)</mml:mo>"},
        {"<math><msqrt><mi>a</mi><mi>b</mi></msqrt></math>",
         "<mml:msqrt><mml:mi>a</mml:mi><mml:mi>b</mml:mi></mml:msqrt>"},
        {"<math><mi mathvariant=\"bold\" color=\"red\" class=\"c\">x</mi></math>",
         "<mml:mi class=\"c\" color=\"red\" mathvariant=\"bold\">x</mml:mi>"},
        {"<math><mo>&lt;&amp;&gt;]]&gt;</mo><mi mathcolor=\"a&quot;b&lt;\">y</mi></math>",
         "<mml:mo>&lt;&amp;&gt;]]&gt;</mml:mo><mml:mi mathcolor=\"a&quot;b&lt;\">y</mml:mi>"},
        // An element whose first child is text keeps all its children inside.
        {"<math><mrow>a<mi>b</mi></mrow></math>", "<mml:mrow>a<mml:mi>b</mml:mi></mml:mrow>"},
        {"<math><mi>a<malignmark/>b</mi></math>", "<mml:mi>a<mml:malignmark/>b</mml:mi>"},
        // Texts that meet keep a blank between them, as the tree joins them.
        {"<math><mi>a<!-- c -->b</mi></math>", "<mml:mi>a b</mml:mi>"},
        {"<math><mtable><mtd><mi>x</mi></mtd></mtable></math>",
         "<mml:mtable><mml:mtr><mml:mtd><mml:mi>x</mml:mi></mml:mtd></mml:mtr></mml:mtable>"},
        {"<math><semantics><mi>x</mi><annotation>t</annotation></semantics></math>", "<mml:mi>x</mml:mi>t"},
        // A foreign attribute keeps its namespace; an undeclared one cannot.
        {"<math xmlns:x=\"urn:x\"><mi x:a=\"1\">z</mi></math>",
         "<mml:mi x:a=\"1\" xmlns:x=\"urn:x\">z</mml:mi>"},
        {"<math><mi q:a=\"1\" xmlns:mml=\"urn:other\">z</mi></math>", "<mml:mi>z</mml:mi>"},
        // Where leaving an element out would change what its parent holds,
        // it is written as a row, a cell or its text.
        {"<math><msub><mfenced><mi>a</mi></mfenced><mi>b</mi></msub></math>",
         "<mml:msub><mml:mrow><mml:mo>(</mml:mo><mml:mi>a</mml:mi><mml:mo>)</mml:mo></mml:mrow><mml:mi>b</"
         "mml:mi>"
         "</mml:msub>"},
        {"<math><mfrac><foo x=\"1\"><mi>a</mi><mi>b</mi></foo><mi>c</mi></mfrac></math>",
         "<mml:mfrac><mml:mrow><mml:mi>a</mml:mi><mml:mi>b</mml:mi></mml:mrow><mml:mi>c</mml:mi></"
         "mml:mfrac>"},
        {"<math><mtable><foo><mi>x</mi></foo></mtable></math>",
         "<mml:mtable><mml:mtr><mml:mtd><mml:mi>x</mml:mi></mml:mtd></mml:mtr></mml:mtable>"},
        {"<math><mi>a<foo>b<mn>1</mn></foo></mi></math>", "<mml:mi>a b 1</mml:mi>"},
        {"<math><mfrac><mo>&#x2062;</mo><mtext>&#x2061;</mtext></mfrac></math>",
         "<mml:mfrac><mml:mo>\xE2\x81\xA2</mml:mo><mml:mtext>\xE2\x81\xA2</mml:mtext></mml:mfrac>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        // Compared as std::string, which gtest prints as readable text when the two differ.
        EXPECT_EQ(written(QString::fromUtf8(c.formula)).toStdString(),
                  (kRoot + QString::fromUtf8(c.body) + kEnd).toStdString());
    }
    // The root tag ends in ">", so a slash put before its last character turns it into the
    // empty-element form that a math element without children gets.
    QString empty = kRoot;
    empty.insert(empty.size() - 1, QLatin1Char('/'));
    EXPECT_EQ(written(QStringLiteral("<math/>")), empty);
}

TEST(MmlWriter, OutputIsAlwaysWellFormed)
{
    // Without the tool the helper would return its start error for each formula, and the test
    // would fail for a reason unrelated to the writer.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    // Mixes characters XML 1.0 forbids (control codes, U+FFFE, U+FFFF and a lone surrogate) with
    // ones it allows: tab, line break and a character beyond U+FFFF, which Qt holds as a surrogate
    // pair.
    const QString controls = QString::fromUtf8(
        "<math><mi "
        "mathcolor=\"a\tb\nc&#x1;\">x&#x1;&#x1F;&#xFFFF;&#xFFFE;&#xD800;\x01y\xF0\x9D\x94\xB8z</mi></math>");
    const QString formulas[] = {
        QStringLiteral("<math><mfrac><mi>a</mi><mn>2</mn></mfrac></math>"),
        QStringLiteral("<math><mo>]]&gt;&lt;&amp;</mo><mtext>\"'</mtext></math>"),
        QStringLiteral("<math xmlns:x=\"urn:x\"><mrow><mi x:a=\"1\" x:b=\"2\">z</mi></mrow></math>"),
        QStringLiteral("<math xmlns:e=\"\"><mi e:a=\"1\" xmlns:f=\"\">z</mi></math>"),
        controls,
    };
    for (const QString& formula : formulas) {
        SCOPED_TRACE(formula.toStdString());
        QtMmlDocument document;
        ASSERT_TRUE(document.setContent(formula));
        const QString output = document.toMathML();
        EXPECT_EQ(xmllint(output), QString()) << qPrintable(output);
    }
    // Characters XML cannot hold become U+FFFD; a pair stays a pair.
    QString text = QStringLiteral("a");
    text += QChar(0xD800);
    text += QChar(0x1);
    text += QStringLiteral("\t\n\r");
    text += QChar(0xD835);
    text += QChar(0xDD38);
    text += QChar(0xDD38);
    text += QChar(0xFFFE);
    QString safe = QStringLiteral("a");
    safe += QChar(0xFFFD);
    safe += QChar(0xFFFD);
    safe += QStringLiteral("\t\n\r");
    safe += QChar(0xD835);
    safe += QChar(0xDD38);
    safe += QChar(0xFFFD);
    safe += QChar(0xFFFD);
    EXPECT_EQ(MmlWriter::xmlSafe(text), safe);
    QtMmlDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<math><mi>a&#x1;b</mi></math>")));
    // The same replacement seen through a whole document: the reader keeps the control character
    // and the writer swaps it.
    EXPECT_TRUE(document.toMathML().contains(QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b")));
}

// The tree with inferred rows and mfenced elements flattened into their
// children (the writer leaves both out), as in the mmltest text.
QString flatTree(const MmlNode* node)
{
    QStringList parts;
    for (const MmlNode* child = node->firstChild(); child; child = child->nextSibling()) {
        // Only rows the reader inferred are dissolved; a row written in the formula stays visible.
        // The node type is tested before the cast, so only a real row is cast to MmlMrowNode.
        const bool flattened =
            child->nodeType() == Mml::MfencedNode ||
            (child->nodeType() == Mml::MrowNode && static_cast<const MmlMrowNode*>(child)->isInferred());
        if (flattened)
            parts.append(flatTree(child));
        else if (child->nodeType() == Mml::TextNode)
            parts.append(QLatin1Char('"') + child->text() + QLatin1Char('"'));
        else
            parts.append(MmlElementTable::typeName(child->nodeType()) + QLatin1Char('(') + flatTree(child) +
                         QLatin1Char(')'));
    }
    return parts.join(QLatin1Char(' '));
}

TEST(MmlWriter, RoundTripKeepsTheStructure)
{
    const QString formula = QStringLiteral(
        "<math><mrow><mfrac><mrow><mi>a</mi><mo>+</mo><mn>1</mn></mrow><msqrt><mi>x</mi><mo>-</mo><mn>2</mn>"
        "</msqrt></mfrac><mroot><mi>y</mi><mn>3</mn></mroot><msubsup><mi>z</mi><mi>i</mi><mn>2</mn></msubsup>"
        "<munderover><mo>&#x2211;</mo><mi>k</mi><mi>n</mi></munderover><mover><mi>v</mi><mo>^</mo></mover>"
        "<mtable columnalign=\"left\"><mtr><mtd><mn>1</mn></mtd><mtd><mn>2</mn></mtd></mtr>"
        "<mtr><mtd><mi>p</mi><mi>q</mi></mtd><mtd><mstyle mathcolor=\"red\"><mi>r</mi><mi>s</mi></mstyle>"
        "</mtd></mtr></mtable><mfenced open=\"[\" separators=\";\"><mi>a</mi><mi>b</mi></mfenced>"
        "<mpadded width=\"+1em\"><mi>w</mi></mpadded><mphantom><mi>h</mi></mphantom>"
        "<merror><mtext>oops</mtext></merror><msup><mfenced><mi>u</mi><mi>v</mi></mfenced><mn>2</mn></msup>"
        "<mfrac><semantics><mi>s</mi></semantics><mo>&#x2062;</mo></mfrac></mrow></math>");
    // MmlDocument is used directly because the test needs the root node to walk the tree.
    MmlDocument original;
    ASSERT_TRUE(original.setContent(formula));
    const QString first = original.toMathML();
    MmlDocument reread;
    QString message;
    ASSERT_TRUE(reread.setContent(first, &message)) << qPrintable(message);
    // (The mfenced and the unknown element in fixed places came back as rows.)
    QString expected = flatTree(original.rootNode());
    // The fence under msup was flattened above, but the writer puts it into a row so that msup
    // keeps two arguments. This opens that row in the expected text, and the next replacement
    // closes it after the ")" operator, just before the exponent 2.
    expected.replace(QStringLiteral("MsupNode(MoNode"), QStringLiteral("MsupNode(MrowNode(MoNode"));
    expected.replace(QStringLiteral("MoNode(\")\") MnNode(\"2\")"),
                     QStringLiteral("MoNode(\")\")) MnNode(\"2\")"));
    // The reader knows semantics only as an unknown element. As the numerator of a fraction it has
    // to remain one argument, so it is written as a row.
    expected.replace(QStringLiteral("UnknownNode(MiNode(\"s\"))"), QStringLiteral("MrowNode(MiNode(\"s\"))"));
    EXPECT_EQ(flatTree(reread.rootNode()), expected);
    // The first pass may change the form of a formula, but a second must change nothing more.
    EXPECT_EQ(reread.toMathML(), first);
    // The "mml" prefix bound to another namespace: nothing is recognised.
    MmlDocument foreign;
    QString other = first;
    // Only the namespace address is exchanged; prefix and element names stay, so recognition must
    // go by the namespace.
    other.replace(QLatin1String(MmlDocument::kMathMLNamespace), QStringLiteral("urn:not-mathml"));
    ASSERT_TRUE(foreign.setContent(other));
    EXPECT_EQ(mmltest::findAll(foreign.rootNode(), Mml::MfracNode).size(), 0);
    // The elements are still read, but as unknown nodes.
    EXPECT_GT(mmltest::findAll(foreign.rootNode(), Mml::UnknownNode).size(), 20);
}

TEST(QtMmlDocument, DumpLogsOneLinePerNode)
{
    QtMmlDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<math><mo>+</mo><mi>x</mi></math>")));
    MessageCapture log;
    document.dump();
    const QStringList lines = log.GetLines();
    // ASSERT, because the loop below indexes six lines. They are the outer row, the math element
    // shown as unknown, and an operator and an identifier with one text node each.
    ASSERT_EQ(lines.size(), 6);
    // Positions may be negative and sizes may not. The numbers are left open because they depend
    // on the fonts.
    const QString rect = QStringLiteral("\\[\\(-?\\d+, -?\\d+\\), \\d+x\\d+\\]");
    const QString common = QStringLiteral(" [0-9a-f]+ mr=") + rect + QStringLiteral(" pr=") + rect +
                           QStringLiteral(" dr=") + rect +
                           QStringLiteral(" ro=\\(-?\\d+, -?\\d+\\) str=[01]");
    // The indentation grows by two blanks for each level of the tree. The operator's line adds its
    // form and a text node's line adds the text.
    const QString expected[] = {
        QStringLiteral("^MrowNode") + common + QStringLiteral("$"),
        QStringLiteral("^  UnknownNode") + common + QStringLiteral("$"),
        QStringLiteral("^    MoNode") + common + QStringLiteral(" form=0$"),
        QStringLiteral("^      TextNode") + common + QStringLiteral(", text=\"\\+\"$"),
        QStringLiteral("^    MiNode") + common + QStringLiteral("$"),
        QStringLiteral("^      TextNode") + common + QStringLiteral(", text=\"x\"$"),
    };
    // The patterns are anchored at both ends, so an added or missing field in a line fails too.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(QRegularExpression(expected[i]).match(lines[i]).hasMatch()) << qPrintable(lines[i]);
}

TEST(QtMmlDocument, DumpOfAnEmptyDocumentLogsNothing)
{
    QtMmlDocument empty;
    MessageCapture quiet;
    empty.dump();
    EXPECT_TRUE(quiet.GetLines().isEmpty());
}

TEST(QtMmlDocument, LargeAndDeepInputFailsOrSucceedsCleanly)
{
    QtMmlDocument document;
    QString message;
    // Ten thousand nested rows must be refused with a message and not followed down until the
    // stack runs out.
    const QString deep = QStringLiteral("<math>") + QStringLiteral("<mrow>").repeated(10000) +
                         QStringLiteral("</mrow>").repeated(10000) + QStringLiteral("</math>");
    EXPECT_FALSE(document.setContent(deep, &message));
    EXPECT_FALSE(message.isEmpty());
    // About 10 MB: a few long texts among elements.
    const QString text = QStringLiteral("x").repeated(1000000);
    QString big = QStringLiteral("<math>");
    for (int i = 0; i < 10; ++i)
        big += QStringLiteral("<mtext>") + text + QStringLiteral("</mtext><mo>+</mo>");
    big += QStringLiteral("</math>");
    EXPECT_TRUE(document.setContent(big, &message)) << qPrintable(message);
    // The ten texts alone make 10,000,000 characters and the tags come on top, so a smaller result
    // would mean that text was lost.
    EXPECT_GT(document.toMathML().size(), 10000000);
}

} // namespace
