/*
 * Evaluates an expression tree for a block of rows at once, one instruction after another over all
 * the rows, instead of walking the tree for each row. Analyze accepts or refuses a tree, Build
 * flattens it into instructions and has the planner assign their arrays, and Run executes them and
 * writes the results. The instructions share the registers, a mark per register that its flags are
 * all exactly Real, and one array of x values that column functions move in turn. A column
 * function can end the rows early; the instructions after it then compute fewer rows, and Finish
 * settles what the block leaves behind.
 */
#include "Calculator/Evaluation/ZCalcBlockProgram.h"

#include "Calculator/Evaluation/CalcBlockKernels.h"
#include "Calculator/Evaluation/CalcBlockNodes.h"
#include "Calculator/Evaluation/CalcMathFunctions.h"
#include "Calculator/Evaluation/CalcNodeOperations.h"
#include "Calculator/Evaluation/ICalcRowSource.h"
#include "Calculator/Evaluation/ZCalcBlockPlanner.h"
#include "Calculator/Evaluation/ZCalcBlockTransformStep.h"
#include "Calculator/Evaluation/ZCalcEvalContext.h"
#include "Calculator/Evaluation/ZCalcEvaluator.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Transforms/ZCalcFunctionBaseTransform.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

namespace {

using namespace CalcNodeType;
using CalcNodeOperations::kKeptFlags;

using CalcBlockKernels::kMissing;
constexpr uint32_t kReal = ZDataValue::Real;
constexpr qint32 kRandomId = CalcBlockNodes::kRandomId;

} // namespace

// The rows of one value. While the register's entry in m_plain is set, its flags may be left over
// from an earlier value or block, so they are to be read through ViewOf, which then hides them.
struct ZCalcBlockProgram::Register
{
    alignas(64) double value[kBlockRows];
    alignas(64) uint32_t flags[kBlockRows];
};

// Defined here because destroying the registers needs Register as a complete type.
ZCalcBlockProgram::~ZCalcBlockProgram() = default;

// Answers null for a missing tree or one whose shapes are not accepted. No instruction is emitted
// yet, since Build needs an evaluator for the constants. The program keeps a bare pointer to the
// root, so the tree has to outlive its use.
std::unique_ptr<ZCalcBlockProgram> ZCalcBlockProgram::Analyze(CalcNode* root, bool degrees)
{
    if (root == nullptr)
        return nullptr;
    std::unique_ptr<ZCalcBlockProgram> program(new ZCalcBlockProgram);
    program->m_root = root;
    program->m_degrees = degrees;

    if (!program->m_shapes.Analyze(root))
        return nullptr;
    program->m_snapshot.Take(root);
    return program;
}

// The same root pointer is not enough, as nodes can change in place; the snapshot detects that.
// The angle mode counts as well, because Compute hands it to the calls of one argument.
bool ZCalcBlockProgram::Matches(const CalcNode* root, bool degrees) const
{
    if (root != m_root || degrees != m_degrees)
        return false;
    return m_snapshot.Matches();
}

// To be asked before a block is run: each column function's record must be able to go on at
// firstRow. The followers are known only after Build; before it the second loop has nothing to
// check.
bool ZCalcBlockProgram::IsReady(const QUuid& run, int firstRow)
{
    for (ZCalcTransformCall* record : m_shapes.GetTransforms()) {
        if (!record->CanTransformRows(run, firstRow))
            return false;
    }
    // A call that follows another must stand where its leader stands.
    for (const int follower : m_followers) {
        const Instruction& instruction = m_instructions[std::size_t(follower)];
        if (!instruction.transform->IsInStepWith(run, firstRow, *instruction.leader))
            return false;
    }
    return true;
}

// The value of a subtree that is the same for every row. An empty path means that each row
// evaluates the node; otherwise it lies on a branch side that perhaps no row takes.
ZCalcBlockProgram::Operand ZCalcBlockProgram::ConstantOperand(ZCalcEvaluator& evaluator, CalcNode* node,
                                                              const ZCalcBranchConstants::Path& path)
{
    ZDataValue value;
    if (path.empty()) {
        // Evaluated as the first row would evaluate it, storing what it stores.
        ZCalcEvalContext context;
        value = evaluator.EvaluateCalcNode(node, context);
    } else {
        value = evaluator.PeekNode(node);
        // Remembered with its path, so that Finish can store the constant once m_taken shows that
        // rows took its side.
        m_branchConstants.Add(node, path);
    }
    Operand operand;
    operand.value = value.GetRawValue();
    // Reduced like any node's value; without this, a leftover attribute bit would make ViewOf
    // treat a real constant as not plain.
    operand.flags = value.GetFlags() & kKeptFlags;
    return operand;
}

