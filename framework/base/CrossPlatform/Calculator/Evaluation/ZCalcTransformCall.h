#pragma once

// The record behind a Transform node: the called function, the argument nodes
// that carry the data and the second operand, the transform that computes the
// call over a whole column, its copies per run, and the column that holds the
// transform's own results.
//
// Rows reach a transform through TransformRow. A transform with state per run
// sees the rows of a run in order: row 0 starts it over, and a row that does
// not follow the last one answers code 6. It is fed only the rows for which its
// arguments have a value, numbered consecutively, so that a column function
// over the points another one passes (avg(filter(...))) sees those points in
// order; a row without input yields no point.
//
// Threads: the calculation workers of several columns may compute rows of one
// run through the same record at once (a column whose expression calls
// another's), and the GUI thread single rows. Every operation on the
// transforms and their per-run states holds the record's lock for its whole
// length, so one call's rows are computed together and see the state the
// previous call left; a call whose rows do not follow that state answers
// code 6 for them, as TransformRow does.

#include "Calculator/Evaluation/CalcPointRows.h"
#include "DataStore/Contracts/CalcPoint.h"

#include <QByteArray>
#include <QHash>
#include <QRecursiveMutex>
#include <QUuid>
#include <QtGlobal>
#include <memory>
#include <vector>

struct CalcNode;
struct CalcSymbol;
struct ZCalcEvalContext;
class ICalcNameScopes;
class ZCalcEvaluator;
class ZCalcFunctionBaseTransform;

class ZCalcTransformCall
{
public:
    // An empty record.
    explicit ZCalcTransformCall(CalcSymbol* functionSymbol = nullptr);
    ~ZCalcTransformCall();
    ZCalcTransformCall(const ZCalcTransformCall&) = delete;
    ZCalcTransformCall& operator=(const ZCalcTransformCall&) = delete;

    // The record of a BuiltinCall node whose function has a transform for its
    // arguments; null for any other node (the call stays a plain call).
    static std::unique_ptr<ZCalcTransformCall> CreateFor(const CalcNode* call);

    CalcSymbol* GetFunctionSymbol() const { return m_functionSymbol; }
    // The function id of the symbol; -2 without symbol.
    qint32 GetFunctionId() const;
    // The symbol's name; empty without symbol.
    QByteArray GetFunctionName() const;
    quint16 GetLanguageId() const;

    CalcNode* GetDataArgument() const { return m_dataArgument; }
    void SetDataArgument(CalcNode* node) { m_dataArgument = node; }
    CalcNode* GetSecondArgument() const { return m_secondArgument; }
    void SetSecondArgument(CalcNode* node) { m_secondArgument = node; }

    ZCalcFunctionBaseTransform* GetTransform() const { return m_transform.get(); }
    void SetTransform(std::unique_ptr<ZCalcFunctionBaseTransform> transform);

    // The data source that holds the transform's own result column; null when none.
    QUuid GetSourceEuid() const { return m_sourceEuid; }
    void SetSourceEuid(const QUuid& euid) { m_sourceEuid = euid; }
    // The data-source symbol of that column; null without one.
    CalcSymbol* GetSourceSymbol(ICalcNameScopes* scopes) const;

    // The source flags of the transform's own column (kept by the hidden
    // expression that computes it).
    quint32 GetSourceFlags() const { return m_sourceFlags; }
    void SetSourceFlags(quint32 flags) { m_sourceFlags = flags; }

    // The data set the transform is bound to; null while unbound.
    QUuid GetDataSetIdentity() const { return m_dataSetIdentity; }
    void SetDataSetIdentity(const QUuid& identity) { m_dataSetIdentity = identity; }
    // Whether the transform only reports the independent values of a column
    // (timeof); a record without transform counts as one.
    bool IsTimeOf() const;

    // The transform's properties; a record without transform is pointwise and
    // needs nothing.
    bool IsPointwise() const;
    bool NeedsEvaluator() const;
    bool UsesIndependentValue() const;

