#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class NorvaMacroOperation;
class NorvaMeasurementMacro;

// An equation of arithmetic alone (numbers, bound inputs, + - * / ^ % and
// sqrt) compiled from its operation tree into a flat list of three-address
// instructions over an array of slots: the inputs' values, the numbers and
// the operations' results. It computes the pair the tree would (the same
// operations on the same operands in the same order, so the same bits; x
// from the last time-carrying input in the text's order; a value only when
// every input has one) with one dispatch per operation and none per operand.
// Parts of the tree that read no input are computed once, here, by the very
// operations the tree would run each step. A block of records runs one
// instruction at a time over every record, from the columns the inputs keep
// for the block. Poll thread.
class EquationProgram
{
public:
    EquationProgram() = default;
    EquationProgram(const EquationProgram&) = delete;
    EquationProgram& operator=(const EquationProgram&) = delete;

    // Replaces the program by root's; false, leaving the program empty, when
    // the tree holds an operation it has no instruction for, an unbound input
    // or a missing operand.
    bool Compile(const NorvaMacroOperation& root);
    void Clear();
    bool IsEmpty() const { return !m_compiled; }

    // How many instructions run each step (the operations that read an input).
    int GetInstructionCount() const { return int(m_code.size()); }
    // How many slots a step uses: inputs, distinct numbers and results held
    // at once.
    int GetSlotCount() const { return int(m_slots.size()); }

    // One step over the inputs' current pairs: y is the equation's value and
    // x, the current time on entry, becomes the time of the last
    // time-carrying input. True when every input has a value; y is computed
    // either way.
    bool Run(double& x, double& y);
    // The steps of records 0 .. records - 1 of the block being decoded, from
    // the columns the inputs keep for it: as Run for each record, with x[k]
    // holding record k's time on entry, y[k] and hasValue[k] written for every
    // record. False, with nothing written, when an input keeps no column of
    // that length.
    bool RunBlock(qint64 records, double* x, double* y, char* hasValue);

private:
    enum Code : std::uint8_t
    {
        Add,
        Subtract,
        Multiply,
        Divide,
        Power,
        Mod,
        SquareRoot
    };
    static constexpr int kCodes = 7;
    struct Instruction;
    // What runs one instruction of a step, over the slots.
    using Step = void (*)(double* bank, const Instruction& instruction);
    // bank[target] = bank[left] <inner> bank[right] (sqrt reads left alone)
    // or, fused with the operation that reads that result next:
    // bank[target] = result <outer> bank[other], or bank[other] <outer>
    // result when the result is the outer operation's right operand. The
    // target is never other; it may be left or right.
    struct Instruction
    {
        Step step;
        std::uint32_t target;
        std::uint32_t left;
        std::uint32_t right;
        std::uint32_t other;
        Code inner;
        Code outer;
        bool fused;
        bool resultOnLeft;
    };
    // Where a subtree's value is.
    struct Operand
    {
        std::uint32_t slot = 0;
        bool constant = false;
        // A result slot that is free again once read.
        bool temporary = false;
    };

    // Emits node's subtree; false when it cannot be compiled.
    bool Emit(const NorvaMacroOperation& node, Operand& result);
    std::uint32_t ConstantSlot(double value);
    std::uint32_t ResultSlot();
    void Release(const Operand& operand);
    // Fuses the instruction just emitted, whose result is operand, into the
    // operation code that reads it; false when it cannot be.
    bool Fuse(Code code, std::uint32_t target, const Operand& operand, const Operand& other,
              bool resultOnLeft);
    static double Apply(Code code, double left, double right);
    // out[k] = left[k] <code> right[k] over count records; out is neither
    // operand.
    static void RunLanes(Code code, double* out, const double* left, const double* right, qint64 count);
    static Step SingleStep(Code code);
    static Step FusedStep(Code inner, Code outer, bool resultOnLeft);
    template <Code C> static void RunSingle(double* bank, const Instruction& instruction);
    template <Code Inner, Code Outer, bool ResultOnLeft>
    static void RunFused(double* bank, const Instruction& instruction);
    template <std::size_t... I> static std::array<Step, sizeof...(I)> FusedSteps(std::index_sequence<I...>);

    bool m_compiled = false;
    std::vector<Instruction> m_code;
    // Slots 0 .. inputs - 1 hold the inputs' values of the step.
    std::vector<double> m_slots;
    std::vector<const NorvaMeasurementMacro*> m_inputs;
    // The input whose time stamps the result; null keeps the step's time.
    const NorvaMeasurementMacro* m_timeSource = nullptr;
    std::uint32_t m_result = 0;
    // While compiling: the slot of each number (by its bits) and the result
    // slots free for reuse.
    std::unordered_map<std::uint64_t, std::uint32_t> m_constantSlots;
    std::vector<std::uint32_t> m_freeSlots;
    // A block runs in chunks of kChunk records: one row of the bank per slot,
    // the numbers' rows filled once.
    static constexpr qint64 kChunk = 256;
    std::vector<double> m_bank;
    // The block's row of a fused instruction's first result.
    std::vector<double> m_scratch;
};