// The operand's reg is the index of the new instruction. Until the planner renumbers the list, reg
// therefore names a value and can be used as an index into m_instructions.
ZCalcBlockProgram::Operand ZCalcBlockProgram::Emit(const Instruction& instruction)
{
    m_instructions.push_back(instruction);
    Operand operand;
    operand.reg = int(m_instructions.size()) - 1;
    m_instructions.back().out = operand.reg;
    return operand;
}

// Turns the tree into instructions, children before parents, with a stack of its own instead of
// recursion. Frames are nodes whose children are still being handled, operands the finished
// values; a completed frame replaces its children's operands by its single result. For A + A with
// a column A, the first A emits instruction 0, the second finds it in known, and the sum becomes
// instruction 1 with both operands naming value 0. Answers false when the values need more than
// kRegisterLimit arrays.
bool ZCalcBlockProgram::Build(ZCalcEvaluator& evaluator)
{
    m_instructions.clear();
    m_followers.clear();
    m_branchConstants.Clear();
    m_assigned = nullptr;
    m_branches = 0;

    // Values computed once: the same instruction over the same inputs (a
    // column read twice, a difference used by two column functions).
    using Key = std::tuple<int, qint32, bool, int, const void*, quint64, uint32_t, int, const void*, quint64,
                           uint32_t, int, const void*, quint64, uint32_t>;
    std::map<Key, Operand> known;
    // The key leaves out node, transform, leader and branch. Instructions that differ in one of
    // these in a way that matters must go through Emit, as Transform and Select do. Doubles enter
    // as integers, because a NaN would break the order of the map.
    const auto keyOf = [](const Instruction& instruction) {
        const Operand& a = instruction.a;
        const Operand& b = instruction.b;
        const Operand& c = instruction.c;
        return Key(int(instruction.op), instruction.code, instruction.flag, a.reg, a.symbol,
                   CalcBlockNodes::Bits(a.value), a.flags, b.reg, b.symbol, CalcBlockNodes::Bits(b.value),
                   b.flags, c.reg, c.symbol, CalcBlockNodes::Bits(c.value), c.flags);
    };
    const auto emitShared = [&](const Instruction& instruction) {
        const Key key = keyOf(instruction);
        const auto found = known.find(key);
        if (found != known.end())
            return found->second;
        const Operand operand = Emit(instruction);
        known.emplace(key, operand);
        return operand;
    };

    // A node in progress: next is the child to push next, operands the height of the operand stack
    // before its first child, and branch its number among the branch nodes, or -1 for other nodes.
    struct Frame
    {
        CalcNode* node;
        CalcBlockNodes::ChildList children;
        int next;
        std::size_t operands;
        int branch;
    };
    std::vector<Frame> frames;
    std::vector<Operand> operands;
    ZCalcBranchConstants::Path path;

    // A child's value: a constant, a variable, a column read, or a frame.
    const auto push = [&](CalcNode* parent, CalcNode* node) {
        // An absent child still needs an operand, as the parent picks its operands by position.
        if (node == nullptr) {
            const ZDataValue value = CalcBlockNodes::EmptyPosition(parent);
            Operand operand;
            operand.value = value.GetRawValue();
            operand.flags = value.GetFlags();
            operands.push_back(operand);
            return;
        }
        const NodeInfo& info = m_shapes.InfoOf(node);
        if (info.shape == Shape::Constant) {
            operands.push_back(ConstantOperand(evaluator, node, path));
            return;
        }
        if (info.shape == Shape::Symbol) {
            // No instruction is needed: Execute fills in the variable's current value at the start
            // of each block.
            Operand operand;
            operand.symbol = node->left.symbol;
            operand.flags = kReal;
            operands.push_back(operand);
            return;
        }
        if (node->type == Reference) {
            Instruction read;
            read.op = Op::ReadColumn;
            read.node = node;
            read.a.symbol = node->left.symbol;
            read.a.value = node->storedValue;
            // Only the key: the fallback symbol and binding are read from the node.
            Operand operand = emitShared(read);
            // A read has no real inputs. Left in place, the symbol would make Execute load a value
            // that ReadColumn does not use.
            m_instructions[std::size_t(operand.reg)].a = Operand();
            operands.push_back(operand);
            return;
        }
        Frame frame{node, CalcBlockNodes::ChildList(), 0, operands.size(), -1};
        CalcBlockNodes::ChildrenOf(node, frame.children);
        // The number selects the branch's section of kBlockRows entries in m_taken and identifies
        // it in the paths of constants.
        if (CalcBlockNodes::IsBranch(node->type))
            frame.branch = m_branches++;
        frames.push_back(frame);
    };

    CalcNode holder;
    holder.type = Sequence;
    push(&holder, m_root);
    // A constant assignment that was not stored writes its symbol every row.
    if (m_root->type == Assignment && m_shapes.InfoOf(m_root).shape == Shape::Constant &&
        m_root->valueState != CalcValueState::Constant)
        m_assigned = m_root->left.symbol;
    // A root that is a constant, a variable or a column read has left no frame; its operand is
    // already the result.
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next < frame.children.count) {
            const int side = frame.next++;
            // Copied out of the frame because push may grow the vector and leave the reference
            // dangling; frame must not be used after it.
            CalcNode* node = frame.node;
            CalcNode* child = frame.children.node[side];
            // The sides of a branch are evaluated only for the rows that take them.
            const bool branchSide = frame.branch >= 0 && side > 0;
            // Side 0 is the condition, which every row reaching the branch evaluates, so it adds
            // nothing to the path. In a branch nested in side 2 of branch 0, a constant on side 1
            // gets the path (0, 2), (1, 1).
            if (branchSide)
                path.emplace_back(frame.branch, quint8(side));
            const std::size_t depth = frames.size();
            push(node, child);
            // A child that became a frame leaves its side on the path until done.
            if (branchSide && frames.size() == depth)
                path.pop_back();
            continue;
        }
        // A copy, since pop_back destroys the original.
        const Frame done = frame;
        frames.pop_back();
        CalcNode* node = done.node;
        const qint32 type = node->type;
        const std::size_t base = done.operands;
        const auto operand = [&operands, base](int i) { return operands[base + std::size_t(i)]; };
        Operand result;
        Instruction instruction;
        instruction.code = type;
        if (CalcBlockNodes::IsBinaryOperator(type)) {
            instruction.op = Op::Operator;
            instruction.a = operand(0);
            instruction.b = operand(1);
            result = emitShared(instruction);
        } else if (type == UnaryPlus || type == Parentheses) {
            result = operand(0);
        } else if (type == Assignment) {
            result = operand(0);
            // Only noted here. The symbol is written once per block, in Finish, and the value
            // itself passes on unchanged.
            m_assigned = node->left.symbol;
        } else if (type == UnaryMinus || type == AbsoluteValue) {
            instruction.op = Op::Prefix;
            instruction.a = operand(0);
            result = emitShared(instruction);
        } else if (type == BuiltinCall && node->left.symbol->functionId == kRandomId) {
            // Never shared: each call draws values of its own.
            instruction.op = Op::Random;
            instruction.code = kRandomId;
            result = Emit(instruction);
        } else if (type == BuiltinCall) {
            const qint32 id = node->left.symbol->functionId;
            instruction.code = id;
            instruction.a = operand(0);
            if (done.children.count == 2) {
                instruction.op = Op::CallTwo;
                instruction.b = operand(1);
                // Whether the second argument is really there; its operand exists either way,
                // taken from EmptyPosition when it is missing.
                instruction.flag = done.children.node[1] != nullptr;
            } else {
                const CalcNode* arguments = node->right.node;
                instruction.op = Op::CallOne;
                // Whether the list holds more than one argument, which outputstate needs to know
                // (see CallWithOne).
                instruction.flag = arguments && arguments->type == ArgumentList && arguments->right.node;
            }
            result = emitShared(instruction);
        } else if (type == Transform) {
            instruction.op = Op::Transform;
            // Emitted without sharing, because each call has a record of its own whose state must
            // move on with the rows.
            instruction.transform = node->left.transform;
            instruction.a = operand(0);
            instruction.flag = done.children.count > 1;
            if (instruction.flag)
                instruction.b = operand(1);
            const int leader = ZCalcBlockPlanner(m_instructions, m_result).LeaderOf(instruction);
            if (leader >= 0) {
                // The same call again: computed once, its state taken over.
                instruction.leader = m_instructions[std::size_t(leader)].transform;
                // Makes the leader's rows an input of the follower, which keeps their array from
                // being reused before FollowRows has read it.
                instruction.c.reg = leader;
                Emit(instruction);
                m_followers.push_back(int(m_instructions.size()) - 1);
                // Later instructions read the leader's rows; the follower's own value has no
                // reader.
                result.reg = leader;
            } else {
                result = Emit(instruction);
            }
        } else if (type == ArgumentList || type == Sequence) {
            // A list with a single entry has that entry's value and needs no Pair.
            if (node->right.node == nullptr) {
                result = operand(0);
            } else {
                instruction.op = Op::Pair;
                instruction.a = operand(0);
                instruction.b = operand(1);
                result = emitShared(instruction);
            }
        } else if (type == ModelRange || type == ValueRange) {
            result.value = 0.0;
            result.flags = kReal;
        } else {
            instruction.op = Op::Select;
            instruction.node = node;
            // Not shared even when the operands are equal: the rows taken are recorded under this
            // branch's number, and the paths of its constants refer to it.
            instruction.branch = done.branch;
            instruction.a = operand(0);
            instruction.b = operand(1);
            if (type == BranchIfThenElse)
                instruction.c = operand(2);
            result = Emit(instruction);
        }
        // Drops the children's operands and puts the one result in their place, where the parent
        // expects it.
        operands.resize(base);
        operands.push_back(result);
        // The frame was a branch side of its parent: leave the side.
        if (!frames.empty() && frames.back().branch >= 0 && frames.back().next > 1)
            path.pop_back();
    }
    m_result = operands.back();
    ZCalcBlockPlanner planner(m_instructions, m_result);
    // Fusing comes first, as the allocation keeps a fused operator's inputs alive for one more
    // instruction.
    planner.FuseSteps();
    const int arrays = planner.AllocateRegisters(kRegisterLimit);
    if (arrays < 0) {
        m_failed = true;
        return false;
    }
    m_registers.resize(std::size_t(arrays));
    m_plain.assign(std::size_t(arrays), 1);

    m_x = std::make_unique<Register>();
    m_transformStep = std::make_unique<ZCalcBlockTransformStep>(kBlockRows);
    // One section of kBlockRows entries per branch: row i of branch b is at b * kBlockRows + i. At
    // least one section exists even without branches.
    m_taken.assign(std::size_t(std::max(m_branches, 1)) * kBlockRows, 0);
    // Taken again because evaluating the constants may have stored values in the nodes, which
    // Matches would otherwise take for a changed tree.
    m_snapshot.Take(m_root);
    m_built = true;
    return true;
}

