/*
 * Runs the transform behind one column function call and keeps its progress separately per
 * evaluation identity. CreateFor builds the record from a call node and SetTransform installs the
 * prototype; StateFor then picks the prototype or a clone for a run. TransformRow handles one row,
 * TransformRows and TransformArgumentRows a block. TransformRow and TransformRows share lastRow
 * and nextInput, so a stateful transform can switch between them while its rows follow on.
 * IsInStepWith and FollowRows let one record take over another's progress. The static functions at
 * the end read arguments out of the tree.
 */
#include "Calculator/Evaluation/ZCalcTransformCall.h"

#include "Calculator/Evaluation/ZCalcEvalContext.h"
#include "Calculator/Scopes/ICalcNameScopes.h"
#include "Calculator/Transforms/ZCalcFunctionBaseTransform.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"

#include <algorithm>

ZCalcTransformCall::ZCalcTransformCall(CalcSymbol* functionSymbol) : m_functionSymbol(functionSymbol) {}

ZCalcTransformCall::~ZCalcTransformCall()
{
    m_transform.reset();
    // The run states are held by raw pointers, so the map alone would not free them.
    ClearRuns();
}

// Answers null for a node that is no builtin call of a transform function, for a call without
// arguments, and when no transform or no data argument comes out of the creation.
std::unique_ptr<ZCalcTransformCall> ZCalcTransformCall::CreateFor(const CalcNode* call)
{
    if (call == nullptr || call->type != CalcNodeType::BuiltinCall || call->left.symbol == nullptr ||
        !ZCalcFunctionTable::IsTransform(call->left.symbol->functionId))
        return nullptr;
    std::vector<CalcNode*> arguments;
    CollectArguments(call->right.node, arguments);
    if (arguments.empty())
        return nullptr;
    auto record = std::make_unique<ZCalcTransformCall>(call->left.symbol);
    if (!ZCalcFunctionBaseTransform::CreateForFunction(*record, call->left.symbol->functionId, arguments) ||
        record->m_dataArgument == nullptr)
        return nullptr;
    return record;
}

// Answers -2 when the record has no symbol.
qint32 ZCalcTransformCall::GetFunctionId() const
{
    return m_functionSymbol ? m_functionSymbol->functionId : -2;
}

QByteArray ZCalcTransformCall::GetFunctionName() const
{
    return m_functionSymbol ? m_functionSymbol->name : QByteArray();
}

quint16 ZCalcTransformCall::GetLanguageId() const
{
    return m_functionSymbol ? m_functionSymbol->languageId : 0;
}

// The clones were made from the former transform, so they go before the new one moves in, and the
// prototype's own row counters start over. Pointers obtained earlier from ForRun are invalid after
// this.
void ZCalcTransformCall::SetTransform(std::unique_ptr<ZCalcFunctionBaseTransform> transform)
{
    QMutexLocker lock(&m_rowsGuard);
    ClearRuns();
    m_transform = std::move(transform);
    m_prototypeState = RunState();
}

CalcSymbol* ZCalcTransformCall::GetSourceSymbol(ICalcNameScopes* scopes) const
{
    if (m_sourceEuid.isNull() || scopes == nullptr)
        return nullptr;
    return scopes->FindSourceSymbolByEuid(m_sourceEuid);
}

bool ZCalcTransformCall::IsTimeOf() const
{
    // True as well while no transform is set, as in IsPointwise; NeedsEvaluator and
    // UsesIndependentValue answer false in that case.
    return !m_transform || m_transform->GetFunctionId() == 56;
}

bool ZCalcTransformCall::IsPointwise() const
{
    return !m_transform || m_transform->IsPointwise();
}

bool ZCalcTransformCall::NeedsEvaluator() const
{
    return m_transform && m_transform->NeedsEvaluator();
}

bool ZCalcTransformCall::UsesIndependentValue() const
{
    return m_transform && m_transform->UsesIndependentValue();
}

// The caller must hold m_rowsGuard. A stateless transform, or a null run, works on the prototype
// and its single state; any other run gets its own clone at first use, so that two evaluations do
// not mix their progress.
ZCalcTransformCall::RunState* ZCalcTransformCall::StateFor(const QUuid& run)
{
    if (!m_transform)
        return nullptr;
    if (!m_transform->IsStateful() || run.isNull())
        return &m_prototypeState;
    // A column is computed row after row for one run: the last run is at hand.
    if (m_lastState && run == m_lastRun)
        return m_lastState;
    // Looking up with [] inserts a null entry for a new run. It is removed again when cloning
    // fails, and since state is a reference into the map, it must not be touched after that.
    RunState*& state = m_runs[run];
    if (state == nullptr) {
        std::unique_ptr<ZCalcFunctionBaseTransform> copy = m_transform->Clone();
        if (!copy) {
            m_runs.remove(run);
            return nullptr;
        }
        state = new RunState;
        state->copy = std::move(copy);
    }
    m_lastRun = run;
    m_lastState = state;
    return state;
}

