/*
 * Computes expression trees, either row by row on explicit stacks or in blocks through a
 * ZCalcBlockProgram. The single-value entry points fill a context and end in Evaluate; Run pushes
 * the root and calls Step until its own frames are gone. Leaf answers simple nodes at once, other
 * nodes get a frame whose phase tells which children are done, and Complete replaces the frame by
 * its value. Constant results are stored in the nodes, which speeds up later walks but ties the
 * tree to the settings they were computed with until ClearNodeValues. EvaluateRowsInto chooses
 * between block and walk for each stretch of rows.
 */
#include "Calculator/Evaluation/ZCalcEvaluator.h"

#include "Calculator/Evaluation/CalcFitParameters.h"
#include "Calculator/Evaluation/CalcMathFunctions.h"
#include "Calculator/Evaluation/CalcNodeOperations.h"
#include "Calculator/Evaluation/ICalcRowSource.h"
#include "Calculator/Evaluation/ZCalcBlockProgram.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Scopes/ICalcNameScopes.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "DataStore/Contracts/CalcRowValues.h"
#include "DataStore/Values/ZUnitConversion.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace CalcNodeType;

using CalcNodeOperations::kKeptFlags;
using CalcNodeOperations::Reduced;
// The flags of a slot that holds no value: the node needs a frame.
constexpr uint32_t kNoValue = 0xFFFFFFFFu;
// The missing mark lies just above the 32 bits of flags, so one 64-bit word carries both and flags
// can be replaced without touching the mark.
constexpr uint64_t kSlotMissing = uint64_t(1) << 32;

// A null child counts as not stored, so a node lacking an operand is not kept as a constant.
inline bool IsStored(const CalcNode* node)
{
    return node && node->valueState == CalcValueState::Constant;
}

void InternalError(const QString& text)
{
    qDebug().noquote() << QStringLiteral("internal error: ") + text;
}

} // namespace

namespace {

inline ZDataValue ValueOf(double value, uint32_t flags)
{
    return ZDataValue::FromRaw(flags, value);
}

} // namespace

ZCalcEvaluator::ZCalcEvaluator() : m_blockRows(ZCalcBlockProgram::kBlockRows) {}

void ZCalcEvaluator::SetBlockRows(int rows)
{
    // The upper limit matches the size of the x buffers in EvaluateRowsInto; the lower one keeps
    // each block at one row or more so that the loop there can move on. A request for 0 rows
    // becomes 1.
    m_blockRows = std::max(1, std::min(rows, int(ZCalcBlockProgram::kBlockRows)));
}

ZCalcEvaluator::~ZCalcEvaluator() = default;

// A missing result turns the status Point into NoPoint in the answer only; a failure status set
// during the walk stays. An empty value that is not marked missing still counts as a point here.
ZCalcEvalResult ZCalcEvaluator::Evaluate(CalcNode* root, ZCalcEvalContext& context)
{
    const Slot slot = Run(root, context);
    ZCalcEvalResult result;
    result.status = context.status;
    if (result.status == CalcEvalStatus::Point && IsMissing(slot))
        result.status = CalcEvalStatus::NoPoint;
    result.x = Reduced(context.x);
    result.y = IsMissing(slot) ? ZDataValue() : ValueOf(slot.value, FlagsOf(slot));
    context.y = result.y;
    return result;
}

ZCalcEvalResult ZCalcEvaluator::EvaluateTree(CalcNode* root)
{
    ZCalcEvalContext context;
    ZCalcEvalResult result = Evaluate(root, context);
    // Stricter than Evaluate: an empty y is no point either, for example from a builtin call that
    // StepCall has no value for.
    if (result.status == CalcEvalStatus::Point && result.y.IsEmpty())
        result.status = CalcEvalStatus::NoPoint;
    return result;
}

ZCalcEvalResult ZCalcEvaluator::EvaluateAtValue(CalcNode* root, const ZDataValue& value)
{
    ZCalcEvalContext context;
    context.x = value;
    // Without bindings and row source every bound reference that asks for a row value ends at this
    // fallback, so the value stands in for x and for the bound symbols alike. The context keeps a
    // pointer, which is enough because it does not outlive this call.
    context.fallback = &value;
    return Evaluate(root, context);
}

ZCalcEvalResult ZCalcEvaluator::EvaluateWithParameters(CalcNode* root, const ZDataValue& value,
                                                       const CalcFitParameters& parameters)
{
    ZCalcEvalContext context;
    context.x = value;
    context.fallback = &value;
    context.fitParameters = &parameters;
    return Evaluate(root, context);
}

