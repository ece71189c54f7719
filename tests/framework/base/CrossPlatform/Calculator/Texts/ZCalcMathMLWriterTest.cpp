/*
 * Writes each expression as MathML twice, for the editor and for a document, and compares both
 * with exact texts. Parse puts the tree into the fixture whose formatter both writers use, so it
 * has to run first. The document's text is then searched for leftover white and checked as XML.
 */
#include "Calculator/Texts/ZCalcMathMLWriter.h"
#include "framework/base/CrossPlatform/Calculator/CalcWriterFixture.h"
#include "support/XmlWellFormed.h"

using MathMLWriterTest = calctest::WriterFixture;

// Undefined names and columns are white on the editor's dark formula, but not
// in a document's own MathML, which keeps the same elements otherwise.
TEST_F(MathMLWriterTest, ADocumentsOwnMathMLHasNoWhiteParts)
{
    const struct
    {
        const char* text;
        const char* editor;
        // Dropping the colour does not always drop the element: "2x" loses its mstyle elements,
        // while "x_1" keeps one without attributes.
        const char* document;
    } cases[] = {
        {"2x", "<mstyle color=\"white\"><mn>2</mn><mstyle color=\"white\"><mi>x</mi></mstyle></mstyle>",
         "<mn>2</mn><mi>x</mi>"},
        {"[V]*2",
         "<mfenced open=\"[\" close=\"]\" separators=\"\"><mi "
         "color=\"white\">V</mi></mfenced><mo>*</mo><mn>2</mn>",
         "<mfenced open=\"[\" close=\"]\" separators=\"\"><mi>V</mi></mfenced><mo>*</mo><mn>2</mn>"},
        {"x_1", "<mstyle color=\"white\"><msub><mi>x</mi><mn>1</mn></msub></mstyle>",
         "<mstyle><msub><mi>x</mi><mn>1</mn></msub></mstyle>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CalcNode* root = Parse(c.text);
        ASSERT_NE(root, nullptr);
        const QString editor = ZCalcMathMLWriter(*formatter, false).Write(root);
        const QString document = ZCalcMathMLWriter(*formatter, true).Write(root);
        EXPECT_EQ(editor.toStdString(), c.editor);
        EXPECT_EQ(document.toStdString(), c.document);
        EXPECT_EQ(document.indexOf(QStringLiteral("white")), -1);
        // The wrapper gives the fragment the single root element XML demands.
        EXPECT_TRUE(testsupport::IsWellFormedXml(QStringLiteral("<m>") + document + QStringLiteral("</m>")));
    }
}
