#pragma once

// The calculator's scopes as the calculation manager builds them: a parser
// whose names resolve through a real scope set, the global scope (2) with π
// and e and the document scope (1), over the process's repository with a fake
// kind for every source type. Units: the length group (1280 m, 1281 cm).

#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopeSet.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "fakes/FakeCalcSourceKinds.h"
#include "fakes/ScopedStagingFolder.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <memory>

namespace calctest {

class ScopeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDomDocument units;
        units.setContent(QStringLiteral("<Index><Units><UnitGroup ID='5'><Unit ID='0' Tag='m' Scale='1'/>"
                                        "<Unit ID='1' Tag='cm' Scale='100'/></UnitGroup></Units></Index>"));
        ZUnitRegistry::Load(units);
        ZDataRepository::CreateInstance();
        set = std::make_unique<ZCalcScopeSet>(&parser);
        parser.SetNameScopes(set.get());
        parser.RegisterBuiltInFunctions(ZCalcLocalization());
        parser.SetFunctionDisabled(ZCalcFunctionTable::kNegId, true);
        globals = set->CreateContainer(2, true);
        document = set->CreateContainer(1, true);
        CalcSymbol* pi = globals->FindOrCreateSymbol(QByteArray("\xCF\x80"));
        pi->kind = CalcSymbolKind::Constant;
        pi->value = 3.141592653589793;
        parser.SetCurrentScope(1);
    }
    void TearDown() override
    {
        parser.Reset();
        set->DestroyContainer(1);
        set->DestroyContainer(2);
        set.reset();
        ZDataRepository::DestroyInstance();
        ZUnitRegistry::Reset();
    }

    static ZDataRepository& Repository() { return *ZDataRepository::Instance(); }

    ZData::IDataSource* AddSource(const QString& name, int32_t type = 1001)
    {
        std::unique_ptr<ZData::IDataSource> source = ZDataSourceFactory::CreateSource(type, QUuid());
        EXPECT_NE(source, nullptr);
        ZData::IDataSource* added = source.get();
        source->SetLongName(name);
        source->ChangeGenericTypeAndUnit(0, kLengthUnit, true, 0);
        Repository().AddDataSource(std::move(source));
        return Repository().FindDataSource(added->GetEUID());
    }

    // The text parsed in the scope.
    ZCalcExpression* Parse(const QByteArray& text, int scope = 1)
    {
        parser.Reset();
        parser.SetCurrentScope(scope);
        parser.Parse(text, false);
        return parser.TakeCurrentExpression();
    }
    // The text placed at the line of the document scope; the code.
    int Put(int index, const QByteArray& text, bool allowMove = false,
            ZCalcParserLib::ICalculationTransactionInfo* info = nullptr, ZCalcScopeContainer* scope = nullptr)
    {
        ZCalcScopeContainer* target = scope ? scope : document;
        ZCalcExpression* expression = Parse(text, target->GetScope());
        int placed = -1;
        // The next line after the last: appended (a named expression is not
        // placed beyond the end).
        if (index == target->GetExpressionCount())
            index = -1;
        const int code = target->AssignExpression(index, expression, allowMove, QUuid(), info, placed);
        if (code != 0)
            delete expression;
        return code;
    }
    QUuid EuidAt(int index) const { return document->GetLine(index)->GetEUID(); }
    int TypeOf(const QUuid& euid) const
    {
        int type = -1;
        CalcSourceTypeOf(euid, type);
        return type;
    }

    static constexpr int kLengthUnit = 1280;

    ScopedStagingFolder staging;
    ScopedFakeCalcSourceKinds kinds;
    ZCalcParser parser;
    std::unique_ptr<ZCalcScopeSet> set;
    ZCalcScopeContainer* globals = nullptr;
    ZCalcScopeContainer* document = nullptr;
};

} // namespace calctest
