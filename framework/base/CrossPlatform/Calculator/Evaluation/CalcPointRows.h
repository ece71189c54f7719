#pragma once

// Consecutive points as parallel arrays: the form in which the evaluator hands
// a block of rows to a transform at once. Input: the values and flags words of
// each point's x and y, and of the rows' independent values t (the x of the
// evaluation, which a transform that uses independent values is given besides
// its input). A null flags array stands for flags words that are all exactly
// Real. Output: x, y and a code per point; what the transform says of them
// (CalcPointRowsResult) tells which arrays it left unwritten.

#include <QtGlobal>
#include <cstdint>

struct CalcPointRows
{
    const double* x = nullptr;
    const uint32_t* xFlags = nullptr;
    const double* y = nullptr;
    const uint32_t* yFlags = nullptr;
    const double* t = nullptr;
    const uint32_t* tFlags = nullptr;

    // The same rows from the i-th on.
    CalcPointRows From(int i) const
    {
        const auto at = [i](auto* array) { return array ? array + i : array; };
        return {at(x), at(xFlags), at(y), at(yFlags), at(t), at(tFlags)};
    }
};

struct CalcPointRowsOutput
{
    double* x = nullptr;
    uint32_t* xFlags = nullptr;
    double* y = nullptr;
    uint32_t* yFlags = nullptr;
    quint8* codes = nullptr;

    CalcPointRowsOutput From(int i) const { return {x + i, xFlags + i, y + i, yFlags + i, codes + i}; }
};

// Bits of what a transform answers for a block of points.
namespace CalcPointRowsResult {
enum Value : int
{
    AllPoints = 1, // every code is 0 (the codes were not written)
    SameX = 2,     // every output x is its input x (x and its flags were not written)
    PlainY = 4     // the y of every point has flags exactly Real (its flags were not written)
};
} // namespace CalcPointRowsResult
