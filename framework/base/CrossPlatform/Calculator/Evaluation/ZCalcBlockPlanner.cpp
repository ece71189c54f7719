/*
 * Works on instructions whose operands name a value by the number of the instruction that computes
 * it, and replaces these numbers by array numbers at the very end. LeaderOf is asked while the
 * list still grows; FuseSteps and then AllocateRegisters run once it is complete. That order
 * matters: the allocation lengthens the life of a fused operator's inputs, so it must find the
 * marks already set, and it overwrites the value numbers that the other two compare.
 */
#include "Calculator/Evaluation/ZCalcBlockPlanner.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Transforms/ZCalcFunctionBaseTransform.h"
#include "Calculator/Tree/CalcNode.h"

using namespace CalcNodeType;

// Describes next as a step for the kernels. This works on value numbers and, after the allocation,
// on array numbers too, because two values in use at once never share an array. When the answer is
// false, step may be partly filled in.
bool ZCalcBlockPlanner::StepOf(const CalcBlockInstruction& next, int value, CalcBlockKernels::Step& step)
{
    using CalcBlockKernels::Then;
    switch (next.op) {
    case CalcBlockOp::Prefix:
        if (next.a.reg != value)
            return false;
        step.then = next.code == UnaryMinus ? Then::Negate : Then::Absolute;
        return next.code == UnaryMinus || next.code == AbsoluteValue;
    case CalcBlockOp::CallOne:
        step.then = Then::AbsoluteCall;
        return next.code == 21 && next.a.reg == value;
    case CalcBlockOp::Operator: {
        // The value on one side only.
        const bool first = next.b.reg == value && next.a.reg != value;
        // A value on both sides, as in v * v, is refused: a step has room for one other operand.
        if (!first && !(next.a.reg == value && next.b.reg != value))
            return false;
        // True for 5 - v, false for v - 5; Subtract and Divide depend on it.
        step.otherFirst = first;
        switch (next.code) {
        case Add:
            step.then = Then::Add;
            return true;
        case Subtract:
            step.then = Then::Subtract;
            return true;
        case Multiply:
        case ImplicitMultiply:
            step.then = Then::Multiply;
            return true;
        case Divide:
            step.then = Then::Divide;
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

void ZCalcBlockPlanner::FuseSteps()
{
    const int count = int(m_instructions.size());
    std::vector<int> uses(std::size_t(count), 0);
    for (const CalcBlockInstruction& instruction : m_instructions) {
        for (const CalcBlockOperand* input : {&instruction.a, &instruction.b, &instruction.c}) {
            if (input->IsRows())
                ++uses[std::size_t(input->reg)];
        }
    }
    // The result counts as a reader: a value that is also the result must reach its own array,
    // which a fused run skips.
    if (m_result.IsRows())
        ++uses[std::size_t(m_result.reg)];
    const auto arithmetic = [](qint32 type) {
        return type == Add || type == Subtract || type == Multiply || type == ImplicitMultiply ||
               type == Divide;
    };
    // Pairs only: an instruction that is a step is not fused with the next.
    for (int k = 0; k + 1 < count; ++k) {
        CalcBlockInstruction& instruction = m_instructions[std::size_t(k)];
        CalcBlockKernels::Step step;
        if (instruction.op == CalcBlockOp::Operator && arithmetic(instruction.code) &&
            uses[std::size_t(k)] == 1 && StepOf(m_instructions[std::size_t(k) + 1], k, step)) {
            instruction.fuses = true;
            ++k;
        }
    }
}

int ZCalcBlockPlanner::AllocateRegisters(int limit)
{
    const int result = m_result.reg;
    const int count = int(m_instructions.size());
    std::vector<int> lastUse(std::size_t(count), -1);
    for (int k = 0; k < count; ++k) {
        for (const CalcBlockOperand* input :
             {&m_instructions[std::size_t(k)].a, &m_instructions[std::size_t(k)].b,
              &m_instructions[std::size_t(k)].c}) {
            if (input->IsRows())
                lastUse[std::size_t(input->reg)] = k;
        }
    }
    // One past the last instruction, so the result's array is never given back.
    if (result >= 0)
        lastUse[std::size_t(result)] = count;
    // An operator fused with the next instruction reads its operands in that
    // instruction's loop: they stay apart from what it writes.
    for (int k = 0; k + 1 < count; ++k) {
        const CalcBlockInstruction& instruction = m_instructions[std::size_t(k)];
        if (!instruction.fuses)
            continue;
        for (const CalcBlockOperand* input : {&instruction.a, &instruction.b}) {
            if (input->IsRows() && lastUse[std::size_t(input->reg)] == k)
                lastUse[std::size_t(input->reg)] = k + 1;
        }
    }
    // The values whose last use each instruction is.
    std::vector<std::vector<int>> releases(static_cast<std::size_t>(count));
    for (int value = 0; value < count; ++value) {
        const int last = lastUse[std::size_t(value)];
        if (last >= 0 && last < count)
            releases[std::size_t(last)].push_back(value);
    }
    // Each value takes an array free at its instruction (never one of its own
    // inputs) and gives it back after its last use.
    std::vector<int> physical(std::size_t(count), -1);
    // For a column read v0, v1 = -v0 and v2 = |v1|: v0 takes array 0, v1 takes array 1 and frees
    // array 0, and v2 takes array 0 again. Two arrays hold three values.
    std::vector<int> free;
    int arrays = 0;
    for (int k = 0; k < count; ++k) {
        CalcBlockInstruction& instruction = m_instructions[std::size_t(k)];
        int out;
        if (free.empty()) {
            out = arrays++;
        } else {
            out = free.back();
            free.pop_back();
        }
        physical[std::size_t(k)] = out;
        for (CalcBlockOperand* input : {&instruction.a, &instruction.b, &instruction.c}) {
            if (input->IsRows())
                input->reg = physical[std::size_t(input->reg)];
        }
        // Given back only after out was chosen; otherwise an instruction could take an input's
        // array and overwrite rows it still has to read.
        for (const int value : releases[std::size_t(k)])
            free.push_back(physical[std::size_t(value)]);
        instruction.out = out;
        // A value nobody reads, such as that of a call following another, holds its array for this
        // instruction only.
        if (lastUse[std::size_t(k)] < 0)
            free.push_back(out);
    }
    // The instructions' operands are array numbers by now, so the list cannot be planned again.
    if (arrays > limit)
        return -1;
    if (m_result.IsRows())
        m_result.reg = physical[std::size_t(m_result.reg)];
    return arrays;
}

int ZCalcBlockPlanner::LeaderOf(const CalcBlockInstruction& instruction) const
{
    // Only calls of one argument computed per row, whose transforms keep x
    // and do not read the independent values: then the follower's x moves
    // exactly as the leader's did.
    const ZCalcFunctionBaseTransform* transform = instruction.transform->GetTransform();
    // Operands that are not rows differ by value or symbol, which the comparison of reg below
    // would not see.
    if (instruction.flag || !instruction.a.IsRows() || transform->UsesIndependentValue())
        return -1;
    for (std::size_t k = 0; k < m_instructions.size(); ++k) {
        const CalcBlockInstruction& other = m_instructions[k];
        if (other.op == CalcBlockOp::Transform && other.leader == nullptr && !other.flag &&
            other.a.reg == instruction.a.reg && other.transform != instruction.transform &&
            transform->SharesPointsWith(*other.transform->GetTransform()))
            return int(k);
    }
    return -1;
}
