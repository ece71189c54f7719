#pragma once

// One line of a scope: the object through which the rest of the system sees a
// calculator expression. It owns the parsed expression (or none: an empty
// line) and adds what belongs to the line: its scope, the cached texts, a use
// count and tag, the events that tell calculated sources and the user
// interface about changes, and the line's persistence.
//
// The calculated sources see it as ZCalculationSupport::ICalculationExpression,
// the calculator's own scopes, parser and data-source manager as
// ZCalcParserLib::ICalculationExpressionAccess. Its scope makes, owns and
// deletes it. Placeholder lines made while a scope loads have no scope.
//
// Threads: GUI thread, events raised synchronously and only with subscribers;
// the calculation thread reaches only the evaluations (one job at a time).

#include "Calculator/Checks/CalcCheckResult.h"
#include "Calculator/Expressions/ICalculationExpressionAccess.h"
#include "Calculator/Tree/CalcPointerList.h"
#include "DataStore/Contracts/ICalculationExpression.h"

#include <QString>
#include <memory>

class QDomElement;
class ICalcExpressionFormatter;
class ZCalcExpression;
class ZCalcScopeContainer;
struct CalcExpressionOptions;
struct CalcNode;

class ZCalcScopedExpression : public ZCalculationSupport::ICalculationExpression,
                              public ZCalcParserLib::ICalculationExpressionAccess
{
public:
    // Takes the expression (may be null: an empty line); tag -1000000.
    ZCalcScopedExpression(ZCalcScopeContainer* container, ZCalcExpression* expression);
    // A new expression of the options and tree, status 3; tag -1.
    ZCalcScopedExpression(ZCalcScopeContainer* container, const CalcExpressionOptions& options,
                          CalcNode* root);
    ~ZCalcScopedExpression() override;
    ZCalcScopedExpression(const ZCalcScopedExpression&) = delete;
    ZCalcScopedExpression& operator=(const ZCalcScopedExpression&) = delete;

    // The process's text writer (not owned); without one the texts are empty.
    static void SetFormatter(ICalcExpressionFormatter* formatter);
    static ICalcExpressionFormatter* GetFormatter();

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
    QUuid GetEUID() const override;
    int GetResultCategory() const override;
    void SetBindings(const CalcBindingList& bindings) override;
    void GetBindings(ZCalculationSupport::CalcInputBindingList& bindings) const override;
    void AddBinding(int index, const QUuid& euid, int column) override;
    void RemoveBinding(int index, const QUuid& euid, int column) override;
    void ReplaceBindingSource(int index, const QUuid& euid, const QUuid& oldRun,
                              const QUuid& newRun) override;
    void CopyBindingMarks(const CalcBindingList& bindings) override;
    void CopyBindingMarks(const ZCalculationSupport::CalcInputBindingList& bindings) override;
    void NotifyContainer(const QUuid& euid, bool first) override;
    void ChangeBindingUnit(int index, const QUuid& euid, int other, int oldUnit, int newUnit) override;
    bool StatusChangesWith(bool option) override;
    int EvaluateValue(const ZDataValue& value, ZDataValue& result) override;
    int EvaluateWith(const ZDataValue& value, const CalcFitParameters& parameters,
                     ZDataValue& result) override;
    int EvaluateAt(const QUuid& run, int row, const ICalcRowSource* rows, bool useRowNumber,
                   CalcPoint& point) override;
    int EvaluateRows(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows, bool useRowNumber,
                     int* codes, CalcPoint* points) override;
    int EvaluateRowValues(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows,
                          bool useRowNumber, const CalcRowValues& values) override;
    void AddEvaluationJobs(ICalcEvaluationJobs* jobs) override;
    void RemoveEvaluationJobs(ICalcEvaluationJobs* jobs) override;

    // ZCalcParserLib::ICalculationExpressionAccess
    int GetIndex(int& scope) const override;
    QString GetName(bool quoted) override;
    QString GetText(int flags) override;
    QString GetTextOptions(bool a, bool b, bool c, bool d) override;
    QString GetMathML(int flags) override;
    QString GetMathMLOptions(bool tableRow, bool withValue, bool documentRoot) override;
    CalcSymbol* GetAssignedSymbol() const override;
    const CalcExpressionOptions* GetFlags() const override;
    int GetKind() const override;
    int GetStatus() const override;
    double GetValue() const override;
    QChar GetStatusChar() const override;
    QString GetStatusText() const override;
    bool GetStatusCharCode(int& code) const override;
    void AddUse() override { ++m_useCount; }
    void ReleaseUse() override { --m_useCount; }
    int GetUseCount() const override { return m_useCount; }
    bool NormalizeSmoothWindows() override;
    bool AddMissingIndependentArguments(QStringList& oldNames, QStringList& newNames) override;
    void SetTag(int tag) override { m_tag = tag; }
    int GetTag() const override { return m_tag; }
    ZCalculationSupport::ICalculationExpression* GetExpression() override { return this; }

    // The line as its scope and the data-source side use it.
    ZCalcScopeContainer* GetContainer() const { return m_container; }
    void SetContainer(ZCalcScopeContainer* container) { m_container = container; }
    ZCalcExpression* GetExpressionObject() const { return m_expression.get(); }
    const CalcCheckResult* GetCheckResult() const;
    CalcNode* GetRoot() const;
    // The symbol of an assignment root; of a pending assignment too with includeBad.
    CalcSymbol* GetResultSymbol(bool includeBad) const;
    bool HasRoot() const { return GetRoot() != nullptr; }
    // The assigned symbol's dependencies or the line's own list hold the symbol.
    bool DependsOn(const CalcSymbol* symbol) const;
    bool IsUnnamedWithDependencies() const;
    bool IsBadAssignmentOf(const CalcSymbol* symbol) const;
    bool GetBadAssignmentStatus(int& status) const;
    bool SetStatus(int status);
    bool SetStatusAndText(int status, const QString& text);
    // The line takes the expression (owned); the symbol whose valid definition
    // the old one was is returned with its definition cleared, else null.
    CalcSymbol* ReplaceExpression(ZCalcExpression* expression, bool userAction);
    // Empties the line (detach: its result source lets it go first).
    void Remove(bool detach, bool userAction);
    // Forgets the tree and check results (and the result source with forgetSource).
    void Clear(bool forgetSource);
    // The line's references to the symbol are marked changed or deleted.
    void MarkSymbolReferences(CalcSymbol* symbol, bool keepLinks, bool userAction, bool recheck);
    bool SetOptionFlags(const CalcExpressionOptions& flags, bool userAction, bool& valueChanged);
    void NotifyChanged(bool userAction);
    void Refresh();
    void DropCaches();
    // The text without the caches (and with the third display option on).
    QString GetTextUncached(int flags);
    // Checks again; a changed status marks the line in its scope. The new status.
    int Recheck(bool option);
    // Checks with the scope's names; undefined names and referenced symbols
    // are appended to the lists (either may be null) by CheckAndCollect.
    int Check(bool evaluate);
    int CheckAndCollect(CalcPointerList<CalcSymbol>* unresolved, CalcPointerList<CalcSymbol>* referenced,
                        bool evaluate);
    // Binds to the result source; whether the result has a source.
    bool Bind(bool evaluate);
    bool CreateResultSource();
    // The source's data (sourceData) or the constant's value changed.
    bool ValueChanged(bool sourceData);
    void RebuildDependencies();
    void CopyDependencies(CalcPointerList<CalcSymbol>& list) const;
    void ApplyCheckResult(const CalcCheckResult& oldCheck);
    void RaiseMorphed(const QUuid& oldEuid, int code);
    bool SetCalculationOption(int option);
    // A new symbol named after the symbol with the first free number appended.
    CalcSymbol* NewNumberedSymbol(const CalcSymbol* symbol);

    // Persistence of the line as an "Expression" element.
    void Save(QDomElement& element);
    void Load(QDomElement& element);

private:
    void RaiseChanged(int kind, bool flag, bool userAction);

    ZCalcScopeContainer* m_container;
    std::unique_ptr<ZCalcExpression> m_expression;
    QString m_textCache;
    QString m_richTextCache;
    QString m_mathMLCache;
    int m_useCount = 0;
    int m_tag;
};
