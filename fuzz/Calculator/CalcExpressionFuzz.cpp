// Arbitrary text through the calculator's scanner (normal and tokenize mode),
// grammar, front end, semantic checks and evaluator. The first byte picks the
// options: decimal comma, scopes with data sources or the parser's own names,
// a kept target, degrees. Checks what the calculator promises: no crash or
// leak, an expression after every parse, a tree behind every valid status,
// spans inside the text, tokens inside the text in order, a check that gives
// the same status again, evaluations that end in one of their statuses (rows
// in order, again from row 0, and a constant value), and a tree that copies,
// measures and releases.
#include "Calculator/CalcNode.h"
#include "Calculator/CalcNodeDebug.h"
#include "Calculator/CalcNodeWalks.h"
#include "Calculator/CalcNodeWhitespace.h"
#include "Calculator/CalcSemanticCheck.h"
#include "Calculator/ZCalcEvaluator.h"
#include "Calculator/ZCalcExpression.h"
#include "Calculator/ZCalcFunctionTable.h"
#include "Calculator/ZCalcLocalization.h"
#include "Calculator/ZCalcParser.h"
#include "Calculator/ZCalcScanner.h"
#include "Foundation/ZNumberFormatter.h"
#include "fakes/FakeCalcNameScopes.h"
#include "fakes/FakeCalcRowSource.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
        parser.SetNameScopes(scopes);
        parser.SetDecimalComma(options & 1);
        parser.RegisterBuiltInFunctions(ZCalcLocalization());
        parser.SetFunctionDisabled(ZCalcFunctionTable::kNegId, !(options & 8));
        parser.SetCurrentScope(scopes ? 1 : 2);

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
            for (int pass = 0; pass < 2; ++pass) {
                for (int row = 0; row < 8; ++row) {
                    const ZCalcEvalResult result =
                        evaluator.EvaluateAtRow(tree, run, row, -1, &bindings, &rows);
                    Check(IsEvaluationStatus(result.status));
                    if (result.status > 1)
                        break;
                }
            }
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
