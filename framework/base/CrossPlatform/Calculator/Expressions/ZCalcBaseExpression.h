#pragma once

// What the evaluation of an expression needs, shared by the expression of a
// line (ZCalcExpression) and the hidden expression of one of its column
// functions (ZCalcInternalExpression): the tree, the data source that shows
// the result, the independent column, the evaluator and the bindings of the
// columns the tree reads.
//
// Threads: everything on the GUI thread, except the evaluations, which the
// calculation thread of the calculated column that shows the result calls one
// job at a time. An evaluation writes into the tree, the symbols it assigns
// and the transforms, and reads the bindings; so every change of these on the
// GUI thread first stops the registered evaluation jobs and waits for them
// (JobStop), and lets them go on when it is done.

#include "Calculator/Evaluation/ZCalcEvalResult.h"
#include "DataStore/Contracts/CalcBinding.h"

#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

struct CalcFitParameters;
struct CalcNode;
struct CalcPoint;
struct CalcRowValues;
class ICalcEvaluationJobs;
class ICalcNameScopes;
class ICalcRowSource;
class ZCalcEvaluator;
class ZCalcFunctionBaseTransform;
class ZDataValue;

namespace ZData {
class IDataSource;
}

class ZCalcBaseExpression
{
public:
    ZCalcBaseExpression();
    virtual ~ZCalcBaseExpression();
    ZCalcBaseExpression(const ZCalcBaseExpression&) = delete;
    ZCalcBaseExpression& operator=(const ZCalcBaseExpression&) = delete;

    // One row of a calculated column for a run (the data set being computed):
    // 3 without evaluator; 4 without row source or for a row at or past its
    // end; else the evaluator's status, with x (the independent column's value,
    // or the row number + 1 with useRowNumber) and y in the point on 0.
    // Calculation thread.
    virtual int EvaluateAt(const QUuid& run, int row, const ICalcRowSource* rows, bool useRowNumber,
                           CalcPoint& point);
    // The rows from firstRow on, up to count of them, as EvaluateAt gives
    // them one after the other, computed in blocks where the tree allows:
    // each row's code into codes and, on 0, its point into points. Ends after
    // the first code of 2 or more (a row at or past the source's end gives
    // 4). The number of codes written. Calculation thread.
    virtual int EvaluateRows(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows,
                             bool useRowNumber, int* codes, CalcPoint* points);
    // The same rows into arrays of values (ICalculationExpression::
    // EvaluateRowValues), straight from the evaluator. Calculation thread.
    virtual int EvaluateRowValues(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows,
                                  bool useRowNumber, const CalcRowValues& values);
    // At an independent value with the parameters of a curve fit: 3 without
    // evaluator; on 0 the result (NaN for an imaginary value).
    virtual int EvaluateWith(const ZDataValue& value, const CalcFitParameters& parameters,
                             ZDataValue& result);
    virtual int EvaluateValue(const ZDataValue& value, ZDataValue& result);
    // The value of an immediate calculation computed from a given input; the
    // base does nothing.
    virtual void EvaluateImmediate(ZDataValue& value);
    // The transform of the expression's single column function; null here.
    virtual ZCalcFunctionBaseTransform* GetTransform() const;

    CalcNode* GetRoot() const { return m_root; }
    // The EUID of the data source that shows the result; null when none.
    QUuid GetResultEuid() const { return m_resultEuid; }
    // The result source: the one made and not yet registered, else the
    // repository's source of the result EUID; null when neither exists.
    ZData::IDataSource* GetResultSource() const;
    int GetIndependentColumn() const { return m_independentColumn; }
    ZCalcEvaluator* GetEvaluator() const { return m_evaluator.get(); }
    const CalcBindingList& GetBindings() const { return m_bindings; }

    // Bindings as the scopes and the calculated column edit them (each change
    // stops the evaluation jobs first).
    void SetBindings(const CalcBindingList& bindings);
    // The independent column becomes the column; an entry for it is appended
    // when the index is not below the count.
    void AddBinding(int index, const QUuid& euid, int column);
    // Removes the entry at the index when the column is the independent one
    // and the entry has the EUID; the independent column is cleared.
    void RemoveBinding(int index, const QUuid& euid, int column);
    // The entry at the index with the EUID and the old run reads the new run.
    void ReplaceBindingSource(int index, const QUuid& euid, const QUuid& oldRun, const QUuid& newRun);
    // Each entry takes the column of the entry at its position in the list.
    void CopyBindingMarks(const CalcBindingList& bindings);
    bool GetBinding(int index, CalcBinding& binding) const;
    // Appends the entries that name a run.
    void CollectBoundEntries(CalcBindingList& bindings) const;
    // The entry at the index is replaced; references to its source whose unit
    // is the entry's old unit take the new one. False out of range.
    bool ReplaceBinding(int index, const CalcBinding& binding);

    // Where the checks and the evaluator look names and units up (not owned).
    void SetNameScopes(ICalcNameScopes* scopes);
    ICalcNameScopes* GetNameScopes() const { return m_scopes; }

    // The jobs that evaluate this expression on another thread (not owned);
    // registering the same jobs twice keeps one registration.
    void AddEvaluationJobs(ICalcEvaluationJobs* jobs);
    void RemoveEvaluationJobs(ICalcEvaluationJobs* jobs);
    // Whether a change holds the jobs stopped now.
    bool AreJobsStopped() const { return m_stopDepth > 0; }
    // Runs a change of something the evaluation reads from outside the
    // expression (the fields of a symbol it references) with the jobs stopped;
    // they go on after it.
    void RunWithJobsStopped(const std::function<void()>& change);

protected:
    // A result's real value, NaN for an imaginary one.
    static double RealOrNaN(const ZDataValue& value);
    // Stops the registered jobs (and waits for them) for its lifetime; only
    // the outermost of nested stops reaches the jobs.
    class JobStop
    {
    public:
        explicit JobStop(ZCalcBaseExpression& expression);
        ~JobStop();
        JobStop(const JobStop&) = delete;
        JobStop& operator=(const JobStop&) = delete;

    private:
        ZCalcBaseExpression& m_expression;
    };
    // What a stop and a resume reach; an owner adds its hidden expressions.
    virtual void StopJobs();
    virtual void ResumeJobs();

    // Stops the jobs still registered for good, without resuming them: the
    // expression goes away.
    void DetachJobs();
    // Makes the evaluator when there is none, with the angle mode.
    void EnsureEvaluator(bool degrees);

    CalcNode* m_root = nullptr;
    QUuid m_resultEuid;
    // A result source made and not yet handed to the repository.
    std::unique_ptr<ZData::IDataSource> m_newSource;
    int m_independentColumn = -1;
    std::unique_ptr<ZCalcEvaluator> m_evaluator;
    std::vector<ZCalcEvalResult> m_rowResults; // EvaluateRows' results before they are handed on
    CalcBindingList m_bindings;
    ICalcNameScopes* m_scopes = nullptr;

private:
    std::vector<ICalcEvaluationJobs*> m_jobs;
    std::vector<ICalcEvaluationJobs*> m_stopped; // by the current change
    int m_stopDepth = 0;
};
