/*
 * Tests a single line of a calculation scope, first with neither scope nor expression, then as
 * part of the document, then wrapped around a parsed expression. For the events, a log object is
 * attached to a document line, and edits to that line and to the one it reads drive the handlers.
 * The handlers must be in place before the edits, since the log knows only what it was told. The
 * smoothing test changes the parsed tree in place and reads the window node back.
 */
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "framework/base/CrossPlatform/Calculator/CalcScopeFixture.h"

using namespace calctest;

namespace {

// Keeps what the handlers receive in order of arrival, so that a test can ask for the latest entry
// or search them all. The scope starts at -1 to show whether a removal was reported.
struct EventLog : ZEventHandlerHost
{
    void OnChanged(ZCalculationSupport::ICalculationExpression&, ZExpressionChangedEventArgs& args)
    {
        changed.push_back(args.GetKind());
    }
    void OnValue(ZCalculationSupport::ICalculationExpression&,
                 ZImmediateCalculationValueChangedEventArgs& args)
    {
        values.push_back({args.GetOldValue().GetRawValue(), args.GetNewValue().GetRawValue()});
    }
    void OnRemoved(ZCalcParserLib::ICalculationExpressionAccess&, ZExpressionRemovedEventArgs& args)
    {
        removed.push_back(args.GetResultEUID());
        removedScope = args.GetScope();
    }
    std::vector<int> changed;
    std::vector<std::pair<double, double>> values;
    std::vector<QUuid> removed;
    int removedScope = -1;
};

} // namespace

using ScopedExpressionTest = ScopeFixture;

TEST(ScopedExpression, AnEmptyLineAnswersNeutrally)
{
    ZCalcScopedExpression line(nullptr, nullptr);
    // With no expression to ask, the line answers with fixed codes, a zero value, a null EUID and
    // index -1.
    EXPECT_EQ(line.GetStatus(), 3);
    EXPECT_EQ(line.GetResultCategory(), 10);
    EXPECT_EQ(line.GetValue(), 0.0);
    EXPECT_TRUE(line.GetEUID().isNull());
    CalcPoint point;
    EXPECT_EQ(line.EvaluateAt(QUuid(), 0, nullptr, false, point), 2);
    EXPECT_FALSE(line.IsValid(true));
    int scope = -1;
    EXPECT_EQ(line.GetIndex(scope), -1);
}

TEST_F(ScopedExpressionTest, TheFourEvents)
{
    ASSERT_EQ(Put(0, "a = 2"), 0);
    ASSERT_EQ(Put(1, "b = a * 3"), 0);
    // This pointer is used across the later edits: a new expression is placed into the same line
    // object, so the handlers attached here go on receiving its events.
    ZCalcScopedExpression* b = document->GetLine(1);
    const QUuid single = b->GetEUID();
    ASSERT_FALSE(single.isNull());
    EventLog log;
    b->ExpressionChanged.AddHandler(MakeDelegate(&log, &EventLog::OnChanged));
    b->ImmediateCalculationValueChanged.AddHandler(MakeDelegate(&log, &EventLog::OnValue));
    b->ExpressionRemoved.AddHandler(MakeDelegate(&log, &EventLog::OnRemoved));

    // A new value of a: b computes again and tells its immediate calculation.
    ASSERT_EQ(Put(0, "a = 4"), 0);
    ASSERT_FALSE(log.values.empty());
    // b was 2 * 3 = 6 and becomes 4 * 3 = 12; the event carries both values.
    EXPECT_EQ(log.values.back(), std::make_pair(6.0, 12.0));

    // Options: kind 4.
    CalcExpressionOptions options = *b->GetFlags();
    options.usesTM = true;
    // Starting from true shows that the call itself wrote the false: the option changed, the value
    // did not.
    bool valueChanged = true;
    EXPECT_TRUE(b->SetOptionFlags(options, true, valueChanged));
    EXPECT_FALSE(valueChanged);
    ASSERT_FALSE(log.changed.empty());
    EXPECT_EQ(log.changed.back(), ZExpressionChangedEventArgs::OptionsChanged);

    // A new expression on the line: kind 0.
    ASSERT_EQ(Put(1, "b = a * 5"), 0);
    // The whole log is searched because other kinds of change may follow the replacement.
    EXPECT_NE(std::find(log.changed.begin(), log.changed.end(), ZExpressionChangedEventArgs::Replaced),
              log.changed.end());

    // Removal reports the EUID the line had.
    const QUuid euid = b->GetEUID();
    ASSERT_EQ(document->GetExpressionCount(), 2);
    // Taking the handler off and adding it again leaves one registration, which is why a single
    // removal entry is expected below.
    b->ExpressionRemoved.RemoveHandler(MakeDelegate(&log, &EventLog::OnRemoved));
    b->ExpressionRemoved.AddHandler(MakeDelegate(&log, &EventLog::OnRemoved));
    b->ExpressionChanged.RemoveHandler(MakeDelegate(&log, &EventLog::OnChanged));
    b->ImmediateCalculationValueChanged.RemoveHandler(MakeDelegate(&log, &EventLog::OnValue));
    EXPECT_TRUE(document->RemoveExpression(1, true, nullptr));
    ASSERT_EQ(log.removed.size(), 1u);
    EXPECT_EQ(log.removed[0], euid);
    EXPECT_EQ(log.removedScope, 1);
}

TEST_F(ScopedExpressionTest, SmoothWindowsBecomeOddWindowsFromFiveTo999999)
{
    AddSource("x");
    // An even window goes up to the next odd number, 10 to 11; one below five becomes 5, and
    // 2000000 is cut to 999999. A window of 7 already fits, so the call reports no change.
    const struct
    {
        const char* text;
        double window;
        bool changed;
    } cases[] = {
        {"smooth(4, [x])", 5, true},  {"smooth(10, [x])", 11, true}, {"smooth(2000000, [x])", 999999, true},
        {"smooth(7, [x])", 7, false}, {"smooth(1, [x])", 5, true},
    };
    for (const auto& c : cases) {
        ZCalcExpression* expression = Parse(c.text);
        ZCalcScopedExpression line(document, expression);
        EXPECT_EQ(line.NormalizeSmoothWindows(), c.changed) << c.text;
        // The root's right side holds the arguments, and the left of that node is the first one,
        // the window.
        const CalcNode* window = line.GetRoot()->right.node->left.node;
        ASSERT_EQ(window->type, CalcNodeType::Number) << c.text;
        EXPECT_EQ(window->left.number, c.window) << c.text;
        // The node keeps its number as text too, and both must change together. The cast gives
        // plain digits without a fraction.
        EXPECT_EQ(QByteArray(window->right.text), QByteArray::number(qlonglong(c.window))) << c.text;
    }
    // A window given by a name is left alone.
    ASSERT_EQ(Put(0, "w = 4"), 0);
    // The name stands for 4, which would become 5 if written as a number, but the window node is a
    // name here and nothing is rewritten.
    ZCalcScopedExpression named(document, Parse("smooth(w, [x])"));
    EXPECT_FALSE(named.NormalizeSmoothWindows());
}
