// Expression objects: construction, the check and re-check, the bindings of
// their column references, the hidden expressions of column functions and
// their sources, marking deleted symbols, options, and the stop of the
// evaluation jobs around every change.
#include "Calculator/Evaluation/ZCalcEvalContext.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcInternalExpression.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "DataStore/Contracts/CalcPoint.h"
#include "DataStore/Contracts/ICalcEvaluationJobs.h"
#include "DataStore/Repository/ZDataSummary.h"
#include "DataStore/Repository/ZDataSummaryDefinition.h"
#include "fakes/FakeCalcRowSource.h"
#include "fakes/FakeCalcScopedExpression.h"
#include "framework/base/CrossPlatform/Calculator/CalcSourceFixture.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace calctest;

namespace {

// Evaluates every row through the expression's own row evaluation.
std::string RowsText(ZCalcExpression& expression, const ICalcRowSource& rows, const QUuid& run)
{
    // Rows that evaluate are written with up to six significant digits and failing rows as an
    // exclamation mark with their status, joined by spaces. Three good rows give "2 4 6", and a
    // row failing with status 3 would read "!3".
    std::string text;
    for (int row = 0; row < rows.GetRowCount(); ++row) {
        CalcPoint point;
        const int status = expression.EvaluateAt(run, row, &rows, false, point);
        text += (text.empty() ? "" : " ") +
                (status == 0 ? QString::number(point.y.GetRawValue(), 'g', 6).toStdString()
                             : "!" + std::to_string(status));
    }
    return text;
}

TEST(Expression, WithoutTreeTheStatusIsFourAndNothingEvaluates)
{
    // A valid status is handed to two of the constructors on purpose. Without a tree it must not
    // be kept, or callers would take the expression for one that can be evaluated.
    CalcCheckResult check;
    check.status = CalcStatus::Valid;
    ZCalcExpression plain;
    ZCalcExpression withStatus(CalcExpressionOptions(), nullptr, CalcStatus::Valid);
    ZCalcExpression withCheck(CalcExpressionOptions(), nullptr, check);
    for (ZCalcExpression* expression : {&plain, &withStatus, &withCheck}) {
        EXPECT_EQ(expression->GetCheckResult().status, CalcStatus::NoTree);
        EXPECT_FALSE(expression->HasTree());
        CalcPoint point;
        // A row source is passed although it is not needed, so that the status can come only from
        // the missing tree and not from missing rows.
        FakeCalcRowSource rows;
        EXPECT_EQ(expression->EvaluateAt(QUuid(), 0, &rows, false, point), CalcEvalStatus::NoEvaluator);
        ZDataValue result;
        EXPECT_EQ(expression->EvaluateValue(ZDataValue(1.0), result), CalcEvalStatus::NoEvaluator);
    }
}

TEST(Expression, ResultCategoryFromTheCheckFlags)
{
    // Neighbouring cases differ in few bits, to show which of them decide. With source flags 0x9,
    // the check flag 0x40 gives 1 and its absence gives 10. With 0x820009, the check flag 0x400000
    // gives 10 and its absence gives 2.
    const struct
    {
        quint32 flags;
        quint32 sourceFlags;
        int category;
    } cases[] = {
        {0x2, 0x0, 4},            // untyped comes first
        {0x2, 0x9, 7},            // model range
        {0x40, 0x80009, 3},       // a series of a calculated column
        {0x40, 0x9, 1},           // the current run
        {0x0, 0x40009, 7},        // whole-column filters
        {0x0, 0x9, 10},           // mixed
        {0x400000, 0x800009, 2},  // every run, of one kind
        {0x400000, 0x820009, 10}, // every run, mixed kinds
        {0x0, 0x820009, 2},
    };
    for (const auto& c : cases) {
        // A single number node is enough of a tree here, because the flags are put in directly.
        // Each case takes a new expression, so flags added for one cannot carry over to the next.
        ZCalcExpression expression(CalcExpressionOptions(), NewCalcNode(CalcNodeType::Number), 0);
        expression.AddCheckFlags(c.flags, c.sourceFlags);
        EXPECT_EQ(expression.ResultCategory(), c.category)
            << std::hex << "flags 0x" << c.flags << " source flags 0x" << c.sourceFlags;
    }
}

// ---- over the repository ----

class ExpressionTest : public SourceFixture
{
protected:
    // The EUIDs are copied out in the order of the hidden expressions, so a caller can still look
    // for the old sources after a rebuild has released them.
    QList<QUuid> HiddenSources(const ZCalcExpression& line) const
    {
        QList<QUuid> euids;
        for (int i = 0; i < line.GetInternalExpressionCount(); ++i)
            euids << line.GetInternalExpression(i)->GetResultEuid();
        return euids;
    }
    // The summary takes in internal sources too, so hidden columns that were not released raise
    // this count. Tests compare two counts and do not rely on the number itself.
    int SourceCount() const
    {
        ZDataSummaryDefinition definition;
        definition.AddChild(11);
        ZDataSummary summary;
        Repository().FillDataSummary(summary, definition, ZData::IRepository::AllSourcesAndInternal, 0, -1,
                                     -1, {});
        return summary.GetChildCount();
    }
};

TEST_F(ExpressionTest, RowIndexAtTheRowCountIsOutOfRange)
{
    ZData::IDataSource* x = AddSource("x");
    ZCalcExpression* line = Line("[x] * 2");
    line->Recheck(nullptr);
    SourceRows rows;
    rows.Set(x->GetEUID(), {1, 2, 3});
    // Place writes into the line's bindings which column of the rows holds each source. The check
    // has to come first, since it makes those bindings.
    rows.Place(*line);
    CalcPoint point;
    // Three values fill rows 0 to 2, so 3 is the first index outside. Missing rows, in the next
    // call, are reported with the same status.
    EXPECT_EQ(line->EvaluateAt(QUuid(), 3, &rows, false, point), CalcEvalStatus::RowOutOfRange);
    EXPECT_EQ(line->EvaluateAt(QUuid(), 0, nullptr, false, point), CalcEvalStatus::RowOutOfRange);
    EXPECT_EQ(RowsText(*line, rows, QUuid::createUuid()), "2 4 6");
}

// Many rows at once give what the rows one at a time give: over empty, NaN
// and imaginary cells, a shorter column, rows past the end, and a start in
// the middle (which the running mean refuses, as one row does).
TEST_F(ExpressionTest, ManyRowsAtOnceGiveTheRowsOneAtATime)
{
    ZData::IDataSource* a = AddSource("a");
    ZData::IDataSource* b = AddSource("b");
    std::vector<ZDataValue> first;
    std::vector<ZDataValue> second;
    for (int i = 0; i < 700; ++i) {
        // The first match wins: row 5 is empty, row 7 is NaN, row 9 is imaginary, and these repeat
        // at different intervals. Other rows hold 0.01 times their index.
        first.push_back(i % 97 == 5   ? ZDataValue()
                        : i % 89 == 7 ? ZDataValue(std::numeric_limits<double>::quiet_NaN())
                        : i % 83 == 9 ? ZDataValue::MakeImaginary(0.5)
                                      : ZDataValue(0.01 * i));
        // The second column ends at row 650, so rows 650 to 699 have a value on one side only.
        // Before that the difference of the columns is 0.012 * i - 0.5, which turns positive at
        // row 42 and gives abs both signs to work on.
        if (i < 650)
            second.push_back(ZDataValue(0.5 - 0.002 * i));
    }
    // Starting at 300, 500 rows would reach row 800, and 705 rows go five past the 700 that exist.
    // Both runs therefore have to stop early and in the same place either way.
    const struct
    {
        const char* text;
        int firstRow;
        int count;
    } cases[] = {
        {"[a]-[b]", 0, 700},
        {"abs([a]-[b])*100", 300, 500},
        {"inrange(0,1,(1-avg(abs([a]-[b]))))*(1-avg(abs([a]-[b])))*100", 0, 700},
        {"avg([a])", 0, 705},
        {"avg([a])", 10, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + std::string(" from ") + std::to_string(c.firstRow));
        // Each way gets its own line of the same text, so that nothing a running mean gathers on
        // one side can help or spoil the other.
        ZCalcExpression* one = Line(c.text);
        ZCalcExpression* many = Line(c.text);
        one->Recheck(nullptr);
        many->Recheck(nullptr);
        SourceRows rows;
        rows.SetValues(a->GetEUID(), first);
        rows.SetValues(b->GetEUID(), second);
        rows.Place(*one);
        rows.Place(*many);
        const QUuid run = QUuid::createUuid();
        std::vector<int> expectedCodes;
        std::vector<CalcPoint> expectedPoints;
        for (int row = c.firstRow; row < c.firstRow + c.count; ++row) {
            CalcPoint point;
            expectedCodes.push_back(one->EvaluateAt(run, row, &rows, false, point));
            expectedPoints.push_back(point);
            // A code of 2 or more ends the run and is itself recorded. A code of 1 fails only its
            // own row, and the rows after it are still evaluated.
            if (expectedCodes.back() >= 2)
                break;
        }
        // The codes start at -1 so that a row which was counted as answered but not written stands
        // out in the comparison.
        std::vector<int> codes(std::size_t(c.count), -1);
        std::vector<CalcPoint> points(std::size_t(c.count));
        int done = 0;
        // In uneven pieces, as a worker's calls may split a run.
        for (int piece = 1; done < c.count; piece = piece * 3 + 1) {
            const int asked = std::min(piece, c.count - done);
            const int answered = many->EvaluateRows(run, c.firstRow + done, asked, &rows, false,
                                                    codes.data() + done, points.data() + done);
            // An answer of 0 rows would leave the loop where it is for ever, so it fails the test
            // at once.
            ASSERT_GT(answered, 0);
            done += answered;
            // Fewer rows than asked for are allowed only when the last one answered carries a code
            // that ends the run.
            if (codes[std::size_t(done - 1)] >= 2)
                break;
            ASSERT_EQ(answered, asked);
        }
        // Both ways have to end on the same row, with the row that stopped them counted in.
        ASSERT_EQ(done, int(expectedCodes.size()));
        for (int i = 0; i < done; ++i) {
            const std::size_t at = std::size_t(i);
            ASSERT_EQ(codes[at], expectedCodes[at]) << "row " << c.firstRow + i;
            // The points are compared only for rows that succeeded; for the others the code is the
            // whole result.
            if (codes[at] != 0)
                continue;
            // NaN is unequal to itself, so two NaN values are counted as the same here. Other
            // values have to match exactly and not just closely, and the flags have to agree as
            // well.
            const auto same = [](const ZDataValue& x, const ZDataValue& y) {
                return x.GetFlags() == y.GetFlags() &&
                       (x.GetRawValue() == y.GetRawValue() ||
                        (std::isnan(x.GetRawValue()) && std::isnan(y.GetRawValue())));
            };
            EXPECT_TRUE(same(points[at].x, expectedPoints[at].x)) << "x of row " << c.firstRow + i;
            EXPECT_TRUE(same(points[at].y, expectedPoints[at].y)) << "y of row " << c.firstRow + i;
        }
    }
}

TEST_F(ExpressionTest, TwoAveragesMakeTwoHiddenExpressionsWithHiddenSources)
{
    ZData::IDataSource* x = AddSource("x");
    ZData::IDataSource* y = AddSource("y");
    ZCalcExpression* line = Line("s = avg([x]) + avg([y])");
    ASSERT_EQ(line->GetCheckResult().status, CalcStatus::Valid);
    // With false the source is made but not yet registered, and the answer true says so; the next
    // call registers it. With true both happen in one call.
    ASSERT_TRUE(line->CreateResultSource(false));
    ASSERT_TRUE(line->RegisterResultSource());

    ASSERT_EQ(line->GetInternalExpressionCount(), 2);
    // With two functions side by side neither can stand for the whole line, so there is no single
    // transform and each gets a hidden expression.
    EXPECT_EQ(line->GetSingleTransform(), nullptr);
    // The name is built from the symbol the line assigns and the function it computes, here s and
    // avg, with hexadecimal digits at the end to keep the names of the two columns apart.
    const QRegularExpression pattern(QStringLiteral("^internal_s_avg_[0-9a-f]+$"));
    QSet<QString> names;
    CalcPointerList<CalcNode> transforms;
    CollectNodesOfType(line->GetRoot(), CalcNodeType::Transform, -1, transforms);
    ASSERT_EQ(transforms.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        ZCalcInternalExpression* internal = line->GetInternalExpression(i);
        ZData::IDataSource* hidden = CalcSourceFind(internal->GetResultEuid());
        ASSERT_NE(hidden, nullptr);
        EXPECT_EQ(hidden->GetDataSourceType(), 1007);
        EXPECT_TRUE(hidden->IsHidden());
        EXPECT_FALSE(hidden->IsVisible());
        EXPECT_TRUE(pattern.match(hidden->GetLongName()).hasMatch()) << hidden->GetLongName().toStdString();
        names.insert(hidden->GetLongName());
        // The hidden column shows the hidden expression.
        EXPECT_EQ(SourceAs<FakeCalcCalculationKind>(hidden->GetEUID())->GetExpression(),
                  static_cast<ZCalculationSupport::ICalculationExpression*>(internal));
        // Its call record names the hidden column.
        EXPECT_EQ(internal->GetOwnerNode()->left.transform->GetSourceEuid(), internal->GetResultEuid());
        EXPECT_TRUE(transforms.Contains(internal->GetOwnerNode()));
        EXPECT_EQ(internal->GetStatus(), CalcStatus::Valid);
        EXPECT_NE(internal->GetTransform(), nullptr);
    }
    EXPECT_EQ(names.size(), 2);

    // Each hidden expression computes its own function over its own column.
    SourceRows rows;
    rows.Set(x->GetEUID(), {2, 4, 6});
    rows.Set(y->GetEUID(), {10, 20, 30});
    const QUuid run = QUuid::createUuid();
    for (int i = 0; i < 2; ++i) {
        ZCalcInternalExpression* internal = line->GetInternalExpression(i);
        // The order of the hidden expressions is not taken for granted: the source of the first
        // binding tells which column this one averages.
        const bool readsX = internal->GetBindings().front().source == x->GetEUID();
        // Place fills in the columns of the line's bindings. The hidden expression has a list of
        // its own, so the column is carried over to it below by matching the source.
        rows.Place(*line);
        CalcBindingList marks = internal->GetBindings();
        ASSERT_EQ(marks.size(), 1u);
        CalcBindingList placed = line->GetBindings();
        for (const CalcBinding& binding : placed) {
            if (binding.source == marks[0].source)
                marks[0].column = binding.column;
        }
        // Until the marks are copied back, only the local list knows the column and the hidden
        // expression could not find its values in the rows.
        internal->CopyBindingMarks(marks);
        // The mean runs from row to row: 2, 4, 6 give 2, 6/2 = 3 and 12/3 = 4, while 10, 20, 30
        // give 10, 15 and 20. Added row by row, the line itself gives 12, 18 and 24.
        std::string text;
        for (int row = 0; row < 3; ++row) {
            CalcPoint point;
            ASSERT_EQ(internal->EvaluateAt(run, row, &rows, false, point), 0);
            text += (row ? " " : "") + QString::number(point.y.GetRawValue()).toStdString();
        }
        EXPECT_EQ(text, readsX ? "2 3 4" : "10 15 20");
    }
    // The line itself computes avg(x) + avg(y) row by row.
    EXPECT_EQ(RowsText(*line, rows, run), "12 18 24");
}

TEST_F(ExpressionTest, TheColumnsViewOfTheBindingsIsTheExpressionsOwnList)
{
    AddSource("x");
    ZData::IDataSource* y = AddSource("y");
    ZCalcExpression* line = Line("s = avg([x]) + avg([y])");
    ASSERT_TRUE(line->CreateResultSource(false));
    ASSERT_TRUE(line->RegisterResultSource());
    ASSERT_EQ(line->GetInternalExpressionCount(), 2);
    ZCalcInternalExpression* internal = line->GetInternalExpression(0);
    // This is the same object seen through the interface that columns use, so a change made
    // through either side has to show on the other.
    ZCalculationSupport::ICalculationExpression& shown = *internal;

    // A run, a unit and the independent mark come through as the column reads them.
    const QUuid dataSet = QUuid::createUuid();
    // This is a copy of the entry. Its run and unit reach the expression only through SetBindings
    // below.
    CalcBinding own = internal->GetBindings().front();
    own.run = dataSet;
    own.unit = 7;
    internal->SetBindings({own});
    // Index 1 is the end of a list of one, so the entry is appended, and it becomes the
    // independent column with column 3.
    shown.AddBinding(1, y->GetEUID(), 3);
    ZCalculationSupport::CalcInputBindingList inputs;
    shown.GetBindings(inputs);
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[0].source, own.source);
    EXPECT_EQ(inputs[0].dataSet, dataSet);
    EXPECT_EQ(inputs[0].unit, 7);
    EXPECT_EQ(inputs[0].column, -1);
    EXPECT_FALSE(inputs[0].independent);
    EXPECT_EQ(inputs[1].source, y->GetEUID());
    EXPECT_EQ(inputs[1].column, 3);
    EXPECT_TRUE(inputs[1].independent);

