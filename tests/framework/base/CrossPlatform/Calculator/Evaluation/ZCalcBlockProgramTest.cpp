// Evaluation over blocks of rows against the walk over one row at a time.
// Random expressions (operators, functions, column functions nested in each
// other, branches, assignments) over random columns (NaN, empty, imaginary
// and provisional values, infinities, columns shorter than the rows) are
// evaluated both ways in two copies of the same set-up: every row must give
// the same status, x and y, the trees must keep the same stored values, the
// assigned symbols the same values, and the column functions must stay in step
// when the rows start over or come out of order.
#include "Calculator/Evaluation/ZCalcBlockProgram.h"
#include "Calculator/Evaluation/CalcMathFunctions.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "DataStore/Contracts/CalcRowValues.h"
#include "framework/base/CrossPlatform/Calculator/CalcEvalFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace calctest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Random expression texts. Branches, sequences and bars cannot be typed:
// xor(c, nand(t, e)) and xor(c, (t)) stand for if-then-else and if-then,
// nor(a, b) for the sequence of a and b, (((x))) for |x|; they become those
// nodes after the checks (MakeBranches). xor, nor and three parentheses are
// used for nothing else.
class TextMaker
{
public:
    explicit TextMaker(std::mt19937& random) : m_random(random) {}

    std::string Expression(int depth)
    {
        if (depth <= 0)
            return Leaf();
        switch (Pick(12)) {
        case 0:
        case 1:
            return Leaf();
        case 2:
        case 3: {
            static const char* const operators[] = {"+", "-",  "*",  "/",  "^", "<",
                                                    ">", "<=", ">=", "==", "<>"};
            return "(" + Expression(depth - 1) + Choose(operators) + Expression(depth - 1) + ")";
        }
        case 4:
            return Pick(2) ? "-(" + Expression(depth - 1) + ")" : "(((" + Expression(depth - 1) + ")))";
        case 5: {
            static const char* const functions[] = {"sin",    "cos", "tan",      "arcsin", "arccos",
                                                    "arctan", "exp", "abs",      "sqrt",   "ln",
                                                    "log",    "not", "factorial"};
            return std::string(Choose(functions)) + "(" + Expression(depth - 1) + ")";
        }
        case 6: {
            static const char* const functions[] = {"pow", "mod", "and", "or", "nand"};
            return std::string(Choose(functions)) + "(" + Expression(depth - 1) + ", " +
                   Expression(depth - 1) + ")";
        }
        case 7:
            if (Pick(2))
                return "xor(" + Expression(depth - 1) + ", nand(" + Expression(depth - 1) + ", " +
                       Expression(depth - 1) + "))";
            return "xor(" + Expression(depth - 1) + ", (" + Expression(depth - 1) + "))";
        case 8:
            if (Pick(2))
                return "nor(" + Expression(depth - 1) + ", " + Expression(depth - 1) + ")";
            return "outputstate(1, 0, " + Expression(depth - 1) + ")";
        default:
            return ColumnFunction(depth - 1);
        }
    }

    // An expression that reads a column, as column functions want.
    std::string Measured(int depth)
    {
        switch (depth <= 0 ? 0 : Pick(4)) {
        case 0:
            return Column();
        case 1:
            return ColumnFunction(depth - 1);
        default:
            return "(" + Expression(depth - 1) + (Pick(2) ? "-" : "*") + Column() + ")";
        }
    }

