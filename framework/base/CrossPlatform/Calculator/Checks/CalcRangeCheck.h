#pragma once

#include <QtGlobal>

struct CalcNode;
class CalcSemanticCheck;

// The semantic check of ranges. A value range "low .. high" needs a value
// for each bound (numbers, infinities, constants, their products and
// quotients), both in degrees or neither. A model range "{low .. high;
// count}" is continuous without a count (unbounded with an infinite bound);
// a count is a whole number of at least 1 (a literal, or a constant's
// value), or, written with a sign, a step towards the other bound (an
// infinite high bound then makes the range unbounded). What it finds goes
// into the checker's status and flags; each check answers the node's class
// (0, or CalcValueState::Invalid). GUI thread.
class CalcRangeCheck
{
public:
    explicit CalcRangeCheck(CalcSemanticCheck& check) : m_check(check) {}

    qint8 CheckValueRange(CalcNode* node);
    qint8 CheckModelRange(CalcNode* node);

private:
    // The value of a range bound or count.
    struct Bound
    {
        bool ok = false;
        double value = 0.0;
        bool degrees = false;
    };

    qint8 CheckBounds(CalcNode* node, Bound& low, Bound& high);
    Bound BoundValue(const CalcNode* node, bool countPass, int depth);

    CalcSemanticCheck& m_check;
    // A bound or count read a symbol's value.
    bool m_symbolRead = false;
    // The bounds are in degrees.
    bool m_rangeDegrees = false;
};