    // Marks placed on the column's list reach the expression's own list,
    // position by position, and only the columns change.
    inputs[0].column = 0;
    // The changed unit is a decoy: CopyBindingMarks takes over columns only, so the expression has
    // to keep 7.
    inputs[0].unit = 99;
    inputs[1].column = 5;
    shown.CopyBindingMarks(inputs);
    const CalcBindingList& after = internal->GetBindings();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].column, 0);
    EXPECT_EQ(after[0].unit, 7);
    EXPECT_EQ(after[0].run, dataSet);
    EXPECT_EQ(after[1].column, 5);
    EXPECT_EQ(after[1].flag, 1);
}

TEST_F(ExpressionTest, ASingleAverageIsTheExpressionsOwnTransform)
{
    ZData::IDataSource* x = AddSource("x");
    ZCalcExpression* line = Line("avg([x]) * 2");
    line->Recheck(nullptr);
    // One function needs no hidden expression, because the line can run it as its own transform
    // and bind the column directly.
    EXPECT_EQ(line->GetInternalExpressionCount(), 0);
    ASSERT_NE(line->GetSingleTransform(), nullptr);
    EXPECT_NE(line->GetTransform(), nullptr);
    ASSERT_EQ(line->GetBindings().size(), 1u);
    EXPECT_EQ(line->GetBindings()[0].source, x->GetEUID());
    EXPECT_EQ(FirstReference(line)->valueState, CalcValueState::Bound);

    // A function nested in the single one gets a hidden expression.
    ZCalcExpression* nested = Line("avg(avg([x]))");
    nested->Recheck(nullptr);
    // The outer average is the line's own transform. The inner one has to be a column before it
    // can be averaged again, and that is the hidden expression counted here.
    EXPECT_EQ(nested->GetInternalExpressionCount(), 1);
    EXPECT_NE(nested->GetSingleTransform(), nullptr);
}

