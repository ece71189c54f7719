#include "Calculator/Texts/ZCalcDisplayWriter.h"
#include "Calculator/Tree/CalcNode.h"
#include "framework/base/CrossPlatform/Calculator/CalcWriterFixture.h"

using DisplayWriterTest = calctest::WriterFixture;

// The writer writes any node of the tree: a part comes out as typed, with the
// user's blanks, and rich text escapes and spaces it without the outer span
// the formatter adds around a whole text.
TEST_F(DisplayWriterTest, APartOfTheTreeReadsAsTypedPlainAndRich)
{
    const CalcNode* root = Parse("y =  a <  2 * [V]");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->type, CalcNodeType::Assignment);
    const CalcNode* right = root->right.node;
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(ZCalcDisplayWriter(*formatter, false).Write(right), QStringLiteral("  a <  2 * [V]"));
    EXPECT_EQ(
        ZCalcDisplayWriter(*formatter, true).Write(right),
        QStringLiteral("&nbsp;&nbsp;a&nbsp;&lt;&nbsp;&nbsp;2&nbsp;*&nbsp;[<span style=\"color:#000000;\">V"
                       "</span>]"));
    EXPECT_EQ(ZCalcDisplayWriter(*formatter, false).Write(root), QStringLiteral("y =  a <  2 * [V]"));
}

TEST_F(DisplayWriterTest, ANodeInErrorIsRedInRichTextOnly)
{
    const CalcNode* root = Parse("max(1,)");
    ASSERT_NE(root, nullptr);
    const QString rich = ZCalcDisplayWriter(*formatter, true).Write(root);
    EXPECT_TRUE(rich.contains(QStringLiteral("<span style=\"color:#ff0000;\">"))) << qPrintable(rich);
    const QString plain = ZCalcDisplayWriter(*formatter, false).Write(root);
    EXPECT_FALSE(plain.contains(QStringLiteral("<span"))) << qPrintable(plain);
    EXPECT_TRUE(plain.startsWith(QStringLiteral("max("))) << qPrintable(plain);
}
