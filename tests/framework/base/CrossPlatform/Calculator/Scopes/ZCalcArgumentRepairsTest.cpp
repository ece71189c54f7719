/*
 * Checks the repairs made to the arguments of a parsed line: bringing the window of a smooth call
 * to a usable odd number, and adding the independent variable that an integral or derivative
 * lacks. Each case parses a text into a line of its own, runs one repair on it and then inspects
 * the changed tree.
 */
#include "Calculator/Scopes/ZCalcArgumentRepairs.h"

#include "Calculator/Tree/CalcNodeWalks.h"
#include "framework/base/CrossPlatform/Calculator/CalcScopeFixture.h"

using namespace calctest;

using ArgumentRepairsTest = ScopeFixture;

// An even 6 goes up to 7, 7.5 loses its fraction, -3 becomes 5 and 1000000 comes down to 999999.
// An odd window in range, such as 9, is left alone and reported as unchanged.
TEST_F(ArgumentRepairsTest, SmoothWindowsAreMadeOddAndKeptInRange)
{
    AddSource("x");
    const struct
    {
        const char* text;
        double window;
        bool changed;
    } cases[] = {
        {"smooth(6, [x])", 7, true},  {"smooth(7.5, [x])", 7, true},
        {"smooth(-3, [x])", 5, true}, {"smooth(1000000, [x])", 999999, true},
        {"smooth(9, [x])", 9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ZCalcScopedExpression line(document, Parse(c.text));
        EXPECT_EQ(ZCalcArgumentRepairs(line).NormalizeSmoothWindows(), c.changed);
        const CalcNode* window = line.GetRoot()->right.node->left.node;
        ASSERT_EQ(window->type, CalcNodeType::Number);
        EXPECT_EQ(window->left.number, c.window);
        if (c.changed)
            EXPECT_EQ(QByteArray(window->right.text), QByteArray::number(qlonglong(c.window)));
    }
}

// A call that is one argument short gains one: integral(h) ends with two, derivative(1, h) with
// three. The new name begins with the old one, h, and is also entered as a symbol in the document.
// A complete integral and other functions such as sin stay as they are.
TEST_F(ArgumentRepairsTest, AnIntegralOrDerivativeMissingItsIndependentGetsANumberedOne)
{
    ASSERT_EQ(Put(0, "h = 2"), 0);
    const struct
    {
        const char* text;
        bool changed;
        int arguments;
    } cases[] = {
        {"integral(h)", true, 2},
        {"derivative(1, h)", true, 3},
        {"integral(h, h)", false, 2},
        {"sin(h)", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ZCalcScopedExpression line(document, Parse(c.text));
        QStringList oldNames, newNames;
        EXPECT_EQ(ZCalcArgumentRepairs(line).AddMissingIndependentArguments(oldNames, newNames), c.changed);
        EXPECT_EQ(CountCallArguments(line.GetRoot()), c.arguments);
        if (c.changed) {
            EXPECT_EQ(oldNames, QStringList{QStringLiteral("h")});
            EXPECT_EQ(newNames.size(), 1);
            EXPECT_TRUE(newNames.value(0).startsWith(QStringLiteral("h")));
            EXPECT_NE(document->FindSymbol(newNames.value(0).toUtf8()), nullptr)
                << "made in the line's scope";
        } else {
            EXPECT_TRUE(oldNames.isEmpty());
        }
    }
    // The numbers go on from the first free one.
    ZCalcScopedExpression first(document, Parse("integral(h)"));
    // Both lines are alive together and ask for the same name, so the second must get a different
    // number.
    ZCalcScopedExpression second(document, Parse("integral(h)"));
    QStringList oldNames, firstNames, secondNames;
    ASSERT_TRUE(ZCalcArgumentRepairs(first).AddMissingIndependentArguments(oldNames, firstNames));
    ASSERT_TRUE(ZCalcArgumentRepairs(second).AddMissingIndependentArguments(oldNames, secondNames));
    EXPECT_NE(firstNames, secondNames);

    // Outside a scope nothing is named, so nothing changes.
    ZCalcScopedExpression loose(nullptr, Parse("integral(h)"));
    EXPECT_FALSE(ZCalcArgumentRepairs(loose).AddMissingIndependentArguments(oldNames, firstNames));
}