ZCalcEvalResult ZCalcEvaluator::EvaluateAtRow(CalcNode* root, const QUuid& identity, int row,
                                              int independentColumn, const CalcBindingList* bindings,
                                              const ICalcRowSource* rowSource)
{
    ZCalcEvalContext context;
    context.identity = identity;
    context.row = row;
    context.bindings = bindings;
    context.rowSource = rowSource;
    // Column -1 stands for the row number counted from 1, so row 0 gets x = 1.0.
    if (independentColumn == -1) {
        context.x = ZDataValue(double(row) + 1.0);
    } else if (rowSource == nullptr || bindings == nullptr ||
               rowSource->GetValue(independentColumn, row, context.x) != 0) {
        // The tree is not evaluated at all when x cannot be read: no symbol is assigned and no
        // transform sees this row.
        ZCalcEvalResult result;
        result.status = CalcEvalStatus::PrerequisiteFailed;
        return result;
    }
    return Evaluate(root, context);
}

namespace {

// The outputs of EvaluateRows: a result record per row, or arrays of values.
struct ResultRecords
{
    ZCalcEvalResult* results;
    void Row(int i, const ZCalcEvalResult& result) const { results[i] = result; }
    ZCalcEvalResult* At(int i) const { return results + i; }
};

struct ResultValues
{
    // Holds a reference to the caller's arrays, so it must not outlive the call. The x arrays are
    // optional and are recognised by values.x alone.
    const CalcRowValues& values;
    void Row(int i, const ZCalcEvalResult& result) const
    {
        values.status[i] = quint8(result.status);
        values.y[i] = result.y.GetRawValue();
        values.yFlags[i] = result.y.GetFlags();
        if (values.x) {
            values.x[i] = result.x.GetRawValue();
            values.xFlags[i] = result.x.GetFlags();
        }
    }
    CalcRowValues At(int i) const { return values.From(i); }
};

} // namespace

int ZCalcEvaluator::EvaluateRows(CalcNode* root, const QUuid& identity, int firstRow, int count,
                                 int independentColumn, const CalcBindingList* bindings,
                                 const ICalcRowSource* rowSource, ZCalcEvalResult* results)
{
    return EvaluateRowsInto(root, identity, firstRow, count, independentColumn, bindings, rowSource,
                            ResultRecords{results});
}

int ZCalcEvaluator::EvaluateRows(CalcNode* root, const QUuid& identity, int firstRow, int count,
                                 int independentColumn, const CalcBindingList* bindings,
                                 const ICalcRowSource* rowSource, const CalcRowValues& values)
{
    return EvaluateRowsInto(root, identity, firstRow, count, independentColumn, bindings, rowSource,
                            ResultValues{values});
}

// Each turn of the loop handles either one block or a single walked row, and falls back to the
// walk without giving up blocks for the rows after it. The answer is the number of rows done; a
// walked row that fails is written and counted before the loop ends.
template <typename Output>
int ZCalcEvaluator::EvaluateRowsInto(CalcNode* root, const QUuid& identity, int firstRow, int count,
                                     int independentColumn, const CalcBindingList* bindings,
                                     const ICalcRowSource* rowSource, const Output& output)
{
    int done = 0;
    bool blocks = root != nullptr;
    bool checked = false;
    while (done < count) {
        const int row = firstRow + done;
        int rows = std::min(count - done, m_blockRows);
        // The program of the tree as it is now: checked again only when the
        // evaluation stored values in it since.
        if (blocks && !checked && (!m_program || !m_program->Matches(root, m_degrees)))
            m_program = ZCalcBlockProgram::Analyze(root, m_degrees);
        checked = true;
        ZCalcBlockProgram* program = blocks ? m_program.get() : nullptr;
        // A program that is not built yet is kept as long as it has not failed, since building
        // waits until its transforms are ready for the row.
        blocks = program != nullptr && (program->IsBuilt() || !program->IsFailed());
        if (!blocks)
            program = nullptr;
        // The independent values: the block ends before a row whose value
        // cannot be read (the walk answers that row).
        const double* xValues = nullptr;
        const uint32_t* xFlags = nullptr;
        if (program && independentColumn != -1) {
            // Sized for the largest block rather than for this one, so the buffers keep one size
            // over all turns. GetValues may then shorten rows to what it could read.
            m_blockX.resize(ZCalcBlockProgram::kBlockRows);
            m_blockXFlags.resize(ZCalcBlockProgram::kBlockRows);
            rows = rowSource && bindings ? rowSource->GetValues(independentColumn, row, rows, m_blockX.data(),
                                                                m_blockXFlags.data())
                                         : 0;
            xValues = m_blockX.data();
            xFlags = m_blockXFlags.data();
            // Not even the first row has a readable x: the walk takes it and reports
            // PrerequisiteFailed through EvaluateAtRow.
            if (rows == 0)
                program = nullptr;
        }
        // Transforms out of order or missing: the walk gives the row its status.
        if (program && !program->IsReady(identity, row))
            program = nullptr;
        if (program && !program->IsBuilt()) {
            // A failed build switches blocks off for the rest of this call, whereas a program that
            // is merely not ready is tried again at the next row.
            if (!program->Build(*this)) {
                program = nullptr;
                blocks = false;
            } else if (!program->IsReady(identity, row)) {
                // Built only now: what it shares must be in step as well.
                program = nullptr;
            }
        }
        if (program == nullptr) {
            const ZCalcEvalResult result =
                EvaluateAtRow(root, identity, row, independentColumn, bindings, rowSource);
            output.Row(done++, result);
            // The walk may have stored constants in the tree, so the program must be matched
            // against it again before the next block.
            checked = false;
            if (result.status > CalcEvalStatus::NoPoint)
                return done;
            continue;
        }
        const int produced =
            program->Run(*this, identity, row, rows, xValues, xFlags, bindings, rowSource, output.At(done));
        checked = !program->HasStored();
        done += produced;
        // Fewer rows than asked for means that the block ended early, and the rows after it are
        // not tried.
        if (produced < rows)
            return done;
    }
    return done;
}