// Computes an operator and the step after it in one loop, straight into the step's array. For A *
// B + C this is Multiply with the step Add and C as the other side. The operator's own array is
// not written, which is harmless because FuseSteps made sure that only the step reads it. On false
// the caller computes both instructions one by one.
bool ZCalcBlockProgram::ComputeFused(const Instruction& instruction, const Instruction& next, int count)
{
    const CalcBlockKernels::View a = ViewOf(instruction.a);
    const CalcBlockKernels::View b = ViewOf(instruction.b);
    if (!a.plain || !b.plain)
        return false;
    CalcBlockKernels::Step step;
    // The answer is not looked at, since FuseSteps marked only pairs that StepOf accepts. The
    // operator's out and the step's operand are the same array number here.
    ZCalcBlockPlanner::StepOf(next, instruction.out, step);
    if (next.op == Op::Operator) {
        // The other side as computed or read for this block.
        const CalcBlockKernels::View other = ViewOf(step.otherFirst ? next.a : next.b);
        // Whether a value is plain is known only per block, so this cannot be settled in Build.
        if (!other.plain)
            return false;
        step.values = other.values;
        step.constant = other.value;
    }
    Register& out = m_registers[std::size_t(next.out)];
    if (!CalcBlockKernels::OperatorThen(instruction.code, a, b, step, out.value, count))
        return false;
    m_plain[std::size_t(next.out)] = 1;
    return true;
}

