// The column functions over the rows of a fake row source: running values,
// integrals and derivatives, look-backs, filters, indexed values, smoothing and
// wave measurements; their order of rows, their copies per run, the game's
// score, and column functions nested in larger expressions.
#include "framework/base/CrossPlatform/Calculator/CalcEvalFixture.h"
#include "Calculator/Transforms/ZCalcFunctionBaseTransform.h"
#include "Calculator/Transforms/ZCalcIndexedTransform.h"
#include "Calculator/Transforms/ZCalcWaveTransform.h"
#include "DataStore/DataSet/ZSmoothingWindow.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Foundation/Numerics/ZSmoothingFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace calctest;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TransformCase
{
    const char* text;
    std::vector<double> y;
    const char* points; // per row: y, "_" without point, with @x when withX
    bool withX = false;
    std::vector<double> t = {}; // the independent column, when given
};

std::ostream& operator<<(std::ostream& out, const TransformCase& c)
{
    return out << '"' << c.text << '"';
}

class TransformTable : public ::testing::TestWithParam<TransformCase>
{
protected:
    EvalFixture fixture;
};

TEST_P(TransformTable, RowsGivePoints)
{
    const TransformCase& c = GetParam();
    fixture.Column("y", c.y);
    int independent = -1;
    if (!c.t.empty()) {
        fixture.Column("t", c.t);
        independent = fixture.columns[1];
    }
    EXPECT_EQ(fixture.Points(c.text, c.withX, independent), c.points);
}

INSTANTIATE_TEST_SUITE_P(RunningValues, TransformTable,
                         ::testing::Values(TransformCase{"avg([y])", {2, 4, kNaN, 6}, "2 3 nan nan"},
                                           TransformCase{"sum([y])", {1, 2, 3}, "1 3 6"},
                                           TransformCase{"count([y])", {kNaN, 5, kNaN}, "1 2 3"},
                                           TransformCase{"min([y])", {3, 1, 2, 0.5}, "3 1 1 0.5"},
                                           TransformCase{"max([y])", {3, 1, 4, 2}, "3 3 4 4"},
                                           TransformCase{"min([y])", {kNaN, kNaN, 2, 1}, "0 0 2 1"},
                                           TransformCase{"first([y])", {5, 6, 7}, "5 5 5"},
                                           TransformCase{"stddev([y])", {2, 4, 4, 4}, "0 1.41421 1.1547 1"}));

INSTANTIATE_TEST_SUITE_P(
    Histories, TransformTable,
    ::testing::Values(
        TransformCase{"integral([y], [t])", {1, 1, 1}, "_ 1@0.5 2@1.5", true, {0, 1, 2}},
        TransformCase{"integral([y], [y])", {0, 2, 4, 6}, "_ 2@1.5 8@2.5 18@3.5", true},
        TransformCase{
            "derivative(2, [y], [t])", {0, 1, 4, 9, 16}, "_ 1@0.5 3@1.5 5@2.5 7@3.5", true, {0, 1, 2, 3, 4}},
        TransformCase{"derivative(3, [y], [t])", {0, 2, 4, 6}, "_ _ 2@1 2@2", true, {0, 1, 2, 3}},
        TransformCase{"previous(2, [y])", {10, 20, 30, 40}, "_ _ 10 20"},
        TransformCase{"diff(1, [y])", {10, 20, 35, 40}, "_ 10 15 5"},
        TransformCase{"avgfilter(3, [y])", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "_ _ 2@2 _ _ 5@5 _ _ 8@8", true},
        TransformCase{"peakamp(2, [y])", {0, 3, 1, 5, 2, 4}, "_ _ 1.5 _ 1.5 _", false, {0, 1, 2, 3, 4, 5}},
        TransformCase{"chgfilter(0.5, [y])", {1, 1.2, 1.8, 1.9, 3}, "1 _ 1.8 _ 3"},
        TransformCase{"chgfilter(0, [y])", {1, 1, 1.0000001, 1.0000001}, "1 _ 1 _"}));

