#pragma once

// How the block program sees one node of an expression tree: the children an
// evaluation of the node goes on to (read through argument lists, branch
// pairs and call records), whether the node can be computed over blocks at
// all, and the bits of a node that tell whether the tree is still the one
// compiled. Pure functions over nodes; no state.

#include "DataStore/Values/ZDataValue.h"

#include <QtGlobal>

struct CalcNode;
union CalcNodeSlot;

class CalcBlockNodes
{
public:
    // The function id of random().
    static constexpr qint32 kRandomId = 53;

    // The children of one node (three at most).
    struct ChildList
    {
        CalcNode* node[3] = {nullptr, nullptr, nullptr};
        int count = 0;
        void Add(CalcNode* child) { node[count++] = child; }
    };

    static bool IsBinaryOperator(qint32 type);
    static bool IsBranch(qint32 type);
    static quint64 Bits(double value);
    static quint64 SlotBits(const CalcNodeSlot& slot);
    // The children an evaluation of the node evaluates, in order (null for an
    // argument position left empty); false when the node cannot be computed
    // over blocks: it ends or changes the evaluation of its row, or is
    // malformed.
    static bool ChildrenOf(CalcNode* node, ChildList& children);
    // The constant an empty argument position stands for: an empty value for
    // a function's argument, real 0 in a list.
    static ZDataValue EmptyPosition(const CalcNode* parent);
    // Whether the children an evaluation goes on to are read through
    // something other than the node's own kind, state and slots.
    static bool HasIndirectChildren(const CalcNode* node);
    // What a node's symbol or call record stands for: the symbol's kind and
    // function, the record's transform.
    static quint64 MeaningOf(const CalcNode* node);
};