TEST_F(ExpressionTest, RebuildingHiddenExpressionsReleasesTheOldOnes)
{
    AddSource("x");
    AddSource("y");
    ZCalcExpression* line = Line("s = avg([x]) + avg([y])");
    FakeCalcScopedExpression& scoped = Scoped(line);
    line->CreateResultSource(true);
    ASSERT_FALSE(line->GetResultEuid().isNull());
    // The count includes the two hidden columns and the source of s, so a correct rebuild, two
    // released and two made, leaves it unchanged.
    const int sources = SourceCount();
    QList<QUuid> previous = HiddenSources(*line);
    ASSERT_EQ(previous.size(), 2);

    // The steps run one after another on the same line, each against the hidden sources left by
    // the step before. The second Recheck shows that it also works on a line that was rebuilt by
    // other means.
    const std::vector<std::pair<const char*, std::function<void()>>> rebuilds = {
        {"Recheck", [&] { line->Recheck(&scoped); }},
        {"SetResultEuid", [&] { line->SetResultEuid(line->GetResultEuid(), false); }},
        {"Rebind", [&] { line->Rebind(nullptr, true, &scoped); }},
        {"Recheck again", [&] { line->Recheck(&scoped); }},
    };
    for (const auto& rebuild : rebuilds) {
        rebuild.second();
        const QList<QUuid> current = HiddenSources(*line);
        EXPECT_EQ(current.size(), 2) << rebuild.first;
        for (const QUuid& old : previous) {
            EXPECT_FALSE(current.contains(old)) << rebuild.first;
            // A hidden source has to be gone altogether, neither live nor kept among the deleted
            // ones, since an undo must not bring back a column whose expression no longer exists.
            EXPECT_EQ(Repository().FindDataSource(old), nullptr) << rebuild.first;
            EXPECT_EQ(Repository().FindDeletedDataSource(old), nullptr) << rebuild.first << ": kept for undo";
        }
        EXPECT_EQ(SourceCount(), sources) << rebuild.first << ": hidden sources pile up";
        previous = current;
    }

    // Clearing the line lets its hidden expressions go with their sources.
    line->Clear(false);
    EXPECT_EQ(line->GetInternalExpressionCount(), 0);
    for (const QUuid& old : previous)
        EXPECT_EQ(CalcSourceFind(old), nullptr);
    // Only the two hidden sources go. The line's own result source outlives the clearing and is
    // still counted.
    EXPECT_EQ(SourceCount(), sources - 2);
}

