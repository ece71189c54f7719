/*
 * Evaluates an expression's tree through its evaluator and guards everything those evaluations
 * read against changes made meanwhile. Row evaluations pass the tree, the run, the independent
 * column and the bindings to the evaluator and turn its results into status codes, points or value
 * arrays. Binding edits, and outside changes passed to RunWithJobsStopped, open a JobStop, which
 * halts the registered jobs until the change is complete. The evaluator is made by
 * EnsureEvaluator; until then evaluations answer NoEvaluator.
 */
#include "Calculator/Expressions/ZCalcBaseExpression.h"

#include "Calculator/Evaluation/ICalcRowSource.h"
#include "Calculator/Evaluation/ZCalcEvalContext.h"
#include "Calculator/Evaluation/ZCalcEvaluator.h"
#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "DataStore/Contracts/CalcPoint.h"
#include "DataStore/Contracts/CalcRowValues.h"
#include "DataStore/Contracts/ICalcEvaluationJobs.h"
#include "DataStore/Contracts/IDataSource.h"

#include <algorithm>
#include <limits>

ZCalcBaseExpression::ZCalcBaseExpression() = default;

ZCalcBaseExpression::~ZCalcBaseExpression()
{
    // Stops the jobs while the evaluator and the bindings still exist. Members of a derived class
    // are already gone here, so a derived class whose members the jobs read has to detach them in
    // its own destructor; this second call then finds an empty list.
    DetachJobs();
}

int ZCalcBaseExpression::EvaluateAt(const QUuid& run, int row, const ICalcRowSource* rows, bool useRowNumber,
                                    CalcPoint& point)
{
    if (!m_evaluator)
        return CalcEvalStatus::NoEvaluator;
    if (rows == nullptr || row < 0 || row >= rows->GetRowCount())
        return CalcEvalStatus::RowOutOfRange;
    // The -1 replaces the independent column when the row number serves as x. It is also the value
    // of m_independentColumn when none is set, so the evaluator sees both cases alike.
    const ZCalcEvalResult result = m_evaluator->EvaluateAtRow(
        m_root, run, row, useRowNumber ? -1 : m_independentColumn, &m_bindings, rows);
    // With any other status the caller's point keeps its old contents.
    if (result.status == CalcEvalStatus::Point) {
        point.x = result.x;
        point.y = result.y;
    }
    return result.status;
}

int ZCalcBaseExpression::EvaluateRows(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows,
                                      bool useRowNumber, int* codes, CalcPoint* points)
{
    if (count <= 0)
        return 0;
    if (!m_evaluator) {
        codes[0] = CalcEvalStatus::NoEvaluator;
        return 1;
    }
    // The rows the source has; the one after them is out of range.
    const int available = rows == nullptr || firstRow < 0 ? 0 : std::max(0, rows->GetRowCount() - firstRow);
    // With 10 rows in the source, firstRow 8 and count 5, available and wanted are 2. If both rows
    // are done, codes[2] gets RowOutOfRange and 3 is returned. A negative firstRow or a null
    // source makes wanted 0, so the first code is already RowOutOfRange.
    const int wanted = std::min(count, available);
    // The buffer is a member so that its memory is reused from call to call. Two evaluations of
    // one expression must therefore not run at the same time.
    m_rowResults.resize(std::size_t(wanted));
    const int done = wanted == 0 ? 0
                                 : m_evaluator->EvaluateRows(m_root, run, firstRow, wanted,
                                                             useRowNumber ? -1 : m_independentColumn,
                                                             &m_bindings, rows, m_rowResults.data());
    for (int i = 0; i < done; ++i) {
        const ZCalcEvalResult& result = m_rowResults[std::size_t(i)];
        codes[i] = result.status;
        if (result.status == CalcEvalStatus::Point) {
            points[i].x = result.x;
            points[i].y = result.y;
        }
    }
    // When done is below wanted, the evaluator ended early and its last code stands as the end; no
    // further code is added. The index is within codes because done equals wanted, which is below
    // count.
    if (done == wanted && wanted < count) {
        codes[done] = CalcEvalStatus::RowOutOfRange;
        return done + 1;
    }
    return done;
}

int ZCalcBaseExpression::EvaluateRowValues(const QUuid& run, int firstRow, int count,
                                           const ICalcRowSource* rows, bool useRowNumber,
                                           const CalcRowValues& values)
{
    if (count <= 0)
        return 0;
    if (!m_evaluator) {
        values.status[0] = quint8(CalcEvalStatus::NoEvaluator);
        return 1;
    }
    const int available = rows == nullptr || firstRow < 0 ? 0 : std::max(0, rows->GetRowCount() - firstRow);
    const int wanted = std::min(count, available);
    // The evaluator fills the caller's arrays directly, without m_rowResults. The range is worked
    // out as in EvaluateRows.
    const int done = wanted == 0 ? 0
                                 : m_evaluator->EvaluateRows(m_root, run, firstRow, wanted,
                                                             useRowNumber ? -1 : m_independentColumn,
                                                             &m_bindings, rows, values);
    if (done == wanted && wanted < count) {
        values.status[done] = quint8(CalcEvalStatus::RowOutOfRange);
        // The row past the end gets a defined real 0.0, so value and flag hold no leftovers; the
        // status alone tells that it is no result.
        values.y[done] = 0.0;
        values.yFlags[done] = ZDataValue::Real;
        return done + 1;
    }
    return done;
}

