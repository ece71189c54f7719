#pragma once

// One symbol of a dependency table: the symbols its definition uses, those it
// reaches through them, and whether it reaches itself.

#include "Calculator/Tree/CalcPointerList.h"

struct CalcSymbol;

struct ZCalcDependencyEntry
{
    CalcSymbol* symbol = nullptr; // not owned
    // The symbols of the symbol's dependency chain, in chain order.
    CalcPointerList<CalcSymbol> direct;
    // The symbols reached through the direct ones and not among them, in the
    // order the walk met them.
    CalcPointerList<CalcSymbol> indirect;
    bool marked = false;
    bool cyclic = false;
};