TEST_F(ExpressionTest, RecheckBindsAgainAfterTheBindingsWereLost)
{
    ZData::IDataSource* x = AddSource("x");
    ZData::IDataSource* y = AddSource("y");
    ZCalcExpression* line = Line("[x] * 10 + [y] + [x]");
    line->Recheck(nullptr);
    // Three references give two bindings, because both uses of [x] share one entry.
    ASSERT_EQ(line->GetBindings().size(), 2u);
    line->SetBindings({});
    // The list was emptied while the tree stayed, so the check has to build the bindings again
    // from the references, in the order in which the columns first appear.
    line->Recheck(nullptr);
    ASSERT_EQ(line->GetBindings().size(), 2u);
    EXPECT_EQ(line->GetBindings()[0].source, x->GetEUID());
    EXPECT_EQ(line->GetBindings()[1].source, y->GetEUID());
    SourceRows rows;
    rows.Set(x->GetEUID(), {1, 2});
    rows.Set(y->GetEUID(), {100, 200});
    // The new bindings carry no columns until they are placed. The rows then give 1 * 10 + 100 + 1
    // = 111 and 2 * 10 + 200 + 2 = 222.
    rows.Place(*line);
    EXPECT_EQ(RowsText(*line, rows, QUuid::createUuid()), "111 222");
}

