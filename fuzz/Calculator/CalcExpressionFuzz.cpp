// Arbitrary text through the calculator's scanner (normal and tokenize mode),
// grammar, front end, semantic checks and evaluator. The first byte picks the
// options: decimal comma, scopes with data sources or the parser's own names,
// a kept target, degrees. Checks what the calculator promises: no crash or
// leak, an expression after every parse, a tree behind every valid status,
// spans inside the text, tokens inside the text in order, a check that gives
// the same status again, evaluations that end in one of their statuses (rows
// in order, again from row 0, and a constant value), the same rows when a
// second parse of the text has them computed over blocks, and a tree that
// copies, measures and releases.
#include "Calculator/Checks/CalcSemanticCheck.h"
#include "Calculator/Evaluation/ZCalcEvaluator.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/CalcNodeWhitespace.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Parsing/ZCalcScanner.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcNodeDebug.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "fakes/FakeCalcNameScopes.h"
#include "fakes/FakeCalcRowSource.h"

#include <QByteArray>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

FakeCalcNameScopes* MakeScopes()
{
    auto* scopes = new FakeCalcNameScopes;
    scopes->Scope(1);
    scopes->AddSymbol(2, "e", CalcSymbolKind::Constant, 2.718281828459045);
    FakeCalcNameScopes::Source position;
    position.defaultUnit = 1280;
    position.units.insert("m", 1280);
    position.runs.insert("Run 1", QUuid::createUuid());
    scopes->AddSource("[Position]", CalcSymbolKind::SensorColumn, position);
    scopes->AddSource("[Time]", CalcSymbolKind::TimeColumn);
    return scopes;
}

// Eight rows of the two columns of the scopes.
void AddColumns(FakeCalcNameScopes& scopes, FakeCalcRowSource& rows)
{
    rows.AddColumn(scopes.FindDataSourceSymbol("[Position]"), {0.5, 1.5, -2.0, 4.0, 0.0, 3.5, 1.0, 1e300});
    rows.AddColumn(scopes.FindDataSourceSymbol("[Time]"), {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7});
}

bool IsEvaluationStatus(int status)
{
    return status >= 0 && status <= 7;
}

void Configure(ZCalcParser& parser, FakeCalcNameScopes* scopes, uint8_t options)
{
    parser.SetNameScopes(scopes);
    parser.SetDecimalComma(options & 1);
    parser.RegisterBuiltInFunctions(ZCalcLocalization());
    parser.SetFunctionDisabled(ZCalcFunctionTable::kNegId, !(options & 8));
    parser.SetCurrentScope(scopes ? 1 : 2);
}

bool SameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(a)) == 0;
}

bool SameResult(const ZCalcEvalResult& a, const ZCalcEvalResult& b)
{
    return a.status == b.status && a.x.GetFlags() == b.x.GetFlags() && a.y.GetFlags() == b.y.GetFlags() &&
           SameDouble(a.x.GetRawValue(), b.x.GetRawValue()) &&
           SameDouble(a.y.GetRawValue(), b.y.GetRawValue());
}

constexpr int kRows = 8;

// Whether the tree draws random numbers (two trees draw different ones).
bool DrawsRandomNumbers(CalcNode* tree)
{
    CalcPointerList<CalcNode> calls;
    CollectNodesOfType(tree, CalcNodeType::BuiltinCall, -1, calls);
    for (int i = 0; i < calls.Count(); ++i) {
        const CalcNode* call = calls.At(i);
        if (call->left.symbol && call->left.symbol->functionId == 53)
            return true;
    }
    return false;
}

