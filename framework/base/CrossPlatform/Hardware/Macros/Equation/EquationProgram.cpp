/*
 * Flattens an equation's operation tree into a list of instructions over numbered slots and runs
 * that list for one step or for whole columns. Compile gathers the inputs and gives them the
 * leading slots; Emit then walks the tree, adding slots for constants and reusable ones for
 * results, and Fuse merges neighbouring operations. Run computes in the slots themselves, while
 * RunBlock uses a bank holding a row of kChunk values per slot. Both load inputs by their position
 * in m_inputs, so slot order and input order must stay the same.
 */
#include "Hardware/Macros/Equation/EquationProgram.h"

#include "Hardware/Macros/Equation/NorvaMacroOpAdd.h"
#include "Hardware/Macros/Equation/NorvaMacroOpConst.h"
#include "Hardware/Macros/Equation/NorvaMacroOpDivide.h"
#include "Hardware/Macros/Equation/NorvaMacroOpInput.h"
#include "Hardware/Macros/Equation/NorvaMacroOpMod.h"
#include "Hardware/Macros/Equation/NorvaMacroOpMultiply.h"
#include "Hardware/Macros/Equation/NorvaMacroOpPower.h"
#include "Hardware/Macros/Equation/NorvaMacroOpSquareRoot.h"
#include "Hardware/Macros/Equation/NorvaMacroOpSubtract.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Every operation rounds on its own, as the tree's nodes do: this file is
// built without contracting a product and a sum into one, and without errno
// from the math functions, which changes no value (see CMakeLists).

inline double EquationProgram::Apply(Code code, double left, double right)
{
    // The operations of the tree's nodes, as they write them.
    switch (code) {
    case Add:
        return left + right;
    case Subtract:
        return left - right;
    case Multiply:
        return left * right;
    case Divide:
        return left / right;
    case Power:
        return std::pow(left, right);
    case Mod:
        return std::fmod(left, right);
    case SquareRoot:
        return std::sqrt(left);
    }
    // Reached only by a value that none of the cases names.
    return std::numeric_limits<double>::quiet_NaN();
}

// The operation is a template argument, so the choice in Apply can be settled at compile time and
// running a step costs one call through a pointer.
template <EquationProgram::Code C>
void EquationProgram::RunSingle(double* bank, const Instruction& instruction)
{
    bank[instruction.target] = Apply(C, bank[instruction.left], bank[instruction.right]);
}

// Does two operations in one step, holding the first result in a local instead of a slot.
// ResultOnLeft matters where order counts: it separates (a*b)-c from c-(a*b).
template <EquationProgram::Code Inner, EquationProgram::Code Outer, bool ResultOnLeft>
void EquationProgram::RunFused(double* bank, const Instruction& instruction)
{
    const double result = Apply(Inner, bank[instruction.left], bank[instruction.right]);
    bank[instruction.target] = ResultOnLeft ? Apply(Outer, result, bank[instruction.other])
                                            : Apply(Outer, bank[instruction.other], result);
}

template <std::size_t... I>
std::array<EquationProgram::Step, sizeof...(I)> EquationProgram::FusedSteps(std::index_sequence<I...>)
{
    // Index (inner × codes + outer) × 2 + (result on the right).
    return {{&RunFused<Code(I / (2 * kCodes)), Code(I / 2 % kCodes), I % 2 == 0>...}};
}

EquationProgram::Step EquationProgram::SingleStep(Code code)
{
    // Indexed by the code itself, so the entries must stand in the order of the enumeration's
    // values.
    static const Step steps[kCodes] = {&RunSingle<Add>,       &RunSingle<Subtract>, &RunSingle<Multiply>,
                                       &RunSingle<Divide>,    &RunSingle<Power>,    &RunSingle<Mod>,
                                       &RunSingle<SquareRoot>};
    return steps[code];
}

EquationProgram::Step EquationProgram::FusedStep(Code inner, Code outer, bool resultOnLeft)
{
    static const std::array<Step, 2 * kCodes* kCodes> steps =
        FusedSteps(std::make_index_sequence<2 * kCodes * kCodes>());
    // Must mirror the decoding in FusedSteps. With seven codes, Multiply (2) inside Subtract (1)
    // with the result on the right is (2 * 7 + 1) * 2 + 1 = 31, which decodes back to 31 / 14 = 2,
    // 15 % 7 = 1 and an odd index.
    return steps[(size_t(inner) * kCodes + size_t(outer)) * 2 + (resultOnLeft ? 0 : 1)];
}