ZDataValue ZCalcEvaluator::PeekNode(CalcNode* node)
{
    // Computes the node without marking anything in the tree as constant, then puts the former
    // setting back, so calls may nest. Only the storing in nodes is held back: an assignment in
    // the subtree still sets its symbol.
    ZCalcEvalContext context;
    const bool store = m_storeConstants;
    m_storeConstants = false;
    const ZDataValue value = EvaluateCalcNode(node, context);
    m_storeConstants = store;
    return value;
}

ZDataValue ZCalcEvaluator::EvaluateCalcNode(CalcNode* node, ZCalcEvalContext& context)
{
    // Unlike Evaluate, this writes NoPoint into the caller's context, so a nested evaluation tells
    // its caller about a missing value there. NoPoint does not stop later leaves; only the
    // statuses above it do.
    const Slot slot = Run(node, context);
    if (IsMissing(slot) && context.status == CalcEvalStatus::Point)
        context.status = CalcEvalStatus::NoPoint;
    return IsMissing(slot) ? ZDataValue() : ValueOf(slot.value, FlagsOf(slot));
}

// The evaluation runs over explicit stacks: a frame per node being computed,
// and the values of finished nodes. Leaves never get a frame. Nested runs (a
// transform evaluating its argument) continue on the same stacks above the
// caller's part.
ZCalcEvaluator::Slot ZCalcEvaluator::Run(CalcNode* root, ZCalcEvalContext& context)
{
    // Remembers how high both stacks stand so that a nested run touches only its own part. Entered
    // with 3 frames and 2 values, it stops when 3 frames are left, takes the top value as its
    // result and cuts the values back to 2.
    const std::size_t frames = m_frames.size();
    const std::size_t values = m_values.size();
    Push(root, context);
    while (m_frames.size() > frames)
        Step(context);
    const Slot result = m_values.back();
    m_values.resize(values);
    return result;
}

ZCalcEvaluator::Slot ZCalcEvaluator::Pop()
{
    const Slot slot = m_values.back();
    m_values.pop_back();
    return slot;
}

// Ends the top frame and leaves exactly one value in its place, which the parent pops later. The
// node is read before the pop, and references to that frame must not be used afterwards. The
// caller decides whether the value may be constant; PeekNode can still prevent the storing.
void ZCalcEvaluator::Complete(const Slot& slot, bool constant)
{
    CalcNode* node = m_frames.back().node;
    m_frames.pop_back();
    const uint32_t flags = FlagsOf(slot) & kKeptFlags;
    // Only a real value is kept: an empty or imaginary one is computed again.
    if (constant && m_storeConstants && !IsMissing(slot) &&
        (flags & ZDataValue::StateMask) == ZDataValue::Real) {
        node->valueState = CalcValueState::Constant;
        node->storedValue = slot.value;
    }
    m_values.push_back(MakeSlot(slot.value, flags, IsMissing(slot)));
}