// Gives the kernels one form for both kinds of operand. Rows have values set, and flags only when
// they are not plain; a constant or variable leaves values null and holds for every row.
CalcBlockKernels::View ZCalcBlockProgram::ViewOf(const Operand& operand) const
{
    CalcBlockKernels::View view;
    if (operand.IsRows()) {
        const Register& reg = m_registers[std::size_t(operand.reg)];
        view.plain = m_plain[std::size_t(operand.reg)] != 0;
        view.values = reg.value;
        view.flags = view.plain ? nullptr : reg.flags;
        return view;
    }
    view.value = operand.value;
    view.flag = operand.flags;
    view.plain = operand.flags == kReal;
    return view;
}

// Reads the column piece by piece: a read ends at the first row that has no value, this row takes
// the fallback, and the next read starts behind it. With 8 rows of which row 3 cannot be read, the
// first read gives 3 rows, row 3 is filled in, and the second read asks for the remaining 4.
void ZCalcBlockProgram::ReadColumn(const Instruction& instruction, int firstRow, int count,
                                   const CalcBindingList* bindings, const ICalcRowSource* rowSource)
{
    const CalcNode* node = instruction.node;
    Register& out = m_registers[std::size_t(instruction.out)];
    const double index = node->storedValue;
    // Compared as a double before the conversion to an index, so a negative, too large or NaN
    // value ends in the fallback.
    const bool bound = bindings && rowSource && index >= 0.0 && index < double(bindings->size());
    const int column = bound ? (*bindings)[std::size_t(index)].column : -1;
    const double fallback = node->left.symbol->value;
    // Rows that cannot be read take the symbol's own value (real). While
    // every read says its values are plain, no flags word is written.
    bool plain = true;
    for (int i = 0; i < count;) {
        if (bound) {
            bool piecePlain = false;
            const int read = rowSource->GetPlainValues(column, firstRow + i, count - i, out.value + i,
                                                       out.flags + i, piecePlain);
            // The first piece whose flags are written: the rows before it
            // get theirs; after it every piece needs its own.
            if (plain && !piecePlain && read > 0) {
                std::fill(out.flags, out.flags + i, kReal);
                plain = false;
            } else if (!plain && piecePlain) {
                // The source may have left the flags of a plain piece unwritten, while an earlier
                // piece has already made the flags count.
                std::fill(out.flags + i, out.flags + i + read, kReal);
            }
            i += read;
        }
        // Reached at a row the source could not read, and for every row when the column is not
        // bound.
        if (i < count) {
            out.value[i] = fallback;
            out.flags[i] = kReal;
            ++i;
        }
    }
    // The same rows of the next block are asked for while this one is
    // computed (ReadAheadSlices).
    if (bound)
        m_aheadColumns.push_back(column);
    // Plain rows (the usual case) need no flags written: only looked at.
    uint32_t other = 0;
    if (!plain && !CalcBlockKernels::AllReal(out.flags, count)) {
        for (int i = 0; i < count; ++i) {
            out.flags[i] &= kKeptFlags;
            // Collects each bit in which a word differs from Real, after the reduction. A column
            // whose words differ only in bits that are dropped therefore ends up plain.
            other |= out.flags[i] ^ kReal;
        }
    }
    m_plain[std::size_t(instruction.out)] = other == 0;
}