// The rows of two passes (the second from row 0 again), as the walk gave them
// one by one: a second, independent parse of the text computes them over
// blocks (the second pass in two pieces) and must give the same.
void CheckBlocks(const QByteArray& text, uint8_t options, const std::vector<ZCalcEvalResult> (&walked)[2])
{
    FakeCalcNameScopes* scopes = (options & 2) ? MakeScopes() : nullptr;
    {
        ZCalcParser parser;
        Configure(parser, scopes, options);
        parser.Parse(text, options & 4);
        const ZCalcExpression* expression = parser.GetCurrentExpression();
        CalcNode* tree = expression ? expression->GetRoot() : nullptr;
        if (tree && CalcCheckResult::IsStatusAcceptable(parser.GetStatus()) && !DrawsRandomNumbers(tree)) {
            ZCalcEvaluator evaluator;
            evaluator.SetAngleMode(options & 16);
            evaluator.SetNameScopes(scopes);
            evaluator.EvaluateTree(tree);
            FakeCalcRowSource rows;
            CalcBindingList bindings;
            if (scopes)
                AddColumns(*scopes, rows);
            rows.Bind(expression->GetMeasurements(), bindings);
            const QUuid run = QUuid::createUuid();
            for (int pass = 0; pass < 2; ++pass) {
                ZCalcEvalResult results[kRows];
                int done = 0;
                for (const int piece : {pass == 0 ? kRows : 3, pass == 0 ? 0 : kRows - 3}) {
                    if (done < kRows && (done == 0 || results[done - 1].status <= 1))
                        done += evaluator.EvaluateRows(tree, run, done, piece, -1, &bindings, &rows,
                                                       results + done);
                }
                Check(done == int(walked[pass].size()));
                for (int row = 0; row < done; ++row)
                    Check(SameResult(results[row], walked[pass][std::size_t(row)]));
            }
        }
    }
    delete scopes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const QByteArray text(reinterpret_cast<const char*>(data + 1), int(size - 1));

    FakeCalcNameScopes* scopes = (options & 2) ? MakeScopes() : nullptr;
    {
        ZCalcParser parser;
        Configure(parser, scopes, options);

        // The scanner alone: it moves forward on every token and stops.
        ZCalcScanner scanner(text + '\n', parser);
        CalcTokenValue value;
        CalcLocation location;
        int offset = -1;
        while (scanner.Next(value, location) != 0) {
            Check(scanner.GetOffset() > offset && scanner.GetOffset() <= text.size() + 1);
            offset = scanner.GetOffset();
        }

        parser.Tokenize(text);
        int previous = -1;
        for (const CalcRecordedToken& token : parser.GetTokens()) {
            Check(token.offset > previous && token.offset + token.text.size() <= text.size());
            previous = token.offset;
        }

        parser.Reset();
        parser.Parse(text, options & 4);
        const ZCalcExpression* expression = parser.GetCurrentExpression();
        Check(expression != nullptr);
        const int status = parser.GetStatus();
        const CalcNode* root = expression->GetRoot();
        Check((status == 4) == text.isEmpty());
        if (status == 0) {
            Check(root != nullptr && root->type != CalcNodeType::ExpressionString &&
                  root->type != CalcNodeType::BadAssignment);
        } else if (!text.isEmpty()) {
            const CalcErrorSpan& span = parser.GetErrorSpan();
            Check(span.beginColumn >= 0 && span.beginColumn <= span.endColumn);
        }
        if (root) {
            CalcNode* copy = CopyCalcNode(root);
            Check(copy != nullptr);
            MeasureWhitespace(copy, text, parser.GetNamesAsWritten());
            ZNumberFormatter formatter;
            CountSignificantDigits(copy, formatter);
            CalcNodeDumpText(copy);
            FreeCalcNodeTree(copy, true);
        }
        if (root && CalcCheckResult::IsStatusAcceptable(status)) {
            CalcNode* tree = const_cast<CalcNode*>(root);
            CalcSemanticCheck check(scopes);
            check.SetStoreClasses(false);
            Check(check.Check(tree) == status);

            ZCalcEvaluator evaluator;
            evaluator.SetAngleMode(options & 16);
            evaluator.SetNameScopes(scopes);
            Check(IsEvaluationStatus(evaluator.EvaluateTree(tree).status));
            FakeCalcRowSource rows;
            CalcBindingList bindings;
            if (scopes)
                AddColumns(*scopes, rows);
            rows.Bind(expression->GetMeasurements(), bindings);
            const QUuid run = QUuid::createUuid();
            std::vector<ZCalcEvalResult> walked[2];
            for (int pass = 0; pass < 2; ++pass) {
                for (int row = 0; row < kRows; ++row) {
                    const ZCalcEvalResult result =
                        evaluator.EvaluateAtRow(tree, run, row, -1, &bindings, &rows);
                    Check(IsEvaluationStatus(result.status));
                    walked[pass].push_back(result);
                    if (result.status > 1)
                        break;
                }
            }
            CheckBlocks(text, options, walked);
            ZCalcEvaluator::ClearNodeValues(tree);
            Check(IsEvaluationStatus(evaluator.EvaluateAtValue(tree, ZDataValue(2.0)).status));
        }
        parser.RewriteNegCalls();
        QStringList undefined;
        parser.GetUndefinedSymbols(undefined);
    }
    delete scopes;
    return 0;
}