// The lock is taken again by callers that already hold it, so m_rowsGuard has to be recursive. A
// state without a copy stands for the prototype itself.
ZCalcFunctionBaseTransform* ZCalcTransformCall::ForRun(const QUuid& run)
{
    QMutexLocker lock(&m_rowsGuard);
    RunState* state = StateFor(run);
    if (state == nullptr)
        return nullptr;
    return state->copy ? state->copy.get() : m_transform.get();
}

bool ZCalcTransformCall::GetRestartRow(const QUuid& run, int row, int& restartRow)
{
    QMutexLocker lock(&m_rowsGuard);
    ZCalcFunctionBaseTransform* transform = ForRun(run);
    return transform && transform->GetRestartRow(row, restartRow);
}

// Hands the row number on as given: unlike TransformRow it neither checks the order of rows nor
// counts inputs, so the caller is responsible for the numbering.
int ZCalcTransformCall::TransformPoint(const QUuid& run, int row, const CalcPoint& input, CalcPoint& output)
{
    QMutexLocker lock(&m_rowsGuard);
    ZCalcFunctionBaseTransform* transform = ForRun(run);
    return transform ? transform->TransformPoint(row, input, output) : CalcEvalStatus::TransformMissing;
}

int ZCalcTransformCall::TransformWithX(const QUuid& run, int row, const ZDataValue& x, const CalcPoint& input,
                                       CalcPoint& output)
{
    QMutexLocker lock(&m_rowsGuard);
    ZCalcFunctionBaseTransform* transform = ForRun(run);
    return transform ? transform->TransformWithX(row, x, input, output) : CalcEvalStatus::TransformMissing;
}

int ZCalcTransformCall::TransformWithEvaluator(const QUuid& run, ZCalcEvaluator& evaluator,
                                               ZCalcEvalContext& context, const CalcPoint& input,
                                               CalcPoint& output)
{
    QMutexLocker lock(&m_rowsGuard);
    ZCalcFunctionBaseTransform* transform = ForRun(run);
    return transform ? transform->TransformWithEvaluator(evaluator, m_dataArgument, context, input, output)
                     : CalcEvalStatus::TransformMissing;
}

// Computes one row for the run named by the context's identity. A row without input gives NoPoint,
// but for a stateful transform it still counts as seen, so that the next row is accepted as
// following it.
int ZCalcTransformCall::TransformRow(ZCalcEvaluator& evaluator, ZCalcEvalContext& context, bool hasInput,
                                     const CalcPoint& input, CalcPoint& output)
{
    QMutexLocker lock(&m_rowsGuard);
    RunState* state = StateFor(context.identity);
    if (state == nullptr)
        return CalcEvalStatus::TransformMissing;
    ZCalcFunctionBaseTransform* transform = state->copy ? state->copy.get() : m_transform.get();
    // This case comes before the order check and leaves lastRow and nextInput alone, so rows may
    // be asked for in any order here.
    if (transform->NeedsEvaluator())
        return hasInput ? transform->TransformWithEvaluator(evaluator, m_dataArgument, context, input, output)
                        : CalcEvalStatus::NoPoint;

    int row = context.row;
    if (transform->IsStateful()) {
        // The rows of the evaluation in order; the transform sees its inputs
        // numbered from 0 at row 0.
        if (row == 0)
            state->nextInput = 0;
        else if (row != state->lastRow + 1)
            return CalcEvalStatus::RowsOutOfOrder;
        // Recorded before the input is tested, otherwise a gap would make the next row look out of
        // order.
        state->lastRow = row;
        if (!hasInput)
            return CalcEvalStatus::NoPoint;
        // Inputs are numbered without gaps: with rows 0, 1 and 2 where row 1 has no input, the
        // transform sees row 0 as 0 and row 2 as 1.
        row = state->nextInput++;
    } else if (!hasInput) {
        return CalcEvalStatus::NoPoint;
    }
    if (transform->UsesIndependentValue())
        return transform->TransformWithX(row, context.x, input, output);
    return transform->TransformPoint(row, input, output);
}