ZDataValue ZCalcEvaluator::ReferenceValue(CalcNode* node, const ZCalcEvalContext& context)
{
    CalcSymbol* symbol = node->left.symbol;
    if (symbol == nullptr)
        return ZDataValue();
    // For a bound node storedValue is an index into the bindings, not a value: 2.0 means the
    // column of binding 2. Symbols of the three excluded kinds skip this, which is how a parameter
    // that StepUserCall has made a Variable is read from its symbol instead of from a row.
    if (node->valueState == CalcValueState::Bound && symbol->kind != CalcSymbolKind::Constant &&
        symbol->kind != CalcSymbolKind::Variable && symbol->kind != CalcSymbolKind::FitParameter) {
        const std::size_t index = std::size_t(node->storedValue);
        ZDataValue value;
        if (context.bindings && context.rowSource && node->storedValue >= 0.0 &&
            index < context.bindings->size() &&
            context.rowSource->GetValue((*context.bindings)[index].column, context.row, value) == 0)
            return value;
        // Reached when the index is out of range, the bindings or the row source are absent, or
        // the read fails; the symbol's own value serves only if there is no fallback.
        return context.fallback ? *context.fallback : ZDataValue(symbol->value);
    }
    switch (symbol->kind) {
    case CalcSymbolKind::Constant: {
        ZDataValue value(symbol->value);
        // The unit is applied before the value is stored, so the node keeps the converted number.
        // Without scopes, or when the conversion is not Ready, the constant stays as the symbol
        // holds it.
        const CalcNode* unit = node->right.node;
        if (unit && unit->type == UnitSelector && m_scopes) {
            ZUnitConversion conversion;
            conversion.SetSourceUnit(m_scopes->GetDefaultUnit(symbol));
            conversion.SetTargetUnit(unit->left.integer);
            if (conversion.Recompute() == ZUnitConversion::Ready)
                conversion.Convert(value);
        }
        if (m_storeConstants) {
            node->valueState = CalcValueState::Constant;
            node->storedValue = value.GetRawValue();
        }
        return value;
    }
    // Not stored in the node, because an assignment or a user call can change the symbol between
    // two reads.
    case CalcSymbolKind::Variable:
        return ZDataValue(symbol->value);
    case CalcSymbolKind::FitParameter: {
        double value = 0.0;
        // The symbol's value is the number of the parameter, not its value: 3.0 asks for parameter
        // 3. If there is none, the reference is empty.
        if (context.fitParameters && context.fitParameters->Value(int(symbol->value), value))
            return ZDataValue(value);
        return ZDataValue();
    }
    default:
        return ZDataValue(0.0);
    }
}

// Answers a node that needs no children, or a slot with the flags kNoValue to say that it needs a
// frame. A stored constant is answered before the status is looked at, and a null node is reported
// and counts as 0.
ZCalcEvaluator::Slot ZCalcEvaluator::Leaf(CalcNode* node, ZCalcEvalContext& context)
{
    if (node == nullptr) {
        InternalError(QStringLiteral("null RecEvaluate"));
        return MakeSlot(0.0, ZDataValue::Real, false);
    }
    if (node->valueState == CalcValueState::Constant) {
        return MakeSlot(node->storedValue, ZDataValue::Real, false);
    }
    // After a failure every remaining node answers 0 at once, even one that would need a frame, so
    // the walk unwinds without computing further and the stacks stay balanced.
    if (context.status > CalcEvalStatus::NoPoint) {
        return MakeSlot(0.0, ZDataValue::Real, false);
    }
    switch (node->type) {
    case Number:
    case DegreesNumber: {
        double value = node->left.number;
        // Outside degrees mode the number is turned into radians, so 180 becomes about 3.14159.
        // The result is stored, so after a change of m_degrees it holds the old mode's value until
        // ClearNodeValues.
        if (node->type == DegreesNumber && !m_degrees)
            value *= CalcMathFunctions::kRadiansPerDegree;
        if (m_storeConstants) {
            node->valueState = CalcValueState::Constant;
            node->storedValue = value;
        }
        return MakeSlot(value, ZDataValue::Real, false);
    }
    case Infinity: {
        const double value = node->left.sign < 0 ? -std::numeric_limits<double>::infinity()
                                                 : std::numeric_limits<double>::infinity();
        if (m_storeConstants) {
            node->valueState = CalcValueState::Constant;
            node->storedValue = value;
        }
        return MakeSlot(value, ZDataValue::Real, false);
    }
    case Reference: {
        const ZDataValue value = ReferenceValue(node, context);
        // An empty reference goes on as an Empty value without the missing mark, so operators and
        // functions still receive it instead of being skipped.
        return MakeSlot(value.GetRawValue(), value.GetFlags() & kKeptFlags, false);
    }
    case FunctionDefinition:
    case EmptyParameter:
        return MakeSlot(0.0, ZDataValue::Real, false);
    default:
        return MakeSlot(0.0, kNoValue, false);
    }
}

