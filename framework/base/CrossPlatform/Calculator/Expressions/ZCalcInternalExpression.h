#pragma once

// The hidden expression of one column function of a line's expression: the
// function is computed as a hidden calculated column of its own, which the
// line's evaluation can then read. Made by the owning ZCalcExpression for
// each column function that needs one, it lives as long as the owner's
// current check; its destruction deletes its hidden source.
//
// It computes a copy of the function call, not the owner's nodes: the hidden
// column's jobs and the owner's jobs run on different threads, and neither
// ever walks nodes the other evaluates. Its check outcome and the status it
// reports are its own copy and the owner's.
//
// GUI thread, but the evaluations (calculation thread of the hidden column).

#include "Calculator/Expressions/ICalculationExpressionAccess.h"
#include "Calculator/Expressions/ZCalcBaseExpression.h"
#include "Calculator/Tree/CalcPointerList.h"
#include "DataStore/Contracts/ICalculationExpression.h"

#include <QString>

struct CalcNode;
class ZCalcExpression;

class ZCalcInternalExpression : public ZCalcBaseExpression,
                                public ZCalculationSupport::ICalculationExpression,
                                public ZCalcParserLib::ICalculationExpressionAccess
{
public:
    // Computes the Transform node of the owner: a copy of it is checked (with
    // bound transforms collected) and its outcome kept.
    ZCalcInternalExpression(ZCalcExpression* owner, CalcNode* transform);
    // Stops the hidden column's jobs, deletes the hidden source (purged, not
    // kept for undo) and releases the copy.
    ~ZCalcInternalExpression() override;

    // "internal_<assigned name>_<function>_<hex address>", or without the
    // function part when the root is not a column function.
    QString Name(const QString& ownerName) const;
    // Makes the hidden calculated column under the name, hides it, binds the
    // copy's column references, hands the source this expression and
    // registers it; the result EUID is its EUID. False when no source can be
    // made.
    bool Attach(const QString& ownerName);

    // The owner's node this expression computes.
    CalcNode* GetOwnerNode() const { return m_ownerNode; }
    ZCalcExpression* GetOwner() const { return m_owner; }
    quint32 GetCheckFlagsWord() const { return m_flags; }
    quint32 GetSourceFlagsWord() const { return m_sourceFlags; }

    // The owner's symbol changes reach the copy too.
    bool ReplaceSymbol(CalcSymbol* old, CalcSymbol* replacement);
    void MarkSymbol(const CalcSymbol* symbol, bool deleted, bool unbind);
    void MarkSymbols(const QSet<const CalcSymbol*>& symbols, bool deleted, bool unbind);
    void SetAngleMode(bool degrees);

    ZCalcFunctionBaseTransform* GetTransform() const override;

    // ZCalculationSupport::ICalculationExpression
    bool IsValid(bool allowUnchecked) const override;
    bool HasCheckFlag4() const override;
    bool GetConstantResult(bool& valid, ZDataValue& value) const override;
    bool GetCheckFlags(bool& f10, bool& f20) const override;
    bool GetSeriesFlags(bool& f10, bool& f20) const override;
    bool IsDefined() const override;
    bool HasTree() const override;
    bool GetCheckValue(int& window) const override;
    bool HasFlag200000() const override;
    bool HasFlag400000() const override;
    bool HasTypeFlag20000() const override;
    bool GetIndexRange(bool& single, int& first, int& second) const override;
    bool GetIndexFlags(bool& f4000, bool& f2000) const override;
    bool QueryTransform(const QUuid& run, int row, int& restartRow) override;
    bool UsesTM() const override;
    bool GetModelRange(bool& byStep, double& start, double& end, double& step, int& count) const override;
    bool GetNumberFormat(ZNumberFormatter& format) const override;
    QUuid GetEUID() const override { return m_resultEuid; }
    int GetResultCategory() const override;
    void SetBindings(const CalcBindingList& bindings) override { ZCalcBaseExpression::SetBindings(bindings); }
    using ZCalcBaseExpression::GetBindings;
    void GetBindings(ZCalculationSupport::CalcInputBindingList& bindings) const override;
    void AddBinding(int index, const QUuid& euid, int column) override
    {
        ZCalcBaseExpression::AddBinding(index, euid, column);
    }
    void RemoveBinding(int index, const QUuid& euid, int column) override
    {
        ZCalcBaseExpression::RemoveBinding(index, euid, column);
    }
    void ReplaceBindingSource(int index, const QUuid& euid, const QUuid& oldRun, const QUuid& newRun) override
    {
        ZCalcBaseExpression::ReplaceBindingSource(index, euid, oldRun, newRun);
    }
    void CopyBindingMarks(const CalcBindingList& bindings) override
    {
        ZCalcBaseExpression::CopyBindingMarks(bindings);
    }
    void CopyBindingMarks(const ZCalculationSupport::CalcInputBindingList& bindings) override;
    void NotifyContainer(const QUuid& euid, bool first) override;
    void ChangeBindingUnit(int index, const QUuid& euid, int other, int oldUnit, int newUnit) override;
    bool StatusChangesWith(bool option) override;
    int EvaluateValue(const ZDataValue& value, ZDataValue& result) override
    {
        return ZCalcBaseExpression::EvaluateValue(value, result);
    }
    int EvaluateWith(const ZDataValue& value, const CalcFitParameters& parameters,
                     ZDataValue& result) override
    {
        return ZCalcBaseExpression::EvaluateWith(value, parameters, result);
    }
    int EvaluateAt(const QUuid& run, int row, const ICalcRowSource* rows, bool useRowNumber,
                   CalcPoint& point) override
    {
        return ZCalcBaseExpression::EvaluateAt(run, row, rows, useRowNumber, point);
    }
    int EvaluateRows(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows, bool useRowNumber,
                     int* codes, CalcPoint* points) override
    {
        return ZCalcBaseExpression::EvaluateRows(run, firstRow, count, rows, useRowNumber, codes, points);
    }
    int EvaluateRowValues(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows,
                          bool useRowNumber, const CalcRowValues& values) override
    {
        return ZCalcBaseExpression::EvaluateRowValues(run, firstRow, count, rows, useRowNumber, values);
    }
    void AddEvaluationJobs(ICalcEvaluationJobs* jobs) override
    {
        ZCalcBaseExpression::AddEvaluationJobs(jobs);
    }
    void RemoveEvaluationJobs(ICalcEvaluationJobs* jobs) override
    {
        ZCalcBaseExpression::RemoveEvaluationJobs(jobs);
    }

    // ZCalcParserLib::ICalculationExpressionAccess
    int GetIndex(int& scope) const override;
    QString GetName(bool quoted) override;
    QString GetText(int flags) override;
    QString GetTextOptions(bool a, bool b, bool c, bool d) override;
    QString GetMathML(int flags) override;
    QString GetMathMLOptions(bool tableRow, bool withValue, bool documentRoot) override;
    CalcSymbol* GetAssignedSymbol() const override { return nullptr; }
    const CalcExpressionOptions* GetFlags() const override { return nullptr; }
    int GetKind() const override;
    int GetStatus() const override;
    double GetValue() const override;
    QChar GetStatusChar() const override;
    QString GetStatusText() const override;
    bool GetStatusCharCode(int& code) const override;
    void AddUse() override { ++m_useCount; }
    void ReleaseUse() override { --m_useCount; }
    int GetUseCount() const override { return m_useCount; }
    bool NormalizeSmoothWindows() override { return false; }
    bool AddMissingIndependentArguments(QStringList& oldNames, QStringList& newNames) override;
    void SetTag(int tag) override { m_tag = tag; }
    int GetTag() const override { return m_tag; }
    ZCalculationSupport::ICalculationExpression* GetExpression() override { return this; }

private:
    friend class ZCalcColumnFunctions;

    ZCalcExpression* m_owner;                 // not owned
    CalcNode* m_ownerNode;                    // the owner's Transform node, not owned
    CalcPointerList<CalcNode> m_measurements; // column references of the copy
    int m_useCount = 0;
    int m_tag = -1;
    quint32 m_flags = 0;
    quint32 m_sourceFlags = 0;
    qint32 m_window = 0;
    qint32 m_lookBack = 0;
    qint32 m_lookAhead = 0;
};