    std::string ColumnFunction(int depth)
    {
        const std::string m = Measured(depth);
        switch (Pick(26)) {
        case 0:
        case 1:
            return "avg(" + m + ")";
        case 2:
            return "sum(" + m + ")";
        case 3:
            return "count(" + m + ")";
        case 4:
            return "min(" + m + ")";
        case 5:
            return "max(" + m + ")";
        case 6:
            return "stddev(" + m + ")";
        case 7:
            return "first(" + m + ")";
        case 8:
            return "integral(" + m + ", [T])";
        case 9:
            return "derivative(2, " + m + ", [T])";
        case 10:
            return "previous(2, " + m + ")";
        case 11:
            return "diff(1, " + m + ")";
        case 12:
            return "avgfilter(3, " + m + ")";
        case 13:
            return "peakamp(0.5, " + m + ")";
        case 14:
            return "chgfilter(0.5, " + m + ")";
        case 15:
            return "limit(-1, 1, " + m + ")";
        case 16:
            return "filter(-1, 1, " + m + ")";
        case 17:
        case 18:
            return "inrange(-1, 1, " + m + ")";
        case 19:
            return "timeof(" + m + ")";
        case 20:
            return "valueAt(3, " + m + ")";
        case 21:
            return "timeAt(2, " + m + ")";
        case 22:
            return "timeAtValue(" + m + ", 1)";
        case 23:
            return "timefilter(0.3, " + m + ")";
        case 24:
            return std::string(Pick(2) ? "period" : "amplitude") + "(10, 10, 0, " + m + ")";
        default:
            return "smooth(5, " + m + ")";
        }
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    template <std::size_t N> const char* Choose(const char* const (&items)[N]) { return items[Pick(int(N))]; }
    std::string Column()
    {
        static const char* const columns[] = {"[A]", "[B]", "[A]", "[T]"};
        return Choose(columns);
    }
    std::string Leaf()
    {
        static const char* const leaves[] = {"2",        "0.5", "0",          "1e300", "3",   "-1",  "v",
                                             "\xCF\x80", "e",   "30\xC2\xB0", "[A]",   "[B]", "[A]", "[T]"};
        return Choose(leaves);
    }

    std::mt19937& m_random;
};

// The columns of one case: A and B of values, T of independent values.
struct CaseData
{
    std::vector<ZDataValue> a;
    std::vector<ZDataValue> b;
    std::vector<ZDataValue> t;
    int rows = 0;
};

// A value that is not an ordinary number: with `realOnly` one whose flags are
// still exactly Real (NaN, infinities, -0, values a comparison's tolerance
// apart), else also empty, imaginary, provisional and non-real marked values.
ZDataValue SpecialValue(std::mt19937& random, bool realOnly)
{
    switch (std::uniform_int_distribution<int>(0, realOnly ? 5 : 9)(random)) {
    case 0:
        return ZDataValue(kNaN);
    case 1:
        return ZDataValue(-kInfinity);
    case 2:
        return ZDataValue(-0.0);
    case 3:
        return ZDataValue(1e300);
    case 4:
        return ZDataValue(1.0 + 5e-10);
    case 5:
        return ZDataValue(-1.0 - 5e-9);
    case 6:
        return ZDataValue();
    case 7:
        return ZDataValue::MakeImaginary(1.5);
    case 8:
        return ZDataValue::FromRaw(ZDataValue::Real | ZDataValue::ProvisionalBit, 0.25);
    default:
        return ZDataValue::FromRaw(ZDataValue::Real | ZDataValue::SelectedBit | 0x10000000u, 0.75);
    }
}

// How a column's values are made.
enum class Values
{
    Ordinary, // finite numbers within [-2, 2]
    RealOnly, // also NaN, infinities ... whose flags are exactly Real
    Any       // also empty, imaginary, provisional ... values
};

// A column of the rows (sometimes shorter); increasing values for the
// independent column.
std::vector<ZDataValue> RandomColumn(std::mt19937& random, int rows, Values values, bool increasing)
{
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    int length = rows;
    if (chance(random) < 0.2)
        length = std::uniform_int_distribution<int>(0, rows)(random);
    const double specials = values == Values::Ordinary ? 0.0 : 0.08;
    std::vector<ZDataValue> column;
    double time = 0.0;
    for (int i = 0; i < length; ++i) {
        time += 0.05 + 0.1 * chance(random);
        if (chance(random) < specials)
            column.push_back(SpecialValue(random, values == Values::RealOnly));
        else if (increasing)
            column.push_back(ZDataValue(time));
        else if (chance(random) < 0.05)
            column.push_back(ZDataValue(std::round(value(random))));
        else if (chance(random) < 0.05)
            column.push_back(ZDataValue(std::round(value(random)) + (chance(random) < 0.5 ? 5e-10 : -5e-9)));
        else
            column.push_back(ZDataValue(value(random)));
    }
    // A NaN first: running values start from it.
    if (values == Values::RealOnly && !column.empty() && chance(random) < 0.25)
        column[0] = ZDataValue(kNaN);
    return column;
}

CaseData RandomData(std::mt19937& random)
{
    CaseData data;
    const int sizes[] = {1, 7, 200, 256, 257, 600};
    data.rows = sizes[std::uniform_int_distribution<int>(0, 5)(random)];
    // Most cases keep to values whose flags are Real, so that the loops over
    // plain values run.
    const Values values = Values(std::uniform_int_distribution<int>(0, 2)(random));
    data.a = RandomColumn(random, data.rows, values, false);
    data.b = RandomColumn(random, data.rows, values, false);
    data.t = RandomColumn(random, data.rows, values, true);
    return data;
}

// Turns the stand-ins of branches, sequences and bars into those nodes (see
// TextMaker).
void MakeBranches(CalcNode* node)
{
    std::vector<CalcNode*> pending{node};
    while (!pending.empty()) {
        CalcNode* current = pending.back();
        pending.pop_back();
        if (current == nullptr)
            continue;
        const auto isParentheses = [](const CalcNode* node) {
            return node && node->type == CalcNodeType::Parentheses;
        };
        if (isParentheses(current) && isParentheses(current->left.node) &&
            isParentheses(current->left.node->left.node)) {
            CalcNode* outer = current->left.node;
            CalcNode* inner = outer->left.node;
            current->type = CalcNodeType::AbsoluteValue;
            current->left.node = inner->left.node;
            FreeCalcNode(inner);
            FreeCalcNode(outer);
        }
        if (current->type == CalcNodeType::BuiltinCall && current->left.symbol &&
            current->left.symbol->functionId == 33 && current->right.node &&
            current->right.node->type == CalcNodeType::ArgumentList) {
            CalcNode* list = current->right.node;
            current->type = CalcNodeType::Sequence;
            current->left.node = list->left.node;
            current->right.node = list->right.node;
            FreeCalcNode(list);
        }
        if (current->type == CalcNodeType::BuiltinCall && current->left.symbol &&
            current->left.symbol->functionId == 31 && current->right.node &&
            current->right.node->type == CalcNodeType::ArgumentList) {
            CalcNode* list = current->right.node;
            CalcNode* condition = list->left.node;
            CalcNode* second = list->right.node;
            FreeCalcNode(list);
            current->left.node = condition;
            if (second->type == CalcNodeType::BuiltinCall && second->left.symbol &&
                second->left.symbol->functionId == 32 && second->right.node &&
                second->right.node->type == CalcNodeType::ArgumentList) {
                CalcNode* sides = second->right.node;
                sides->type = CalcNodeType::BranchThenElse;
                FreeCalcNode(second);
                current->type = CalcNodeType::BranchIfThenElse;
                current->right.node = sides;
            } else {
                current->type = CalcNodeType::BranchIfThen;
                current->right.node = second;
            }
        }
        if (CalcNodeHasLeft(current))
            pending.push_back(current->left.node);
        if (CalcNodeHasRight(current))
            pending.push_back(current->right.node);
        if (current->type == CalcNodeType::Transform && current->left.transform) {
            pending.push_back(current->left.transform->GetDataArgument());
            pending.push_back(current->left.transform->GetSecondArgument());
        }
    }
}

// One evaluation set-up: the columns, a variable v, and the tree of the text.
struct Side
{
    EvalFixture fixture;
    CalcSymbol* variable = nullptr;
    CalcSymbol* target = nullptr;

