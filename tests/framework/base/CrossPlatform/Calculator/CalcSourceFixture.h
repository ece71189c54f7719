#pragma once

// The calculator over the process's repository: the repository with a fake
// kind for every source type (100, 101, 1000-1012), the data-source manager
// that follows it, the scopes with their lines, and a parser that resolves
// names through them as the calculation manager's parser does. Units: the
// length group (1280 m, 1281 cm).

#include "CalcTreeText.h"
#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "fakes/FakeCalcScopeSet.h"
#include "fakes/FakeCalcScopedExpression.h"
#include "fakes/FakeCalcSourceKinds.h"
#include "fakes/ScopedStagingFolder.h"

#include <QDomDocument>
#include <QHash>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace calctest {

constexpr int kMetre = 1280;
constexpr int kCentimetre = 1281;

// Columns of values by source EUID, placed where an expression's bindings say.
class SourceRows : public ICalcRowSource
{
public:
    void Set(const QUuid& source, const std::vector<double>& values)
    {
        SetValues(source, std::vector<ZDataValue>(values.begin(), values.end()));
    }
    void SetValues(const QUuid& source, std::vector<ZDataValue> values)
    {
        m_values[source] = std::move(values);
    }
    // Gives every binding of the expression the column of its source.
    void Place(ZCalcExpression& expression)
    {
        CalcBindingList marks = expression.GetBindings();
        for (CalcBinding& binding : marks) {
            int column = m_order.indexOf(binding.source);
            if (column < 0) {
                column = m_order.size();
                m_order.append(binding.source);
            }
            binding.column = column;
        }
        expression.CopyBindingMarks(marks);
    }
    int GetValue(int column, int row, ZDataValue& value) const override
    {
        if (column < 0 || column >= m_order.size())
            return 1;
        const auto it = m_values.find(m_order.at(column));
        if (it == m_values.end() || row < 0 || row >= int(it->second.size()))
            return 1;
        value = it->second[std::size_t(row)];
        return 0;
    }
    int GetRowCount() const override
    {
        std::size_t rows = 0;
        for (const auto& column : m_values)
            rows = std::max(rows, column.second.size());
        return int(rows);
    }

private:
    std::map<QUuid, std::vector<ZDataValue>> m_values;
    QList<QUuid> m_order;
};

class SourceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDomDocument units;
        units.setContent(QStringLiteral("<Index><Units><UnitGroup ID='5'><Unit ID='0' Tag='m' Scale='1'/>"
                                        "<Unit ID='1' Tag='cm' Scale='100'/></UnitGroup></Units></Index>"));
        ZUnitRegistry::Load(units);
        ZDataRepository::CreateInstance();
        manager = std::make_unique<ZCalcDataSourceManager>(scopes);
        scopes.SetManager(manager.get());
        CalcSymbol* pi = scopes.FindOrCreateSymbol(QByteArray("\xCF\x80"), 2);
        pi->kind = CalcSymbolKind::Constant;
        pi->value = 3.141592653589793;
        parser.SetNameScopes(&scopes);
        parser.RegisterBuiltInFunctions(ZCalcLocalization());
        parser.SetFunctionDisabled(ZCalcFunctionTable::kNegId, true);
        parser.SetCurrentScope(1);
    }
    void TearDown() override
    {
        parser.Reset();
        for (auto& line : lines)
            scopes.RemoveLine(line.get());
        // A line going away lets its result source go through its wrapper.
        lines.clear();
        wrappers.clear();
        manager->ClearAll();
        scopes.SetManager(nullptr);
        manager.reset();
        ZDataRepository::DestroyInstance();
        ZUnitRegistry::Reset();
    }

    static ZDataRepository& Repository() { return *ZDataRepository::Instance(); }

    // A new source of the type, named so, in metres, added to the repository.
    ZData::IDataSource* AddSource(const QString& name, int32_t type = 1001)
    {
        std::unique_ptr<ZData::IDataSource> source = ZDataSourceFactory::CreateSource(type, QUuid());
        EXPECT_NE(source, nullptr);
        ZData::IDataSource* added = source.get();
        source->SetLongName(name);
        source->ChangeGenericTypeAndUnit(0, kMetre, true, 0);
        Repository().AddDataSource(std::move(source));
        return Repository().FindDataSource(added->GetEUID());
    }
    template <class Kind> static Kind* SourceAs(const QUuid& euid)
    {
        return dynamic_cast<Kind*>(Repository().FindDataSource(euid));
    }

    // The text parsed in scope 1 and kept as a line of it.
    ZCalcExpression* Line(const QByteArray& text)
    {
        parser.Reset();
        parser.Parse(text, false);
        std::unique_ptr<ZCalcExpression> expression(parser.TakeCurrentExpression());
        EXPECT_NE(expression, nullptr);
        ZCalcExpression* line = expression.get();
        scopes.AddLine(1, line);
        lines.push_back(std::move(expression));
        return line;
    }
    // The line as the sources see it; lives until the lines are gone.
    FakeCalcScopedExpression& Scoped(ZCalcExpression* line)
    {
        wrappers.push_back(std::make_unique<FakeCalcScopedExpression>(*line));
        return *wrappers.back();
    }
    void DropLine(ZCalcExpression* line)
    {
        scopes.RemoveLine(line);
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if (it->get() == line) {
                lines.erase(it);
                return;
            }
        }
    }
    static std::string Tree(const ZCalcExpression* line) { return TreeText(line->GetRoot()); }
    static CalcNode* FirstReference(const ZCalcExpression* line)
    {
        CalcPointerList<CalcNode> references;
        CollectNodesOfType(line->GetRoot(), CalcNodeType::Reference, -1, references);
        return references.At(0);
    }

    ScopedStagingFolder staging;
    ScopedFakeCalcSourceKinds kinds;
    FakeCalcScopeSet scopes;
    std::unique_ptr<ZCalcDataSourceManager> manager;
    ZCalcParser parser;
    std::vector<std::unique_ptr<ZCalcExpression>> lines;
    std::vector<std::unique_ptr<FakeCalcScopedExpression>> wrappers;
};

} // namespace calctest