void EquationProgram::Clear()
{
    m_compiled = false;
    m_code.clear();
    m_slots.clear();
    m_inputs.clear();
    m_timeSource = nullptr;
    m_result = 0;
    m_constantSlots.clear();
    m_freeSlots.clear();
    // Emptying the bank makes RunBlock fill its constant rows again; a new program with as many
    // slots as the old one would otherwise compute with the old numbers.
    m_bank.clear();
}

// Returns false, with the program left empty, when an input has no macro or the tree holds an
// operation Emit does not know.
bool EquationProgram::Compile(const NorvaMacroOperation& root)
{
    Clear();
    // The inputs first, in the order the tree reads them, so that their
    // slots lead the array; the last time-carrying one stamps the result.
    std::vector<const NorvaMacroOperation*> pending{&root};
    std::vector<const NorvaMacroOpInput*> reads;
    while (!pending.empty()) {
        const NorvaMacroOperation* node = pending.back();
        pending.pop_back();
        if (const auto* input = dynamic_cast<const NorvaMacroOpInput*>(node)) {
            reads.push_back(input);
            continue;
        }
        // Children pushed last to first come off first to last; a child
        // beyond those the operation evaluates is never read.
        for (int i = std::min(node->GetArity(), node->GetChildCount()) - 1; i >= 0; --i) {
            if (const NorvaMacroOperation* child = node->GetChild(i))
                pending.push_back(child);
        }
    }
    for (const NorvaMacroOpInput* input : reads) {
        const NorvaMeasurementMacro* macro = input->GetMacro();
        if (!macro) {
            Clear();
            return false;
        }
        // A macro read several times gets one slot, so [1]*[1] loads its value once.
        if (std::find(m_inputs.begin(), m_inputs.end(), macro) == m_inputs.end())
            m_inputs.push_back(macro);
        if (input->CarriesTime())
            m_timeSource = macro;
    }
    // The input slots must exist before Emit runs, because constants and results are appended
    // behind them.
    m_slots.assign(m_inputs.size(), 0.0);

    Operand result;
    const bool emitted = Emit(root, result);
    // These two serve slot allocation during Emit alone; running needs only the slot numbers
    // already written into the instructions.
    m_constantSlots.clear();
    m_freeSlots.clear();
    if (!emitted) {
        Clear();
        return false;
    }
    m_result = result.slot;
    m_compiled = true;
    return true;
}

std::uint32_t EquationProgram::ConstantSlot(double value)
{
    // Numbers of the same bits share a slot.
    std::uint64_t bits = 0;
    // Comparing bits keeps 0.0 and -0.0 apart and lets a NaN find its own slot, which comparing
    // with == would not.
    std::memcpy(&bits, &value, sizeof bits);
    const auto found = m_constantSlots.find(bits);
    if (found != m_constantSlots.end())
        return found->second;
    m_slots.push_back(value);
    const auto slot = std::uint32_t(m_slots.size() - 1);
    m_constantSlots.emplace(bits, slot);
    return slot;
}

std::uint32_t EquationProgram::ResultSlot()
{
    // Taking a released slot first keeps the slot array, and with it the rows of the bank, small.
    if (!m_freeSlots.empty()) {
        const std::uint32_t slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        return slot;
    }
    m_slots.push_back(0.0);
    return std::uint32_t(m_slots.size() - 1);
}

void EquationProgram::Release(const Operand& operand)
{
    // Inputs and constants are not temporary: a constant's slot is filled once and must keep its
    // number for every later step.
    if (operand.temporary)
        m_freeSlots.push_back(operand.slot);
}

