#pragma once

// What a scope does for the symbols that read a symbol of its own: brings
// every dependent line up to date after the symbol changed (in an order where
// each one comes after what it reads, as far as cycles allow), marks them
// when the symbol goes undefined, and sweeps away the undefined symbols
// nothing reads any more together with their pending assignments.
//
// Made for one operation on the scope; GUI thread.

#include "Calculator/Scopes/ZCalcScopeContainer.h"

class ZCalcScopeDependents
{
public:
    // Line indices by root node, made once for an operation that looks up the
    // defining lines of many symbols.
    struct LineRoots
    {
        std::vector<std::pair<const CalcNode*, int>> roots; // sorted by node
        bool made = false;
    };

    explicit ZCalcScopeDependents(ZCalcScopeContainer& container) : m_container(container) {}

    // Reasons: 1 a new value, 2 defined again, 3 placed on a line, 4 its
    // class of result changed, 5 redefined in another scope. Every line that
    // reads the symbol is checked again and marked when its result changed;
    // a constant's new value (1, 2) only recomputes its readers' values. The
    // changes are raised.
    void PropagateChange(CalcSymbol* symbol, int reason, ZCalcParserLib::ICalculationTransactionInfo* info);
    // The symbol is undefined and its dependents marked; its chain is freed.
    void Undefine(CalcSymbol* symbol, ZCalcParserLib::ICalculationTransactionInfo* info);
    void NotifyDependents(CalcSymbol* symbol, ZCalcParserLib::ICalculationTransactionInfo* info);
    // Removes each undefined symbol of the list that nothing reads, with its
    // pending assignment's line.
    void SweepOrphans(const CalcPointerList<CalcSymbol>& symbols,
                      ZCalcParserLib::ICalculationTransactionInfo* info);
    // No source symbol keeps pointing at the scope symbol.
    void ForgetPartner(CalcSymbol* symbol);
    // The line that defines the symbol by assignment, through the roots when
    // they still hold (a line may have changed since they were made).
    int FindDefiningLine(const CalcSymbol* symbol, LineRoots& roots) const;

private:
    void UpdateDependent(CalcSymbol* dependent, CalcSymbol* source, int reason,
                         ZCalcParserLib::ICalculationTransactionInfo* info, LineRoots& roots);

    ZCalcScopeContainer& m_container;
};
