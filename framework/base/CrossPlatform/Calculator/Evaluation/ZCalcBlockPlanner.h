#pragma once

// Plans a block program's instruction list (instruction k's value numbered k,
// the operands naming the values they read): which earlier column function a
// call can follow instead of computing its rows again, which arithmetic
// operators run in one loop with the step after them, and which array each
// value takes once the list is emitted, an array being given back after the
// value's last use and never shared by an instruction and its own inputs.
//
// Works on the program's own list; used by one thread at a time.

#include "Calculator/Evaluation/CalcBlockInstruction.h"
#include "Calculator/Evaluation/CalcBlockKernels.h"

#include <vector>

class ZCalcBlockPlanner
{
public:
    ZCalcBlockPlanner(std::vector<CalcBlockInstruction>& instructions, CalcBlockOperand& result)
        : m_instructions(instructions), m_result(result)
    {
    }

    // The earlier column function (its instruction) whose rows the call can
    // take over, or -1: a call of one argument computed per row, whose
    // transform keeps x and shares its points with the other's.
    int LeaderOf(const CalcBlockInstruction& instruction) const;
    // Marks the operators that run in one loop with their use (fuses): an
    // arithmetic operator whose value only the next instruction reads, as a
    // step. Pairs only: a step is not fused with the instruction after it.
    void FuseSteps();
    // Gives each value an array and renumbers the operands (the result too)
    // to arrays: the number of arrays, or -1 when more than limit are needed
    // (the result then keeps its value number).
    int AllocateRegisters(int limit);

    // The step next is on value (the operator before it), or false.
    static bool StepOf(const CalcBlockInstruction& next, int value, CalcBlockKernels::Step& step);

private:
    std::vector<CalcBlockInstruction>& m_instructions;
    CalcBlockOperand& m_result;
};