// Emits the operands before the operation that reads them, so the instruction list can run
// straight through. result tells the caller where the value lies and whether its slot may be
// reused.
bool EquationProgram::Emit(const NorvaMacroOperation& node, Operand& result)
{
    result = Operand();
    if (const auto* number = dynamic_cast<const NorvaMacroOpConst*>(&node)) {
        result.slot = ConstantSlot(number->GetValue());
        result.constant = true;
        return true;
    }
    if (const auto* input = dynamic_cast<const NorvaMacroOpInput*>(&node)) {
        const auto at = std::find(m_inputs.begin(), m_inputs.end(), input->GetMacro());
        if (at == m_inputs.end())
            return false;
        result.slot = std::uint32_t(at - m_inputs.begin());
        return true;
    }
    Code code;
    int operands = 2;
    if (dynamic_cast<const NorvaMacroOpAdd*>(&node)) {
        code = Add;
    } else if (dynamic_cast<const NorvaMacroOpSubtract*>(&node)) {
        code = Subtract;
    } else if (dynamic_cast<const NorvaMacroOpMultiply*>(&node)) {
        code = Multiply;
    } else if (dynamic_cast<const NorvaMacroOpDivide*>(&node)) {
        code = Divide;
    } else if (dynamic_cast<const NorvaMacroOpPower*>(&node)) {
        code = Power;
    } else if (dynamic_cast<const NorvaMacroOpMod*>(&node)) {
        code = Mod;
    } else if (dynamic_cast<const NorvaMacroOpSquareRoot*>(&node)) {
        code = SquareRoot;
        operands = 1;
    } else {
        // The failure passes up through every level to Compile, so one unknown operation rejects
        // the whole equation.
        return false;
    }
    Operand left;
    Operand right;
    const NorvaMacroOperation* first = node.GetChild(0);
    if (!first || !Emit(*first, left))
        return false;
    if (operands == 2) {
        const NorvaMacroOperation* second = node.GetChild(1);
        if (!second || !Emit(*second, right))
            return false;
    } else {
        // The copy lets the constant test and the instruction below treat a square root like an
        // operation with two operands.
        right = left;
    }
    // In 2*3*x the inner product becomes a constant slot holding 6, and only the multiplication by
    // x is emitted.
    if (left.constant && right.constant) {
        // Reads no input: the value the tree would compute every step.
        result.slot = ConstantSlot(Apply(code, m_slots[left.slot], m_slots[right.slot]));
        result.constant = true;
        return true;
    }
    // The target is none of the operands' slots, so that a block's rows
    // never overlap.
    result.slot = ResultSlot();
    result.temporary = true;
    Release(left);
    // For a square root, right is a copy of left; releasing it too would put the slot on the free
    // list twice and give it to two results.
    if (operands == 2)
        Release(right);
    // The operand computed by the instruction just emitted is read by this
    // operation alone: one instruction does both.
    if (operands == 2 && Fuse(code, result.slot, right, left, false))
        return true;
    // The left operand's instruction is the last one only if the right operand emitted none, as in
    // (a+b)*c with c an input.
    if (Fuse(code, result.slot, left, right, true))
        return true;
    m_code.push_back(Instruction{SingleStep(code), result.slot, left.slot, right.slot, left.slot, code, code,
                                 false, true});
    return true;
}

// Merges an operation into the last instruction if that one computed its operand. An instruction
// takes one merge: a*b+c becomes a single fused step, and in a*b+c+d the second addition gets an
// instruction of its own. The operand's former slot is then no longer written, and the combined
// result goes to target.
bool EquationProgram::Fuse(Code code, std::uint32_t target, const Operand& operand, const Operand& other,
                           bool resultOnLeft)
{
    if (m_code.empty() || !operand.temporary)
        return false;
    Instruction& last = m_code.back();
    if (last.fused || last.target != operand.slot)
        return false;
    last.step = FusedStep(last.inner, code, resultOnLeft);
    last.target = target;
    // sqrt reads no other operand: any slot will do.
    last.other = code == SquareRoot ? operand.slot : other.slot;
    last.outer = code;
    last.fused = true;
    last.resultOnLeft = resultOnLeft;
    return true;
}

// Needs a successful Compile before it. y is computed even when an input has no value, so the
// caller must look at the return value; x keeps its old content when no input carries time.
bool EquationProgram::Run(double& x, double& y)
{
    double* const bank = m_slots.data();
    bool hasValue = true;
    const size_t inputs = m_inputs.size();
    for (size_t i = 0; i < inputs; ++i) {
        const NorvaMeasurementMacro* input = m_inputs[i];
        bank[i] = input->GetY();
        // The single & makes every input answer without a branch; with no inputs the result counts
        // as having a value.
        hasValue = hasValue & input->HasValue();
    }
    const Instruction* const end = m_code.data() + m_code.size();
    for (const Instruction* at = m_code.data(); at != end; ++at)
        at->step(bank, *at);
    if (m_timeSource)
        x = m_timeSource->GetX();
    y = bank[m_result];
    return hasValue;
}