TEST_F(ExpressionTest, AnExpressionCannotReadTheColumnThatShowsIt)
{
    ZData::IDataSource* x = AddSource("x");
    ZCalcExpression* first = Line("a = [x] * 2");
    first->CreateResultSource(true);
    ASSERT_FALSE(first->GetResultEuid().isNull());
    const QUuid own = first->GetResultEuid();
    ASSERT_NE(manager->FindSymbol("[a]"), nullptr);

    // Directly, and through the hidden column of one of its functions.
    for (const char* text : {"[a] + 1", "avg([a]) + avg([x])"}) {
        ZCalcExpression* line = Line(text);
        // Reading [a] is fine as long as the line is not itself shown by that column; the circle
        // closes only with the next call.
        ASSERT_TRUE(CalcCheckResult::IsStatusAcceptable(line->GetCheckResult().status)) << text;
        line->SetResultEuid(own, false);
        EXPECT_EQ(line->GetCheckResult().status, CalcStatus::CircularReference) << text;
        // A circular line keeps neither hidden expressions nor bindings, so nothing is left
        // through which it could read itself.
        EXPECT_EQ(line->GetInternalExpressionCount(), 0) << text;
        EXPECT_TRUE(line->GetBindings().empty()) << text;
        // The source belongs to the first line. A line deletes its result source when it goes, so
        // this one has to let go of it first.
        line->ForgetResultSource();
    }
    Q_UNUSED(x);
}

TEST_F(ExpressionTest, MarkingADeletedSourceSymbol)
{
    AddSource("x");
    // Each case gives the kind of symbol and the keepBound argument, then the status, the state of
    // the reference and whether it is still bound. In the last case a plain name stays bound
    // although keepBound is false, and the line only counts as having undefined names.
    struct Case
    {
        bool sourceSymbol;
        bool keepBound;
        qint32 status;
        qint32 state;
        bool bound;
    } cases[] = {
        {true, true, CalcStatus::UnresolvedName, CalcValueState::Invalid, true},
        {true, false, CalcStatus::UnresolvedName, CalcValueState::Invalid, false},
        {false, false, CalcStatus::ValidWithUndefinedNames, CalcValueState::Undefined, true},
    };
    for (const Case& c : cases) {
        ZCalcExpression* line = Line(c.sourceSymbol ? "[x] + 1" : "k + 1");
        CalcNode* reference = FirstReference(line);
        // Fetched before the marking, which may clear the pointer in the reference.
        CalcSymbol* symbol = reference->left.symbol;
        ASSERT_NE(symbol, nullptr);
        line->MarkDeleted(symbol, c.keepBound);
        EXPECT_EQ(line->GetCheckResult().status, c.status);
        EXPECT_EQ(line->GetCheckResult().resultKind, 0);
        EXPECT_EQ(reference->valueState, c.state);
        EXPECT_EQ(reference->left.symbol != nullptr, c.bound);
        if (!c.bound) {
            EXPECT_STREQ(reference->right.text, "[x]") << "the reference keeps the name it showed";
        }
        // Only the line was marked and the source itself stays, so the next case can make a new
        // line and bind [x] afresh.
        DropLine(line);
    }
}