    // The transform to use for a run: the prototype when it keeps no state per
    // run or the run is null, else the run's copy (made on first use); null
    // without transform.
    ZCalcFunctionBaseTransform* ForRun(const QUuid& run);
    bool GetRestartRow(const QUuid& run, int row, int& restartRow);
    // The transform operations on the run's transform; 7 without one.
    int TransformPoint(const QUuid& run, int row, const CalcPoint& input, CalcPoint& output);
    int TransformWithX(const QUuid& run, int row, const ZDataValue& x, const CalcPoint& input,
                       CalcPoint& output);
    int TransformWithEvaluator(const QUuid& run, ZCalcEvaluator& evaluator, ZCalcEvalContext& context,
                               const CalcPoint& input, CalcPoint& output);
    // One row of an evaluation (context row and identity): checks the order of
    // the rows for a transform with state, then hands the input (when the
    // arguments have one) to the form the transform takes. The code of the
    // transform, 1 without input, 6 for a row out of order, 7 without transform.
    int TransformRow(ZCalcEvaluator& evaluator, ZCalcEvalContext& context, bool hasInput,
                     const CalcPoint& input, CalcPoint& output);
    // Whether rows from firstRow on can be handed over in blocks for the run
    // (TransformRows, or TransformArgumentRows for a transform that takes its
    // argument's rows): the transform does not read its argument itself or
    // takes the block's rows of it, there is one for the run (its copy is made
    // now when it needs one), and one with state either reads its argument
    // itself, starts over at row 0 or goes on right after the last row it was
    // given. Nothing else changes.
    bool CanTransformRows(const QUuid& run, int firstRow);
    // The rows firstRow .. firstRow + count - 1 of an evaluation at once, as
    // that many calls of TransformRow would take them one after the other
    // (CanTransformRows held): the inputs, whether each row has one (hasInput
    // null when all have), and the outputs. The CalcPointRowsResult bits; the
    // rows without input answer code 1.
    int TransformRows(const QUuid& run, int firstRow, int count, const CalcPointRows& input,
                      const quint8* hasInput, CalcPointRowsOutput& output);
    // The rows firstRow .. firstRow + count - 1 of an evaluation at once for a
    // transform that TakesArgumentRows: input.y holds the data argument's
    // value at each row; the rows outside the block that the transform needs
    // it evaluates with the evaluator in the context (run, bindings, row
    // source). The CalcPointRowsResult bits.
    int TransformArgumentRows(const QUuid& run, ZCalcEvaluator& evaluator, const ZCalcEvalContext& context,
                              int firstRow, int count, const CalcPointRows& input,
                              CalcPointRowsOutput& output);
    // Whether this record's transform for the run may follow the leader's
    // through the rows from firstRow on (FollowRows): the two share their
    // points (SharesPointsWith) and stand at the same row of the run, or the
    // rows start over at row 0. The caller hands both the same argument.
    bool IsInStepWith(const QUuid& run, int firstRow, ZCalcTransformCall& leader);
    // After the leader took rows of the run (TransformRows), brings this
    // record's transform to the state that the same rows would have given it.
    void FollowRows(const QUuid& run, ZCalcTransformCall& leader);
    // Deletes every per-run copy.
    void ClearRuns();

    // Whether the node is a constant the factory can read: a number (a degree
    // number as written), the value of a referenced symbol, either under a
    // prefix sign or parentheses.
    static bool ConstantArgument(const CalcNode* node, double& value);
    // Appends the arguments of an argument node in order (an ArgumentList gives
    // those of its left, then those of its right; any other node is one).
    static void CollectArguments(CalcNode* node, std::vector<CalcNode*>& arguments);
    // For a Transform: first the second argument, second the data argument; for
    // a BuiltinCall the arguments i and j. True when both exist.
    static bool GetArgumentPair(const CalcNode* node, int i, int j, CalcNode*& first, CalcNode*& second);
    // Argument n of a BuiltinCall or Transform; null when the list is shorter.
    static CalcNode* GetArgument(const CalcNode* call, int n);

private:
    // Per run: the copy (null when the prototype serves) and the order of its
    // rows. Looked up and used under m_rowsGuard.
    struct RunState
    {
        std::unique_ptr<ZCalcFunctionBaseTransform> copy;
        int nextInput = 0;
        int lastRow = -1;
    };
    RunState* StateFor(const QUuid& run);
    // The rows of a block that have input, gathered so that a transform with
    // state sees them numbered one after the other.
    int TransformGathered(ZCalcFunctionBaseTransform& transform, int row, int count,
                          const CalcPointRows& input, const quint8* hasInput, CalcPointRowsOutput& output);

    CalcSymbol* m_functionSymbol = nullptr; // not owned
    CalcNode* m_dataArgument = nullptr;     // part of the tree, not owned
    CalcNode* m_secondArgument = nullptr;   // part of the tree, not owned
    std::unique_ptr<ZCalcFunctionBaseTransform> m_transform;
    RunState m_prototypeState;
    // Held by every operation on the transforms, the runs' states and the
    // gathering arrays (recursive: a transform that evaluates its argument
    // may come back through a record below it, never through this one, but
    // the lock costs nothing more to be safe).
    QRecursiveMutex m_rowsGuard;
    QHash<QUuid, RunState*> m_runs; // owned
    QUuid m_lastRun;
    RunState* m_lastState = nullptr; // the state of m_lastRun, in m_runs
    QUuid m_sourceEuid;
    QUuid m_dataSetIdentity;
    quint32 m_sourceFlags = 0;
    std::vector<double> m_gathered; // inputs and outputs of gathered rows
    std::vector<uint32_t> m_gatheredFlags;
    std::vector<quint8> m_gatheredCodes;
};