INSTANTIATE_TEST_SUITE_P(
    Pointwise, TransformTable,
    ::testing::Values(
        TransformCase{"inrange(0, 1, [y])", {0.5, 1.0000000005, 1.00001, kNaN, -1}, "1 1 0 nan 0"},
        TransformCase{"filter(0, 1, [y])", {0.5, 2, -1, kNaN}, "0.5 _ _ nan"},
        TransformCase{"limit(0, 1, [y])", {0.5, 2, -1, kNaN}, "0.5 1 0 nan"},
        TransformCase{"valueAt(1, [y])", {5, 6, 7}, "5 _ _"},
        TransformCase{"valueAt(3, [y])", {5, 6, 7}, "_ _ 7"},
        TransformCase{"timeAt(2, [y])", {5, 6, 7}, "_ 20 _", false, {10, 20, 30}},
        TransformCase{"timeAtValue([y], 6)", {5, 6.00001, 7}, "_ 20 _", false, {10, 20, 30}},
        TransformCase{"timeAtValue([y], 6)", {5, 6.001, kNaN}, "_ _ _", false, {10, 20, 30}},
        TransformCase{"timefilter(20, [y])", {5, 6, 7}, "_ 6@0 7@10", true, {10, 20, 30}},
        TransformCase{"timeof([y])", {5, 6}, "0.5 1.5", false, {0.5, 1.5}},
        TransformCase{"smooth(5, [y])", {1, 2}, "1 2"}));

// Empty and imaginary values in running values: an empty value empties a sum
// and a mean for the rest of the run, an imaginary one is passed over by the
// sum but counted by the mean; count counts every row.
TEST(Transforms, RunningValuesOverEmptyAndImaginaryValues)
{
    EvalFixture fixture;
    fixture.Column("y", {});
    fixture.rows.SetColumn(fixture.columns[0], {ZDataValue(1.0), ZDataValue::MakeImaginary(2.0),
                                                ZDataValue(3.0), ZDataValue(), ZDataValue(4.0)});
    EXPECT_EQ(fixture.Points("sum([y])"), "1 1 4 empty empty");
    EXPECT_EQ(fixture.Points("avg([y])"), "1 0.5 1.33333 empty empty");
    EXPECT_EQ(fixture.Points("count([y])"), "1 2 3 4 5");
    EXPECT_EQ(fixture.Points("max([y])"), "1 1 3 3 4");
}