int ZCalcBaseExpression::EvaluateWith(const ZDataValue& value, const CalcFitParameters& parameters,
                                      ZDataValue& result)
{
    if (!m_evaluator)
        return CalcEvalStatus::NoEvaluator;
    const ZCalcEvalResult evaluated = m_evaluator->EvaluateWithParameters(m_root, value, parameters);
    // The result is written only for Point; with another status the caller's value stays as it
    // was.
    if (evaluated.status == CalcEvalStatus::Point)
        result = ZDataValue(RealOrNaN(evaluated.y));
    return evaluated.status;
}

int ZCalcBaseExpression::EvaluateValue(const ZDataValue& value, ZDataValue& result)
{
    if (!m_evaluator)
        return CalcEvalStatus::NoEvaluator;
    const ZCalcEvalResult evaluated = m_evaluator->EvaluateAtValue(m_root, value);
    if (evaluated.status == CalcEvalStatus::Point)
        result = ZDataValue(RealOrNaN(evaluated.y));
    return evaluated.status;
}

void ZCalcBaseExpression::EvaluateImmediate(ZDataValue& value)
{
    Q_UNUSED(value);
}

ZCalcFunctionBaseTransform* ZCalcBaseExpression::GetTransform() const
{
    return nullptr;
}

ZData::IDataSource* ZCalcBaseExpression::GetResultSource() const
{
    // A source not yet registered goes before the repository's, even when a result EUID is set. It
    // stays owned by the expression, so callers must not delete it.
    if (m_newSource)
        return m_newSource.get();
    return m_resultEuid.isNull() ? nullptr : CalcSourceFind(m_resultEuid);
}

void ZCalcBaseExpression::SetBindings(const CalcBindingList& bindings)
{
    // Declared before the assignment, so its destructor lets the jobs go on only once the new list
    // is complete. The other binding edits rely on the same order.
    JobStop stop(*this);
    m_bindings = bindings;
}

void ZCalcBaseExpression::AddBinding(int index, const QUuid& euid, int column)
{
    JobStop stop(*this);
    // The independent column changes even when no entry is added. With 2 entries, index 1 only
    // sets the column, while index 5 also appends an entry, at position 2.
    m_independentColumn = column;
    if (index >= int(m_bindings.size())) {
        CalcBinding binding;
        binding.source = euid;
        binding.column = column;
        binding.flag = 1;
        m_bindings.push_back(binding);
    }
}

void ZCalcBaseExpression::RemoveBinding(int index, const QUuid& euid, int column)
{
    // Checked before the JobStop, so a request that doesn't match leaves the running jobs
    // undisturbed.
    if (index < 0 || index >= int(m_bindings.size()) || column != m_independentColumn ||
        m_bindings[std::size_t(index)].source != euid)
        return;
    JobStop stop(*this);
    m_independentColumn = -1;
    // Entries behind the index move down by one position.
    m_bindings.erase(m_bindings.begin() + index);
}

void ZCalcBaseExpression::ReplaceBindingSource(int index, const QUuid& euid, const QUuid& oldRun,
                                               const QUuid& newRun)
{
    if (index < 0 || index >= int(m_bindings.size()))
        return;
    CalcBinding& binding = m_bindings[std::size_t(index)];
    if (binding.source != euid || binding.run != oldRun)
        return;
    JobStop stop(*this);
    // Only the run changes; the entry keeps its source, column and unit.
    binding.run = newRun;
}

void ZCalcBaseExpression::CopyBindingMarks(const CalcBindingList& bindings)
{
    JobStop stop(*this);
    // Lists of different length are matched up to the shorter one; further entries keep their
    // columns.
    const std::size_t count = std::min(bindings.size(), m_bindings.size());
    for (std::size_t i = 0; i < count; ++i)
        m_bindings[i].column = bindings[i].column;
}

bool ZCalcBaseExpression::GetBinding(int index, CalcBinding& binding) const
{
    if (index < 0 || index >= int(m_bindings.size()))
        return false;
    binding = m_bindings[std::size_t(index)];
    return true;
}

void ZCalcBaseExpression::CollectBoundEntries(CalcBindingList& bindings) const
{
    for (const CalcBinding& binding : m_bindings) {
        if (!binding.run.isNull())
            bindings.push_back(binding);
    }
}

