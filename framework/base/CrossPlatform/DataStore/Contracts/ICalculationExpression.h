#pragma once

// An expression as the data sources that show its result see it (calculated
// columns, model ranges and immediate calculations), and the application: its
// validity and check flags, its constant result, model range and number
// format, its bindings to the columns it reads, and its evaluation. The
// calculator implements it; the data sources reach the calculator through
// this interface only. Every operation answers its neutral value when there
// is no parsed tree.
//
// GUI thread, except the evaluations, which the calculation thread of a
// calculated column calls, one job at a time. A source that evaluates the
// expression on another thread registers its jobs (AddEvaluationJobs) for as
// long as it holds the expression, so that the expression can stop them
// before it changes what they read.

#include "DataStore/Contracts/CalcBinding.h"
#include "DataStore/Contracts/ZExpressionChangedEventArgs.h"
#include "DataStore/Contracts/ZImmediateCalculationValueChangedEventArgs.h"
#include "Foundation/Events/ZEvent.h"

#include <QList>
#include <QUuid>

#include <cstdint>

struct CalcFitParameters;
struct CalcPoint;
struct CalcRowValues;
class ICalcEvaluationJobs;
class ICalcRowSource;
class ZDataValue;
class ZNumberFormatter;

namespace ZCalculationSupport {

// One input of an expression as the calculated column that shows the result
// uses it: the column it reads, the unit it asks for (-1: the column's own),
// the data set it names (null: it follows the runs), the column of the row
// source that delivers it (-1 while unbound) and whether it is the
// independent variable the column added itself. It is the column's view of a
// CalcBinding (run: dataSet, flag: independent).
struct CalcInputBinding
{
    QUuid source;
    int32_t unit = -1;
    QUuid dataSet;
    int32_t column = -1;
    bool independent = false;

    static CalcInputBinding FromBinding(const CalcBinding& binding)
    {
        CalcInputBinding input;
        input.source = binding.source;
        input.unit = binding.unit;
        input.dataSet = binding.run;
        input.column = binding.column;
        input.independent = binding.flag != 0;
        return input;
    }
    CalcBinding ToBinding() const
    {
        CalcBinding binding;
        binding.source = source;
        binding.unit = unit;
        binding.run = dataSet;
        binding.column = column;
        binding.flag = independent ? 1 : 0;
        return binding;
    }
};

using CalcInputBindingList = QList<CalcInputBinding>;

class ICalculationExpression
{
public:
    virtual ~ICalculationExpression() = default;

    // The status is acceptable (0 or 1); the argument does not change the answer.
    virtual bool IsValid(bool allowUnchecked) const = 0;
    // Check flag 0x4: the root is a reference.
    virtual bool HasCheckFlag4() const = 0;
    // The constant result of an expression that reads no column: valid := the
    // status is acceptable; false when the result is not constant.
    virtual bool GetConstantResult(bool& valid, ZDataValue& value) const = 0;
    // The two range bits (0x10, 0x20) of a model range; false for other trees.
    virtual bool GetCheckFlags(bool& f10, bool& f20) const = 0;
    // The same bits of a series over a calculated column; false otherwise.
    virtual bool GetSeriesFlags(bool& f10, bool& f20) const = 0;
    virtual bool IsDefined() const = 0;
    virtual bool HasTree() const = 0;
    // The number of earlier rows one evaluation needs (the largest window of
    // the check); false when it is 0.
    virtual bool GetCheckValue(int& window) const = 0;
    // Reads named data sets, produces a single data set, asks for references
    // on its sensor inputs.
    virtual bool HasFlag200000() const = 0;
    virtual bool HasFlag400000() const = 0;
    virtual bool HasTypeFlag20000() const = 0;
    // Look-back and look-ahead of the expression's column functions
    // (whole-column quantities: any change recomputes from row 0).
    virtual bool GetIndexRange(bool& single, int& first, int& second) const = 0;
    // The result depends on whole columns.
    virtual bool GetIndexFlags(bool& f4000, bool& f2000) const = 0;
    // A change at that row of that run recomputes from restartRow (the row
    // from which a single column function must start again).
    virtual bool QueryTransform(const QUuid& run, int row, int& restartRow) = 0;
    virtual bool UsesTM() const = 0;
    virtual bool GetModelRange(bool& byStep, double& start, double& end, double& step, int& count) const = 0;
    virtual bool GetNumberFormat(ZNumberFormatter& format) const = 0;
    // The EUID of the data source that shows the result; null when none.
    virtual QUuid GetEUID() const = 0;
    // The data group of the result; 10 without a tree.
    virtual int GetResultCategory() const = 0;