TEST_F(ExpressionTest, BindingEntriesAsTheColumnsEditThem)
{
    ZData::IDataSource* x = AddSource("x");
    const QUuid t = QUuid::createUuid();
    ZCalcExpression* line = Line("[x] + 1");
    line->Recheck(nullptr);
    ASSERT_EQ(line->GetBindings().size(), 1u);

    // The list has one entry, so index 1 appends a second one. It is flagged as the independent
    // entry, and its column becomes the independent column.
    line->AddBinding(1, t, 5);
    EXPECT_EQ(line->GetIndependentColumn(), 5);
    ASSERT_EQ(line->GetBindings().size(), 2u);
    EXPECT_EQ(line->GetBindings()[1].flag, 1);
    line->AddBinding(0, t, 6); // an index inside the list only moves the independent column
    EXPECT_EQ(line->GetBindings().size(), 2u);
    EXPECT_EQ(line->GetIndependentColumn(), 6);

    line->RemoveBinding(1, t, 5); // not the independent column
    EXPECT_EQ(line->GetBindings().size(), 2u);
    line->RemoveBinding(1, x->GetEUID(), 6); // another source at that index
    EXPECT_EQ(line->GetBindings().size(), 2u);
    // Index, source and column all have to match before an entry goes. The two calls above each
    // had one of them wrong. With the entry gone, there is no independent column and the answer is
    // -1.
    line->RemoveBinding(1, t, 6);
    EXPECT_EQ(line->GetBindings().size(), 1u);
    EXPECT_EQ(line->GetIndependentColumn(), -1);

    const QUuid run = QUuid::createUuid();
    // The entry had no run, which is what the null EUID says, and it now gets one while its source
    // stays the same.
    line->ReplaceBindingSource(0, x->GetEUID(), QUuid(), run);
    EXPECT_EQ(line->GetBindings()[0].run, run);
    CalcBindingList bound;
    line->CollectBoundEntries(bound);
    EXPECT_EQ(bound.size(), 1u);

    // A new unit reaches the references that read the entry's old unit.
    CalcBinding entry = line->GetBindings()[0];
    const qint32 oldUnit = entry.unit;
    EXPECT_EQ(oldUnit, kMetre);
    entry.unit = kCentimetre;
    EXPECT_TRUE(line->ReplaceBinding(0, entry));
    // The unit is held in the bound reference's right node as well as in the binding. If only the
    // binding changed, the tree would go on reading metres.
    EXPECT_EQ(FirstReference(line)->right.node->left.integer, kCentimetre);
    // An index outside the list is refused with false, both here and for the -1 below, and the
    // list stays as it is.
    EXPECT_FALSE(line->ReplaceBinding(3, entry));
    CalcBinding copy;
    EXPECT_FALSE(line->GetBinding(-1, copy));
    EXPECT_TRUE(line->GetBinding(0, copy));
    EXPECT_EQ(copy.unit, kCentimetre);
}

TEST_F(ExpressionTest, ResultSourcesByTheKindOfResult)
{
    AddSource("x");
    const struct
    {
        const char* text;
        int type;
        int kind;
    } cases[] = {
        {"c = 2 + 3", 101, CalcResultKind::Immediate},
        {"d = [x] * 2", 1007, CalcResultKind::Calculation},
        {"[x] + 1", 1007, CalcResultKind::Calculation},
    };
    for (const auto& c : cases) {
        ZCalcExpression* line = Line(c.text);
        line->Recheck(nullptr);
        // The false does not mean failure: the source was made and registered in one go, so
        // nothing is left for the caller to register. The lookup below proves that it exists.
        EXPECT_FALSE(line->CreateResultSource(true)) << c.text << ": registered";
        ZData::IDataSource* source = CalcSourceFind(line->GetResultEuid());
        ASSERT_NE(source, nullptr) << c.text;
        EXPECT_EQ(source->GetDataSourceType(), c.type) << c.text;
        const bool assignment = line->AssignedSymbol() != nullptr;
        // An assignment reports the kind of its result shifted by a fixed offset, so "d = [x] * 2"
        // and "[x] + 1" give different answers although both make a source of type 1007.
        EXPECT_EQ(CalcSourceResultKind(line->GetResultEuid(), assignment),
                  c.kind + (assignment ? int(CalcResultKind::AssignmentOffset) : 0))
            << c.text;
        if (assignment) {
            EXPECT_EQ(line->AssignedSymbol()->euid, line->GetResultEuid()) << c.text;
        }
    }
    // The immediate calculation holds the constant's value.
    auto* constant = SourceAs<FakeCalcSingleValueKind>(lines.front()->GetResultEuid());
    // The first line of the fixture is "c = 2 + 3", the first case made above, so its source has
    // to hold 5.
    ASSERT_NE(constant, nullptr);
    ZDataValue value;
    constant->GetValue(value);
    EXPECT_EQ(value.GetRawValue(), 5.0);
}