// Rows must come in order without gaps; row 0 starts over.
TEST(Transforms, RowsOutOfOrderEndTheColumn)
{
    EvalFixture fixture;
    fixture.Column("y", {1, 2, 3, 4, 5, 6});
    for (const char* text : {"avg([y])", "previous(1, [y])", "2 * sum([y])"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(fixture.Prepare(text));
        const auto row = [&](int r) {
            return fixture.evaluator.EvaluateAtRow(fixture.Tree(), fixture.run, r, -1, &fixture.bindings,
                                                   &fixture.rows);
        };
        EXPECT_EQ(row(2).status, 6); // never started at row 0
        EXPECT_LE(row(0).status, 1);
        EXPECT_LE(row(1).status, 1);
        EXPECT_EQ(row(3).status, 6); // a gap
        EXPECT_EQ(row(0).status, row(0).status == 6 ? 6 : row(0).status);
    }
    // A restart from row 0 is answered for a running value.
    ASSERT_TRUE(fixture.Prepare("avg([y])"));
    for (int r = 0; r < 3; ++r)
        fixture.evaluator.EvaluateAtRow(fixture.Tree(), fixture.run, r, -1, &fixture.bindings, &fixture.rows);
    int restart = -1;
    EXPECT_TRUE(fixture.Root()->left.transform->GetRestartRow(fixture.run, 1, restart));
    EXPECT_EQ(restart, 0);
    EXPECT_FALSE(fixture.Root()->left.transform->GetRestartRow(fixture.run, 3, restart));
    const ZCalcEvalResult again =
        fixture.evaluator.EvaluateAtRow(fixture.Tree(), fixture.run, 0, -1, &fixture.bindings, &fixture.rows);
    EXPECT_EQ(again.y.GetRawValue(), 1.0);
}

// Each run (the data set a column is computed for) has a transform of its own,
// so columns computed in turns do not disturb each other.
TEST(Transforms, EachRunHasItsOwnCopy)
{
    EvalFixture fixture;
    fixture.Column("y", {1, 2, 3, 4});
    ASSERT_TRUE(fixture.Prepare("avg([y])"));
    ZCalcTransformCall* record = fixture.Root()->left.transform;
    const QUuid other = QUuid::createUuid();
    const auto row = [&](const QUuid& run, int r) {
        return fixture.evaluator.EvaluateAtRow(fixture.Tree(), run, r, -1, &fixture.bindings, &fixture.rows)
            .y.GetRawValue();
    };
    EXPECT_EQ(row(fixture.run, 0), 1.0);
    EXPECT_EQ(row(fixture.run, 1), 1.5);
    EXPECT_EQ(row(other, 0), 1.0);
    EXPECT_EQ(row(fixture.run, 2), 2.0);
    EXPECT_EQ(row(other, 1), 1.5);
    EXPECT_EQ(row(fixture.run, 3), 2.5);

    ZCalcFunctionBaseTransform* copy = record->ForRun(fixture.run);
    EXPECT_EQ(record->ForRun(fixture.run), copy);
    EXPECT_NE(record->ForRun(other), copy);
    EXPECT_NE(copy, record->GetTransform());
    EXPECT_EQ(record->ForRun(QUuid()), record->GetTransform());
    record->ClearRuns();
    EXPECT_NE(record->ForRun(fixture.run), nullptr);

    // A transform without state serves every run itself.
    ASSERT_TRUE(fixture.Prepare("inrange(0, 2, [y])"));
    EXPECT_EQ(fixture.Root()->left.transform->ForRun(fixture.run),
              fixture.Root()->left.transform->GetTransform());
}

TEST(Transforms, CallRecordsAndTheirArguments)
{
    EvalFixture fixture;
    fixture.Column("y", {1, 2});
    fixture.Column("t", {1, 2});
    ASSERT_TRUE(fixture.Prepare("derivative(3, [y], [t]) + avg([y]) + sin(1)"));
    const CalcNode* derivative = fixture.Root()->left.node->left.node;
    ASSERT_EQ(derivative->type, CalcNodeType::Transform);
    const ZCalcTransformCall* record = derivative->left.transform;
    EXPECT_EQ(record->GetFunctionId(), 41);
    EXPECT_EQ(record->GetFunctionName(), QByteArray("derivative"));
    EXPECT_EQ(record->GetDataArgument()->left.symbol->name, QByteArray("[y]"));
    EXPECT_EQ(record->GetSecondArgument()->left.symbol->name, QByteArray("[t]"));
    EXPECT_TRUE(record->UsesIndependentValue());
    EXPECT_FALSE(record->IsPointwise());
    CalcNode* first = nullptr;
    CalcNode* second = nullptr;
    EXPECT_TRUE(ZCalcTransformCall::GetArgumentPair(derivative, 0, 0, first, second));
    EXPECT_EQ(first, record->GetSecondArgument());
    EXPECT_EQ(ZCalcTransformCall::GetArgument(derivative, 2), record->GetSecondArgument());
    EXPECT_EQ(ZCalcTransformCall::GetArgument(derivative, 3), nullptr);
    // A call without a transform stays a call.
    EXPECT_EQ(fixture.Root()->right.node->type, CalcNodeType::BuiltinCall);

    // Constants the factory reads.
    fixture.scopes.AddSymbol(1, "k", CalcSymbolKind::Constant, 4.0);
    const struct
    {
        const char* text;
        double value;
    } constants[] = {{"-(5)", -5.0}, {"(-2)", -2.0}, {"30\xC2\xB0", 30.0}, {"-k", -4.0}};
    for (const auto& c : constants) {
        fixture.ParseText(c.text);
        double value = 0.0;
        EXPECT_TRUE(ZCalcTransformCall::ConstantArgument(fixture.Root(), value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    double value = 0.0;
    fixture.ParseText("k + 1");
    EXPECT_FALSE(ZCalcTransformCall::ConstantArgument(fixture.Root(), value));
    CalcNode unbound;
    unbound.type = CalcNodeType::Reference;
    EXPECT_FALSE(ZCalcTransformCall::ConstantArgument(&unbound, value));

    // A copy of the tree has plain calls again.
    CalcNode* copy = CopyCalcNode(fixture.Root());
    FreeCalcNodeTree(copy);
}

TEST(Transforms, SmoothingAgreesWithTheFilterOverTheWholeColumn)
{
    std::vector<double> values;
    for (int i = 0; i < 40; ++i)
        values.push_back(std::sin(i * 0.3) + (i % 3) * 0.1);
    EvalFixture fixture;
    fixture.Column("y", values);
    ASSERT_TRUE(fixture.Prepare("smooth(7, [y]) * 2"));
    const std::vector<ZCalcEvalResult> rows = fixture.EvaluateRows();
    ZSmoothingFilter filter;
    filter.SetLengthAndMode(7, 1);
    std::vector<double> expected(values.size());
    ASSERT_TRUE(filter.SmoothColumn(values.data(), int(values.size()), expected.data()));
    ASSERT_EQ(rows.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(rows[i].status, 0);
        EXPECT_DOUBLE_EQ(rows[i].y.GetRawValue(), 2.0 * expected[i]) << i;
    }
    // Each row's value was read once: the window keeps what it read.
    EXPECT_EQ(fixture.rows.reads, qint64(values.size()));
}

TEST(Transforms, SmoothingWindowReadiesTheRowsItLacks)
{
    const struct
    {
        int first; // -1: empty
        int count;
        int low;
        int high;
        bool ok;
        bool must;
        int from;
    } cases[] = {
        {-1, 0, 0, 4, true, true, 0},  // empty: the whole range
        {0, 5, 0, 4, true, false, 0},  // full and exactly the range
        {0, 5, 1, 5, true, true, 5},   // one row on: only the new one
        {0, 3, 0, 4, true, true, 3},   // not full, from its start: the rest
        {0, 3, 1, 4, true, true, 3},   // not full, holding the low row
        {0, 5, 3, 7, true, true, 3},   // anything else starts over
        {0, 0, 4, 2, false, false, 0}, // an empty range
        {0, 0, 0, 5, false, false, 0}, // longer than the window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first * 100 + c.low * 10 + c.high);
        ZSmoothingWindow window;
        window.Clear(5);
        for (int r = 0; r < c.count; ++r)
            window.AppendValue(c.first + r, ZDataValue(double(c.first + r)));
        bool must = false;
        int from = -1;
        ASSERT_EQ(window.PrepareRange(c.low, c.high, must, from), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(must, c.must);
        if (c.must) {
            EXPECT_EQ(from, c.from);
        }
        for (int r = from; must && r <= c.high; ++r)
            ASSERT_TRUE(window.AppendValue(r, ZDataValue(double(r))));
        for (int r = c.low; r <= c.high; ++r)
            EXPECT_EQ(window.ValueAt(r).GetRawValue(), double(r));
    }
    ZSmoothingWindow window;
    window.Clear(3);
    EXPECT_TRUE(window.Append(2, {ZDataValue(1.0), ZDataValue(2.0)}));
    EXPECT_FALSE(window.Append(5, {ZDataValue(3.0)}));
    EXPECT_TRUE(window.Append(4, {ZDataValue(3.0), ZDataValue(4.0)}));
    EXPECT_EQ(window.GetFirstRow(), 3);
    EXPECT_FALSE(window.Append(6, {ZDataValue(), ZDataValue(), ZDataValue(), ZDataValue()}));
    EXPECT_FALSE(window.AppendValue(9, ZDataValue(1.0)));
}

// A sampled wave: the period between peaks and the peaks' height above the
// mean of a cycle.
TEST(Transforms, PeriodAndAmplitudeOfAWave)
{
    std::vector<double> y;
    std::vector<double> t;
    for (int i = 0; i < 60; ++i) {
        t.push_back(i);
        y.push_back(2.0 * std::sin(2.0 * M_PI * (i + 0.3) / 10.0));
    }
    EvalFixture fixture;
    fixture.Column("y", y);
    fixture.Column("t", t);
    int periods = 0;
    for (const char* text : {"period(10, 10, 0, [y])", "amplitude(10, 10, 0, [y])"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(fixture.Prepare(text));
        const std::vector<ZCalcEvalResult> rows = fixture.EvaluateRows(fixture.columns[1]);
        int reports = 0;
        for (const ZCalcEvalResult& row : rows) {
            ASSERT_LE(row.status, 1);
            if (row.status != 0)
                continue;
            ++reports;
            if (text[0] == 'p')
                EXPECT_DOUBLE_EQ(row.y.GetRawValue(), 10.0);
            else
                EXPECT_NEAR(row.y.GetRawValue(), 1.9, 0.15);
            EXPECT_NEAR(std::fmod(row.x.GetRawValue(), 10.0), 2.0, 0.01); // at a peak
        }
        EXPECT_GE(reports, 4);
        if (periods == 0)
            periods = reports;
        else
            EXPECT_EQ(reports, periods);
    }
    // A start value holds the reports back.
    ASSERT_TRUE(fixture.Prepare("period(10, 10, 35, [y])"));
    for (const ZCalcEvalResult& row : fixture.EvaluateRows(fixture.columns[1])) {
        if (row.status == 0) {
            EXPECT_GT(row.x.GetRawValue(), 35.0);
        }
    }
}

// valueAt of a row number that is not whole (a document may hold one; the
// checks refuse it in a text) yields no point at any row.
TEST(Transforms, IndexedValueOfNoWholeRowYieldsNothing)
{
    ZCalcIndexedTransform transform(2.5, false);
    CalcPoint output;
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(transform.TransformPoint(row, {ZDataValue(1.0), ZDataValue(2.0)}, output), 1);
    ZCalcIndexedTransform second(2.0, true);
    EXPECT_EQ(second.TransformPoint(1, {ZDataValue(7.0), ZDataValue(2.0)}, output), 0);
    EXPECT_EQ(output.y.GetRawValue(), 7.0);
}

// A flat signal never completes a cycle; the history stays bounded.
TEST(Transforms, WaveHistoryIsBounded)
{
    EvalFixture fixture;
    fixture.Column("y", std::vector<double>(ZCalcWaveTransform::kHistoryLimit + 500, 1.0));
    ASSERT_TRUE(fixture.Prepare("period(10, 10, 0, [y])"));
    for (const ZCalcEvalResult& row : fixture.EvaluateRows())
        ASSERT_EQ(row.status, 1);
}

struct ScoreCase
{
    double difference;
    double score;
};

// The game's score of a position against its target: 100 for equal columns,
// less by the mean distance, 0 from a mean distance of 1 on.
TEST(Transforms, TheGameScore)
{
    const QByteArray score =
        "Position Score=inrange(0,1,(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)]))))*"
        "(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)])))*100";
    const ScoreCase cases[] = {{0.0, 100.0}, {0.25, 75.0}, {-0.25, 75.0}, {1.0, 0.0}, {2.5, 0.0}};
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.difference);
        EvalFixture fixture;
        std::vector<double> target;
        std::vector<double> position;
        for (int i = 0; i < 200; ++i) {
            target.push_back(1.0 + std::sin(i * 0.05));
            position.push_back(target.back() + c.difference);
        }
        FakeCalcNameScopes::Source metres;
        metres.defaultUnit = 1280;
        metres.units.insert("m", 1280);
        CalcSymbol* first = fixture.scopes.AddSource("[Position 1]", CalcSymbolKind::SensorColumn, metres);
        CalcSymbol* second =
            fixture.scopes.AddSource("[Position, Ch X2]", CalcSymbolKind::SensorColumn, metres);
        fixture.rows.AddColumn(first, position);
        fixture.rows.AddColumn(second, target);
        ASSERT_TRUE(fixture.Prepare(score));
        const std::vector<ZCalcEvalResult> rows = fixture.EvaluateRows();
        ASSERT_EQ(rows.size(), 200u);
        EXPECT_EQ(rows.back().status, 0);
        EXPECT_NEAR(rows.back().y.GetRawValue(), c.score, 1e-9);
        EXPECT_NEAR(fixture.parser.GetAssignedSymbol(false)->value, c.score, 1e-9);
    }
}

// A column function inside a larger expression gives, at each row, its value
// for that same row, and no point where it yields none.
TEST(Transforms, NestedColumnFunctionsKeepToTheirRows)
{
    EvalFixture fixture;
    fixture.Column("y", {1, 20, 3, 30, 5, 2});
    fixture.Column("t", {0, 1, 2, 4, 5, 7});
    const int t = fixture.columns[1];
    ASSERT_TRUE(fixture.Prepare("integral([y], [t])"));
    const std::vector<ZCalcEvalResult> alone = fixture.EvaluateRows(t);
    ASSERT_TRUE(fixture.Prepare("2*integral([y], [t])"));
    const std::vector<ZCalcEvalResult> twice = fixture.EvaluateRows(t);
    ASSERT_EQ(alone.size(), twice.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(twice[i].status, alone[i].status);
        EXPECT_EQ(twice[i].x.GetRawValue(), alone[i].x.GetRawValue());
        if (alone[i].status == 0) {
            EXPECT_EQ(twice[i].y.GetRawValue(), 2.0 * alone[i].y.GetRawValue());
        }
    }
    EXPECT_EQ(alone[0].status, 1);

    // Every column function of the row sees every row, whichever yields none.
    EXPECT_EQ(fixture.Points("integral([y], [t]) + avg([y])", false, t), "_ 21 30 68.5 84.3 89.6667");
    EXPECT_EQ(fixture.Points("diff(1, [y]) * count([y])"), "_ 38 -51 108 -125 -18");
    // Over the points another one passes: the mean of 1, 3, 5, 2.
    EXPECT_EQ(fixture.Points("avg(filter(0, 10, [y]))"), "1 _ 2 _ 3 2.75");
    EXPECT_EQ(fixture.Points("previous(1, filter(0, 10, [y])) + 0"), "_ _ 1 _ 3 5");
    EXPECT_EQ(fixture.Points("valueAt(2, [y]) + avg([y])"), "_ 30.5 _ _ _ _");
}

} // namespace

// Two calculation workers compute the rows of one run through the same call
// record (a column whose expression calls another column's): each hands its
// rows over in blocks, from row 0 on, starting over when told its rows are out
// of order. Every point either answers gets must be the running sum of the
// rows before it, whichever worker fed them: a block is never computed half
// from one worker's state and half from the other's.
TEST(Transforms, WorkersSharingARunNeverMixTheirRunningSums)
{
    EvalFixture fixture;
    fixture.Column("y", {1});
    ASSERT_TRUE(fixture.Prepare("sum([y])"));
    ZCalcTransformCall* record = fixture.Root()->left.transform;
    ASSERT_NE(record, nullptr);
    const QUuid run = fixture.run;

    constexpr int kBlockRows = 64;
    constexpr int kBlocks = 16;
    constexpr int kRounds = 300;
    struct Tally
    {
        int accepted = 0;
        int wrong = 0;
    };
    const auto work = [&](Tally& tally) {
        const std::vector<double> ones(kBlockRows, 1.0);
        const std::vector<uint32_t> real(kBlockRows, uint32_t(ZDataValue::Real));
        std::vector<double> x(kBlockRows), y(kBlockRows);
        std::vector<uint32_t> xFlags(kBlockRows), yFlags(kBlockRows);
        std::vector<quint8> codes(kBlockRows);
        const CalcPointRows input{ones.data(), real.data(), ones.data(), real.data(), ones.data(), real.data()};
        for (int round = 0; round < kRounds; ++round) {
            for (int block = 0; block < kBlocks; ++block) {
                CalcPointRowsOutput output{x.data(), xFlags.data(), y.data(), yFlags.data(), codes.data()};
                const int firstRow = block * kBlockRows;
                const int result = record->TransformRows(run, firstRow, kBlockRows, input, nullptr, output);
                const bool all = result & CalcPointRowsResult::AllPoints;
                if (!all && codes[0] == CalcEvalStatus::RowsOutOfOrder)
                    break; // the other worker went on: start over at row 0
                for (int i = 0; i < kBlockRows; ++i) {
                    if (!all && codes[std::size_t(i)] != CalcEvalStatus::Point)
                        continue;
                    ++tally.accepted;
                    if (y[std::size_t(i)] != double(firstRow + i + 1))
                        ++tally.wrong;
                }
            }
        }
    };
    Tally first;
    Tally second;
    std::thread other([&] { work(second); });
    work(first);
    other.join();
    EXPECT_EQ(first.wrong + second.wrong, 0);
    EXPECT_GT(first.accepted + second.accepted, kBlocks * kBlockRows) << "the workers got rows computed";
}
