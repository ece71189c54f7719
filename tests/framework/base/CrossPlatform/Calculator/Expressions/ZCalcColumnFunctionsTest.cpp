// The column functions of a line: which nodes its bindings are made of, the
// one call it computes itself, the hidden expressions of the others and what
// releasing them gives back to the line.
#include "Calculator/Expressions/ZCalcColumnFunctions.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcInternalExpression.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "framework/base/CrossPlatform/Calculator/CalcSourceFixture.h"

#include <QRegularExpression>

#include <string>
#include <vector>

using namespace calctest;

namespace {

// A node the bindings are made of: a column reference by its symbol's name,
// a call by its function's name.
std::string BoundNodeText(const CalcNode* node)
{
    if (node->type == CalcNodeType::Transform)
        return node->left.transform ? node->left.transform->GetFunctionName().toStdString() : "?";
    return node->left.symbol ? node->left.symbol->name.toStdString() : "-";
}

std::string BoundText(const CalcPointerList<CalcNode>& bound)
{
    std::string text;
    for (const CalcNode* node : bound)
        text += (text.empty() ? "" : " ") + BoundNodeText(node);
    return text;
}

// Who was told of a hidden expression's changes, and how.
struct HiddenChangeLog : ZEventHandlerHost
{
    void OnChanged(ZCalculationSupport::ICalculationExpression&, ZExpressionChangedEventArgs& args)
    {
        kinds.push_back(args.GetKind());
        userActions.push_back(args.IsUserAction());
    }
    std::vector<int> kinds;
    std::vector<bool> userActions;
};

class ColumnFunctionsTest : public SourceFixture
{
protected:
    void SetUp() override
    {
        SourceFixture::SetUp();
        x = AddSource("x");
        y = AddSource("y");
    }
    // The line parsed and checked, its column functions counted afresh.
    ZCalcExpression* CheckedLine(const QByteArray& text)
    {
        ZCalcExpression* line = Line(text);
        EXPECT_TRUE(CalcCheckResult::IsStatusAcceptable(line->GetCheckResult().status)) << text.data();
        return line;
    }