// Runs a column function over the rows. m_x is both its input and its output, so the next column
// function starts from the x values this one leaves, and the order of the calls must not change.
// The answer is the row whose code ends the rows, or count when none does.
int ZCalcBlockProgram::TransformRows(const Instruction& instruction, const QUuid& run, int firstRow,
                                     int count)
{
    const CalcBlockKernels::View second = ViewOf(instruction.b);
    Register& out = m_registers[std::size_t(instruction.out)];
    ZCalcBlockTransformStep::Rows x{m_x->value, m_x->flags, m_xPlain};
    ZCalcBlockTransformStep::Rows y{out.value, out.flags, true};
    const int end =
        m_transformStep->TransformRows(*instruction.transform, run, firstRow, count, ViewOf(instruction.a),
                                       instruction.flag ? &second : nullptr, x, y, m_failedCode);
    m_xPlain = x.plain;
    m_plain[std::size_t(instruction.out)] = y.plain;
    return end;
}

// Lets a follower take over its leader's state and points instead of computing them. It writes no
// y of its own, and x goes through the step because the follower moves it just as the leader did.
void ZCalcBlockProgram::FollowRows(const Instruction& instruction, const QUuid& run, int count)
{
    ZCalcBlockTransformStep::Rows x{m_x->value, m_x->flags, m_xPlain};
    m_transformStep->FollowRows(*instruction.transform, *instruction.leader, run, ViewOf(instruction.c), x,
                                count);
    m_xPlain = x.plain;
}

