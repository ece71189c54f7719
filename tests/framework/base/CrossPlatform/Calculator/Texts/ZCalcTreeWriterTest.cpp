#include "Calculator/Texts/ZCalcTreeWriter.h"
#include "Calculator/Texts/ZCalcDisplayWriter.h"
#include "Calculator/Texts/ZCalcMathMLWriter.h"
#include "Calculator/Texts/ZCalcPostfixWriter.h"
#include "framework/base/CrossPlatform/Calculator/CalcWriterFixture.h"

using TreeWriterTest = calctest::WriterFixture;

// The pending pieces live on the writer's own stack: a deeply nested tree is
// written whole in every form, each leaf once, and a writer used twice starts
// afresh.
TEST_F(TreeWriterTest, DeepTreesAreWrittenWholeInEveryFormAndAWriterStartsAfreshEachTime)
{
    constexpr int kDepth = 3000;
    QByteArray text;
    for (int i = 0; i < kDepth; ++i)
        text += "(1+";
    text += "1";
    for (int i = 0; i < kDepth; ++i)
        text += ')';
    const CalcNode* root = Parse(text);
    ASSERT_NE(root, nullptr);

    ZCalcDisplayWriter display(*formatter, false);
    EXPECT_EQ(display.Write(root), QString::fromLatin1(text));
    EXPECT_EQ(display.Write(root), QString::fromLatin1(text)) << "a second text starts afresh";
    const QString postfix = ZCalcPostfixWriter(*formatter).Write(root);
    EXPECT_EQ(postfix.count(QStringLiteral("1 ")), kDepth + 1);
    EXPECT_EQ(postfix.count(QStringLiteral("+ ")), kDepth);
    const QString mathml = ZCalcMathMLWriter(*formatter, true).Write(root);
    EXPECT_EQ(mathml.count(QStringLiteral("<mn>1</mn>")), kDepth + 1);
    EXPECT_EQ(mathml.count(QStringLiteral("<mfenced")), kDepth);
}