    ZData::IDataSource* x = nullptr;
    ZData::IDataSource* y = nullptr;
};

TEST_F(ColumnFunctionsTest, ChoosesTheBoundNodesAndTheCallsThatNeedAHiddenColumn)
{
    const struct
    {
        const char* text;
        int count;
        bool single;
        int hidden;
        const char* bound;
    } cases[] = {
        {"[x] * 2 + [y]", 0, false, 0, "[x] [y]"},
        // The only call is the line's own: what it reads is bound.
        {"avg([x]) * 2", 1, true, 0, "[x]"},
        // Beside a column the call is read from its hidden column.
        {"avg([x]) + [y]", 1, false, 1, "avg [x] [y]"},
        {"avg([x]) + avg([y])", 2, false, 2, "avg [x] avg [y]"},
        // Only the call nested in the line's own gets a hidden column.
        {"avg(avg([x]))", 2, true, 1, "avg [x]"},
        // Several calls each get one, down to the nested ones.
        {"avg(avg([x]) + 1) + avg([y])", 3, false, 3, "avg avg [x] avg [y]"},
    };
    for (const auto& c : cases) {
        ZCalcExpression* line = CheckedLine(c.text);
        ZCalcColumnFunctions functions(*line);
        functions.Count(line->GetRoot(), false);
        EXPECT_EQ(functions.GetCount(), c.count) << c.text;
        CalcPointerList<CalcNode> bound;
        functions.ChooseBoundNodes(line->GetRoot(), line->GetMeasurements(), QStringLiteral("s"), bound);
        EXPECT_EQ(BoundText(bound), c.bound) << c.text;
        EXPECT_EQ(functions.GetHiddenCount(), c.hidden) << c.text;
        EXPECT_EQ(functions.GetSingle() != nullptr, c.single) << c.text;
        EXPECT_EQ(functions.GetTransform() != nullptr, c.single) << c.text;
        if (c.single) {
            // The single transform is the outermost call of the tree.
            CalcPointerList<CalcNode> outer;
            CollectMeasurementsAndTransforms(line->GetRoot(), outer);
            EXPECT_EQ(functions.GetSingle(), outer.At(0)) << c.text;
        }
        const QRegularExpression name(QStringLiteral("^internal_s_avg_[0-9a-f]+$"));
        for (int i = 0; i < functions.GetHiddenCount(); ++i) {
            ZCalcInternalExpression* hidden = functions.GetHidden(i);
            ZData::IDataSource* source = CalcSourceFind(hidden->GetResultEuid());
            ASSERT_NE(source, nullptr) << c.text;
            EXPECT_TRUE(source->IsHidden()) << c.text;
            EXPECT_TRUE(name.match(source->GetLongName()).hasMatch()) << source->GetLongName().toStdString();
            // The line's call names the hidden column that computes it.
            EXPECT_EQ(hidden->GetOwnerNode()->left.transform->GetSourceEuid(), hidden->GetResultEuid());
            EXPECT_EQ(hidden->GetOwner(), line);
        }
        EXPECT_EQ(functions.GetHidden(-1), nullptr);
        EXPECT_EQ(functions.GetHidden(functions.GetHiddenCount()), nullptr);
    }
}

TEST_F(ColumnFunctionsTest, ReleasingGivesTheCallsBackAndDeletesTheHiddenSources)
{
    ZCalcExpression* line = CheckedLine("avg([x]) + avg([y])");
    CalcPointerList<CalcNode> calls;
    CollectNodesOfType(line->GetRoot(), CalcNodeType::Transform, -1, calls);
    ASSERT_EQ(calls.Count(), 2);
    QList<QUuid> hiddenSources;
    {
        ZCalcColumnFunctions functions(*line);
        functions.Count(line->GetRoot(), false);
        CalcPointerList<CalcNode> bound;
        functions.ChooseBoundNodes(line->GetRoot(), line->GetMeasurements(), QStringLiteral("s"), bound);
        ASSERT_EQ(functions.GetHiddenCount(), 2);
        for (int i = 0; i < 2; ++i)
            hiddenSources << functions.GetHidden(i)->GetResultEuid();

        functions.ReleaseHidden();
        EXPECT_EQ(functions.GetHiddenCount(), 0);
        for (const CalcNode* call : calls)
            EXPECT_TRUE(call->left.transform->GetSourceEuid().isNull());
        for (const QUuid& euid : hiddenSources) {
            EXPECT_EQ(Repository().FindDataSource(euid), nullptr);
            EXPECT_EQ(Repository().FindDeletedDataSource(euid), nullptr) << "kept for undo";
        }

        // Made again, they go with the object.
        hiddenSources.clear();
        bound.Clear();
        functions.ChooseBoundNodes(line->GetRoot(), line->GetMeasurements(), QStringLiteral("s"), bound);
        ASSERT_EQ(functions.GetHiddenCount(), 2);
        for (int i = 0; i < 2; ++i)
            hiddenSources << functions.GetHidden(i)->GetResultEuid();
    }
    for (const CalcNode* call : calls)
        EXPECT_TRUE(call->left.transform->GetSourceEuid().isNull());
    for (const QUuid& euid : hiddenSources)
        EXPECT_EQ(Repository().FindDataSource(euid), nullptr);
}

TEST_F(ColumnFunctionsTest, SymbolChangesAndTheAngleModeReachTheHiddenExpressions)
{
    ZCalcExpression* line = CheckedLine("avg([x]) + avg([y])");
    ZCalcColumnFunctions functions(*line);
    functions.Count(line->GetRoot(), false);
    CalcPointerList<CalcNode> bound;
    functions.ChooseBoundNodes(line->GetRoot(), line->GetMeasurements(), QStringLiteral("s"), bound);
    ASSERT_EQ(functions.GetHiddenCount(), 2);
    CalcSymbol* xSymbol = manager->FindSymbol("[x]");
    CalcSymbol* ySymbol = manager->FindSymbol("[y]");
    ASSERT_NE(xSymbol, nullptr);
    ASSERT_NE(ySymbol, nullptr);

    // Only a hidden expression that read the symbol reports a change.
    CalcSymbol unused(QByteArrayLiteral("unused"));
    EXPECT_FALSE(functions.ReplaceSymbol(&unused, ySymbol));
    EXPECT_TRUE(functions.ReplaceSymbol(xSymbol, ySymbol));
    EXPECT_FALSE(functions.ReplaceSymbol(xSymbol, ySymbol)) << "nothing reads x any more";

    // A new angle mode is told to whoever follows a hidden expression.
    HiddenChangeLog log;
    ZCalcInternalExpression* followed = functions.GetHidden(1);
    followed->ExpressionChanged.AddHandler(MakeDelegate(&log, &HiddenChangeLog::OnChanged));
    functions.SetAngleMode(true, true, true);
    EXPECT_EQ(log.kinds, std::vector<int>{ZExpressionChangedEventArgs::OptionsChanged});
    EXPECT_EQ(log.userActions, std::vector<bool>{true});
    EXPECT_NE(functions.GetHidden(0)->GetEvaluator(), nullptr);
    ASSERT_NE(followed->GetEvaluator(), nullptr);
}

} // namespace
