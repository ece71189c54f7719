#pragma once

// The instructions of a block program (ZCalcBlockProgram): each computes the
// value of one node for every row of a block into an array, from operands
// that are arrays of earlier instructions or one value for the whole block.

#include <QtGlobal>

#include <cstdint>

struct CalcNode;
struct CalcSymbol;
class ZCalcTransformCall;

enum class CalcBlockOp : quint8
{
    ReadColumn,
    Operator,
    Prefix,
    CallOne,
    CallTwo,
    Pair,
    Select,
    Transform,
    Random
};

// An input of an instruction: a value computed per row (its instruction,
// later its array), or one value for the whole block (a constant, or a
// variable's value read at the block's start).
struct CalcBlockOperand
{
    int reg = -1;
    const CalcSymbol* symbol = nullptr;
    double value = 0.0;
    uint32_t flags = 0;
    bool IsRows() const { return reg >= 0; }
};

struct CalcBlockInstruction
{
    CalcBlockOp op = CalcBlockOp::Operator;
    qint32 code = 0;   // node type or function id
    bool flag = false; // a call's second argument or switch argument; a transform's second argument
    CalcBlockOperand a;
    CalcBlockOperand b;
    CalcBlockOperand c;
    int out = -1;
    CalcNode* node = nullptr;                // the column reference or branch
    ZCalcTransformCall* transform = nullptr; // the call record of a column function
    int branch = -1;                         // a branch's index into the taken-side masks
    // A column function whose rows an earlier call computes (same
    // function, settings and argument): that call's record. Its value is
    // the leader's (operand c); it only takes over the leader's state.
    ZCalcTransformCall* leader = nullptr;
    // An arithmetic operator whose only use is the next instruction, a
    // step on its values (CalcBlockKernels::OperatorThen): where its
    // operands are plain both run as one loop, the next one skipped.
    bool fuses = false;
};