TEST_F(ExpressionTest, TheDestructorDeletesTheResultSourceForUndo)
{
    AddSource("x");
    ZCalcExpression* line = Line("d = [x] * 2");
    FakeCalcScopedExpression& scoped = Scoped(line);
    line->Recheck(&scoped);
    line->CreateResultSource(true);
    const QUuid euid = line->GetResultEuid();
    // This makes the column show the scoped expression that owns the line. It is the pointer that
    // has to be cleared again when the line goes.
    line->RefreshResultSource(&scoped);
    auto* column = SourceAs<FakeCalcCalculationKind>(euid);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetExpression(), &scoped);
    // The line is destroyed here, so only the EUID and the repository are used from this point on.
    DropLine(line);
    EXPECT_EQ(Repository().FindDataSource(euid), nullptr);
    // The source is found among the deleted ones, ready for undo. Its expression has to be null by
    // then, because the line that it showed no longer exists.
    auto* kept = dynamic_cast<FakeCalcCalculationKind*>(Repository().FindDeletedDataSource(euid));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetExpression(), nullptr) << "the source let the expression go first";
}

TEST_F(ExpressionTest, OptionsReevaluateAnAngleDependentConstant)
{
    ZCalcExpression* line = Line("sin(30)");
    line->Recheck(nullptr);
    // The angle is taken in radians at first, which gives about -0.988 for sin(30); in degrees the
    // same line gives 0.5.
    EXPECT_NEAR(line->GetCheckResult().value, std::sin(30.0), 1e-12);
    CalcExpressionOptions options = line->GetOptions();
    options.usesDeg = true;
    bool changed = false;
    bool valueChanged = false;
    // SetOptions answers in three parts: its return value, whether anything changed, and whether
    // the value changed. Here all of them are true, since the new angle mode gives the constant a
    // new value.
    EXPECT_TRUE(line->SetOptions(options, true, changed, valueChanged));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(valueChanged);
    EXPECT_NEAR(line->GetCheckResult().value, 0.5, 1e-12);

    // Not angle-dependent: a new angle mode reports nothing; the third option does.
    ZCalcExpression* plain = Line("2 * 3");
    plain->Recheck(nullptr);
    changed = valueChanged = false;
    // The options still carry usesDeg from above while this line was made without it. The mode is
    // therefore new to the line, but a product of numbers does not depend on it.
    EXPECT_FALSE(plain->SetOptions(options, false, changed, valueChanged));
    EXPECT_FALSE(changed);
    options.usesTM = true;
    // This option is reported even though the value stays at 6, so a caller cannot take an
    // unchanged value to mean unchanged options.
    EXPECT_TRUE(plain->SetOptions(options, false, changed, valueChanged));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(valueChanged);
    EXPECT_TRUE(plain->GetOptions().usesTM);
}

TEST_F(ExpressionTest, DependenciesOfAssignmentsAndOtherTrees)
{
    ZCalcExpression* b = Line("b = 2");
    b->Recheck(nullptr);
    ZCalcExpression* a = Line("a = b * b + 1");
    a->Recheck(nullptr);
    CalcSymbol* aSymbol = a->AssignedSymbol();
    ASSERT_NE(aSymbol, nullptr);
    EXPECT_EQ(aSymbol->definition, a->GetRoot());
    // b is read twice in "b * b + 1" but stands in the chain once.
    EXPECT_EQ(ChainLength(aSymbol->dependencies), 1);
    EXPECT_EQ(aSymbol->dependencies->symbol, b->AssignedSymbol());
    // The dependencies of an assignment hang on the symbol it assigns, so the line has no list of
    // its own. A line without an assignment has no such symbol and keeps the list itself.
    EXPECT_EQ(a->GetDependencyList(), nullptr);
    ZCalcExpression* plain = Line("a + b");
    plain->Recheck(nullptr);
    ASSERT_NE(plain->GetDependencyList(), nullptr);
    EXPECT_EQ(plain->GetDependencyList()->Count(), 2);
    ZCalcExpression* constant = Line("1 + 1");
    constant->Recheck(nullptr);
    EXPECT_FALSE(constant->HasDependencies());
    // The line's tree goes: its symbol forgets it as definition and chain.
    DropLine(a);
    // The symbol outlives the line that defined it. Its definition pointed at the root of the
    // line's tree, which is gone, so it has to be null and not dangling.
    EXPECT_EQ(aSymbol->definition, nullptr);
    EXPECT_EQ(aSymbol->dependencies, nullptr);
}

// ---- the evaluation jobs around changes ----

