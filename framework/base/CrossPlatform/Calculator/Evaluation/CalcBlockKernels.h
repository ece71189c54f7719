#pragma once

// The loops of the evaluation over blocks of rows: each computes the value of
// one kind of node for every row of a block from the values of its inputs,
// exactly as CalcNodeOperations computes it for one row. Where the inputs are
// plain (every flags word exactly Real) a loop runs over the doubles alone,
// wherever that gives the same values; otherwise each row goes through
// CalcNodeOperations. A row whose value is missing (a column function gave
// no point for it) carries kMissing in its flags word and makes the rows that
// use it missing, as in the walk over one row.

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Numerics/WideLoops.h"

#include <QtGlobal>
#include <cstdint>

// The loops over plain values are built for the baseline instruction set and
// again for AVX2 (Foundation/WideLoops.h).
#define CALC_WIDE_LOOPS KINETRA_WIDE_LOOPS
#define CALC_INLINE KINETRA_LOOP_INLINE

namespace CalcBlockKernels {

// A missing row's mark, in a bit that the flags a node keeps never use.
constexpr uint32_t kMissing = 0x80000000u;

// An input of a loop: an array of values per row, or one value for the whole
// block; the flags words are an array only when some row's flags are not
// exactly Real (plain).
struct View
{
    const double* values = nullptr;
    const uint32_t* flags = nullptr;
    double value = 0.0;
    uint32_t flag = ZDataValue::Real;
    bool plain = true;
    double V(int i) const { return values ? values[i] : value; }
    uint32_t F(int i) const { return flags ? flags[i] : flag; }
};

// Where a loop writes its rows.
struct Output
{
    double* values;
    uint32_t* flags;
};

// Each loop writes count rows and answers whether they are all plain: then it
// may have left their flags words unwritten.

// Whether every flags word is exactly Real.
bool AllReal(const uint32_t* flags, int count);
// Row numbers as the independent values of rows without a column: firstRow + 1
// onwards.
void RowNumbers(double* out, int firstRow, int count);

// The running mean of plain values: for each row the sum of the values up to
// it added one after the other onto sum, divided by counted plus the rows up
// to it (whole numbers); sum and counted move on past the rows. The sums are
// the same chain of additions as one row at a time; the divisions, which
// depend on no later sum, run several at once beside it.
void RunningMeans(const double* in, double* out, int count, double& sum, double& counted);

// A second step on each value of an operator, computed in the operator's loop:
// the operand of a unary minus, of bars or of the function abs, or one side of
// another arithmetic operator whose other side is plain (otherFirst: the other
// side is the left one): its rows (values) or one value for the block
// (constant).
enum class Then : quint8
{
    Negate,
    Absolute,
    AbsoluteCall, // abs(): its values are plain only without NaN among them
    Add,
    Subtract,
    Multiply,
    Divide
};
struct Step
{
    Then then = Then::Negate;
    bool otherFirst = false;
    const double* values = nullptr;
    double constant = 0.0;
};

// An arithmetic operator (Add, Subtract, Multiply, ImplicitMultiply, Divide)
// over plain operands followed by a step on its values, in one loop: the
// values the two loops give one after the other, all plain. False, with out
// not to be used, when the two must run apart: another operator, or a NaN
// where abs() makes an empty value of it.
bool OperatorThen(qint32 type, const View& a, const View& b, const Step& step, double* out, int count);

// Operators (Add ... LessEqual node types).
bool Operator(qint32 type, const View& a, const View& b, const Output& out, int count);
// Unary minus and bars (other prefix kinds pass their value and need no loop).
bool Prefix(qint32 type, const View& a, const Output& out, int count);
// Built-in functions of one argument, of two, as CalcNodeOperations calls them.
bool CallOne(qint32 id, bool degrees, bool switchArgument, const View& a, const Output& out, int count);
bool CallTwo(qint32 id, bool hasSecond, const View& a, const View& b, const Output& out, int count);
// The second value, missing where the first is (argument lists, sequences).
bool Pair(const View& a, const View& b, const Output& out, int count);
// A branch: the condition's value where it is missing or (without else) false,
// else the side it takes; taken gets per row 0 (no side), 1 (then) or 2 (else).
bool Select(bool withElse, const View& condition, const View& then, const View& otherwise, quint8* taken,
            const Output& out, int count);

} // namespace CalcBlockKernels