// Computes one instruction that reads nothing but registers and single values. Each kernel answers
// whether its output is plain, and that answer has to be stored, as the flags of a plain output
// may not have been written. The output array is never one of the inputs.
void ZCalcBlockProgram::Compute(const Instruction& instruction, int count)
{
    Register& out = m_registers[std::size_t(instruction.out)];
    const CalcBlockKernels::Output output{out.value, out.flags};
    const CalcBlockKernels::View a = ViewOf(instruction.a);
    const CalcBlockKernels::View b = ViewOf(instruction.b);
    bool plain = false;
    switch (instruction.op) {
    case Op::Operator:
        plain = CalcBlockKernels::Operator(instruction.code, a, b, output, count);
        break;
    case Op::Prefix:
        plain = CalcBlockKernels::Prefix(instruction.code, a, output, count);
        break;
    case Op::CallOne:
        plain = CalcBlockKernels::CallOne(instruction.code, m_degrees, instruction.flag, a, output, count);
        break;
    case Op::CallTwo:
        plain = CalcBlockKernels::CallTwo(instruction.code, instruction.flag, a, b, output, count);
        break;
    case Op::Pair:
        plain = CalcBlockKernels::Pair(a, b, output, count);
        break;
    case Op::Random:
        // One draw for each row, in row order.
        for (int i = 0; i < count; ++i) {
            out.value[i] = CalcMathFunctions::Random().GetRawValue();
            out.flags[i] = ZDataValue::Real;
        }
        plain = true;
        break;
    case Op::Select:
        // The section of m_taken belonging to this branch, which Finish reads to learn the sides
        // that rows took.
        plain = CalcBlockKernels::Select(instruction.code == BranchIfThenElse, a, b, ViewOf(instruction.c),
                                         m_taken.data() + std::size_t(instruction.branch) * kBlockRows,
                                         output, count);
        break;
    default:
        break;
    }
    m_plain[std::size_t(instruction.out)] = plain;
}

// Runs the instructions over the block and leaves the y values in the result's register and x in
// m_x. The answer is the number of complete rows; if a code ended them early, m_failedRow and
// m_failedCode tell where and why. The rows must not exceed the size of a register, which both Run
// methods see to.
int ZCalcBlockProgram::Execute(const QUuid& run, int firstRow, int count, const double* xValues,
                               const uint32_t* xFlags, const CalcBindingList* bindings,
                               const ICalcRowSource* rowSource)
{
    // Variables are read once per block: nothing the program evaluates
    // assigns them.
    for (Instruction& instruction : m_instructions) {
        for (Operand* input : {&instruction.a, &instruction.b, &instruction.c}) {
            if (!input->IsRows() && input->symbol)
                input->value = input->symbol->value;
        }
    }
    if (!m_result.IsRows() && m_result.symbol)
        m_result.value = m_result.symbol->value;

    // The independent values of the rows.
    if (xValues) {
        // The flags are copied unreduced here; the bits that are not kept are dropped when x is
        // written out.
        std::copy(xValues, xValues + count, m_x->value);
        uint32_t other = 0;
        for (int i = 0; i < count; ++i) {
            m_x->flags[i] = xFlags[i];
            other |= xFlags[i] ^ kReal;
        }
        m_xPlain = other == 0;
    } else {
        // Without given x values, the row numbers serve as x. Their flags stay unwritten, which
        // m_xPlain covers.
        CalcBlockKernels::RowNumbers(m_x->value, firstRow, count);
        m_xPlain = true;
    }

    m_failedCode = 0;
    m_failedRow = -1;
    m_hasStored = false;
    m_aheadColumns.clear();
    m_aheadColumn = 0;
    m_aheadRow = 0;
    int rows = count;
    const std::size_t instructions = m_instructions.size();
    for (std::size_t k = 0; k < instructions; ++k) {
        // The hints for the next block are spread between the instructions. Before the first one
        // no column has been read, so there is nothing to ask for.
        if (k > 0)
            ReadAheadSlices(rowSource, firstRow + count, count, kAheadSlicesPerStep);
        const Instruction& instruction = m_instructions[k];
        switch (instruction.op) {
        case Op::ReadColumn:
            ReadColumn(instruction, firstRow, rows, bindings, rowSource);
            break;
        case Op::Operator:
            if (instruction.fuses && ComputeFused(instruction, m_instructions[k + 1], rows)) {
                // The step was computed along with the operator, so the loop passes over it.
                ++k;
                break;
            }
            Compute(instruction, rows);
            break;
        case Op::Prefix:
        case Op::CallOne:
        case Op::CallTwo:
        case Op::Pair:
        case Op::Select:
        case Op::Random:
            Compute(instruction, rows);
            break;
        case Op::Transform: {
            // A follower computes its rows itself when the rows ended early
            // (the leader then took rows it does not).
            if (instruction.leader && m_failedRow < 0) {
                FollowRows(instruction, run, rows);
                break;
            }
            const int end = TransformRows(instruction, run, firstRow, rows);
            if (end < rows) {
                // The rows end at this one; the instructions after it see
                // only the rows before it.
                m_failedRow = end;
                // If a column function ends 100 rows at row 40, the instructions after it compute
                // rows 0 to 39, and a later one can move the end further down, say to 25. x at the
                // failed row is not touched again, so FailedX can still read it.
                rows = end;
            }
            break;
        }
        }
    }
    // Asks for whatever the steps between the instructions left over.
    ReadAheadSlices(rowSource, firstRow + count, count, std::numeric_limits<int>::max());
    return rows;
}