    // With ownColumns every column function below the root is bound to a
    // column of its own, as an expression binds those it computes in hidden
    // expressions (both ways must treat them alike).
    bool Prepare(const CaseData& data, const std::string& text, bool degrees, bool ownColumns = false)
    {
        fixture.Column("A", {})->value = 7.5;
        fixture.Column("B", {})->value = -0.5;
        fixture.Column("T", {});
        fixture.rows.SetColumn(fixture.columns[0], data.a);
        fixture.rows.SetColumn(fixture.columns[1], data.b);
        fixture.rows.SetColumn(fixture.columns[2], data.t);
        fixture.rows.SetRowCount(data.rows);
        variable = fixture.scopes.AddSymbol(1, "v", CalcSymbolKind::Variable, 1.25);
        fixture.evaluator.SetAngleMode(degrees);
        if (!fixture.Prepare(QByteArray::fromStdString(text)))
            return false;
        MakeBranches(fixture.Tree());
        target = fixture.parser.GetAssignedSymbol(false);
        if (ownColumns)
            BindOwnColumns();
        return true;
    }
    void BindOwnColumns()
    {
        std::vector<CalcNode*> pending{Tree()};
        while (!pending.empty()) {
            CalcNode* node = pending.back();
            pending.pop_back();
            if (node == nullptr)
                continue;
            if (node->type == CalcNodeType::Transform && node != Tree() && node->left.transform) {
                node->left.transform->SetSourceEuid(QUuid::createUuid());
                CalcBinding binding;
                binding.column = fixture.columns[1];
                node->valueState = CalcValueState::Bound;
                node->storedValue = double(fixture.bindings.size());
                fixture.bindings.push_back(binding);
            }
            if (CalcNodeHasLeft(node))
                pending.push_back(node->left.node);
            if (CalcNodeHasRight(node))
                pending.push_back(node->right.node);
            if (node->type == CalcNodeType::Transform && node->left.transform) {
                pending.push_back(node->left.transform->GetDataArgument());
                pending.push_back(node->left.transform->GetSecondArgument());
            }
        }
    }
    CalcNode* Tree() { return fixture.Tree(); }
};

bool SameDouble(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

bool SameValue(const ZDataValue& a, const ZDataValue& b)
{
    return a.GetFlags() == b.GetFlags() && SameDouble(a.GetRawValue(), b.GetRawValue());
}

std::string Describe(const ZCalcEvalResult& result)
{
    return std::to_string(result.status) + " x=" + EvalFixture::Number(result.x) + "/" +
           std::to_string(result.x.GetFlags()) + " y=" + EvalFixture::Number(result.y) + "/" +
           std::to_string(result.y.GetFlags());
}

// Rows from firstRow on, up to count or the first status of 2 or more.
std::vector<ZCalcEvalResult> WalkRows(Side& side, int firstRow, int count, int independent)
{
    std::vector<ZCalcEvalResult> results;
    for (int row = firstRow; row < firstRow + count; ++row) {
        results.push_back(side.fixture.evaluator.EvaluateAtRow(
            side.Tree(), side.fixture.run, row, independent, &side.fixture.bindings, &side.fixture.rows));
        if (results.back().status > 1)
            break;
    }
    return results;
}

// The same rows asked for in pieces of random sizes.
std::vector<ZCalcEvalResult> BlockRows(Side& side, int firstRow, int count, int independent,
                                       std::mt19937& random)
{
    std::vector<ZCalcEvalResult> results(static_cast<std::size_t>(count));
    const int pieces[] = {1, 3, 100, 256, 300, 1000};
    int done = 0;
    while (done < count) {
        const int piece = std::min(count - done, pieces[std::uniform_int_distribution<int>(0, 5)(random)]);
        const int evaluated = side.fixture.evaluator.EvaluateRows(
            side.Tree(), side.fixture.run, firstRow + done, piece, independent, &side.fixture.bindings,
            &side.fixture.rows, results.data() + done);
        done += evaluated;
        const bool ended = evaluated > 0 && results[std::size_t(done - 1)].status > 1;
        EXPECT_TRUE(evaluated == piece || ended) << "rows end only at a status that ends them";
        if (ended || evaluated < piece)
            break;
    }
    results.resize(std::size_t(done));
    return results;
}

// Arrays of values for rows, filled with marks no evaluation writes, and
// their first rows read back as results.
struct ValueArrays
{
    explicit ValueArrays(std::size_t size)
        : status(size, 99), y(size, -7.0), x(size, -7.0), yFlags(size, 0xDEADu), xFlags(size, 0xDEADu)
    {
    }
    CalcRowValues Rows() { return {status.data(), y.data(), yFlags.data(), x.data(), xFlags.data()}; }
    std::vector<ZCalcEvalResult> Results(std::size_t count) const
    {
        std::vector<ZCalcEvalResult> results;
        for (std::size_t i = 0; i < count; ++i)
            results.push_back(
                {status[i], ZDataValue::FromRaw(xFlags[i], x[i]), ZDataValue::FromRaw(yFlags[i], y[i])});
        return results;
    }

    std::vector<quint8> status;
    std::vector<double> y;
    std::vector<double> x;
    std::vector<uint32_t> yFlags;
    std::vector<uint32_t> xFlags;
};

// The same rows into arrays of values (x as well), read back as results.
std::vector<ZCalcEvalResult> BlockValues(Side& side, int firstRow, int count, int independent,
                                         std::mt19937& random)
{
    const std::size_t size = static_cast<std::size_t>(count);
    ValueArrays arrays(size);
    const CalcRowValues values = arrays.Rows();
    const int pieces[] = {1, 3, 100, 256, 300, 1000};
    int done = 0;
    while (done < count) {
        const int piece = std::min(count - done, pieces[std::uniform_int_distribution<int>(0, 5)(random)]);
        const int evaluated = side.fixture.evaluator.EvaluateRows(
            side.Tree(), side.fixture.run, firstRow + done, piece, independent, &side.fixture.bindings,
            &side.fixture.rows, values.From(done));
        done += evaluated;
        const bool ended = evaluated > 0 && arrays.status[std::size_t(done - 1)] > 1;
        EXPECT_TRUE(evaluated == piece || ended) << "rows end only at a status that ends them";
        if (ended || evaluated < piece)
            break;
    }
    return arrays.Results(std::size_t(done));
}

void ExpectSameRows(const std::vector<ZCalcEvalResult>& walked, const std::vector<ZCalcEvalResult>& blocks,
                    const std::string& what)
{
    ASSERT_EQ(walked.size(), blocks.size()) << what;
    for (std::size_t i = 0; i < walked.size(); ++i) {
        const bool same = walked[i].status == blocks[i].status && SameValue(walked[i].x, blocks[i].x) &&
                          SameValue(walked[i].y, blocks[i].y);
        ASSERT_TRUE(same) << what << ", row " << i << ": walk " << Describe(walked[i]) << ", blocks "
                          << Describe(blocks[i]);
    }
}

// The two trees hold the same stored values, node for node.
void ExpectSameStoredValues(CalcNode* walked, CalcNode* blocks)
{
    std::vector<std::pair<CalcNode*, CalcNode*>> pending{{walked, blocks}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a == nullptr || b == nullptr) {
            ASSERT_EQ(a, b);
            continue;
        }
        ASSERT_EQ(a->type, b->type);
        ASSERT_EQ(a->valueState, b->valueState) << "node of type " << a->type;
        if (a->valueState == CalcValueState::Constant) {
            ASSERT_TRUE(SameDouble(a->storedValue, b->storedValue)) << "node of type " << a->type;
        }
        if (CalcNodeHasLeft(a))
            pending.emplace_back(a->left.node, b->left.node);
        if (CalcNodeHasRight(a))
            pending.emplace_back(a->right.node, b->right.node);
        if (a->type == CalcNodeType::Transform) {
            pending.emplace_back(a->left.transform->GetDataArgument(), b->left.transform->GetDataArgument());
            pending.emplace_back(a->left.transform->GetSecondArgument(),
                                 b->left.transform->GetSecondArgument());
        }
    }
}

// The text evaluated both ways over all rows in one pass: the same rows, the
// same stored values.
void ExpectSameBothWays(const CaseData& data, const std::string& text, bool degrees, bool independentColumn)
{
    Side walk;
    Side blocks;
    ASSERT_TRUE(walk.Prepare(data, text, degrees) && blocks.Prepare(data, text, degrees)) << text;
    const int independent = independentColumn ? walk.fixture.columns[2] : -1;
    std::vector<ZCalcEvalResult> results(static_cast<std::size_t>(data.rows));
    const int evaluated =
        blocks.fixture.evaluator.EvaluateRows(blocks.Tree(), blocks.fixture.run, 0, data.rows, independent,
                                              &blocks.fixture.bindings, &blocks.fixture.rows, results.data());
    results.resize(static_cast<std::size_t>(evaluated));
    ExpectSameRows(WalkRows(walk, 0, data.rows, independent), results,
                   text + (degrees ? " in degrees" : "") + (independentColumn ? " over [T]" : ""));
    ExpectSameStoredValues(walk.Tree(), blocks.Tree());
}

} // namespace

