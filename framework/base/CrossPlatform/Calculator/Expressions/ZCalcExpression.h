#pragma once

// A parsed expression: its tree, the options it was parsed with, its check
// result, the data source that shows its result and the bindings of the
// columns it reads. The parser builds one from every parse, failed parses
// included (their tree keeps the text and marks the error), checks it, and
// hands it to the scope that keeps the line.
//
// The check turns the calls of column functions into transforms. When a tree
// holds several column functions, or one nested in another's arguments, each
// of them (but a single outer one) is computed as a hidden calculated column
// of its own by an internal expression; the internal expressions live as long
// as the check that made them and are released (with their hidden sources)
// before the next one is made. ZCalcColumnFunctions keeps them, and chooses
// the nodes the bindings are made of.
//
// Threads: GUI thread; the evaluations of the base run on the calculation
// thread of the calculated column that shows the result. Every operation that
// changes the tree, the bindings, the symbols the tree points at, the
// evaluator or the internal expressions first stops the registered evaluation
// jobs (and waits for them), its own and its internal expressions'.

#include "Calculator/Checks/CalcCheckResult.h"
#include "Calculator/Expressions/ZCalcBaseExpression.h"
#include "Calculator/Expressions/ZCalcColumnFunctions.h"
#include "Calculator/Parsing/CalcExpressionOptions.h"
#include "Calculator/Tree/CalcPointerList.h"

#include <QString>
#include <memory>
#include <vector>

struct CalcNode;
struct CalcSymbol;
class CalcSemanticCheck;
class ICalcNameScopes;
class ZCalcInternalExpression;

namespace ZCalculationSupport {
class ICalculationExpression;
}

class ZCalcExpression : public ZCalcBaseExpression
{
public:
    // No tree, status 4.
    ZCalcExpression();
    // Takes the tree; the status is the given one with a tree, else 4.
    ZCalcExpression(const CalcExpressionOptions& options, CalcNode* root, qint32 status);
    // Takes the tree and copies the check result (status 4 without tree).
    ZCalcExpression(const CalcExpressionOptions& options, CalcNode* root, const CalcCheckResult& check);
    // As above; the result source is the repository's source of the EUID, and
    // the evaluator is made.
    ZCalcExpression(const CalcExpressionOptions& options, CalcNode* root, const CalcCheckResult& check,
                    const QUuid& resultEuid);
    // Releases the tree (the assigned symbol forgets it as its definition),
    // the internal expressions with their hidden sources, and deletes the
    // result source (kept by the repository for undo).
    ~ZCalcExpression() override;

    bool HasTree() const { return m_root != nullptr; }
    // A tree exists and it is a model range.
    bool HasModelRange() const;
    // Replaces the tree (the old one is released).
    void SetRoot(CalcNode* root);
    // Hands the tree out; the expression no longer has one.
    CalcNode* TakeRoot();
    const CalcExpressionOptions& GetOptions() const { return m_options; }
    const CalcCheckResult& GetCheckResult() const { return m_check; }
    CalcCheckResult& GetCheckResult() { return m_check; }
    // The target of an Assignment or BadAssignment root, else null.
    CalcSymbol* AssignedSymbol() const;
    // The assigned symbol's name, else empty (the display text of other
    // trees is the text writer's).
    QString Name() const;

    // Checks: the parser's check. Runs the semantic checks over the tree and
    // keeps their result; an acceptable tree has its column-function calls
    // turned into transforms. `sources` answers the checks' questions about
    // data sources (may be null); `cycleTarget` stands for the assigned symbol
    // in the test for circular references when the tree assigns a private
    // copy of it. The status.
    qint32 Check(ICalcNameScopes* sources, bool allowMeasurements, CalcSymbol* cycleTarget = nullptr);
    // The general check with a configured checker: the undefined names are
    // appended to `undefined`, the symbols of the column references to
    // `dependencySink` (either may be null). With evaluate and an acceptable
    // status the column functions become transforms and a valid tree is
    // evaluated once, its value kept in the check result. Whether that
    // evaluation gave a value.
    bool Check(CalcSemanticCheck& checker, CalcPointerList<CalcSymbol>* undefined,
               CalcPointerList<CalcSymbol>* dependencySink, bool evaluate);
    // Checks again from scratch after a change of data sources or names: the
    // internal expressions and bindings are released, the transforms turned
    // back into calls, the tree checked, the internal expressions and
    // bindings made again, the dependencies rebuilt, and the result source is
    // handed `scoped` (the line's expression) when the status is acceptable.
    void Recheck(ZCalculationSupport::ICalculationExpression* scoped);
    // Binds a freshly loaded expression: checks with the checker when given,
    // then, with a result EUID, builds the internal expressions and bindings
    // and hands `scoped` to the source of the EUID (recalculated with
    // evaluate). Whether a result source exists.
    bool Rebind(CalcSemanticCheck* checker, bool evaluate,
                ZCalculationSupport::ICalculationExpression* scoped);

    // The column references and undefined names the last check found.
    const CalcPointerList<CalcNode>& GetMeasurements() const { return m_measurements; }
    const CalcPointerList<CalcSymbol>& GetUndefined() const { return m_undefined; }
    int GetTransformCount() const { return m_columnFunctions.GetCount(); }
    // The Transform node of the expression's only column function; null otherwise.
    CalcNode* GetSingleTransform() const { return m_columnFunctions.GetSingle(); }
    int GetInternalExpressionCount() const { return m_columnFunctions.GetHiddenCount(); }
    ZCalcInternalExpression* GetInternalExpression(int index) const;
    ZCalcFunctionBaseTransform* GetTransform() const override;