// Gives up to slices hints, going on where the last call stopped: m_aheadColumn and m_aheadRow
// keep the place. If a slice were 64 rows, a block of 150 would be asked for as 64, 64 and 22 rows
// before the next column's turn. rowSource may be null only while no column is listed, and
// ReadColumn lists a column only when it has a source.
void ZCalcBlockProgram::ReadAheadSlices(const ICalcRowSource* rowSource, int nextRow, int count, int slices)
{
    while (slices > 0 && m_aheadColumn < m_aheadColumns.size()) {
        const int rows = std::min(int(kAheadSliceRows), count - m_aheadRow);
        // A column done, or one whose source takes no more hints.
        if (rows <= 0 || !rowSource->ReadAhead(m_aheadColumns[m_aheadColumn], nextRow + m_aheadRow, rows)) {
            ++m_aheadColumn;
            m_aheadRow = 0;
            continue;
        }
        m_aheadRow += rows;
        --slices;
    }
}

// Valid only when m_failedRow is not negative: x of the row that ended the block, as the column
// function left it.
ZDataValue ZCalcBlockProgram::FailedX() const
{
    const int i = m_failedRow;
    return ZDataValue::FromRaw((m_xPlain ? kReal : m_x->flags[i]) & kKeptFlags, m_x->value[i]);
}

// Settles what lasts beyond the block, the assigned symbol and the constants on branch sides, and
// answers how many rows are done. The failed row counts, as it has a result too: if a code ends
// the rows at row 40, rows is 40 and the answer 41.
int ZCalcBlockProgram::Finish(ZCalcEvaluator& evaluator, int rows)
{
    const bool failed = m_failedRow >= 0;
    // The assigned symbol holds the value of the last row that has one (a row
    // whose code ends the rows has real 0).
    if (m_assigned) {
        if (failed) {
            m_assigned->value = 0.0;
        } else {
            const CalcBlockKernels::View y = ViewOf(m_result);
            // Searched from the end, since only the last value would remain after evaluating row
            // by row. When no row has a value, the symbol keeps the one it had.
            for (int i = rows - 1; i >= 0; --i) {
                const uint32_t flags = y.F(i);
                if ((flags & kMissing) == 0) {
                    m_assigned->value = ZDataValue::FromRaw(flags, y.V(i)).ToDouble();
                    break;
                }
            }
        }
    }
    if (!m_branchConstants.IsEmpty() &&
        m_branchConstants.StoreTaken(evaluator, m_taken.data(), kBlockRows, rows))
        m_hasStored = true;
    return failed ? rows + 1 : rows;
}