// True means the value is already on the stack and the caller may go on. False means a new frame
// lies on top: the caller must return to let Step run it, and must have set its own phase before,
// as adding a frame can move the others in memory.
bool ZCalcEvaluator::PushValue(CalcNode* node, ZCalcEvalContext& context)
{
    const Slot slot = Leaf(node, context);
    if (FlagsOf(slot) != kNoValue) {
        m_values.push_back(slot);
        return true;
    }
    m_frames.emplace_back(node);
    return false;
}

void ZCalcEvaluator::Push(CalcNode* node, ZCalcEvalContext& context)
{
    PushValue(node, context);
}

// Advances only the top frame. It is addressed by index because a push may reallocate m_frames and
// leave references dangling.
void ZCalcEvaluator::Step(ZCalcEvalContext& context)
{
    const std::size_t i = m_frames.size() - 1;
    CalcNode* node = m_frames[i].node;
    const qint32 type = node->type;

    switch (type) {
    case Add:
    case Subtract:
    case Multiply:
    case Divide:
    case ImplicitMultiply:
    case Power:
    case SuperscriptPower:
    case Greater:
    case Less:
    case NotEqual:
    case Equal:
    case GreaterEqual:
    case LessEqual: {
        // Left, then right, then the operator: a child that needs a frame
        // brings the walk back here at the next phase.
        switch (m_frames[i].phase) {
        // For 2 + 3 both children are leaves and all phases run in one call. For (1 + 2) * 3 the
        // left side gets a frame and the call returns; the next visit enters at phase 1 with the
        // left value already on the stack.
        case 0:
            m_frames[i].phase = 1;
            if (!PushValue(node->left.node, context))
                return;
            Q_FALLTHROUGH();
        case 1:
            m_frames[i].phase = 2;
            if (!PushValue(node->right.node, context))
                return;
            Q_FALLTHROUGH();
        default:
            break;
        }
        // The right value was pushed last and comes off first; swapping the two pops would reverse
        // subtraction, division and comparisons.
        const Slot right = Pop();
        const Slot left = Pop();
        const bool missing = IsMissing(left) || IsMissing(right);
        Slot result = MakeSlot(0.0, ZDataValue::Empty, missing);
        if (!missing) {
            const ZDataValue value = CalcNodeOperations::Operator(type, ValueOf(left.value, FlagsOf(left)),
                                                                  ValueOf(right.value, FlagsOf(right)));
            result = MakeSlot(value.GetRawValue(), value.GetFlags(), false);
        }
        // Constness grows upwards from the leaves: in 2 * 3 + v, with v a variable, the product is
        // stored as 6 but the sum is computed each time.
        Complete(result, IsStored(node->left.node) && IsStored(node->right.node));
        return;
    }
    case AbsoluteValue:
    case UnaryPlus:
    case UnaryMinus:
    case Parentheses: {
        if (m_frames[i].phase == 0) {
            m_frames[i].phase = 1;
            if (!PushValue(node->left.node, context))
                return;
        }
        Slot slot = Pop();
        if (type == UnaryMinus || type == AbsoluteValue) {
            const ZDataValue value = CalcNodeOperations::Prefix(type, ValueOf(slot.value, FlagsOf(slot)));
            slot.value = value.GetRawValue();
            // Replaces the flags but keeps the missing mark, so the negative or absolute value of
            // a missing value is still missing.
            slot.meta = (slot.meta & kSlotMissing) | uint32_t(value.GetFlags());
        }
        Complete(slot, IsStored(node->left.node));
        return;
    }
    case BuiltinCall:
        StepCall(i, context);
        return;
    case UserCall:
        StepUserCall(i, context);
        return;
    case Transform:
        StepTransform(i, context);
        return;
    case ArgumentList:
    case Sequence:
    case ModelRange:
    case ValueRange: {
        // Both sides in turn (a missing side is passed over); an argument list
        // and a sequence answer the last value, a range 0.
        const int phase = m_frames[i].phase;
        // One side per visit. An absent side pushes a 0 as placeholder, so the two pops after the
        // last phase always find two values.
        if (phase < 2) {
            m_frames[i].phase = phase + 1;
            CalcNode* side = phase == 0 ? node->left.node : node->right.node;
            if (side)
                Push(side, context);
            else
                m_values.push_back(MakeSlot(0.0, ZDataValue::Real, false));
            return;
        }
        const Slot second = Pop();
        const Slot first = Pop();
        if (type == ModelRange || type == ValueRange)
            Complete(MakeSlot(0.0, ZDataValue::Real, false), false);
        else if (node->right.node)
            Complete(MakeSlot(second.value, FlagsOf(second), IsMissing(first) || IsMissing(second)), false);
        else
            Complete(first, false);
        return;
    }
    case Assignment: {
        if (m_frames[i].phase == 0) {
            m_frames[i].phase = 1;
            if (!PushValue(node->right.node, context))
                return;
        }
        const Slot slot = Pop();
        // A missing value leaves the symbol as it was. When the right side is constant, the
        // assignment node itself is stored, and later walks answer from it without setting the
        // symbol again.
        if (!IsMissing(slot) && node->left.symbol)
            node->left.symbol->value = ValueOf(slot.value, FlagsOf(slot)).ToDouble();
        Complete(slot, IsStored(node->right.node));
        return;
    }
    case BranchIfThen:
    case BranchIfThenElse: {
        CalcNode* branches = node->right.node;
        // Without a proper pair of branches the node is 0, and the condition is not evaluated.
        if (type == BranchIfThenElse && (branches == nullptr || branches->type != BranchThenElse)) {
            Complete(MakeSlot(0.0, ZDataValue::Real, false), false);
            return;
        }
        // Phase 0 pushes the condition, phase 1 chooses a side and phase 2 hands on its value.
        // Only the chosen side is ever pushed, so assignments and column functions in the other
        // one do not run for this row.
        const int phase = m_frames[i].phase;
        if (phase == 0) {
            m_frames[i].phase = 1;
            Push(node->left.node, context);
            return;
        }
        if (phase == 2) {
            Complete(Pop(), false);
            return;
        }
        const Slot condition = Pop();
        const bool zero = CalcNodeOperations::IsFalseCondition(ValueOf(condition.value, FlagsOf(condition)));
        // The condition's own slot becomes the result: a missing condition makes the whole node
        // missing, and a false one without an else side answers the condition's value.
        if (IsMissing(condition) || (type == BranchIfThen && zero)) {
            Complete(condition, false);
            return;
        }
        m_frames[i].phase = 2;
        if (type == BranchIfThen)
            Push(branches, context);
        else
            Push(zero ? branches->right.node : branches->left.node, context);
        return;
    }
    default:
        InternalError(QStringLiteral("bad node %1").arg(type));
        Complete(MakeSlot(0.0, ZDataValue::Real, false), false);
        return;
    }
}