    // The bindings of the expression: the columns its references and column
    // functions read, in the positions the bound nodes hold.
    virtual void SetBindings(const CalcBindingList& bindings) = 0;
    // The same list as the calculated column reads it.
    virtual void GetBindings(CalcInputBindingList& bindings) const = 0;
    // Binds and unbinds the independent-variable input.
    virtual void AddBinding(int index, const QUuid& euid, int column) = 0;
    virtual void RemoveBinding(int index, const QUuid& euid, int column) = 0;
    // Input index now reads the run newRun instead of oldRun.
    virtual void ReplaceBindingSource(int index, const QUuid& euid, const QUuid& oldRun,
                                      const QUuid& newRun) = 0;
    // Every binding takes the column of the list's entry at the same position.
    virtual void CopyBindingMarks(const CalcBindingList& bindings) = 0;
    virtual void CopyBindingMarks(const CalcInputBindingList& bindings) = 0;
    // A source brackets a block of its changes (first true, then false).
    virtual void NotifyContainer(const QUuid& euid, bool first) = 0;
    // Input index now delivers values in newUnit.
    virtual void ChangeBindingUnit(int index, const QUuid& euid, int other, int oldUnit, int newUnit) = 0;
    // Checks again; whether the status changed.
    virtual bool StatusChangesWith(bool option) = 0;

    // Evaluations (status codes of CalcEvalStatus: 0 a value was produced, 1
    // nothing for this row, 2 or more stop; 2 without a tree).
    virtual int EvaluateValue(const ZDataValue& value, ZDataValue& result) = 0;
    virtual int EvaluateWith(const ZDataValue& value, const CalcFitParameters& parameters,
                             ZDataValue& result) = 0;
    // One row of the source's data for a run (the data set being computed);
    // x is the row number + 1 with useRowNumber.
    virtual int EvaluateAt(const QUuid& run, int row, const ICalcRowSource* rows, bool useRowNumber,
                           CalcPoint& point) = 0;
    // The rows from firstRow on, up to count of them, as EvaluateAt gives
    // them one after the other: each row's code into codes and, on 0, its
    // point into points (the other points untouched). Ends after the first
    // code of 2 or more. The number of codes written; 0 from an expression
    // that does not compute many rows at once (this default): the caller
    // then asks EvaluateAt row by row.
    virtual int EvaluateRows(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows,
                             bool useRowNumber, int* codes, CalcPoint* points)
    {
        (void)run;
        (void)firstRow;
        (void)count;
        (void)rows;
        (void)useRowNumber;
        (void)codes;
        (void)points;
        return 0;
    }

    // The same rows into arrays: per row its code (status), y and, when the
    // arrays are given, x; a row without a point holds an empty y. The number
    // of rows written, ending after the first code of 2 or more; 0 from an
    // expression that does not compute rows into arrays (this default): the
    // caller then asks EvaluateRows or EvaluateAt.
    virtual int EvaluateRowValues(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows,
                                  bool useRowNumber, const CalcRowValues& values)
    {
        (void)run;
        (void)firstRow;
        (void)count;
        (void)rows;
        (void)useRowNumber;
        (void)values;
        return 0;
    }

    // The jobs that evaluate the expression on another thread; the
    // expression stops them (and waits) before it changes what they read.
    virtual void AddEvaluationJobs(ICalcEvaluationJobs* jobs) = 0;
    virtual void RemoveEvaluationJobs(ICalcEvaluationJobs* jobs) = 0;

    // The expression, its tree or its options changed.
    ZEvent<ICalculationExpression&, ZExpressionChangedEventArgs&> ExpressionChanged;
    // A constant result took a new value.
    ZEvent<ICalculationExpression&, ZImmediateCalculationValueChangedEventArgs&>
        ImmediateCalculationValueChanged;
};

} // namespace ZCalculationSupport
