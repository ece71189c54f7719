#pragma once

// A parser with data columns to compute over: each column is a data source of
// the scopes and a column of a row source. A text is parsed, checked and bound
// to the columns, then evaluated row by row as a calculated column would be.

#include "CalcParserFixture.h"
#include "Calculator/Evaluation/ZCalcEvaluator.h"
#include "fakes/FakeCalcRowSource.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace calctest {

class EvalFixture : public ParserFixture
{
public:
    // Blocks of this many rows, so that columns of a few hundred rows cross
    // block boundaries.
    static constexpr int kBlockRows = 256;

    EvalFixture() { evaluator.SetBlockRows(kBlockRows); }

    // A column of the values, named "[name]" and reachable as name.
    CalcSymbol* Column(const QByteArray& name, const std::vector<double>& values,
                       qint32 kind = CalcSymbolKind::SensorColumn)
    {
        CalcSymbol* source = scopes.AddSource("[" + name + "]", kind);
        columns.push_back(rows.AddColumn(source, values));
        return source;
    }

    // Parses and checks the text and binds its column references; false when
    // the text is not accepted or a column cannot be bound.
    bool Prepare(const QByteArray& text)
    {
        ParseText(text);
        if (!Accepted())
            return false;
        return rows.Bind(parser.GetCurrentExpression()->GetMeasurements(), bindings);
    }
    CalcNode* Tree() const { return const_cast<CalcNode*>(Root()); }

    // Every row of the row source in order; x is row + 1, or the column's value.
    std::vector<ZCalcEvalResult> EvaluateRows(int independentColumn = -1)
    {
        std::vector<ZCalcEvalResult> results;
        for (int row = 0; row < rows.GetRowCount(); ++row) {
            results.push_back(evaluator.EvaluateAtRow(Tree(), run, row, independentColumn, &bindings, &rows));
            if (results.back().status > 1)
                break;
        }
        return results;
    }

    // The rows as text: "_" for a row without point, "!n" for a status n that
    // ends the column, else y (and "@x" with withX), numbers with 6 digits.
    std::string Points(const QByteArray& text, bool withX = false, int independentColumn = -1)
    {
        if (!Prepare(text))
            return "not prepared: status " + std::to_string(Status());
        return Render(EvaluateRows(independentColumn), withX);
    }
    static std::string Number(const ZDataValue& value)
    {
        if (value.IsEmpty())
            return "empty";
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%.6g", value.GetRawValue());
        std::string text = buffer;
        if (text == "-nan")
            text = "nan";
        return value.IsImaginary() ? text + "i" : text;
    }
    static std::string Render(const std::vector<ZCalcEvalResult>& results, bool withX)
    {
        std::string out;
        for (const ZCalcEvalResult& result : results) {
            if (!out.empty())
                out += ' ';
            if (result.status == 1)
                out += '_';
            else if (result.status != 0)
                out += "!" + std::to_string(result.status);
            else
                out += Number(result.y) + (withX ? "@" + Number(result.x) : std::string());
        }
        return out;
    }

    FakeCalcRowSource rows;
    CalcBindingList bindings;
    ZCalcEvaluator evaluator;
    QUuid run = QUuid::createUuid();
    std::vector<int> columns; // the row-source index of each column, in order
};

} // namespace calctest