// Each operator, function and column function whose rows the blocks compute
// in loops over plain values, at the values where a loop could part from the
// walk: signed zeros, NaN, infinities, values a comparison's tolerance apart,
// negative square roots and logarithms, and independent values with marks.
TEST(BlockEvaluation, EdgeValuesGiveTheWalksValues)
{
    const ZDataValue marked = ZDataValue::FromRaw(ZDataValue::Real | 0x10000000u, 0.75);
    CaseData data;
    data.rows = 9;
    for (const double a : {-2.0, -1.0 - 5e-9, -1.0, -0.0, 0.0, 0.25, 1.0, 1.0 + 5e-10, 3.0})
        data.a.emplace_back(a);
    for (const double b : {0.0, -0.0, 0.5, 1.0, 1.0 + 5e-10, 1.0 - 5e-10, 2.0, 1e300, kInfinity})
        data.b.emplace_back(b);
    for (const double t : {kNaN, 1.0, -kInfinity, 0.5, kNaN, kInfinity, -1.0})
        data.t.emplace_back(t);
    data.t.push_back(marked);
    data.t.push_back(ZDataValue::FromRaw(ZDataValue::Real | ZDataValue::ProvisionalBit, 2.0));

    {
        Side bars;
        ASSERT_TRUE(bars.Prepare(data, "((([A])))", false));
        ASSERT_EQ(bars.Tree()->type, CalcNodeType::AbsoluteValue);
    }
    std::vector<std::string> texts;
    for (const std::string column : {"[A]", "[B]", "[T]"}) {
        for (const char* function : {"sin", "cos", "tan", "arcsin", "arccos", "arctan", "exp", "abs", "sqrt",
                                     "ln", "log", "not", "factorial"})
            texts.push_back(std::string(function) + "(" + column + ")");
        texts.push_back("10^(" + column + ")");
        texts.push_back("(" + column + ")^(-1)");
        texts.push_back("(" + column + ")^2");
        texts.push_back("(" + column + ")^3");
        for (const char* function : {"min", "max", "sum", "avg", "count", "first", "stddev", "timeof"})
            texts.push_back(std::string(function) + "(" + column + ")");
        for (const char* function : {"inrange", "filter", "limit"})
            texts.push_back(std::string(function) + "(-1, 1, " + column + ")");
        texts.push_back("timefilter(0.3, " + column + ")");
        texts.push_back("-" + column);
        texts.push_back("(((" + column + ")))");
        for (const char* op : {"+", "-", "*", "/", "^", "<", ">", "<=", ">=", "==", "<>"}) {
            texts.push_back(column + op + "1");
            texts.push_back("(-1)" + std::string(op) + column);
            texts.push_back(column + op + "[B]");
        }
    }
    for (const bool degrees : {false, true}) {
        for (const bool independent : {false, true}) {
            for (const std::string& text : texts) {
                ExpectSameBothWays(data, text, degrees, independent);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// Square roots over columns long enough for the wide loops: a block of plain
// values in one loop (sqrt(|x|) with the vector unit), a block holding NaN,
// empty, imaginary, negative and flagged values row by row, and a short last
// block; every row gives the walk's bits.
TEST(BlockEvaluation, SquareRootsOverLongColumnsGiveTheWalksValues)
{
    const ZDataValue specials[] = {
        ZDataValue(kNaN),
        ZDataValue(),
        ZDataValue::MakeImaginary(2.25),
        ZDataValue(-4.0),
        ZDataValue::FromRaw(ZDataValue::Real | ZDataValue::ProvisionalBit, 9.0),
        ZDataValue::FromRaw(ZDataValue::Real | 0x10000000u, 0.75),
        ZDataValue(std::numeric_limits<double>::denorm_min()),
        ZDataValue(kInfinity),
        ZDataValue(-0.0),
    };
    CaseData data;
    data.rows = 600;
    for (int i = 0; i < data.rows; ++i) {
        const bool special = i >= 300 && i < 300 + int(std::size(specials));
        data.a.push_back(special ? specials[i - 300] : ZDataValue(1e-3 * i * i + 0.37 * i));
        data.b.push_back(ZDataValue(1.0 + 1e150 * (i % 7 == 3) + 1e-300 * (i % 11 == 5) + 0.5 * i));
        data.t.push_back(ZDataValue(0.1 * i));
    }
    for (const char* text : {"sqrt([A])", "sqrt([B])", "sqrt([A]^2+[B]^2)", "sqrt(-[B])"})
        ExpectSameBothWays(data, text, false, false);
}

namespace {

// Rows from firstRow on in one call, as records or (asValues) into arrays of
// values read back as results.
std::vector<ZCalcEvalResult> RowsAtOnce(Side& side, int firstRow, int count, int independent, bool asValues)
{
    const std::size_t size = static_cast<std::size_t>(count);
    std::vector<ZCalcEvalResult> results(size);
    if (!asValues) {
        const int evaluated =
            side.fixture.evaluator.EvaluateRows(side.Tree(), side.fixture.run, firstRow, count, independent,
                                                &side.fixture.bindings, &side.fixture.rows, results.data());
        results.resize(std::size_t(evaluated));
        return results;
    }
    ValueArrays arrays(size);
    const CalcRowValues values = arrays.Rows();
    const int evaluated =
        side.fixture.evaluator.EvaluateRows(side.Tree(), side.fixture.run, firstRow, count, independent,
                                            &side.fixture.bindings, &side.fixture.rows, values);
    return arrays.Results(std::size_t(evaluated));
}

} // namespace

// The program's own block length against the short blocks of the other
// tests: over columns a few long blocks long, with NaN, empty, imaginary,
// negative and flagged values on both sides of the blocks' boundaries and a
// column that ends early, every row gives the short blocks' bits and the
// walk's, as records and as arrays of values, from row 0 and from a row
// inside a block, over the row numbers and over an independent column.
TEST(BlockEvaluation, LongBlocksGiveTheBitsOfShortBlocks)
{
    constexpr int kLong = ZCalcBlockProgram::kBlockRows;
    ASSERT_GT(kLong, EvalFixture::kBlockRows);
    const ZDataValue specials[] = {
        ZDataValue(kNaN),
        ZDataValue(),
        ZDataValue::MakeImaginary(2.25),
        ZDataValue(-4.0),
        ZDataValue::FromRaw(ZDataValue::Real | ZDataValue::ProvisionalBit, 9.0),
        ZDataValue::FromRaw(ZDataValue::Real | ZDataValue::ExcludedBit, 0.5),
        ZDataValue::FromRaw(ZDataValue::Real | 0x10000000u, 0.75),
        ZDataValue(-0.0),
        ZDataValue(kInfinity),
    };
    const int kinds = int(std::size(specials));
    CaseData data;
    data.rows = 2 * kLong + 300;
    for (int i = 0; i < data.rows; ++i) {
        // Specials on both sides of each long block's end, and now and then.
        const int nearEnd = (i + kinds / 2) % kLong;
        const bool special = nearEnd < kinds || i % 997 == 11;
        data.a.push_back(special ? specials[(i + 3) % kinds] : ZDataValue(std::sin(0.01 * i) + 0.001 * i));
        if (i < data.rows - 150)
            data.b.push_back(i % 613 == 7 ? specials[i % kinds] : ZDataValue(1.0 + 0.5 * std::cos(0.37 * i)));
        data.t.push_back(i % 401 == 5
                             ? ZDataValue::FromRaw(ZDataValue::Real | ZDataValue::ProvisionalBit, 0.1 * i)
                             : ZDataValue(0.1 * i));
    }
    const char* const texts[] = {
        "sqrt([A]^2+[B]^2)",
        "inrange(0,1,(1-avg(abs([A]-[B]))))*(1-avg(abs([A]-[B])))*100",
        "avg([A]+[B])*avg([B]+[A])",
        "([A]-[B])/2+[T]",
        "Out=abs([A])*v",
    };
    for (const char* text : texts) {
        for (const bool overT : {false, true}) {
            for (const bool asValues : {false, true}) {
                SCOPED_TRACE(std::string(text) + (overT ? " over [T]" : "") +
                             (asValues ? " into arrays" : ""));
                Side walk;
                Side shortBlocks;
                Side longBlocks;
                ASSERT_TRUE(walk.Prepare(data, text, false) && shortBlocks.Prepare(data, text, false) &&
                            longBlocks.Prepare(data, text, false));
                longBlocks.fixture.evaluator.SetBlockRows(kLong);
                ASSERT_EQ(longBlocks.fixture.evaluator.GetBlockRows(), kLong);
                const int independent = overT ? walk.fixture.columns[2] : -1;
                const std::vector<ZCalcEvalResult> expected = WalkRows(walk, 0, data.rows, independent);
                const std::vector<ZCalcEvalResult> previous =
                    RowsAtOnce(shortBlocks, 0, data.rows, independent, asValues);
                ExpectSameRows(expected, previous, "short blocks");
                ExpectSameRows(previous, RowsAtOnce(longBlocks, 0, data.rows, independent, asValues),
                               "long blocks");
                ExpectSameStoredValues(shortBlocks.Tree(), longBlocks.Tree());
                if (longBlocks.target) {
                    EXPECT_TRUE(SameDouble(shortBlocks.target->value, longBlocks.target->value));
                }
                // Again from a row inside the first long block.
                const int from = kLong / 2 + 3;
                ExpectSameRows(RowsAtOnce(shortBlocks, from, data.rows - from, independent, asValues),
                               RowsAtOnce(longBlocks, from, data.rows - from, independent, asValues),
                               "from a row inside a block");
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// The test that guards the block path: any value it computes differently from
// the walk, any state it carries differently from block to block, shows here.
TEST(BlockEvaluation, RandomExpressionsGiveTheWalksResults)
{
    std::mt19937 random(31);
    TextMaker maker(random);
    int accepted = 0;
    int compiled = 0;
    const int cases = 1500;
    for (int n = 0; n < cases; ++n) {
        std::string text = maker.Expression(std::uniform_int_distribution<int>(1, 4)(random));
        if (std::uniform_int_distribution<int>(0, 3)(random) == 0)
            text = "Out=" + text;
        const CaseData data = RandomData(random);
        const bool degrees = std::uniform_int_distribution<int>(0, 1)(random);
        const bool ownColumns = std::uniform_int_distribution<int>(0, 3)(random) == 0;
        Side walk;
        Side blocks;
        if (!walk.Prepare(data, text, degrees, ownColumns) ||
            !blocks.Prepare(data, text, degrees, ownColumns))
            continue;
        ++accepted;
        if (ZCalcBlockProgram::Analyze(blocks.Tree(), degrees))
            ++compiled;
        SCOPED_TRACE(text + " over " + std::to_string(data.rows) + " rows" + (degrees ? " in degrees" : "") +
                     (ownColumns ? ", column functions bound" : ""));
        const int independent =
            std::uniform_int_distribution<int>(0, 2)(random) ? -1 : walk.fixture.columns[2];
        const int rows = data.rows;

        // All rows, then all rows again from row 0 with another variable value.
        ExpectSameRows(WalkRows(walk, 0, rows, independent), BlockRows(blocks, 0, rows, independent, random),
                       "first pass");
        walk.variable->value = blocks.variable->value = -3.0;
        ExpectSameRows(WalkRows(walk, 0, rows, independent), BlockRows(blocks, 0, rows, independent, random),
                       "second pass");
        // Rows out of order: back to the middle.
        const int middle = rows / 2;
        ExpectSameRows(WalkRows(walk, middle, rows - middle, independent),
                       BlockRows(blocks, middle, rows - middle, independent, random), "out of order");
        ExpectSameStoredValues(walk.Tree(), blocks.Tree());
        if (walk.target) {
            EXPECT_TRUE(SameDouble(walk.target->value, blocks.target->value)) << "assigned symbol";
        }
        if (HasFatalFailure())
            return;
    }
    // A maker whose texts the checks refuse, or a tree kind the blocks no
    // longer take, would leave this test comparing nothing.
    EXPECT_GT(accepted, cases / 2);
    EXPECT_GT(compiled, accepted / 2);
}

// The game's score over blocks: a few thousand rows of plain values, shared
// subexpressions, and the value of the last row.
TEST(BlockEvaluation, TheGameScoreOverBlocks)
{
    const char* text = "Position Score=inrange(0,1,(1-avg(abs([A]-[B]))))*(1-avg(abs([A]-[B])))*100";
    std::vector<double> player;
    std::vector<double> target;
    for (int i = 0; i < 5000; ++i) {
        target.push_back(std::sin(i * 0.01));
        player.push_back(target.back() + 0.25 * (i % 2 ? 1.0 : -1.0));
    }
    EvalFixture fixture;
    fixture.Column("A", player);
    fixture.Column("B", target);
    ASSERT_TRUE(fixture.Prepare(text));
    ASSERT_NE(ZCalcBlockProgram::Analyze(fixture.Tree(), false), nullptr);
    std::vector<ZCalcEvalResult> results(player.size());
    ASSERT_EQ(fixture.evaluator.EvaluateRows(fixture.Tree(), fixture.run, 0, int(player.size()), -1,
                                             &fixture.bindings, &fixture.rows, results.data()),
              int(player.size()));
    EXPECT_EQ(results.back().status, 0);
    EXPECT_NEAR(results.back().y.GetRawValue(), 75.0, 1e-9);
    EXPECT_EQ(results.back().x.GetRawValue(), 5000.0);
    EXPECT_EQ(fixture.parser.GetAssignedSymbol(false)->value, results.back().y.GetRawValue());
    // Each column is read once per row, though the tree reads each twice.
    EXPECT_EQ(fixture.rows.reads, 2 * qint64(player.size()));
}

// A column function called twice with the same argument is computed once
// over blocks, the second call taking over the first one's state: when the
// rows go on one at a time (or start in blocks after single rows), both calls
// must stand where the walk leaves them.
TEST(BlockEvaluation, RepeatedColumnFunctionsStayInStepWithTheWalk)
{
    const char* const texts[] = {
        "avg([A])-avg([A])+avg([A])",
        "inrange(0,1,(1-avg(abs([A]-[B]))))*(1-avg(abs([A]-[B])))*100",
        "avg(avg([A]))*avg(avg([A]))",
        "avg([A]+[B])*avg([B]+[A])+avg([A]+[B])",
        "avg(filter(-1,1,[A]))+avg(filter(-1,1,[A]))",
        "S=avg(sin([A]))/avg(sin([A]))",
    };
    std::mt19937 random(3101);
    for (const char* text : texts) {
        for (int n = 0; n < 8; ++n) {
            CaseData data;
            data.rows = 600;
            const Values values = n < 3 ? Values::Ordinary : (n < 6 ? Values::RealOnly : Values::Any);
            data.a = RandomColumn(random, data.rows, values, false);
            data.b = RandomColumn(random, data.rows, values, false);
            data.t = RandomColumn(random, data.rows, values, true);
            const int split = std::uniform_int_distribution<int>(1, data.rows - 1)(random);
            SCOPED_TRACE(std::string(text) + ", case " + std::to_string(n) + ", rows split at " +
                         std::to_string(split));
            Side walk;
            Side blocksFirst;
            Side rowsFirst;
            ASSERT_TRUE(walk.Prepare(data, text, false) && blocksFirst.Prepare(data, text, false) &&
                        rowsFirst.Prepare(data, text, false));
            const std::vector<ZCalcEvalResult> expected = WalkRows(walk, 0, data.rows, -1);

            std::vector<ZCalcEvalResult> mixed = BlockRows(blocksFirst, 0, split, -1, random);
            for (const ZCalcEvalResult& result : WalkRows(blocksFirst, split, data.rows - split, -1))
                mixed.push_back(result);
            ExpectSameRows(expected, mixed, "blocks, then single rows");

            mixed = WalkRows(rowsFirst, 0, split, -1);
            for (const ZCalcEvalResult& result : BlockRows(rowsFirst, split, data.rows - split, -1, random))
                mixed.push_back(result);
            ExpectSameRows(expected, mixed, "single rows, then blocks");
            if (HasFatalFailure())
                return;
        }
    }
}

// A tree changed between evaluations is compiled again: the blocks must see
// the change wherever the walk sees it, also below an argument list that the
// walk passes through without stopping at it.
TEST(BlockEvaluation, AChangedTreeIsCompiledAgain)
{
    struct Case
    {
        const char* text;
        // Finds the node whose two children are swapped.
        CalcNode* (*target)(CalcNode* root);
    };
    const Case cases[] = {
        {"[A]-[B]", [](CalcNode* root) { return root; }},
        {"mod([A],[B])+1", [](CalcNode* root) { return root->left.node->right.node; }},
        {"avg([A]/[B])", [](CalcNode* root) { return root->left.transform->GetDataArgument(); }},
    };
    std::mt19937 random(3102);
    CaseData data;
    data.rows = 300;
    data.a = RandomColumn(random, data.rows, Values::Ordinary, false);
    data.b = RandomColumn(random, data.rows, Values::Ordinary, false);
    data.t = RandomColumn(random, data.rows, Values::Ordinary, true);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        Side walk;
        Side blocks;
        ASSERT_TRUE(walk.Prepare(data, test.text, false) && blocks.Prepare(data, test.text, false));
        ASSERT_NE(ZCalcBlockProgram::Analyze(blocks.Tree(), false), nullptr);
        ExpectSameRows(WalkRows(walk, 0, data.rows, -1), BlockRows(blocks, 0, data.rows, -1, random),
                       "before the change");
        for (Side* side : {&walk, &blocks}) {
            CalcNode* node = test.target(side->Tree());
            ASSERT_NE(node, nullptr);
            std::swap(node->left.node, node->right.node);
        }
        const std::vector<ZCalcEvalResult> walked = WalkRows(walk, 0, data.rows, -1);
        ExpectSameRows(walked, BlockRows(blocks, 0, data.rows, -1, random), "after the change");
        ASSERT_FALSE(walked.empty());
    }
}

// An arithmetic operator and the step on its values run as one loop over
// plain blocks and apart over others; the rows come out the same either way,
// as result records and as arrays of values: over plain values, NaN and
// infinities, and empty, imaginary and marked values, rows without a point
// (filtered out), with the independent
// values of a column or the row numbers, in order and out of order.
TEST(BlockEvaluation, FusedStepsAndValueArraysGiveTheWalksResults)
{
    const char* const texts[] = {
        "-([A]-[B])",
        "((([A]*[B])))",
        "abs([A]/[B])",
        "([A]+[B])*3",
        "3*([A]+[B])",
        "([A]-[B])/2",
        "2/([A]-[B])",
        "([A]*[B])+0.5",
        "0.5+([A]*[B])",
        "([A]/[B])-1",
        "1-([A]/[B])",
        "([A]-[B])*v",
        "abs(([A]-[B])*2)",
        "-([A]-[B])+[A]*[B]",
        "[T]*([A]-[B])",
        "[T]+([A]-[B])/[T]",
        "[A]*[B]-[T]*[B]",
        "avg(abs([A]-[B]))*100",
        "abs(filter(-1,1,[A])-[B])",
        "(filter(-1,1,[A]-[B])+1)*2",
        "abs([A]-[T])-avg([A]-[B])",
        "inrange(0,1,(1-avg(abs([A]-[B]))))*(1-avg(abs([A]-[B])))*100",
    };
    std::mt19937 random(3103);
    for (const char* text : texts) {
        for (int n = 0; n < 6; ++n) {
            CaseData data;
            data.rows = 600;
            const Values values = Values(n % 3);
            data.a = RandomColumn(random, data.rows, values, false);
            data.b = RandomColumn(random, data.rows, values, false);
            data.t = RandomColumn(random, data.rows, values, true);
            SCOPED_TRACE(std::string(text) + ", case " + std::to_string(n));
            Side walk;
            Side records;
            Side arrays;
            ASSERT_TRUE(walk.Prepare(data, text, false) && records.Prepare(data, text, false) &&
                        arrays.Prepare(data, text, false));
            ASSERT_NE(ZCalcBlockProgram::Analyze(records.Tree(), false), nullptr);
            const int independent = n < 3 ? -1 : walk.fixture.columns[2];
            const std::vector<ZCalcEvalResult> expected = WalkRows(walk, 0, data.rows, independent);
            ExpectSameRows(expected, BlockRows(records, 0, data.rows, independent, random), "records");
            ExpectSameRows(expected, BlockValues(arrays, 0, data.rows, independent, random), "values");
            const int middle = data.rows / 2;
            const std::vector<ZCalcEvalResult> again =
                WalkRows(walk, middle, data.rows - middle, independent);
            ExpectSameRows(again, BlockRows(records, middle, data.rows - middle, independent, random),
                           "records out of order");
            ExpectSameRows(again, BlockValues(arrays, middle, data.rows - middle, independent, random),
                           "values out of order");
            if (HasFatalFailure())
                return;
        }
    }
}

// A source may answer a read of plain values without writing their flags
// words. Where a block's reads mix such pieces with pieces whose flags are
// written (a row that cannot be read between them), the rows read plain must
// not take the flags an earlier block left in the arrays: the first block of
// each case holds only values that are not plain.
TEST(BlockEvaluation, PlainPiecesBesideUnreadableRowsGiveTheWalksResults)
{
    struct Case
    {
        const char* name;
        int hole;          // the row of A that cannot be read
        int notPlainFrom;  // rows of A from here on are imaginary (and all before 256)
        int notPlainUntil; // ... up to here
    };
    const Case cases[] = {
        {"plain, a hole, then not plain", 300, 320, 600},
        {"not plain, a hole, then plain", 300, 256, 300},
        {"a hole first in the block, then mixed", 256, 400, 410},
        {"plain around a hole", 300, 600, 600},
    };
    const char* const texts[] = {"[A]-[B]", "avg(abs([A]-[B]))*100",
                                 "inrange(0,1,(1-avg(abs([A]-[B]))))*(1-avg(abs([A]-[B])))*100"};
    std::mt19937 random(3107);
    for (const Case& test : cases) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(test.name) + ": " + text);
            CaseData data;
            data.rows = 600;
            for (int i = 0; i < data.rows; ++i) {
                const bool plain = i >= 256 && (i < test.notPlainFrom || i >= test.notPlainUntil);
                data.a.push_back(plain ? ZDataValue(0.001 * i) : ZDataValue::MakeImaginary(0.5));
                data.b.push_back(ZDataValue(0.002 * i));
                data.t.push_back(ZDataValue(0.1 * i));
            }
            Side walk;
            Side records;
            Side arrays;
            ASSERT_TRUE(walk.Prepare(data, text, false) && records.Prepare(data, text, false) &&
                        arrays.Prepare(data, text, false));
            for (Side* side : {&walk, &records, &arrays})
                side->fixture.rows.SetUnreadable(side->fixture.columns[0], test.hole);
            const std::vector<ZCalcEvalResult> expected = WalkRows(walk, 0, data.rows, -1);
            ASSERT_EQ(expected.size(), std::size_t(data.rows));
            // Whole blocks, so that the second block starts at row 256.
            std::vector<ZCalcEvalResult> blocks(expected.size());
            ASSERT_EQ(records.fixture.evaluator.EvaluateRows(records.Tree(), records.fixture.run, 0,
                                                             data.rows, -1, &records.fixture.bindings,
                                                             &records.fixture.rows, blocks.data()),
                      data.rows);
            ExpectSameRows(expected, blocks, "records");
            ExpectSameRows(expected, BlockValues(arrays, 0, data.rows, -1, random), "values");
        }
    }
}

// While a block is computed, the rows of the next block are asked for, each
// column it read once, in slices: no row skipped, none asked twice, and not
// past a column's end.
TEST(BlockEvaluation, TheNextBlocksRowsAreAskedForAhead)
{
    struct Case
    {
        int firstRow;
        int count;
        int columnRows;
    };
    const Case cases[] = {{0, 256, 1000}, {0, 600, 1000}, {10, 100, 1000}, {0, 600, 700}, {0, 600, 600}};
    for (const Case& test : cases) {
        SCOPED_TRACE("rows " + std::to_string(test.firstRow) + " + " + std::to_string(test.count) + " of " +
                     std::to_string(test.columnRows));
        EvalFixture fixture;
        fixture.Column("A", std::vector<double>(std::size_t(test.columnRows), 0.5));
        fixture.Column("B", std::vector<double>(std::size_t(test.columnRows), 0.25));
        ASSERT_TRUE(fixture.Prepare("abs([A]-[B])*100+[A]"));
        std::vector<ZCalcEvalResult> results(std::size_t(test.count));
        ASSERT_EQ(fixture.evaluator.EvaluateRows(fixture.Tree(), fixture.run, test.firstRow, test.count, -1,
                                                 &fixture.bindings, &fixture.rows, results.data()),
                  test.count);
        EXPECT_DOUBLE_EQ(results.back().y.GetRawValue(), 25.5);
        // The rows each column should have been asked for: every block's
        // next block, up to the column's end.
        for (int column : {fixture.columns[0], fixture.columns[1]}) {
            std::vector<int> asked(std::size_t(test.columnRows + 2 * EvalFixture::kBlockRows), 0);
            for (const FakeCalcRowSource::Hint& hint : fixture.rows.aheadHints) {
                if (hint.column != column)
                    continue;
                ASSERT_GT(hint.count, 0);
                for (int row = hint.firstRow; row < hint.firstRow + hint.count; ++row)
                    ++asked[std::size_t(row)];
            }
            std::vector<int> wanted(asked.size(), 0);
            for (int start = test.firstRow; start < test.firstRow + test.count;
                 start += EvalFixture::kBlockRows) {
                const int rows = std::min(int(EvalFixture::kBlockRows), test.firstRow + test.count - start);
                for (int row = start + rows; row < start + 2 * rows; ++row)
                    ++wanted[std::size_t(row)];
            }
            for (int row = 0; row < int(asked.size()); ++row) {
                // Past the column's end a slice may reach in; the next one
                // is refused and ends that block's hints for the column.
                if (row >= test.columnRows)
                    EXPECT_LE(asked[std::size_t(row)], wanted[std::size_t(row)]) << "row " << row;
                else
                    EXPECT_EQ(asked[std::size_t(row)], wanted[std::size_t(row)])
                        << "column " << column << ", row " << row;
            }
        }
    }
}

namespace {

// The double nearest to x^2 and to x^3, from products in 113-bit precision.
double NearestSquare(double x)
{
    return double(__float128(x) * __float128(x));
}

double NearestCube(double x)
{
    return double(__float128(x) * __float128(x) * __float128(x));
}

bool SameBits(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace

// Squares and cubes are multiplied out instead of going through pow: each is
// the double nearest to the exact power, which is pow's value wherever pow's
// own result is the nearest (the C library's pow misses it by its last bit
// now and then, for cubes of ordinary numbers and for squares of very small
// or large ones).
TEST(BlockEvaluation, SquaresAndCubesMultiplyToPowsValues)
{
    const double kSmallest = std::numeric_limits<double>::denorm_min();
    const double table[] = {0.0,       -0.0,   1.0,    -1.0,      0.1,        -0.1,       3.7,
                            1.0 / 3.0, 2.5e-8, 1e-105, 1e105,     1.5e154,    -1.5e154,   1e200,
                            kSmallest, -2.0,   kNaN,   kInfinity, -kInfinity, 123456.789, 1.0000000000000002};
    for (const double x : table) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(SameBits(CalcMathFunctions::Power(x, 2.0), std::pow(x, 2.0)));
        const double cube = CalcMathFunctions::Power(x, 3.0);
        EXPECT_TRUE(SameBits(cube, std::pow(x, 3.0)));
        if (std::isfinite(cube) && std::fabs(cube) > 1e-290) {
            EXPECT_TRUE(SameBits(cube, NearestCube(x)));
        }
    }
    // A sweep over many magnitudes (results clear of the subnormal range): no
    // power differs from the nearest double, and one differs from pow's only
    // where pow misses the nearest double.
    std::mt19937_64 random(7);
    int offPow = 0;
    int compared = 0;
    for (int exponent = -90; exponent <= 90; exponent += 6) {
        std::uniform_real_distribution<double> values(-std::pow(10.0, exponent), std::pow(10.0, exponent));
        for (int i = 0; i < 20000; ++i) {
            const double x = values(random);
            const struct
            {
                double power;
                double nearest;
                double pow;
            } powers[] = {{CalcMathFunctions::Power(x, 2.0), NearestSquare(x), std::pow(x, 2.0)},
                          {CalcMathFunctions::Power(x, 3.0), NearestCube(x), std::pow(x, 3.0)}};
            for (const auto& p : powers) {
                if (!std::isfinite(p.nearest) || std::fabs(p.nearest) < 1e-290)
                    continue;
                ++compared;
                ASSERT_TRUE(SameBits(p.power, p.nearest)) << x;
                if (!SameBits(p.power, p.pow)) {
                    ASSERT_FALSE(SameBits(p.pow, p.nearest)) << x;
                    ++offPow;
                }
            }
        }
    }
    EXPECT_GT(compared, 1000000);
    // Other exponents still go through pow.
    for (const double y : {0.5, -1.0, 2.5, 4.0, -2.0})
        EXPECT_TRUE(SameBits(CalcMathFunctions::Power(1.7, y), std::pow(1.7, y))) << y;
    RecordProperty("powersOffPow", offPow);
}

// random() is computed over blocks: a fresh value for every row and every
// call, in [0, 1), never shared between two calls of one tree.
TEST(BlockEvaluation, RandomValuesAreDrawnPerRowAndPerCall)
{
    CaseData data;
    data.rows = 600;
    std::mt19937 random(5);
    data.a = RandomColumn(random, data.rows, Values::Ordinary, false);
    data.b = RandomColumn(random, data.rows, Values::Ordinary, false);
    data.t = RandomColumn(random, data.rows, Values::Ordinary, true);
    Side side;
    ASSERT_TRUE(side.Prepare(data, "random()-random()", false));
    ASSERT_NE(ZCalcBlockProgram::Analyze(side.Tree(), false), nullptr);
    const std::vector<ZCalcEvalResult> rows = BlockRows(side, 0, data.rows, -1, random);
    ASSERT_EQ(int(rows.size()), data.rows);
    int zeros = 0;
    double lowest = 1.0, highest = -1.0;
    for (const ZCalcEvalResult& row : rows) {
        ASSERT_EQ(row.status, CalcEvalStatus::Point);
        const double value = row.y.GetRawValue();
        zeros += value == 0.0;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_LT(zeros, 3) << "the two calls share their values";
    EXPECT_GT(lowest, -1.0);
    EXPECT_LT(lowest, -0.5);
    EXPECT_GT(highest, 0.5);
    EXPECT_LT(highest, 1.0);
    // The tree stored nothing: a second pass draws new values.
    const std::vector<ZCalcEvalResult> again = BlockRows(side, 0, data.rows, -1, random);
    int same = 0;
    for (int i = 0; i < data.rows; ++i)
        same += again[std::size_t(i)].y.GetRawValue() == rows[std::size_t(i)].y.GetRawValue();
    EXPECT_LT(same, 3);
}

// smooth() over blocks against the walk: windows from five to one longer
// than the column, over columns shorter than, as long as and a
// little longer than a window, and over several blocks whose boundaries hold
// NaN, empty and imaginary values; rows asked for in pieces of random sizes,
// from row 0 and from a row inside a block. The block path computes the
// argument at the block's rows itself: the walk reads single values only for
// the rows the windows reach beyond a block.
TEST(BlockEvaluation, SmoothingOverBlocksGivesTheWalksValues)
{
    struct Case
    {
        const char* text;
        int rows;
        int bRows;  // B ends early: its rows after these are empty
        int window; // the longest window of the text
    };
    const Case cases[] = {
        {"smooth(5, [A])", 1, 1, 5},
        {"smooth(5, [A])", 4, 4, 5},
        {"smooth(5, [A])", 5, 5, 5},
        {"smooth(5, [A])", 6, 6, 5},
        {"smooth(5, [A])", 600, 600, 5},
        {"smooth(7, [A]*2+[B])", 600, 590, 7},
        {"smooth(21, [A])-[B]", 600, 600, 21},
        {"smooth(5, [A])+smooth(9, [B])", 600, 560, 9},
        {"sqrt(abs(smooth(5, v*[A])))", 600, 600, 5},
        {"smooth(601, [A])", 600, 600, 601},
        {"smooth(99, [A])", 100, 100, 99},
        {"Out=smooth(11, [B])", 2 * ZCalcBlockProgram::kBlockRows + 300, 2 * ZCalcBlockProgram::kBlockRows,
         11},
    };
    const ZDataValue specials[] = {ZDataValue(kNaN), ZDataValue(), ZDataValue::MakeImaginary(2.25),
                                   ZDataValue(kInfinity)};
    std::mt19937 random(17);
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.text) + " over " + std::to_string(test.rows) + " rows");
        CaseData data;
        data.rows = test.rows;
        for (int i = 0; i < test.rows; ++i) {
            // Specials on both sides of the short blocks' boundaries.
            const int nearEnd = (i + 2) % EvalFixture::kBlockRows;
            data.a.push_back(nearEnd < 4 && i > 2 ? specials[nearEnd]
                                                  : ZDataValue(std::sin(0.05 * i) + 0.01 * i));
            if (i < test.bRows)
                data.b.push_back(ZDataValue(std::cos(0.11 * i) + (i % 37 == 5 ? 3.0 : 0.0)));
            data.t.push_back(ZDataValue(0.1 * i));
        }
        for (const bool longBlocks : {false, true}) {
            Side walk;
            Side blocks;
            ASSERT_TRUE(walk.Prepare(data, test.text, false) && blocks.Prepare(data, test.text, false));
            ASSERT_NE(ZCalcBlockProgram::Analyze(blocks.Tree(), false), nullptr) << "smoothing compiles";
            if (longBlocks)
                blocks.fixture.evaluator.SetBlockRows(ZCalcBlockProgram::kBlockRows);
            const std::vector<ZCalcEvalResult> expected = WalkRows(walk, 0, data.rows, -1);
            ExpectSameRows(expected, BlockRows(blocks, 0, data.rows, -1, random), "in pieces");
            ExpectSameStoredValues(walk.Tree(), blocks.Tree());
            if (walk.target) {
                EXPECT_TRUE(SameDouble(walk.target->value, blocks.target->value));
            }
            const int from = std::min(data.rows - 1, 130);
            const std::vector<ZCalcEvalResult> tail(expected.begin() + from, expected.end());
            blocks.fixture.rows.singleReads = 0;
            ExpectSameRows(tail, RowsAtOnce(blocks, from, data.rows - from, -1, false), "from a row inside");
            // The blocks read their columns at once; single reads are only
            // the rows the windows reach beyond each block (and before the
            // first), for each column the text reads.
            const int blockRows = blocks.fixture.evaluator.GetBlockRows();
            const int blockCount = (data.rows - from + blockRows - 1) / blockRows;
            EXPECT_LE(blocks.fixture.rows.singleReads, 2 * (blockCount + 1) * test.window)
                << "the walk computed the rows";
            ExpectSameRows(tail, RowsAtOnce(blocks, from, data.rows - from, -1, true), "into arrays");
            if (HasFatalFailure())
                return;
        }
    }
}

// A column function inside smoothing is walked row by row (the smoothing
// evaluates rows beyond a block in any order, which the inner function's
// state cannot follow), and gives the walk's values.
TEST(BlockEvaluation, SmoothingOverAColumnFunctionIsWalked)
{
    CaseData data;
    data.rows = 300;
    for (int i = 0; i < data.rows; ++i) {
        data.a.push_back(ZDataValue(std::sin(0.05 * i)));
        data.b.push_back(ZDataValue(0.5 * i));
        data.t.push_back(ZDataValue(0.1 * i));
    }
    for (const char* text : {"smooth(5, avg([A]))", "smooth(7, [B]-sum([A]))"}) {
        SCOPED_TRACE(text);
        Side walk;
        Side blocks;
        ASSERT_TRUE(walk.Prepare(data, text, false) && blocks.Prepare(data, text, false));
        EXPECT_EQ(ZCalcBlockProgram::Analyze(blocks.Tree(), false), nullptr);
        std::mt19937 random(3);
        ExpectSameRows(WalkRows(walk, 0, data.rows, -1), BlockRows(blocks, 0, data.rows, -1, random), text);
    }
}
