#pragma once

// A parser set up as the calculation manager sets it up: the built-in names
// registered, "neg" hidden, scopes 1 (current) and 2 with π and e, and data
// sources the tests add.

#include "CalcTreeText.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "fakes/FakeCalcNameScopes.h"

#include <gtest/gtest.h>

namespace calctest {

class ParserFixture
{
public:
    ParserFixture()
    {
        scopes.Scope(1);
        scopes.AddSymbol(2, QByteArray("\xCF\x80"), CalcSymbolKind::Constant, 3.141592653589793);
        scopes.AddSymbol(2, QByteArray("e"), CalcSymbolKind::Constant, 2.718281828459045);
        parser.SetNameScopes(&scopes);
        parser.RegisterBuiltInFunctions(ZCalcLocalization());
        parser.SetFunctionDisabled(ZCalcFunctionTable::kNegId, true);
        parser.SetCurrentScope(1);
    }

    // Parses the text afresh; the root of the expression it leaves.
    const CalcNode* ParseText(const QByteArray& text)
    {
        parser.Reset();
        parser.Parse(text, false);
        return Root();
    }
    const CalcNode* Root() const
    {
        const ZCalcExpression* expression = parser.GetCurrentExpression();
        return expression ? expression->GetRoot() : nullptr;
    }
    std::string Tree() const { return TreeText(Root()); }
    int Status() const { return parser.GetStatus(); }
    // A tree was built and passed the checks (names may be undefined still).
    bool Accepted() const { return CalcCheckResult::IsStatusAcceptable(Status()) && Root() != nullptr; }
    QString StatusText() const
    {
        CalcCheckResult record;
        parser.GetCheckRecord(record);
        return record.text;
    }

    FakeCalcNameScopes scopes;
    ZCalcParser parser;
};

} // namespace calctest