namespace {

// Fills in what a transform left unwritten for its block of points.
void CompleteRows(int result, int count, const CalcPointRows& input, CalcPointRowsOutput& output)
{
    if (result & CalcPointRowsResult::AllPoints)
        std::fill(output.codes, output.codes + count, quint8(CalcEvalStatus::Point));
    if (result & CalcPointRowsResult::SameX) {
        std::copy(input.x, input.x + count, output.x);
        if (input.xFlags)
            std::copy(input.xFlags, input.xFlags + count, output.xFlags);
        else
            std::fill(output.xFlags, output.xFlags + count, uint32_t(ZDataValue::Real));
    }
    if (result & CalcPointRowsResult::PlainY)
        std::fill(output.yFlags, output.yFlags + count, uint32_t(ZDataValue::Real));
}

} // namespace

// Tells whether a block starting at firstRow can be given at once. Asking creates the run's state
// if there is none yet, but moves no counter.
bool ZCalcTransformCall::CanTransformRows(const QUuid& run, int firstRow)
{
    QMutexLocker lock(&m_rowsGuard);
    if (!m_transform || (m_transform->NeedsEvaluator() && !m_transform->TakesArgumentRows()))
        return false;
    RunState* state = StateFor(run);
    if (state == nullptr)
        return false;
    const ZCalcFunctionBaseTransform* transform = state->copy ? state->copy.get() : m_transform.get();
    // One that reads its argument itself takes its rows in any order, as
    // TransformRow hands them over.
    return !transform->IsStateful() || transform->NeedsEvaluator() || firstRow == 0 ||
           firstRow == state->lastRow + 1;
}

// For transforms that read their argument themselves. The row counters are not touched, and the
// transform's result bits go back to the caller unapplied.
int ZCalcTransformCall::TransformArgumentRows(const QUuid& run, ZCalcEvaluator& evaluator,
                                              const ZCalcEvalContext& context, int firstRow, int count,
                                              const CalcPointRows& input, CalcPointRowsOutput& output)
{
    QMutexLocker lock(&m_rowsGuard);
    RunState* state = StateFor(run);
    if (state == nullptr || count <= 0)
        return 0;
    ZCalcFunctionBaseTransform& transform = state->copy ? *state->copy : *m_transform;
    return transform.TransformArgumentRows(evaluator, m_dataArgument, context, firstRow, count, input,
                                           output);
}

// With hasInput null, the transform's result bits are returned and the caller has to complete the
// output from them. With gaps, the output is completed here and 0 is returned, because the bits
// hold only for the rows that had input.
int ZCalcTransformCall::TransformRows(const QUuid& run, int firstRow, int count, const CalcPointRows& input,
                                      const quint8* hasInput, CalcPointRowsOutput& output)
{
    QMutexLocker lock(&m_rowsGuard);
    RunState* state = StateFor(run);
    if (state == nullptr || count <= 0)
        return 0;
    ZCalcFunctionBaseTransform& transform = state->copy ? *state->copy : *m_transform;
    if (transform.IsStateful()) {
        // As TransformRow: row 0 starts the numbering of the inputs over, and
        // rows that do not follow the last ones given (another computation
        // of the run went on since CanTransformRows) are out of order.
        if (firstRow != 0 && firstRow != state->lastRow + 1) {
            std::fill(output.codes, output.codes + count, quint8(CalcEvalStatus::RowsOutOfOrder));
            return 0;
        }
        if (firstRow == 0)
            state->nextInput = 0;
        // The whole block counts as seen, including rows without input: a block of 100 from row
        // 200 sets lastRow to 299, and the next block must start at 300.
        state->lastRow = firstRow + count - 1;
        if (hasInput == nullptr) {
            // The transform gets the number of the next input, not firstRow: if rows 0 to 99 had
            // 90 inputs, the block starting at row 100 begins at input 90.
            const int row = state->nextInput;
            state->nextInput += count;
            return transform.TransformPoints(row, count, input, output);
        }
        const int row = state->nextInput;
        const int given = TransformGathered(transform, row, count, input, hasInput, output);
        // Only the rows that had input advance the numbering, while lastRow has already moved by
        // the full count.
        state->nextInput += given;
        return 0;
    }
    if (hasInput == nullptr)
        return transform.TransformPoints(firstRow, count, input, output);
    // Without state the rows keep their own numbers: each stretch of rows
    // with input at once.
    for (int i = 0; i < count;) {
        if (!hasInput[i]) {
            output.codes[i++] = quint8(CalcEvalStatus::NoPoint);
            continue;
        }
        // With firstRow 10 and hasInput 1, 1, 0, 1 the transform is called for rows 10 and 11
        // together, then for row 13 alone, and row 12 becomes NoPoint.
        int end = i + 1;
        while (end < count && hasInput[end])
            ++end;
        CalcPointRowsOutput part = output.From(i);
        const CalcPointRows from = input.From(i);
        // Completed per stretch, so that filling the codes with Point cannot overwrite the NoPoint
        // of a gap.
        CompleteRows(transform.TransformPoints(firstRow + i, end - i, from, part), end - i, from, part);
        i = end;
    }
    return 0;
}