    // Result source.
    // Makes the source that shows the result (a calculation, a model range or
    // an immediate calculation, by the check's flags), registered with the
    // repository when asked, and builds the internal expressions and
    // bindings. True when a source was made and not registered.
    bool CreateResultSource(bool registerSource);
    // Hands a source made without registering to the repository; true when
    // there is a root and a result source.
    bool RegisterResultSource();
    // Takes the EUID as the result source's (restoring a deleted source of it
    // when asked) and, with an acceptable status, builds the internal
    // expressions and bindings again; the assigned symbol takes the EUID.
    void SetResultEuid(const QUuid& euid, bool restore);
    // Re-links the result source after a check that changed the status from
    // 1 to 0, or the result kind in a way that changes the kind of source.
    void StatusChanged(const CalcCheckResult& oldCheck);
    // Deletes the result source (keep: the repository keeps it for undo) and
    // forgets it.
    void DropResultSource(bool keep);
    // Forgets the result source; the source itself stays.
    void ForgetResultSource();
    void RefreshResultSource(ZCalculationSupport::ICalculationExpression* scoped);
    bool RenameResultSource();
    bool CopySourceSettings(const QUuid& euid);
    bool SetCalculationOption(int option);
    // Hands the result of the source of oldEuid to the result source; the old
    // source is deleted (by its kind) when asked.
    void TransferResultSource(const QUuid& oldEuid, int oldKind, bool deleteOld, bool keepName);
    // Deletes a source by its data kind: 1 immediate calculation (purged),
    // 2 calculation and 3 model range (kept for undo); nothing for others.
    static void DeleteSourceOfKind(const QUuid& euid, int kind);

    // Result kinds and categories.
    int ResultCategory() const;
    int ResultKindFor(bool askSource) const;
    // The constant result: false without a tree or for a result that reads
    // columns or is a model range; valid := the status is acceptable.
    bool GetConstantResult(bool& valid) const;
    bool QueryTransform(const QUuid& run, int row, int& restartRow);
    void AddCheckFlags(quint32 flags, quint32 sourceFlags);

    // Symbols.
    // A symbol the tree refers to changed or went away: status 1 (33 for a data
    // source), its references marked changed or deleted; a deleted source's
    // references lose the symbol (keeping its name) unless keepBound is set.
    void MarkDeleted(CalcSymbol* symbol, bool keepBound);
    // The symbol goes away, whatever its scope: every reference lets it go
    // (keeping its name as text) and no list keeps it; status 33 when the
    // tree referred to it.
    void DetachSymbol(CalcSymbol* symbol);
    // DetachSymbol for every symbol of the set, in one walk of the tree.
    void DetachSymbols(const QSet<const CalcSymbol*>& symbols);
    // Every reference to old refers to replacement instead (the assigned
    // symbol too unless rightSideOnly), also in the dependencies and the
    // internal expressions. Whether anything changed.
    bool ReplaceSymbol(CalcSymbol* old, CalcSymbol* replacement, bool rightSideOnly);
    // The dependencies: an assignment's target symbol gets the chain of the
    // symbols its tree refers to and the tree as its definition; any other
    // tree keeps the list itself.
    void UpdateDependencies();
    bool HasDependencies() const;
    void CollectDependencies(CalcPointerList<CalcSymbol>& list) const;
    // The list of a tree that assigns nothing; null when there is none.
    const CalcPointerList<CalcSymbol>* GetDependencyList() const { return m_dependencies.get(); }

    // Options: a new angle mode re-evaluates an angle-dependent constant
    // result; the third option is stored. Whether anything was reported.
    bool SetOptions(const CalcExpressionOptions& options, bool userAction, bool& changed, bool& valueChanged);
    // Evaluates the constant result again; an assigned symbol takes the value.
    void UpdateValue();
    void EvaluateImmediate(ZDataValue& value) override;

    // Every column reference takes its source's binding position; false when a
    // reference's source has no binding.
    bool MarkBoundReferences();

    // Forgets the tree, the internal expressions, the dependencies, the
    // evaluator and the check result; with forgetSource also the result source
    // (which stays in the repository).
    void Clear(bool forgetSource);

private:
    friend class ZCalcInternalExpression;

    void StopJobs() override;
    void ResumeJobs() override;
    void ReleaseRoot();
    void ReleaseInternalExpressions();
    // The nodes the bindings are made of, the internal expressions of the
    // column functions, the bindings themselves and the repeated check.
    void BuildBindings();
    // Whether a column reference of the tree reads the expression's own result.
    CalcSymbol* FindOwnResultReference() const;
    void RepeatCheck();
    QUuid OwnSourceEuid() const;

    CalcExpressionOptions m_options;
    CalcCheckResult m_check;
    std::unique_ptr<CalcPointerList<CalcSymbol>> m_dependencies;
    CalcPointerList<CalcNode> m_measurements;
    CalcPointerList<CalcSymbol> m_undefined;
    // Declared last: its hidden expressions read the options and the check.
    ZCalcColumnFunctions m_columnFunctions;
};
