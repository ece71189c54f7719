/*
 * Plays a calculation expression whose answers come from public fields that a test fills in. Row
 * evaluation runs from EvaluateRows, or directly, through EvaluateAt: it passes the gate, is
 * counted, and then calls rowFunction. Single values go through EvaluateValue instead, which has
 * its own counter and no gate. One mutex guards the gate state and the recording of batch calls,
 * and the counters are atomic. The other fields have no lock, so a test should set them before
 * evaluation starts on another thread.
 */
#pragma once

// An expression whose answers a test scripts: its flags, look-back and full
// recalculation, its bindings, and its row evaluation (a function of the row
// and the row source; by default twice the row source's column 0, or the row
// number without a row source), answered row by row or many rows at once.
// Counts its row evaluations, which may run on a calculation thread; an
// optional gate holds every evaluation until opened.

#include "Calculator/Evaluation/ICalcRowSource.h"
#include "DataStore/Contracts/CalcPoint.h"
#include "DataStore/Contracts/ICalcEvaluationJobs.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <QList>
#include <QPair>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class ScriptedCalculationExpression : public ZCalculationSupport::ICalculationExpression
{
public:
    // (row, row source, point out) -> evaluation result.
    using RowFunction = std::function<int(int, const ICalcRowSource*, CalcPoint&)>;

    ScriptedCalculationExpression()
    {
        // With column 0 holding 2.5 in row 3, the point becomes x = 3, y = 5. Without a row source
        // it is x = 3, y = 3.
        rowFunction = [](int row, const ICalcRowSource* rows, CalcPoint& point) {
            point.x = ZDataValue(double(row));
            if (!rows) {
                point.y = ZDataValue(double(row));
                return 0;
            }
            ZDataValue value;
            // On a failed read x is already set and y keeps what the caller passed in. Code 1 is
            // below the limit of 2 in EvaluateRows, so a batch goes on past such a row.
            if (rows->GetValue(0, row, value) != 0)
                return 1;
            point.y = ZDataValue(2.0 * value.ToDouble());
            return 0;
        };
    }

    bool IsValid(bool) const override { return valid; }
    bool HasCheckFlag4() const override { return false; }
    bool GetSeriesFlags(bool&, bool&) const override { return false; }
    bool IsDefined() const override { return valid; }
    bool HasTree() const override { return valid; }
    // Both flags are written even when the result is false.
    bool GetCheckFlags(bool& f10, bool& f20) const override
    {
        f10 = rangeFlag10;
        f20 = rangeFlag20;
        return rangeForm;
    }
    int GetResultCategory() const override { return resultCategory; }
    bool UsesTM() const override { return usesTM; }
    bool HasFlag200000() const override { return readsNamedDataSets; }
    bool HasFlag400000() const override { return producesSingleDataSet; }
    bool HasTypeFlag20000() const override { return needsSensorReferences; }
    bool GetIndexFlags(bool& f4000, bool& f2000) const override
    {
        f4000 = f2000 = false;
        return wholeSetResult;
    }
    // Any value but 0 counts as a look-back, a negative one too. The window is written in either
    // case.
    bool GetCheckValue(int& window) const override
    {
        window = lookBack;
        return lookBack != 0;
    }
    bool GetIndexRange(bool& single, int& first, int& second) const override
    {
        single = fullRecalculation;
        first = second = 0;
        return fullRecalculation;
    }
    // With restartFromRow 5, row 4 gives false and row 5 gives true with a restart at row 0. The
    // default of -1 turns this off for every row.
    bool QueryTransform(const QUuid&, int row, int& restartRow) override
    {
        restartRow = 0;
        return restartFromRow >= 0 && row >= restartFromRow;
    }
    bool StatusChangesWith(bool) override { return false; }
    bool GetModelRange(bool& byIncrement, double& begin, double& end, double& increment,
                       int& steps) const override
    {
        byIncrement = range.byIncrement;
        begin = range.begin;
        end = range.end;
        increment = range.increment;
        steps = range.steps;
        return range.given;
    }
    // The return value tells whether a constant exists, while isValid only repeats the valid
    // field. An empty constant is still copied to value.
    bool GetConstantResult(bool& isValid, ZDataValue& value) const override
    {
        isValid = valid;
        value = constantResult;
        return !constantResult.IsEmpty();
    }
    bool GetNumberFormat(ZNumberFormatter&) const override { return false; }
    QUuid GetEUID() const override { return euid; }

    void SetBindings(const CalcBindingList& list) override
    {
        // Clearing first makes the call replace the bindings; without it a second call would add
        // to them. independentColumn is left alone.
        bindings.clear();
        for (const CalcBinding& binding : list)
            bindings.append(ZCalculationSupport::CalcInputBinding::FromBinding(binding));
    }
    void GetBindings(ZCalculationSupport::CalcInputBindingList& list) const override { list = bindings; }
    // Bindings are paired by position and only the column is copied. With 3 bindings and a list of
    // 2, the third keeps its column.
    void CopyBindingMarks(const CalcBindingList& list) override
    {
        for (int i = 0; i < bindings.size() && i < int(list.size()); ++i)
            bindings[i].column = list[std::size_t(i)].column;
    }
    void CopyBindingMarks(const ZCalculationSupport::CalcInputBindingList& list) override
    {
        for (int i = 0; i < bindings.size() && i < list.size(); ++i)
            bindings[i].column = list[i].column;
    }
    void AddBinding(int index, const QUuid& source, int column) override
    {
        // The column is remembered even when no binding is added below.
        independentColumn = column;
        // An index inside the list leaves the existing binding untouched. One past the end
        // appends, whatever its value: with 2 bindings, index 5 creates the entry at position 2.
        if (index >= bindings.size()) {
            ZCalculationSupport::CalcInputBinding binding;
            binding.source = source;
            binding.column = column;
            binding.independent = true;
            bindings.append(binding);
        }
    }
    void RemoveBinding(int index, const QUuid& source, int column) override
    {
        // The range is tested before bindings[index] is read. The column must also be the one last
        // given to AddBinding, and the source must match, or nothing is removed.
        if (index >= 0 && index < bindings.size() && column == independentColumn &&
            bindings[index].source == source) {
            independentColumn = -1;
            bindings.removeAt(index);
        }
    }
    void ReplaceBindingSource(int, const QUuid&, const QUuid&, const QUuid&) override {}
    void ChangeBindingUnit(int, const QUuid&, int, int, int) override {}
    void NotifyContainer(const QUuid&, bool) override {}

    int EvaluateValue(const ZDataValue& value, ZDataValue& result) override
    {
        // Counted before the branch, so scripted answers and plain copies both count.
        valueEvaluations.fetch_add(1);
        if (valueFunction)
            return valueFunction(value, result);
        result = value;
        return 0;
    }
    int EvaluateWith(const ZDataValue& value, const CalcFitParameters&, ZDataValue& result) override
    {
        return EvaluateValue(value, result);
    }
    int EvaluateAt(const QUuid&, int row, const ICalcRowSource* rows, bool, CalcPoint& point) override
    {
        {
            // The block ends before rowFunction runs, so the mutex is not held during the
            // evaluation: rows can be evaluated in parallel, and rowFunction may itself use the
            // gate.
            std::unique_lock<std::mutex> lock(m_gateMutex);
            ++m_waiting;
            m_gateChanged.notify_all();
            // With the gate open the wait returns at once without releasing the mutex, so
            // WaitForEvaluation cannot see the brief increment. It sees a count above 0 only once
            // an evaluation has been held.
            m_gateChanged.wait(lock, [this] { return m_gateOpen; });
            --m_waiting;
        }
        // Counted after the gate, so an evaluation still held there is not yet in the total.
        evaluations.fetch_add(1);
        return rowFunction(row, rows, point);
    }

    // With manyRows the rows asked for together are answered together (the
    // calls recorded, as first row and count); else row by row.
    int EvaluateRows(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows, bool useRowNumber,
                     int* codes, CalcPoint* points) override
    {
        if (!manyRows)
            return 0;
        {
            // The lock must end before the loop: EvaluateAt takes the same mutex, which is not
            // recursive, and would deadlock.
            std::lock_guard<std::mutex> lock(m_gateMutex);
            rowCalls.append(qMakePair(firstRow, count));
        }
        for (int i = 0; i < count; ++i) {
            codes[i] = EvaluateAt(run, firstRow + i, rows, useRowNumber, points[i]);
            // A code of 2 or more ends the batch, and the row that gave it is included in the
            // result. For codes 0, 1, 2 in a batch of 5 the result is 3, and the last two codes
            // and points stay unwritten.
            if (codes[i] >= 2)
                return i + 1;
        }
        return count;
    }
    // The list holds plain pointers and deletes none. An object added twice is stopped and resumed
    // twice by Change, but one removal takes out both entries.
    void AddEvaluationJobs(ICalcEvaluationJobs* jobs) override { evaluationJobs.append(jobs); }
    void RemoveEvaluationJobs(ICalcEvaluationJobs* jobs) override { evaluationJobs.removeAll(jobs); }

    // Holds every evaluation until OpenGate; WaitForEvaluation returns once one waits.
    void CloseGate()
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_gateOpen = false;
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_gateOpen = true;
        // Held evaluations and WaitForEvaluation callers share this condition variable, so all are
        // woken and each checks its own condition.
        m_gateChanged.notify_all();
    }
    void WaitForEvaluation()
    {
        // Returns at once if an evaluation is already held. With the gate open none is held, so
        // call CloseGate first or this may block for good.
        std::unique_lock<std::mutex> lock(m_gateMutex);
        m_gateChanged.wait(lock, [this] { return m_waiting > 0; });
    }
    // The expression changes as the calculator changes one: the jobs stop
    // first and resume after.
    void Change(int kind, bool flag)
    {
        // All jobs are told to stop before the event is raised, so no handler runs between two
        // stops. StopEvaluationJobs must not add or remove jobs, as that would change the list
        // during the loop.
        for (ICalcEvaluationJobs* jobs : evaluationJobs)
            jobs->StopEvaluationJobs();
        ZExpressionChangedEventArgs args(kind, flag, true);
        ExpressionChanged.Raise(*this, args);
        for (ICalcEvaluationJobs* jobs : evaluationJobs)
            jobs->ResumeEvaluationJobs();
    }

    // The model range GetModelRange reports (given: it reports one).
    struct ModelRange
    {
        // Only the return value of GetModelRange depends on this; the other fields are reported
        // even when it is false.
        bool given = false;
        bool byIncrement = false;
        double begin = 0.0;
        double end = 0.0;
        double increment = 0.0;
        int steps = 0;
    };

    // Must not be empty, since EvaluateAt calls it unchecked and an empty std::function throws.
    RowFunction rowFunction;
    bool manyRows = false;
    // Appended under the private gate mutex, so read it only when no batch can be running.
    QList<QPair<int, int>> rowCalls;
    // (value, result out) -> evaluation result; null: the value itself, 0.
    std::function<int(const ZDataValue&, ZDataValue&)> valueFunction;
    // Atomic so that a test can read the total while a calculation thread adds to it.
    std::atomic<int> evaluations{0};
    std::atomic<int> valueEvaluations{0};
    ModelRange range;
    // The constant result; empty: the expression has none.
    ZDataValue constantResult;
    bool valid = true;
    bool rangeForm = false;
    bool rangeFlag10 = false;
    bool rangeFlag20 = false;
    int resultCategory = 1;
    bool usesTM = false;
    bool readsNamedDataSets = false;
    bool producesSingleDataSet = false;
    bool needsSensorReferences = false;
    bool wholeSetResult = false;
    int lookBack = 0;
    bool fullRecalculation = false;
    int restartFromRow = -1;
    int independentColumn = -1;
    QUuid euid = QUuid::createUuid();
    ZCalculationSupport::CalcInputBindingList bindings;
    QList<ICalcEvaluationJobs*> evaluationJobs;

private:
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    // Open at the start, so a test that ignores the gate is never held up.
    bool m_gateOpen = true;
    int m_waiting = 0;
};