void ZCalcEvaluator::StepCall(std::size_t i, ZCalcEvalContext& context)
{
    CalcNode* node = m_frames[i].node;
    // A call without a symbol gets -1 as its function id.
    const qint32 id = node->left.symbol ? node->left.symbol->functionId : -1;
    CalcNode* arguments = node->right.node;
    if (ZCalcFunctionTable::IsTransform(id)) {
        // A column function without its transform cannot be computed.
        context.status = CalcEvalStatus::NoExpression;
        Complete(MakeSlot(0.0, ZDataValue::Empty, false), false);
        return;
    }
    if (CalcMathFunctions::IsBinary(id)) {
        const bool list = arguments && arguments->type == ArgumentList;
        CalcNode* first = list ? arguments->left.node : arguments;
        // Without a list there is no second argument. An Empty placeholder takes its place on the
        // stack, the function is told that it was not given, and the result is not stored because
        // IsStored is false for null.
        CalcNode* second = list ? arguments->right.node : nullptr;
        switch (m_frames[i].phase) {
        case 0:
            m_frames[i].phase = 1;
            if (first && !PushValue(first, context))
                return;
            if (!first)
                m_values.push_back(MakeSlot(0.0, ZDataValue::Empty, false));
            Q_FALLTHROUGH();
        case 1:
            m_frames[i].phase = 2;
            if (second && !PushValue(second, context))
                return;
            if (!second)
                m_values.push_back(MakeSlot(0.0, ZDataValue::Empty, false));
            Q_FALLTHROUGH();
        default:
            break;
        }
        const Slot b = Pop();
        const Slot a = Pop();
        const bool missing = IsMissing(a) || IsMissing(b);
        Slot result = MakeSlot(0.0, ZDataValue::Empty, missing);
        if (!missing) {
            const ZDataValue value = CalcNodeOperations::CallWithTwo(
                id, ValueOf(a.value, FlagsOf(a)), ValueOf(b.value, FlagsOf(b)), second != nullptr);
            result = MakeSlot(value.GetRawValue(), value.GetFlags(), false);
        }
        Complete(result, IsStored(first) && IsStored(second));
        return;
    }
    // Function 62 shares the one-argument path but is never stored, so it is called at each
    // evaluation. An argument list is not stored either, which keeps calls with a list from
    // becoming constant.
    if (CalcMathFunctions::IsUnary(id) || id == 62) {
        if (m_frames[i].phase == 0) {
            m_frames[i].phase = 1;
            if (arguments && !PushValue(arguments, context))
                return;
            if (!arguments)
                m_values.push_back(MakeSlot(0.0, ZDataValue::Empty, false));
        }
        const Slot slot = Pop();
        ZDataValue value;
        if (!IsMissing(slot)) {
            // outputstate: its last argument switches.
            const bool switchArgument = arguments && arguments->type == ArgumentList && arguments->right.node;
            value = CalcNodeOperations::CallWithOne(id, ValueOf(slot.value, FlagsOf(slot)), m_degrees,
                                                    switchArgument);
        }
        Complete(MakeSlot(value.GetRawValue(), value.GetFlags(), IsMissing(slot)),
                 id != 62 && IsStored(arguments));
        return;
    }
    // Function 53 draws a new number at each evaluation, which is why nothing is stored here. Any
    // other id that gets this far is an empty value.
    const ZDataValue value = id == 53 ? CalcMathFunctions::Random() : ZDataValue();
    Complete(MakeSlot(value.GetRawValue(), value.GetFlags(), false), false);
}

