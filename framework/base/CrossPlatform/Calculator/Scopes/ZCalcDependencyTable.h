#pragma once

// A snapshot of who depends on whom among the symbols of one table: for each
// symbol with a dependency chain, its direct and indirect dependencies and
// whether it depends on itself. The scopes build one when a named result
// changes, goes away or is defined again, to find the lines that use it and to
// refuse a definition that would make a name depend on itself.
//
// The walk that fills an entry visits every symbol at most once, so cycles
// among other symbols end it. The table points at symbols it does not own; it
// is meant to live no longer than the change it serves. GUI thread.

#include "Calculator/Scopes/ZCalcDependencyEntry.h"
#include "Calculator/Tree/CalcPointerList.h"

#include <QHash>
#include <memory>
#include <vector>

struct CalcSymbol;
class CalcSymbolTable;

class ZCalcDependencyTable
{
public:
    ZCalcDependencyTable() = default;
    // The entries of every symbol of the table, in the table's iteration order;
    // with skipCyclic a symbol that depends on itself gets no entry.
    ZCalcDependencyTable(CalcSymbolTable& symbols, bool skipCyclic);
    // Only the entries that can use any of the given symbols, directly or
    // through other symbols, still in the table's iteration order. Every
    // question about those symbols (DependsOn, HasDependents, the collections,
    // DependsOnAny over keys among the dependents) gets the answer the full
    // table gives; the cost follows the dependents' walks, not every symbol's.
    ZCalcDependencyTable(CalcSymbolTable& symbols, const CalcPointerList<CalcSymbol>& used, bool skipCyclic);
    ZCalcDependencyTable(const ZCalcDependencyTable&) = delete;
    ZCalcDependencyTable& operator=(const ZCalcDependencyTable&) = delete;

    // Adds the entry of one symbol: nothing for a function, a symbol without a
    // dependency chain or one already entered, nor for a cyclic one with
    // skipCyclic. Whether an entry was added.
    bool AddSymbol(CalcSymbol* symbol, bool skipCyclic);
    void Clear();

    // Whether the symbol has an entry; with mark the entry is marked.
    bool Find(const CalcSymbol* symbol, bool mark);
    int Count() const { return int(m_entries.size()); }
    // Null out of range.
    CalcSymbol* SymbolAt(int index) const;
    // False out of range.
    bool IsMarked(int index) const;
    // Null out of range.
    const ZCalcDependencyEntry* EntryAt(int index) const;
    // The entry's position; -1 without one.
    int IndexOf(const CalcSymbol* symbol) const { return m_index.value(symbol, -1); }

    // Whether the entry at the index uses the symbol: directly (other := the
    // entry uses further symbols directly) or, when it has direct dependencies
    // at all, indirectly (other := true). False out of range.
    bool DependsOn(int index, const CalcSymbol* symbol, bool& other) const;
    // Whether the entry uses any of the symbols. partial := the entry uses
    // symbols directly that are not among them. Direct uses count first; only
    // without any is the indirect list asked.
    bool DependsOnAny(int index, const CalcPointerList<CalcSymbol>& symbols, bool& partial) const;
    // DependsOnAny for the entry of the key symbol; false without one.
    bool DependsOnAnyOf(const CalcSymbol* key, const CalcPointerList<CalcSymbol>& symbols,
                        bool& partial) const;
    // Whether any entry uses the symbol, directly or indirectly.
    bool HasDependents(const CalcSymbol* symbol) const;

    // The symbols whose entries use the symbol, in table order: those that use
    // it alone (directly, with no other direct use) go to the front of the list
    // and are counted; the others are appended. Whether any entry qualified.
    bool CollectDependents(const CalcSymbol* symbol, CalcPointerList<CalcSymbol>& list, int& count) const;
    // For each key in order whose entry uses any of the symbols: the key goes
    // to the front of the list and is counted when all its direct uses are
    // among them, else it is appended. Whether any key qualified.
    bool CollectDependentsOf(const CalcPointerList<CalcSymbol>& symbols,
                             const CalcPointerList<CalcSymbol>& keys, CalcPointerList<CalcSymbol>& list,
                             int& count) const;

private:
    std::vector<std::unique_ptr<ZCalcDependencyEntry>> m_entries;
    QHash<const CalcSymbol*, int> m_index;
};