// Jobs that record when they are stopped and resumed, and what the
// expression looked like at that moment.
class RecordingJobs : public ICalcEvaluationJobs
{
public:
    // The function is called again at each stop and resume, so whatever it refers to has to be
    // alive at those moments.
    explicit RecordingJobs(std::function<std::string()> look) : m_look(std::move(look)) {}
    void StopEvaluationJobs() override { events += "stop(" + m_look() + ") "; }
    void ResumeEvaluationJobs() override { events += "resume(" + m_look() + ") "; }
    std::string events;

private:
    std::function<std::string()> m_look;
};

// The state is described just before and just after each change. A stop that shows the earlier
// text proves that nothing had been touched yet, and a resume that shows the later text proves
// that the change was finished.
TEST_F(ExpressionTest, JobsAreStoppedBeforeEveryChangeAndResumedAfter)
{
    AddSource("x");
    AddSource("y");
    ZCalcExpression* line = Line("avg([x]) + avg([y]) + sin(1)");
    line->Recheck(nullptr);
    ASSERT_EQ(line->GetInternalExpressionCount(), 2);
    // What an evaluation reads: the tree, the hidden expressions, the bindings.
    const auto look = [line] {
        QStringList parts;
        parts << (line->HasTree() ? QStringLiteral("tree") : QStringLiteral("none"));
        // Four characters after the opening brace of the EUID are enough to tell the hidden
        // expressions apart. A rebuild makes new ones, so it shows up in the text even when the
        // counts stay the same.
        for (int i = 0; i < line->GetInternalExpressionCount(); ++i)
            parts << line->GetInternalExpression(i)->GetResultEuid().toString().mid(1, 4);
        parts << QString::number(line->GetBindings().size());
        return parts.join(QLatin1Char(',')).toStdString();
    };
    RecordingJobs jobs(look);
    line->AddEvaluationJobs(&jobs);
    line->AddEvaluationJobs(&jobs); // one registration

    CalcSymbol* x = manager->FindSymbol("[x]");
    // The changes run in this order on one line. Clear comes last because it leaves no tree for
    // the others to work on.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"Recheck", [&] { line->Recheck(nullptr); }},
        {"SetOptions",
         [&] {
             CalcExpressionOptions options = line->GetOptions();
             // Flipping the option makes sure there is a real change whatever the mode was before.
             options.usesDeg = !options.usesDeg;
             bool changed = false;
             bool valueChanged = false;
             line->SetOptions(options, true, changed, valueChanged);
         }},
        {"SetBindings", [&] { line->SetBindings(line->GetBindings()); }},
        {"MarkDeleted", [&] { line->MarkDeleted(x, true); }},
        {"ReplaceSymbol", [&] { line->ReplaceSymbol(x, x, false); }},
        {"Clear", [&] { line->Clear(false); }},
    };
    for (const auto& change : changes) {
        jobs.events.clear();
        const std::string before = look();
        change.second();
        const std::string after = look();
        if (std::string(change.first) == "ReplaceSymbol") {
            EXPECT_EQ(jobs.events, "") << "nothing to replace, nothing stopped";
            continue;
        }
        // Exactly one stop and one resume are expected. A change that is made up of smaller ones
        // must not let the jobs run in between, while the line is half rebuilt.
        EXPECT_EQ(jobs.events, "stop(" + before + ") resume(" + after + ") ") << change.first;
    }
    EXPECT_EQ(look(), "none,0");

    // A line going away stops its jobs for good.
    ZCalcExpression* other = Line("[x] + 1");
    // The text is fixed because the jobs are stopped while the line is being destroyed, when it
    // should not be examined.
    RecordingJobs last([] { return std::string("-"); });
    other->AddEvaluationJobs(&last);
    DropLine(other);
    // No resume follows, since there is nothing left to evaluate.
    EXPECT_EQ(last.events, "stop(-) ");
    // The line stays with the fixture after this test ends, while the jobs are local, so they have
    // to be taken off the line.
    line->RemoveEvaluationJobs(&jobs);
}

TEST_F(ExpressionTest, AHiddenColumnsJobsStopWhenItsExpressionGoes)
{
    AddSource("x");
    AddSource("y");
    ZCalcExpression* line = Line("avg([x]) + avg([y])");
    line->Recheck(nullptr);
    ASSERT_EQ(line->GetInternalExpressionCount(), 2);
    QList<FakeCalcCalculationKind*> hidden;
    for (const QUuid& euid : HiddenSources(*line))
        hidden << SourceAs<FakeCalcCalculationKind>(euid);
    ASSERT_EQ(hidden.size(), 2);
    QStringList order;
    for (FakeCalcCalculationKind* column : hidden) {
        ASSERT_NE(column, nullptr);
        // The hook runs when the column's own jobs are stopped and notes how many hidden
        // expressions the line still holds. A line that let one go before stopping them both would
        // show 1 or 0 here.
        column->common.slot.onStop = [&order, line] {
            order << QStringLiteral("stop with %1 hidden").arg(line->GetInternalExpressionCount());
        };
    }
    // The first check made the two hidden columns; this second one replaces them, which is what
    // has to stop their jobs.
    line->Recheck(nullptr);
    // Both were stopped while the owner still held them (the change had not
    // begun), then let go with their sources.
    EXPECT_EQ(order.count(QStringLiteral("stop with 2 hidden")), 2) << order.join(", ").toStdString();
}

} // namespace