// Packs the rows with input together, transforms them as one run of points numbered from row, and
// spreads the answers back over the block. Returns how many rows had input. The buffers are
// members reused from block to block, so the caller must hold m_rowsGuard.
int ZCalcTransformCall::TransformGathered(ZCalcFunctionBaseTransform& transform, int row, int count,
                                          const CalcPointRows& input, const quint8* hasInput,
                                          CalcPointRowsOutput& output)
{
    // Six input arrays and three output ones of count entries each.
    m_gathered.resize(std::size_t(count) * 5);
    m_gatheredFlags.resize(std::size_t(count) * 5);
    m_gatheredCodes.resize(std::size_t(count));
    // Pointers are taken only after the resizing, which may move the arrays. Values and flags each
    // have five parts of count entries: x, y and t of the input, then x and y of the answers. With
    // count 4 the answers' x starts at entry 12 and their y at 16.
    double* values = m_gathered.data();
    uint32_t* flags = m_gatheredFlags.data();
    const auto flagOf = [](const uint32_t* array, int i) {
        return array ? array[i] : uint32_t(ZDataValue::Real);
    };
    int given = 0;
    for (int i = 0; i < count; ++i) {
        if (!hasInput[i])
            continue;
        values[given] = input.x[i];
        flags[given] = flagOf(input.xFlags, i);
        values[count + given] = input.y[i];
        flags[count + given] = flagOf(input.yFlags, i);
        values[2 * count + given] = input.t[i];
        flags[2 * count + given] = flagOf(input.tFlags, i);
        ++given;
    }
    const CalcPointRows gathered{values,           flags, values + count, flags + count, values + 2 * count,
                                 flags + 2 * count};
    CalcPointRowsOutput answers{values + 3 * count, flags + 3 * count, values + 4 * count, flags + 4 * count,
                                m_gatheredCodes.data()};
    // When no row has input, the transform is still called, with a count of 0.
    CompleteRows(transform.TransformPoints(row, given, gathered, answers), given, gathered, answers);
    // j walks back through the packed answers and moves only on rows with input: for hasInput 1,
    // 0, 1 answer 1 goes to row 2, row 1 gets NoPoint, and answer 0 goes to row 0.
    for (int i = count - 1, j = given - 1; i >= 0; --i) {
        if (!hasInput[i]) {
            output.codes[i] = quint8(CalcEvalStatus::NoPoint);
            continue;
        }
        output.x[i] = answers.x[j];
        output.xFlags[i] = answers.xFlags[j];
        output.y[i] = answers.y[j];
        output.yFlags[i] = answers.yFlags[j];
        output.codes[i] = answers.codes[j];
        --j;
    }
    return given;
}

// Tells whether this record and the leader would compute the same points from firstRow on, so that
// the leader's can serve for both. A record is not in step with itself.
bool ZCalcTransformCall::IsInStepWith(const QUuid& run, int firstRow, ZCalcTransformCall& leader)
{
    // The follower's lock before its leader's, always.
    QMutexLocker lock(&m_rowsGuard);
    QMutexLocker leaderLock(&leader.m_rowsGuard);
    if (!m_transform || !leader.m_transform || !m_transform->SharesPointsWith(*leader.m_transform))
        return false;
    const RunState* mine = StateFor(run);
    const RunState* theirs = leader.StateFor(run);
    if (mine == nullptr || theirs == nullptr || mine == theirs)
        return false;
    // A block from row 0 restarts the numbering, so earlier progress does not matter there; later,
    // both the last row and the input count must agree, since gaps can make one differ without the
    // other.
    return firstRow == 0 || (mine->lastRow == theirs->lastRow && mine->nextInput == theirs->nextInput);
}

