/*
 * Forwards the questions a calculated source asks about its expression to a ZCalcExpression,
 * converting the check result and the binding lists where the two interfaces differ. It keeps no
 * state of its own, so changes to the expression show at once and several wrappers over one
 * expression agree. Questions without a counterpart here answer false or do nothing.
 */
#pragma once

// A line's expression as the calculated sources see it, over a ZCalcExpression
// it does not own: validity, tree, result EUID, bindings, evaluation and the
// registration of evaluation jobs; the other questions get neutral answers.

#include "Calculator/Expressions/ZCalcExpression.h"
#include "DataStore/Contracts/ICalculationExpression.h"

class FakeCalcScopedExpression : public ZCalculationSupport::ICalculationExpression
{
public:
    // The expression is held by reference, so it must outlive this wrapper and any source that
    // still shows it.
    explicit FakeCalcScopedExpression(ZCalcExpression& expression) : m_expression(expression) {}

    bool IsValid(bool) const override
    {
        // The argument is ignored; the verdict rests on the status of the expression's check
        // result alone.
        return CalcCheckResult::IsStatusAcceptable(m_expression.GetCheckResult().status);
    }
    bool HasCheckFlag4() const override { return false; }
    bool GetConstantResult(bool& valid, ZDataValue& value) const override
    {
        // The inner call sets valid, and value is written just when there is a constant result. On
        // false the caller must not read value, which still holds what it had before.
        if (!m_expression.GetConstantResult(valid))
            return false;
        value = ZDataValue(m_expression.GetCheckResult().value);
        return true;
    }
    // Like the other flag and range questions answered with false, this leaves its output
    // arguments untouched, so callers must test the return value first.
    bool GetCheckFlags(bool&, bool&) const override { return false; }
    bool GetSeriesFlags(bool&, bool&) const override { return false; }
    // Being defined and having a tree are the same thing here, so both questions give one answer.
    bool IsDefined() const override { return m_expression.HasTree(); }
    bool HasTree() const override { return m_expression.HasTree(); }
    bool GetCheckValue(int&) const override { return false; }
    bool HasFlag200000() const override { return false; }
    bool HasFlag400000() const override { return false; }
    bool HasTypeFlag20000() const override { return false; }
    bool GetIndexRange(bool&, int&, int&) const override { return false; }
    bool GetIndexFlags(bool&, bool&) const override { return false; }
    bool QueryTransform(const QUuid& run, int row, int& restartRow) override
    {
        return m_expression.QueryTransform(run, row, restartRow);
    }
    bool UsesTM() const override { return m_expression.GetOptions().usesTM; }
    bool GetModelRange(bool&, double&, double&, double&, int&) const override { return false; }
    bool GetNumberFormat(ZNumberFormatter&) const override { return false; }
    QUuid GetEUID() const override { return m_expression.GetResultEuid(); }
    int GetResultCategory() const override { return m_expression.ResultCategory(); }
    void SetBindings(const CalcBindingList& bindings) override { m_expression.SetBindings(bindings); }
    void AddBinding(int index, const QUuid& euid, int column) override
    {
        m_expression.AddBinding(index, euid, column);
    }
    void RemoveBinding(int index, const QUuid& euid, int column) override
    {
        m_expression.RemoveBinding(index, euid, column);
    }
    void ReplaceBindingSource(int index, const QUuid& euid, const QUuid& oldRun, const QUuid& newRun) override
    {
        m_expression.ReplaceBindingSource(index, euid, oldRun, newRun);
    }
    void CopyBindingMarks(const CalcBindingList& bindings) override
    {
        m_expression.CopyBindingMarks(bindings);
    }
    void GetBindings(ZCalculationSupport::CalcInputBindingList& bindings) const override
    {
        // Cleared first, so the caller gets exactly the current bindings and none left over from
        // an earlier call.
        bindings.clear();
        for (const CalcBinding& binding : m_expression.GetBindings())
            bindings.append(ZCalculationSupport::CalcInputBinding::FromBinding(binding));
    }
    void CopyBindingMarks(const ZCalculationSupport::CalcInputBindingList& bindings) override
    {
        // The other overload takes the calculator's own binding type, so the list is converted
        // back in the same order and then handed to the same expression method.
        CalcBindingList marks;
        for (const ZCalculationSupport::CalcInputBinding& binding : bindings)
            marks.push_back(binding.ToBinding());
        m_expression.CopyBindingMarks(marks);
    }
    // Accepted and dropped: neither the notice nor the unit change below reaches the expression.
    void NotifyContainer(const QUuid&, bool) override {}
    void ChangeBindingUnit(int, const QUuid&, int, int, int) override {}
    bool StatusChangesWith(bool) override { return false; }
    int EvaluateValue(const ZDataValue& value, ZDataValue& result) override
    {
        return m_expression.EvaluateValue(value, result);
    }
    int EvaluateWith(const ZDataValue& value, const CalcFitParameters& parameters,
                     ZDataValue& result) override
    {
        return m_expression.EvaluateWith(value, parameters, result);
    }
    int EvaluateAt(const QUuid& run, int row, const ICalcRowSource* rows, bool useRowNumber,
                   CalcPoint& point) override
    {
        return m_expression.EvaluateAt(run, row, rows, useRowNumber, point);
    }
    // The caller's pointer is registered with the expression itself, not with this wrapper.
    // Removal must pass the same pointer, and it may come through another wrapper over the same
    // expression.
    void AddEvaluationJobs(ICalcEvaluationJobs* jobs) override { m_expression.AddEvaluationJobs(jobs); }
    void RemoveEvaluationJobs(ICalcEvaluationJobs* jobs) override { m_expression.RemoveEvaluationJobs(jobs); }

private:
    ZCalcExpression& m_expression;
};
