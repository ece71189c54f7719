/*
 * Checks how a single line is written to an Expression element and read back as a new expression.
 * Save fills the element with options, result id and tree; Read takes an element and returns an
 * expression without running the checks on it. Both work through a save and open helper, which the
 * fixture supplies, and the last test shows what happens without one.
 */
#include "Calculator/Scopes/ZCalcLineElement.h"

#include "Calculator/Checks/CalcCheckResult.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/CalcExpressionOptions.h"
#include "Calculator/Persistence/ZCalcSaveOpenHelper.h"
#include "framework/base/CrossPlatform/Calculator/CalcScopeFixture.h"

#include <QDomDocument>

using namespace calctest;

class LineElementTest : public ScopeFixture
{
protected:
    // The helper the document scope has while it is saved or loaded.
    ZCalcSaveOpenHelper& Helper()
    {
        // Made on first use and then kept, so the Save and Read of one test share the same helper.
        if (!helper)
            helper = std::make_unique<ZCalcSaveOpenHelper>(document, document->GetScope(), 1.1);
        return *helper;
    }

    std::unique_ptr<ZCalcSaveOpenHelper> helper;
};

TEST_F(LineElementTest, ALineComesBackWithItsOptionsResultAndTree)
{
    ASSERT_EQ(Put(0, "y = 2 * 3"), 0);
    ZCalcScopedExpression* line = document->GetLine(0);
    ASSERT_NE(line, nullptr);
    QDomDocument dom;
    QDomElement element = dom.createElement(QStringLiteral("Expression"));
    dom.appendChild(element);
    ZCalcLineElement(*line, &Helper()).Save(element);
    EXPECT_EQ(element.attribute(QStringLiteral("UsesDeg")), QStringLiteral("FALSE"));
    EXPECT_EQ(element.attribute(QStringLiteral("UsesDC")), QStringLiteral("FALSE"));
    EXPECT_EQ(element.attribute(QStringLiteral("UsesTM")), QStringLiteral("FALSE"));
    EXPECT_EQ(QUuid(element.attribute(QStringLiteral("EUID"))), line->GetEUID());
    EXPECT_FALSE(element.firstChildElement().isNull()) << "the tree";

    // The line itself has the option off, so a value of on can only come from the element. It also
    // shows that "1" is accepted although Save writes words such as FALSE.
    element.setAttribute(QStringLiteral("UsesDeg"), QStringLiteral("1"));
    const std::unique_ptr<ZCalcExpression> read = ZCalcLineElement(*line, &Helper()).Read(element);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetOptions().usesDeg) << "\"1\" reads as on";
    EXPECT_FALSE(read->GetOptions().usesTM);
    EXPECT_NE(read->GetRoot(), nullptr);
    EXPECT_EQ(read->GetCheckResult().status, CalcStatus::SyntaxError) << "read, not checked yet";
}

TEST_F(LineElementTest, AnElementWithoutATreeKeepsItsResultId)
{
    ZCalcScopedExpression* line = nullptr;
    ASSERT_EQ(Put(0, "1"), 0);
    line = document->GetLine(0);
    QDomDocument dom;
    QDomElement element = dom.createElement(QStringLiteral("Expression"));
    dom.appendChild(element);
    // The result's source is in the repository, as a document's is when it loads.
    const QUuid euid = AddSource("r")->GetEUID();
    element.setAttribute(QStringLiteral("EUID"), euid.toString());
    const std::unique_ptr<ZCalcExpression> read = ZCalcLineElement(*line, &Helper()).Read(element);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetRoot(), nullptr);
    // An element without a tree gets NoTree, unlike the unchecked line of the test above, which
    // has a tree and reads as SyntaxError.
    EXPECT_EQ(read->GetCheckResult().status, CalcStatus::NoTree);
    EXPECT_EQ(read->GetResultEuid(), euid);
}

// With a null helper Save leaves the element untouched, with neither attributes nor children, and
// Read returns null, so a caller has to test the pointer before using it.
TEST_F(LineElementTest, WithoutAHelperALineIsNeitherWrittenNorRead)
{
    ASSERT_EQ(Put(0, "y = 2"), 0);
    ZCalcScopedExpression& loose = *document->GetLine(0);
    QDomDocument dom;
    QDomElement element = dom.createElement(QStringLiteral("Expression"));
    dom.appendChild(element);
    ZCalcLineElement(loose, nullptr).Save(element);
    EXPECT_TRUE(element.attributes().isEmpty());
    EXPECT_FALSE(element.hasChildNodes());
    EXPECT_EQ(ZCalcLineElement(loose, nullptr).Read(element), nullptr);
}