// Takes over the leader's row counters and its transform's state together; with only one of them
// copied, the next block would be numbered or computed wrongly. The leader itself stays unchanged.
void ZCalcTransformCall::FollowRows(const QUuid& run, ZCalcTransformCall& leader)
{
    QMutexLocker lock(&m_rowsGuard);
    QMutexLocker leaderLock(&leader.m_rowsGuard);
    RunState* mine = StateFor(run);
    const RunState* theirs = leader.StateFor(run);
    if (mine == nullptr || theirs == nullptr || mine == theirs)
        return;
    mine->lastRow = theirs->lastRow;
    mine->nextInput = theirs->nextInput;
    ZCalcFunctionBaseTransform& transform = mine->copy ? *mine->copy : *m_transform;
    transform.CopyStateFrom(theirs->copy ? *theirs->copy : *leader.m_transform);
}

void ZCalcTransformCall::ClearRuns()
{
    QMutexLocker lock(&m_rowsGuard);
    qDeleteAll(m_runs);
    m_runs.clear();
    // Without this, StateFor would return a deleted state when the same run comes again; m_lastRun
    // may stay, as it is compared only while m_lastState is set.
    m_lastState = nullptr;
}

// Reads a number or a symbol's current value through signs and parentheses, without evaluating the
// tree. Each minus flips the sign, so -(-(3)) gives 3. Anything else, such as a sum, answers false
// and leaves value as it was.
bool ZCalcTransformCall::ConstantArgument(const CalcNode* node, double& value)
{
    double sign = 1.0;
    while (node) {
        switch (node->type) {
        case CalcNodeType::Number:
        case CalcNodeType::DegreesNumber:
            value = sign * node->left.number;
            return true;
        case CalcNodeType::Reference:
            if (node->left.symbol == nullptr)
                return false;
            value = sign * node->left.symbol->value;
            return true;
        case CalcNodeType::UnaryPlus:
        case CalcNodeType::Parentheses:
            node = node->left.node;
            break;
        case CalcNodeType::UnaryMinus:
            sign = -sign;
            node = node->left.node;
            break;
        default:
            return false;
        }
    }
    return false;
}

// Appends to arguments without clearing it, and skips null children.
void ZCalcTransformCall::CollectArguments(CalcNode* node, std::vector<CalcNode*>& arguments)
{
    // Left before right, without recursion: lists of any length and nesting.
    std::vector<CalcNode*> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        CalcNode* current = pending.back();
        pending.pop_back();
        if (current->type != CalcNodeType::ArgumentList) {
            arguments.push_back(current);
            continue;
        }
        // The right side is pushed first because the last one pushed is taken first: for ((a, b),
        // c) the result is a, b, c.
        if (current->right.node)
            pending.push_back(current->right.node);
        if (current->left.node)
            pending.push_back(current->left.node);
    }
}

// For a transform node i and j are ignored, and the pair is the record's second argument followed
// by its data argument. On false, first or second may still have been written.
bool ZCalcTransformCall::GetArgumentPair(const CalcNode* node, int i, int j, CalcNode*& first,
                                         CalcNode*& second)
{
    if (node && node->type == CalcNodeType::Transform && node->left.transform) {
        first = node->left.transform->GetSecondArgument();
        second = node->left.transform->GetDataArgument();
    } else if (node && node->type == CalcNodeType::BuiltinCall) {
        first = GetArgument(node, i);
        second = GetArgument(node, j);
    } else {
        return false;
    }
    return first != nullptr && second != nullptr;
}

// Follows the right side of the lists only: in (a, (b, c)) the numbers 0, 1 and 2 give a, b and c,
// and 3 gives null. Unlike CollectArguments it does not open a list on the left side, so in ((a,
// b), c) number 0 is the node of the inner list.
CalcNode* ZCalcTransformCall::GetArgument(const CalcNode* call, int n)
{
    if (call == nullptr ||
        (call->type != CalcNodeType::BuiltinCall && call->type != CalcNodeType::Transform) || n < 0)
        return nullptr;
    CalcNode* node = call->right.node;
    for (int i = 0; i < n; ++i) {
        if (node == nullptr || node->type != CalcNodeType::ArgumentList)
            return nullptr;
        node = node->right.node;
    }
    // While a list remains, its left side is the argument; the last argument, or a sole one,
    // stands there without a list of its own.
    if (node && node->type == CalcNodeType::ArgumentList)
        return node->left.node;
    return node;
}