// The phase drives the call. With two arguments, phase 0 collects them, phases 1 and 2 push one
// each, phase 3 binds the parameters and pushes the body, and phase 4 or 5 finishes, 4 if all
// arguments were constant. Parameters are ordinary symbols whose value and kind are overwritten
// for the time of the body, so every way out after the binding has to restore them.
void ZCalcEvaluator::StepUserCall(std::size_t i, ZCalcEvalContext& context)
{
    Frame& frame = m_frames[i];
    CalcNode* node = frame.node;
    CalcSymbol* function = node->left.symbol;
    if (frame.phase == 0) {
        // Stops runaway recursion before anything is collected or saved, so there is nothing to
        // undo. The status makes the outer calls unwind.
        if (m_userDepth >= kUserCallDepthLimit) {
            InternalError(QStringLiteral("user functions call each other too deep"));
            context.status = CalcEvalStatus::PrerequisiteFailed;
            Complete(MakeSlot(0.0, ZDataValue::Real, false), false);
            return;
        }
        // Calls inside arguments or bodies share this vector and append above; first and count
        // mark this call's part, which is cut off again when the call ends.
        frame.first = int(m_userArguments.size());
        ZCalcTransformCall::CollectArguments(node->right.node, m_userArguments);
        frame.count = int(m_userArguments.size()) - frame.first;
        frame.phase = 1;
    }
    Frame& current = m_frames[i];
    if (current.phase <= current.count) {
        CalcNode* argument = m_userArguments[std::size_t(current.first + current.phase - 1)];
        // Advanced before the push, which may move the frames and make the reference invalid.
        ++current.phase;
        Push(argument, context);
        return;
    }
    const auto restore = [this](int saved) {
        // Undone from the newest entry to the oldest, so a symbol saved more than once ends with
        // the value it had first.
        for (std::size_t k = m_saved.size(); k > std::size_t(saved); --k) {
            m_saved[k - 1].symbol->value = m_saved[k - 1].value;
            m_saved[k - 1].symbol->kind = m_saved[k - 1].kind;
        }
        m_saved.resize(std::size_t(saved));
    };
    if (current.phase == current.count + 1) {
        // The arguments are on the stack: the parameters take them as variables.
        bool missing = false;
        bool constant = true;
        // All arguments were evaluated before any parameter changes, so an argument that reads a
        // parameter of an outer call of the same function still sees the outer value.
        const std::size_t base = m_values.size() - std::size_t(current.count);
        current.saved = int(m_saved.size());
        // Parameters and arguments are paired in order. Arguments beyond the last parameter are
        // evaluated but bound to nothing, and parameters without an argument keep the value they
        // have.
        CalcSymbolCell* cell = function ? function->dependencies : nullptr;
        for (int k = 0; k < current.count; ++k) {
            const Slot& argument = m_values[base + std::size_t(k)];
            missing = missing || IsMissing(argument);
            constant = constant && IsStored(m_userArguments[std::size_t(current.first + k)]);
            if (cell && cell->symbol) {
                m_saved.push_back({cell->symbol, cell->symbol->value, cell->symbol->kind});
                // A symbol holds only a double, which cannot mark a value as imaginary, so the
                // body gets NaN instead.
                cell->symbol->value = (FlagsOf(argument) & ZDataValue::StateMask) == ZDataValue::Imaginary
                                          ? std::numeric_limits<double>::quiet_NaN()
                                          : argument.value;
                cell->symbol->kind = CalcSymbolKind::Variable;
            }
            if (cell)
                cell = cell->next;
        }
        m_values.resize(base);
        CalcNode* body = function ? function->definition : nullptr;
        // The body is skipped when an argument is missing or there is no definition. The depth has
        // not been raised yet, so only the parameters and the argument list are put back.
        if (missing || body == nullptr) {
            restore(current.saved);
            m_userArguments.resize(std::size_t(current.first));
            Complete(MakeSlot(0.0, ZDataValue::Empty, missing), false);
            return;
        }
        // The phase past the arguments remembers whether they were all constant.
        current.phase = current.count + (constant ? 2 : 3);
        ++m_userDepth;
        Push(body, context);
        return;
    }
    const bool constant = current.phase == current.count + 2;
    // The body's value is taken off before the parameters are restored; it is a finished slot and
    // no longer depends on them.
    const Slot result = Pop();
    restore(current.saved);
    m_userArguments.resize(std::size_t(current.first));
    --m_userDepth;
    // The result is kept only when it cannot change: constant arguments and a
    // body that reads nothing but them and constants.
    Complete(result, constant && IsStored(function->definition));
}