bool ZCalcBaseExpression::ReplaceBinding(int index, const CalcBinding& binding)
{
    if (index < 0 || index >= int(m_bindings.size()))
        return false;
    JobStop stop(*this);
    const CalcBinding old = m_bindings[std::size_t(index)];
    CalcPointerList<CalcNode> references;
    CollectNodesOfType(m_root, CalcNodeType::Reference, -1, references);
    for (CalcNode* reference : references) {
        CalcNode* unit = reference->right.node;
        // A reference has to match both the old source and the old unit. When the unit goes from 1
        // to 2, a reference to the same source with unit 3 stays, as does one without a unit
        // selector.
        if (reference->left.symbol && reference->left.symbol->euid == old.source && unit &&
            unit->type == CalcNodeType::UnitSelector && unit->left.integer == old.unit)
            unit->left.integer = binding.unit;
    }
    m_bindings[std::size_t(index)] = binding;
    return true;
}

void ZCalcBaseExpression::SetNameScopes(ICalcNameScopes* scopes)
{
    // Kept here too, because an evaluator made later by EnsureEvaluator takes its scopes from this
    // field.
    m_scopes = scopes;
    if (m_evaluator)
        m_evaluator->SetNameScopes(scopes);
}

void ZCalcBaseExpression::AddEvaluationJobs(ICalcEvaluationJobs* jobs)
{
    if (jobs && std::find(m_jobs.begin(), m_jobs.end(), jobs) == m_jobs.end())
        m_jobs.push_back(jobs);
}

void ZCalcBaseExpression::RemoveEvaluationJobs(ICalcEvaluationJobs* jobs)
{
    m_jobs.erase(std::remove(m_jobs.begin(), m_jobs.end(), jobs), m_jobs.end());
}

ZCalcBaseExpression::JobStop::JobStop(ZCalcBaseExpression& expression) : m_expression(expression)
{
    // The depth is raised before the jobs are stopped, so a change made while they stop counts as
    // nested. For SetBindings inside RunWithJobsStopped the depth goes 0, 1, 2, 1, 0: the jobs
    // stop at the first step and resume at the last.
    if (m_expression.m_stopDepth++ == 0)
        m_expression.StopJobs();
}

ZCalcBaseExpression::JobStop::~JobStop()
{
    if (--m_expression.m_stopDepth == 0)
        m_expression.ResumeJobs();
}

void ZCalcBaseExpression::StopJobs()
{
    // Over a copy: jobs that let the expression go while others stop are not
    // visited any more; only the jobs stopped here are resumed later.
    m_stopped.clear();
    const std::vector<ICalcEvaluationJobs*> jobs = m_jobs;
    for (ICalcEvaluationJobs* job : jobs) {
        if (std::find(m_jobs.begin(), m_jobs.end(), job) == m_jobs.end())
            continue;
        job->StopEvaluationJobs();
        m_stopped.push_back(job);
    }
}

void ZCalcBaseExpression::ResumeJobs()
{
    // Taken out first because the depth is 0 again here: a resumed job that changes the expression
    // starts a new stop, which refills m_stopped while this loop runs.
    const std::vector<ICalcEvaluationJobs*> stopped = std::move(m_stopped);
    m_stopped.clear();
    for (ICalcEvaluationJobs* job : stopped) {
        // Jobs removed during the change may no longer exist, so the pointer is looked up before
        // it is used.
        if (std::find(m_jobs.begin(), m_jobs.end(), job) != m_jobs.end())
            job->ResumeEvaluationJobs();
    }
}

void ZCalcBaseExpression::RunWithJobsStopped(const std::function<void()>& change)
{
    JobStop stop(*this);
    change();
}

void ZCalcBaseExpression::DetachJobs()
{
    // No resume: what the jobs read is about to go.
    while (!m_jobs.empty()) {
        ICalcEvaluationJobs* job = m_jobs.back();
        // Removed before it is stopped, so a job that unregisters itself in the call does no harm
        // to the loop.
        m_jobs.pop_back();
        job->StopEvaluationJobs();
    }
    // A resume still to come from an open JobStop then reaches no job.
    m_stopped.clear();
}

void ZCalcBaseExpression::EnsureEvaluator(bool degrees)
{
    // An existing evaluator keeps its angle mode; the argument counts only when one is made.
    if (!m_evaluator) {
        m_evaluator = std::make_unique<ZCalcEvaluator>();
        m_evaluator->SetAngleMode(degrees);
        m_evaluator->SetNameScopes(m_scopes);
    }
}

double ZCalcBaseExpression::RealOrNaN(const ZDataValue& value)
{
    return value.IsImaginary() ? std::numeric_limits<double>::quiet_NaN() : value.GetRawValue();
}