namespace {

// One operation over a chunk of a block's rows, which never overlap (the
// operands may be one row).
template <class Op>
void Lanes(double* __restrict out, const double* __restrict left, const double* __restrict right,
           qint64 count, Op op)
{
    // The __restrict promise lets the compiler handle several elements at once, so out must not be
    // a row that is also read here.
    for (qint64 k = 0; k < count; ++k)
        out[k] = op(left[k], right[k]);
}

} // namespace

void EquationProgram::RunLanes(Code code, double* out, const double* left, const double* right, qint64 count)
{
    // The operation is chosen once per call, outside the loop over the values.
    switch (code) {
    case Add:
        Lanes(out, left, right, count, [](double a, double b) { return a + b; });
        break;
    case Subtract:
        Lanes(out, left, right, count, [](double a, double b) { return a - b; });
        break;
    case Multiply:
        Lanes(out, left, right, count, [](double a, double b) { return a * b; });
        break;
    case Divide:
        Lanes(out, left, right, count, [](double a, double b) { return a / b; });
        break;
    case Power:
        Lanes(out, left, right, count, [](double a, double b) { return std::pow(a, b); });
        break;
    case Mod:
        Lanes(out, left, right, count, [](double a, double b) { return std::fmod(a, b); });
        break;
    case SquareRoot:
        Lanes(out, left, right, count, [](double a, double) { return std::sqrt(a); });
        break;
    }
}

// Applies the instructions to a chunk of records at a time. All inputs are checked before anything
// is written, so false leaves the output arrays untouched. The arrays must have room for all the
// records; zero records succeed and write nothing.
bool EquationProgram::RunBlock(qint64 records, double* x, double* y, char* hasValue)
{
    if (!m_compiled || records < 0)
        return false;
    for (const NorvaMeasurementMacro* input : m_inputs) {
        if (!input->KeepsColumnFor(records))
            return false;
    }
    const size_t rows = m_slots.size();
    if (m_bank.size() != rows * size_t(kChunk)) {
        // The numbers' rows once; the inputs' and results' rows every chunk.
        m_bank.assign(rows * size_t(kChunk), 0.0);
        // No instruction targets a constant's slot, so these rows stay valid across chunks and
        // calls. Result rows are filled too, but get overwritten before they are read.
        for (size_t slot = m_inputs.size(); slot < rows; ++slot)
            std::fill_n(m_bank.data() + slot * size_t(kChunk), kChunk, m_slots[slot]);
        m_scratch.assign(size_t(kChunk), 0.0);
    }
    double* const bank = m_bank.data();
    double* const scratch = m_scratch.data();
    const auto row = [bank](std::uint32_t slot) { return bank + size_t(slot) * size_t(kChunk); };
    for (qint64 begin = 0; begin < records; begin += kChunk) {
        // The last chunk may be shorter: kChunk + 10 records take a full pass and one of 10.
        const qint64 count = std::min(kChunk, records - begin);
        char* const has = hasValue + begin;
        std::fill_n(has, count, char(1));
        for (size_t i = 0; i < m_inputs.size(); ++i) {
            const NorvaMeasurementMacro* input = m_inputs[i];
            std::memcpy(row(std::uint32_t(i)), input->GetColumnY() + begin, size_t(count) * sizeof(double));
            const char* inputHas = input->GetColumnHasValue() + begin;
            // A record counts as having a value only if every input has one there; any nonzero
            // flag is reduced to 1.
            for (qint64 k = 0; k < count; ++k)
                has[k] = char(has[k] & char(inputHas[k] != 0));
        }
        for (const Instruction& instruction : m_code) {
            double* const out = row(instruction.target);
            if (!instruction.fused) {
                RunLanes(instruction.inner, out, row(instruction.left), row(instruction.right), count);
                continue;
            }
            // The inner result needs a row of its own: the inner operands were released before the
            // target was picked, so the target may be one of the rows being read.
            RunLanes(instruction.inner, scratch, row(instruction.left), row(instruction.right), count);
            if (instruction.resultOnLeft)
                RunLanes(instruction.outer, out, scratch, row(instruction.other), count);
            else
                RunLanes(instruction.outer, out, row(instruction.other), scratch, count);
        }
        std::memcpy(y + begin, row(m_result), size_t(count) * sizeof(double));
        // Time is copied straight from the column of the input that stamps the result; without
        // such an input x is left as it was.
        if (m_timeSource)
            std::memcpy(x + begin, m_timeSource->GetColumnX() + begin, size_t(count) * sizeof(double));
    }
    return true;
}
