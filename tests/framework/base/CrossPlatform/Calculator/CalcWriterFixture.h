#pragma once

// A parser with two columns ([V], [Time]) and a formatter over what it parsed,
// for the tests of the writers of each text form.

#include "Calculator/Texts/ZCalcExpressionFormatter.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "fakes/FakeCalcTextEnvironment.h"
#include "framework/base/CrossPlatform/Calculator/CalcParserFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace calctest {

class WriterFixture : public ::testing::Test
{
protected:
    WriterFixture()
    {
        parse.scopes.AddSource("[V]", CalcSymbolKind::SensorColumn);
        parse.scopes.AddSource("[Time]", CalcSymbolKind::TimeColumn);
    }

    // The root of the parsed text, with a formatter of the given settings.
    const CalcNode* Parse(const QByteArray& text, bool rich = false)
    {
        const CalcNode* root = parse.ParseText(text);
        CalcExpressionOptions options;
        options.usesDC = parse.parser.GetDecimalComma();
        const ZCalcExpression* expression = parse.parser.GetCurrentExpression();
        const CalcCheckResult check = expression ? expression->GetCheckResult() : CalcCheckResult();
        formatter = std::make_unique<ZCalcExpressionFormatter>(options, root, check, QUuid(), rich, false,
                                                               false, false, false, &environment);
        formatter->SetDirectionMarks(false);
        return root;
    }

    ParserFixture parse;
    FakeCalcTextEnvironment environment;
    std::unique_ptr<ZCalcExpressionFormatter> formatter;
};

} // namespace calctest