// Gives the transform this row's arguments and carries its answer into the walk: a point also
// moves the context's x, which everything evaluated later in this row then sees. Nothing is stored
// as constant, because the answer belongs to a run and a row.
void ZCalcEvaluator::StepTransform(std::size_t i, ZCalcEvalContext& context)
{
    CalcNode* node = m_frames[i].node;
    ZCalcTransformCall* record = node->left.transform;
    if (record == nullptr || record->GetTransform() == nullptr) {
        context.status = CalcEvalStatus::TransformMissing;
        Complete(MakeSlot(0.0, ZDataValue::Real, false), false);
        return;
    }
    // A transform that reads its argument at the rows it needs (smoothing)
    // is given no value of its own.
    const bool reads = record->NeedsEvaluator();
    CalcNode* second = record->GetSecondArgument();
    // A transform that reads its argument itself has neither argument evaluated here; it gets the
    // context's x and an empty y that is not marked missing.
    if (!reads) {
        switch (m_frames[i].phase) {
        case 0:
            m_frames[i].phase = 1;
            if (!PushValue(record->GetDataArgument(), context))
                return;
            Q_FALLTHROUGH();
        case 1:
            m_frames[i].phase = 2;
            if (second && !PushValue(second, context))
                return;
            Q_FALLTHROUGH();
        default:
            break;
        }
    }
    // The data argument first, then the second one: an independent value a
    // column function before this one moved is read as it left it.
    Slot x = MakeSlot(context.x.GetRawValue(), context.x.GetFlags());
    // The second argument was pushed after the data argument, so it has to come off first.
    if (second && !reads)
        x = Pop();
    const Slot y = reads ? MakeSlot(0.0, ZDataValue::Empty) : Pop();
    const CalcPoint input{ValueOf(x.value, FlagsOf(x)), ValueOf(y.value, FlagsOf(y))};
    CalcPoint output;
    // The transform is called even for a row without input and is told so by the flag, so it meets
    // each row that the walk reaches.
    const int code = record->TransformRow(*this, context, !IsMissing(x) && !IsMissing(y), input, output);
    if (code == CalcEvalStatus::Point) {
        context.x = Reduced(output.x);
        Complete(MakeSlot(output.y.GetRawValue(), output.y.GetFlags(), false), false);
    } else if (code == CalcEvalStatus::NoPoint) {
        // Marked missing, so operators above skip their work and Evaluate answers NoPoint.
        Complete(MakeSlot(0.0, ZDataValue::Empty, true), false);
    } else {
        // A status set while the transform evaluated its argument is kept, so the first cause is
        // the one reported.
        if (context.status == CalcEvalStatus::Point)
            context.status = code;
        Complete(MakeSlot(0.0, ZDataValue::Real, false), false);
    }
}

// Makes the next evaluation compute every constant of this tree afresh. Bound nodes are left
// alone, because their storedValue is a binding index that could not be found again from here. An
// explicit stack lets deep trees pass without recursion.
void ZCalcEvaluator::ClearNodeValues(CalcNode* root)
{
    std::vector<CalcNode*> stack;
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        CalcNode* node = stack.back();
        stack.pop_back();
        if (node->valueState == CalcValueState::Constant)
            node->valueState = CalcValueState::Ordinary;
        // The right side of a reference is a unit selector, which ReferenceValue reads directly
        // and never evaluates, so it has no stored value to clear.
        if (CalcNodeHasRight(node) && node->right.node && node->type != Reference)
            stack.push_back(node->right.node);
        if (CalcNodeHasLeft(node) && node->left.node)
            stack.push_back(node->left.node);
    }
}
