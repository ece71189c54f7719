#pragma once

// The game's score column as the program runs it, for the benchmarks of the
// calculator and of the calculation worker: two position columns of one run
// in the repository, the many-input bundle over them lined up by index, and
// the score expression parsed and bound as a document line binds it. The
// hand-written score over the same arrays is the reference.
#include "Calculator/Checks/CalcSemanticCheck.h"
#include "Calculator/Evaluation/ICalcRowSource.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataStore/Contracts/CalcPoint.h"
#include "DataStore/Contracts/CalcRowValues.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/ZDataCache.h"
#include "fakes/FakeCalcNameScopes.h"
#include "fakes/FakeCalcRowSource.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "Shared/BenchSensorColumn.h"

#include <cmath>
#include <memory>
#include <vector>

namespace scorebench {

// The game's position score, as the default document writes it.
const char* const kScore = "Position Score=inrange(0,1,(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)]))))*"
                           "(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)])))*100";

// A measured position and a target close to it.
struct Columns
{
    explicit Columns(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            first.push_back(1.0 + 0.5 * std::sin(i * 0.01));
            second.push_back(first.back() + 0.2 * std::cos(i * 0.37));
        }
    }
    std::vector<double> first;
    std::vector<double> second;
};

// The score of every row written by hand: the running mean of |a - b|, the
// in-range gate and the scale. Fills scores (one per row); the last score.
inline double HandScore(const std::vector<double>& position, const std::vector<double>& target,
                        std::vector<double>& scores)
{
    scores.resize(position.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < position.size(); ++i) {
        sum += std::fabs(position[i] - target[i]);
        const double remaining = 1.0 - sum / double(i + 1);
        const double inside = (remaining < -1e-9 || remaining > 1.0 + 1e-9) ? 0.0 : 1.0;
        scores[i] = inside * remaining * 100.0;
    }
    return scores.empty() ? 0.0 : scores.back();
}

// The parsed expression as the worker sees a document line: the three
// evaluation calls forwarded to it.
class ParsedColumn : public ScriptedCalculationExpression
{
public:
    explicit ParsedColumn(const char* text)
    {
        m_scopes.Scope(1);
        for (const char* name : {"[Position 1]", "[Position, Ch X2]"}) {
            FakeCalcNameScopes::Source source;
            source.defaultUnit = 1280;
            source.units.insert("m", 1280);
            CalcSymbol* symbol = m_scopes.AddSource(name, CalcSymbolKind::SensorColumn, source);
            // Bound in the order of the bundle's inputs.
            m_binder.AddColumn(symbol, std::vector<double>());
        }
        m_parser.SetNameScopes(&m_scopes);
        m_parser.RegisterBuiltInFunctions(ZCalcLocalization());
        m_parser.SetCurrentScope(1);
        m_parser.Parse(QByteArray(text), false);
        m_expression.reset(m_parser.TakeCurrentExpression());
        if (!m_expression)
            return;
        // Checked for evaluation, as a line is when it binds: the expression
        // makes its evaluator.
        CalcSemanticCheck check(&m_scopes);
        check.SetAllowMeasurements(true);
        m_expression->Check(check, nullptr, nullptr, true);
        CalcBindingList bindings;
        m_ready = m_expression->GetCheckResult().status == 0 &&
                  m_binder.Bind(m_expression->GetMeasurements(), bindings);
        if (m_ready)
            m_expression->SetBindings(bindings);
    }
    bool IsReady() const { return m_ready; }

    int EvaluateAt(const QUuid& run, int row, const ICalcRowSource* rows, bool useRowNumber,
                   CalcPoint& point) override
    {
        return m_expression->EvaluateAt(run, row, rows, useRowNumber, point);
    }
    int EvaluateRows(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows, bool useRowNumber,
                     int* codes, CalcPoint* points) override
    {
        return m_expression->EvaluateRows(run, firstRow, count, rows, useRowNumber, codes, points);
    }
    int EvaluateRowValues(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows,
                          bool useRowNumber, const CalcRowValues& values) override
    {
        return m_expression->EvaluateRowValues(run, firstRow, count, rows, useRowNumber, values);
    }

private:
    FakeCalcNameScopes m_scopes;
    FakeCalcRowSource m_binder;
    ZCalcParser m_parser;
    std::unique_ptr<ZCalcExpression> m_expression;
    bool m_ready = false;
};

// The repository with the two columns of one run and the run's bundle over
// them, lined up by index as the score column's bundle is. The repository
// goes after the bundle that reads its columns.
struct ScoreRun
{
    explicit ScoreRun(const Columns& columns)
    {
        ZDataRepository::CreateInstance();
        const QUuid run = QUuid::createUuid();
        const ZDataToken first = AddRunColumn(run, columns.first.data(), columns.first.size(), 10.0);
        const ZDataToken second = AddRunColumn(run, columns.second.data(), columns.second.size(), 10.0);
        bundle = std::make_unique<ZDataBundlenD>(nullptr);
        bundle->StopUpdates();
        bundle->AddInput(first);
        bundle->AddInput(second);
        bundle->SetAlignmentMode(1);
        bundle->EndInputs();
        bundle->FlushAlignment();
    }
    ~ScoreRun()
    {
        bundle.reset();
        ZDataRepository::DestroyInstance();
    }
    ScoreRun(const ScoreRun&) = delete;
    ScoreRun& operator=(const ScoreRun&) = delete;

    std::unique_ptr<ZDataBundlenD> bundle;
};

} // namespace scorebench
