#pragma once

// The semantic check of a parsed tree: classifies every node (number, data
// column, range, invalid), checks each function call against the function
// table for the number and kind of its arguments, validates number literals
// and model ranges, detects circular references and assignments that are not
// allowed, decides the kind of an assigned symbol, and collects the column
// references, calls and undefined names that binding and evaluation need. The
// outcome is one status code (0 and 1 acceptable), a result kind and flags.
//
// One checker serves one check at a time; the walk is iterative, so trees of
// any depth are checked without deep recursion. GUI thread.

#include "Calculator/Checks/CalcCheckResult.h"
#include "Calculator/Tree/CalcPointerList.h"

#include <QString>
#include <QtGlobal>
#include <vector>

struct CalcNode;
struct CalcSymbol;
class ICalcNameScopes;

class CalcSemanticCheck
{
public:
    // Result kinds of an assignment (the classification result otherwise).
    enum ResultKind : qint32
    {
        ConstantResult = 4,
        ColumnResult = 5,
        ModelRangeResult = 6
    };

    // `sources` answers what the check asks of data sources; may be null.
    explicit CalcSemanticCheck(ICalcNameScopes* sources = nullptr);
    CalcSemanticCheck(const CalcSemanticCheck&) = delete;
    CalcSemanticCheck& operator=(const CalcSemanticCheck&) = delete;

    // Options (defaults: on, off, on, off).
    // Each node's class goes into its valueState, and an assigned symbol takes its kind.
    void SetStoreClasses(bool store) { m_storeClasses = store; }
    // A Transform bound to a data set is only collected, not checked.
    void SetCollectBoundTransforms(bool collect) { m_collectBoundTransforms = collect; }
    // References to data columns are allowed (else status 43).
    void SetAllowMeasurements(bool allow) { m_allowMeasurements = allow; }
    // Circular references are tested against the twin of the assigned symbol.
    void SetUseTwinForCycles(bool useTwin) { m_useTwinForCycles = useTwin; }
    // The symbol circular references are tested against when the assignment's
    // target is a private copy of it; null to use the target.
    void SetCycleTarget(CalcSymbol* symbol) { m_cycleOverride = symbol; }

    // Checks the tree; the status.
    qint32 Check(CalcNode* root);

    qint32 GetStatus() const { return m_status; }
    qint32 GetResultKind() const { return m_resultKind; }
    quint32 GetFlags() const { return m_flags; }
    quint32 GetSourceFlags() const { return m_sourceFlags; }
    int GetBadArgument() const { return m_badArgument; }
    qint32 GetExpectedKind() const { return m_expectedKind; }
    int GetMaxWindow() const { return m_maxWindow; }
    int GetLookBack() const { return m_lookBack; }
    int GetLookAhead() const { return m_lookAhead; }
    CalcNode* GetOffendingNode() const { return m_offendingNode; }
    CalcSymbol* GetAssignedSymbol() const { return m_assignedSymbol; }

    // What the check collected: references to data columns, calls of column
    // functions (not Transform nodes), names used while undefined, and the
    // bound transforms it only collected.
    const CalcPointerList<CalcNode>& GetMeasurements() const { return m_measurements; }
    const CalcPointerList<CalcNode>& GetCalls() const { return m_calls; }
    const CalcPointerList<CalcSymbol>& GetUndefined() const { return m_undefined; }
    const CalcPointerList<CalcNode>& GetBoundTransforms() const { return m_boundTransforms; }

    // Copies status, result kind, flags and figures into the record, clears its
    // value and, for a failed call, sets its text to the function id as one
    // character.
    void CopyResult(CalcCheckResult& result) const;
    // The message of the status ("Wrong number of parameters" ...); empty for
    // a status without one.
    QString ResultText() const;
    // Writes the message to the log at debug level.
    void PrintResult() const;

    // Every node's valueState back to 0, except literals and the references
    // without symbol, to the assigned symbol or to undefined names (and, with
    // keepBound, bound references).
    static void ClearNodeClasses(CalcNode* root, const CalcSymbol* assigned, bool keepBound);

private:
    friend class CalcRangeCheck;
    // Classification results.
    enum Result : qint8
    {
        Invalid = 0,
        NumberResult = 1,
        MeasurementResult = 2,
        RangeResult = 3
    };
    struct Outcome
    {
        qint8 result;
        qint8 nodeClass;
    };
    // One step of the iterative classification: a node to classify, or the
    // arguments of a call to check against their kinds.
    struct Task
    {
        CalcNode* node = nullptr;
        bool arguments = false;
        int phase = 0;
        Outcome left = {Invalid, 0};
        qint32 function = -1; // -1: a user function, every argument may be anything
        int first = 0;        // the call's arguments in m_arguments
        int count = 0;
        int index = 0;
        Outcome combined = {NumberResult, 0};
        bool undefinedRead = false;
        bool hasLiteral = false;
        double literal = 0.0;
    };

    void Reset();
    void SetStatus(qint32 status);
    bool Acceptable() const { return CalcCheckResult::IsStatusAcceptable(m_status); }

    Outcome Classify(CalcNode* root);
    void Push(CalcNode* node);
    void Finish(Outcome outcome);
    void StepNode(std::size_t i);
    void StartCall(std::size_t i, qint32 function);
    void StepArguments(std::size_t i);
    bool CheckLiteralArgument(CalcNode* argument, qint32 kind, Task& call, Outcome& outcome);
    void FinishCall(std::size_t i, bool failed);

    Outcome CheckReference(CalcNode* node);
    // The integer-literal test of argument kind 5 and up: 0 when the node is a
    // whole number literal of at least `least` (odd when asked), else the
    // failure status (16 or 17 for a malformed text).
    qint32 IntegerLiteral(const CalcNode* node, double least, bool odd, qint32 failure, double& value) const;

    void StoreClass(CalcNode* node, int nodeClass) const;

    ICalcNameScopes* m_sources;
    bool m_storeClasses = true;
    bool m_collectBoundTransforms = false;
    bool m_allowMeasurements = true;
    bool m_useTwinForCycles = false;
    CalcSymbol* m_cycleOverride = nullptr;

    qint32 m_status = 0;
    qint32 m_resultKind = 0;
    quint32 m_flags = 0;
    quint32 m_sourceFlags = 0;
    int m_badArgument = -1;
    qint32 m_expectedKind = 0;
    int m_maxWindow = 0;
    int m_lookBack = 0;
    int m_lookAhead = 0;
    CalcNode* m_offendingNode = nullptr;
    CalcSymbol* m_assignedSymbol = nullptr;
    CalcSymbol* m_cycleTarget = nullptr;

    CalcPointerList<CalcNode> m_measurements;
    CalcPointerList<CalcNode> m_calls;
    CalcPointerList<CalcSymbol> m_undefined;
    CalcPointerList<CalcNode> m_boundTransforms;

    std::vector<Task> m_tasks;
    std::vector<CalcNode*> m_arguments;
    Outcome m_last = {Invalid, 0};
};
