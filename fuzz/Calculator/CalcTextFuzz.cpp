// Arbitrary text parsed by the calculator and written back out in every form:
// display and rich text (with and without direction marks, right to left or
// not) and MathML (plain, table row, namespaced root, both, with a value). The
// first byte picks the options: decimal comma, scopes with data sources whose
// names and units hold the characters XML reserves, a right-to-left language,
// and a value that is not a number. Checks what the writer promises: no crash
// or leak, every rich text and MathML well-formed as a real XML parser reads
// it, and an empty text exactly when there is no tree.
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Texts/ZCalcExpressionFormatter.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "fakes/FakeCalcNameScopes.h"
#include "fakes/FakeCalcTextEnvironment.h"
#include "support/XmlWellFormed.h"

#include <QByteArray>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void AddSources(FakeCalcNameScopes& scopes)
{
    scopes.Scope(1);
    scopes.AddSymbol(2, "e", CalcSymbolKind::Constant, 2.718281828459045);
    FakeCalcNameScopes::Source position;
    position.defaultUnit = 1280;
    position.units.insert("m<&>\"", 1280);
    position.runs.insert("Run <1>", QUuid::createUuid());
    scopes.AddSource("[Position]", CalcSymbolKind::SensorColumn, position);
    scopes.AddSource("[A<&>\"B]", CalcSymbolKind::CalculatedColumn, position);
    scopes.AddSource("[Time]", CalcSymbolKind::TimeColumn);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const QByteArray text(reinterpret_cast<const char*>(data + 1), int(size - 1));

    FakeCalcNameScopes scopes;
    if (options & 2)
        AddSources(scopes);
    FakeCalcTextEnvironment environment;
    environment.units.insert(1280, QStringLiteral("m<&>\""));
    environment.texts.insert(0, QStringLiteral("<NaN & \"none\">"));
    environment.texts.insert(1, QStringLiteral("<latest>"));
    environment.rightToLeft = options & 4;

    ZCalcParser parser;
    parser.SetNameScopes((options & 2) ? &scopes : nullptr);
    parser.SetDecimalComma(options & 1);
    parser.RegisterBuiltInFunctions(ZCalcLocalization());
    parser.SetFunctionDisabled(ZCalcFunctionTable::kNegId, true);
    parser.SetCurrentScope((options & 2) ? 1 : 2);
    parser.Reset();
    parser.Parse(text, false);
    const ZCalcExpression* expression = parser.GetCurrentExpression();
    Check(expression != nullptr);
    const CalcNode* root = expression->GetRoot();
    CalcCheckResult check = expression->GetCheckResult();
    if (options & 8)
        check.value = std::nan("");
    CalcExpressionOptions expressionOptions = expression->GetOptions();

    for (int variant = 0; variant < 4; ++variant) {
        const bool rich = variant & 1;
        ZCalcExpressionFormatter formatter(expressionOptions, root, check, QUuid(), rich, variant & 2,
                                           variant & 2, false, variant & 2, &environment);
        formatter.SetDirectionMarks(variant & 2);
        QString out;
        formatter.GetDisplayText(out);
        Check(!rich || out.isEmpty() == (root == nullptr));
        if (rich)
            Check(testsupport::IsWellFormedXml(out));
        formatter.GetPostfixText(out);
        formatter.GetMathML(out, QUuid(), variant & 1, true, variant & 2);
        Check(out.isEmpty() == (root == nullptr));
        Check(testsupport::IsWellFormedXml(out));
    }
    return 0;
}