// Evaluates up to kBlockRows rows into result records and answers how many were written, which can
// be fewer than asked for. The caller goes on from there. Requires a successful Build.
int ZCalcBlockProgram::Run(ZCalcEvaluator& evaluator, const QUuid& run, int firstRow, int count,
                           const double* xValues, const uint32_t* xFlags, const CalcBindingList* bindings,
                           const ICalcRowSource* rowSource, ZCalcEvalResult* results)
{
    // A register holds kBlockRows rows, so a larger count is cut; a negative one becomes 0.
    count = std::max(0, std::min(count, int(kBlockRows)));
    if (m_transformStep)
        m_transformStep->SetWalk(&evaluator, bindings, rowSource);
    const int rows = Execute(run, firstRow, count, xValues, xFlags, bindings, rowSource);

    const CalcBlockKernels::View y = ViewOf(m_result);
    // The usual case: every row is a point with real x and y, so no flags need to be looked at.
    if (y.plain && m_xPlain) {
        // Written as bytes: the status and x's flags word together, then x's
        // value and y's storage record (flags word, then the double).
        static_assert(offsetof(ZCalcEvalResult, x) == sizeof(int) &&
                          offsetof(ZCalcEvalResult, y) == sizeof(int) + ZDataValue::RecordSize &&
                          sizeof(ZCalcEvalResult) == sizeof(int) + 2 * ZDataValue::RecordSize,
                      "a result is the status and two packed storage records");
        const int status = CalcEvalStatus::Point;
        const uint32_t real = kReal;
        unsigned char head[sizeof(int) + sizeof(uint32_t)];
        std::memcpy(head, &status, sizeof(int));
        std::memcpy(head + sizeof(int), &real, sizeof(real));
        unsigned char* out = reinterpret_cast<unsigned char*>(results);
        const double* x = m_x->value;
        const auto store = [&](int i, double yValue) {
            unsigned char* record = out + std::size_t(i) * sizeof(ZCalcEvalResult);
            // With a 4-byte int, the status and x's flags fill bytes 0 to 7, x's double starts at
            // 8, y's flags at 16 and y's double at 20. That last offset is not a multiple of 8,
            // hence memcpy instead of an assignment through a double pointer.
            std::memcpy(record, head, sizeof(head));
            std::memcpy(record + sizeof(head), x + i, sizeof(double));
            std::memcpy(record + offsetof(ZCalcEvalResult, y), &real, sizeof(real));
            std::memcpy(record + offsetof(ZCalcEvalResult, y) + sizeof(real), &yValue, sizeof(double));
        };
        // A null values means that the result is a single constant or variable, repeated for each
        // row.
        if (y.values) {
            for (int i = 0; i < rows; ++i)
                store(i, y.values[i]);
        } else {
            for (int i = 0; i < rows; ++i)
                store(i, y.value);
        }
    } else {
        for (int i = 0; i < rows; ++i) {
            ZCalcEvalResult& result = results[i];
            const uint32_t flags = y.F(i);
            const bool missing = (flags & kMissing) != 0;
            result.status = missing ? CalcEvalStatus::NoPoint : CalcEvalStatus::Point;
            // x is written even for a row without a point.
            result.x = ZDataValue::FromRaw((m_xPlain ? kReal : m_x->flags[i]) & kKeptFlags, m_x->value[i]);
            result.y = missing ? ZDataValue() : ZDataValue::FromRaw(flags, y.V(i));
        }
    }
    // The failed row lies just behind the rows written above and gets the code as its status, with
    // y as real 0.
    if (m_failedRow >= 0) {
        ZCalcEvalResult& result = results[m_failedRow];
        result.status = m_failedCode;
        result.x = FailedX();
        result.y = ZDataValue(0.0);
    }
    return Finish(evaluator, rows);
}

// The same evaluation, written to parallel arrays instead of records; the rows, the failed row and
// the answer follow the same rules.
int ZCalcBlockProgram::Run(ZCalcEvaluator& evaluator, const QUuid& run, int firstRow, int count,
                           const double* xValues, const uint32_t* xFlags, const CalcBindingList* bindings,
                           const ICalcRowSource* rowSource, const CalcRowValues& values)
{
    count = std::max(0, std::min(count, int(kBlockRows)));
    if (m_transformStep)
        m_transformStep->SetWalk(&evaluator, bindings, rowSource);
    const int rows = Execute(run, firstRow, count, xValues, xFlags, bindings, rowSource);

    const CalcBlockKernels::View y = ViewOf(m_result);
    // Copied without regard to the flags; the loop below sets the y of missing rows to 0
    // afterwards.
    if (y.values)
        std::copy(y.values, y.values + rows, values.y);
    else
        std::fill(values.y, values.y + rows, y.value);
    if (y.plain) {
        std::fill(values.status, values.status + rows, quint8(CalcEvalStatus::Point));
        std::fill(values.yFlags, values.yFlags + rows, kReal);
    } else {
        for (int i = 0; i < rows; ++i) {
            const uint32_t flags = y.F(i);
            const bool missing = (flags & kMissing) != 0;
            values.status[i] = quint8(missing ? CalcEvalStatus::NoPoint : CalcEvalStatus::Point);
            // An empty value: the flags and value ZDataValue() has.
            values.yFlags[i] = missing ? ZDataValue::Empty : flags;
            if (missing)
                values.y[i] = 0.0;
        }
    }
    // A caller that does not need x passes null for it, and xFlags is then not touched either.
    if (values.x) {
        std::copy(m_x->value, m_x->value + rows, values.x);
        if (m_xPlain) {
            std::fill(values.xFlags, values.xFlags + rows, kReal);
        } else {
            for (int i = 0; i < rows; ++i)
                values.xFlags[i] = m_x->flags[i] & kKeptFlags;
        }
    }
    // Comes after the arrays are filled, for the one row behind them; x is again optional.
    if (m_failedRow >= 0) {
        const int i = m_failedRow;
        values.status[i] = quint8(m_failedCode);
        values.y[i] = 0.0;
        values.yFlags[i] = kReal;
        if (values.x) {
            const ZDataValue x = FailedX();
            values.x[i] = x.GetRawValue();
            values.xFlags[i] = x.GetFlags();
        }
    }
    return Finish(evaluator, rows);
}
