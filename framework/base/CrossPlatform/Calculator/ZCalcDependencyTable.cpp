/*
 * Records for each added symbol which symbols it uses directly and which it reaches through
 * others, so that dependents can be found without walking the definitions again. AddSymbol
 * computes both lists once, and the queries only read them, so a later change to a symbol's
 * dependencies shows only after the table is cleared and filled again. m_index holds the position
 * of each symbol's entry in m_entries, and the two must change together.
 */
#include "Calculator/ZCalcDependencyTable.h"

#include "Calculator/CalcNode.h"
#include "Calculator/CalcSymbol.h"
#include "Calculator/CalcSymbolTable.h"

namespace {

// The symbols a walk goes on to from a symbol: the dependencies of a symbol
// defined by an assignment, else the paired symbol of a data source. Each
// reaches the sink once at most (the sink refuses what the entry holds).
template <typename Sink> void ForEachNext(const CalcSymbol* symbol, Sink sink)
{
    // The definition decides first: a symbol with an assignment goes on to its dependencies and
    // never to its twin, even in scope 4.
    if (symbol->definition && symbol->definition->type == CalcNodeType::Assignment) {
        for (const CalcSymbolCell* cell = symbol->dependencies; cell; cell = cell->next)
            sink(cell->symbol);
    } else if (symbol->scope == 4 && symbol->twin) {
        sink(symbol->twin);
    }
}

} // namespace

ZCalcDependencyTable::ZCalcDependencyTable(CalcSymbolTable& symbols, bool skipCyclic)
{
    // Next continues from the symbol it returned last, so the symbol table must not change during
    // this loop.
    for (CalcSymbol* symbol = symbols.Next(nullptr); symbol; symbol = symbols.Next(symbol))
        AddSymbol(symbol, skipCyclic);
}

bool ZCalcDependencyTable::AddSymbol(CalcSymbol* symbol, bool skipCyclic)
{
    // Functions and symbols without dependencies get no entry, though they can still appear in the
    // lists of other entries. A symbol that is already present is refused, and its entry is not
    // refreshed.
    if (symbol == nullptr || symbol->kind == CalcSymbolKind::BuiltinFunction ||
        symbol->kind == CalcSymbolKind::UserFunction || symbol->dependencies == nullptr ||
        m_index.contains(symbol))
        return false;

    auto entry = std::make_unique<ZCalcDependencyEntry>();
    entry->symbol = symbol;
    for (const CalcSymbolCell* cell = symbol->dependencies; cell; cell = cell->next)
        entry->direct.Append(cell->symbol);

    const auto extend = [&entry](CalcSymbol* next) {
        // Keeps the two lists apart. With a = b + c and b = c, the entry of a has b and c as
        // direct and nothing as indirect.
        if (next && !entry->direct.Contains(next))
            entry->indirect.Append(next);
    };
    for (const CalcSymbol* used : entry->direct) {
        // A symbol that uses itself, as in x = x + 1, is cyclic at once. The walk ends here, so
        // the indirect list of a cyclic entry holds only what was reached until then.
        if (used == symbol) {
            entry->cyclic = true;
            break;
        }
        ForEachNext(used, extend);
    }
    // The indirect list grows while it is walked; every symbol enters it once.
    for (int i = 0; !entry->cyclic && i < entry->indirect.Count(); ++i) {
        const CalcSymbol* reached = entry->indirect.At(i);
        // With a = b, b = c and c = a, the entry of a starts from b, which brings in c, which
        // brings in a, and the cycle is found here. A cycle that does not pass through a just
        // stops adding symbols.
        if (reached == symbol) {
            entry->cyclic = true;
            break;
        }
        ForEachNext(reached, extend);
    }

    if (entry->cyclic && skipCyclic)
        return false;
    // The size before the push is the position the entry is about to get. Taking out a single
    // entry later would make the positions after it wrong.
    m_index.insert(symbol, int(m_entries.size()));
    m_entries.push_back(std::move(entry));
    return true;
}

void ZCalcDependencyTable::Clear()
{
    m_entries.clear();
    m_index.clear();
}

bool ZCalcDependencyTable::Find(const CalcSymbol* symbol, bool mark)
{
    const int index = IndexOf(symbol);
    if (index < 0)
        return false;
    // Marking goes one way: a later lookup without mark leaves the flag set.
    if (mark)
        m_entries[std::size_t(index)]->marked = true;
    return true;
}

CalcSymbol* ZCalcDependencyTable::SymbolAt(int index) const
{
    const ZCalcDependencyEntry* entry = EntryAt(index);
    return entry ? entry->symbol : nullptr;
}

bool ZCalcDependencyTable::IsMarked(int index) const
{
    const ZCalcDependencyEntry* entry = EntryAt(index);
    return entry && entry->marked;
}

const ZCalcDependencyEntry* ZCalcDependencyTable::EntryAt(int index) const
{
    return index >= 0 && index < Count() ? m_entries[std::size_t(index)].get() : nullptr;
}

bool ZCalcDependencyTable::DependsOn(int index, const CalcSymbol* symbol, bool& other) const
{
    const ZCalcDependencyEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return false;
    // The flag other tells whether the entry also depends on something else: for z = x + y asked
    // about x it is true, for z = x false. An indirect match sets it, since a different symbol
    // lies in between. When the result is false, other keeps the caller's value.
    if (entry->direct.Contains(symbol)) {
        other = entry->direct.Count() > 1;
        return true;
    }
    if (!entry->direct.IsEmpty() && entry->indirect.Contains(symbol)) {
        other = true;
        return true;
    }
    return false;
}

bool ZCalcDependencyTable::DependsOnAny(int index, const CalcPointerList<CalcSymbol>& symbols,
                                        bool& partial) const
{
    const ZCalcDependencyEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return false;
    int count = 0;
    for (const CalcSymbol* symbol : symbols) {
        if (entry->direct.Contains(symbol))
            ++count;
    }
    // Only direct dependencies count here. Direct a and b asked about a alone gives 1 < 2, so
    // partial is true; asked about both it is false. It is written even when the result turns out
    // false.
    partial = count < entry->direct.Count();
    if (count > 0)
        return true;
    for (const CalcSymbol* symbol : symbols) {
        if (entry->indirect.Contains(symbol))
            return true;
    }
    return false;
}

bool ZCalcDependencyTable::DependsOnAnyOf(const CalcSymbol* key, const CalcPointerList<CalcSymbol>& symbols,
                                          bool& partial) const
{
    const int index = IndexOf(key);
    return index >= 0 && DependsOnAny(index, symbols, partial);
}

bool ZCalcDependencyTable::HasDependents(const CalcSymbol* symbol) const
{
    bool other = false;
    for (int i = 0; i < Count(); ++i) {
        if (DependsOn(i, symbol, other))
            return true;
    }
    return false;
}

bool ZCalcDependencyTable::CollectDependents(const CalcSymbol* symbol, CalcPointerList<CalcSymbol>& list,
                                             int& count) const
{
    bool any = false;
    for (int i = 0; i < Count(); ++i) {
        bool other = false;
        if (!DependsOn(i, symbol, other))
            continue;
        any = true;
        // Symbols that depend on nothing else go to the front and are counted, the others go to
        // the back. Starting from an empty list and a count of 0, the first count symbols are
        // those that need only this one. The count is added to, not reset.
        if (other) {
            list.Append(m_entries[std::size_t(i)]->symbol);
        } else if (list.Prepend(m_entries[std::size_t(i)]->symbol)) {
            ++count;
        }
    }
    return any;
}

bool ZCalcDependencyTable::CollectDependentsOf(const CalcPointerList<CalcSymbol>& symbols,
                                               const CalcPointerList<CalcSymbol>& keys,
                                               CalcPointerList<CalcSymbol>& list, int& count) const
{
    bool any = false;
    for (CalcSymbol* key : keys) {
        bool partial = false;
        if (!DependsOnAnyOf(key, symbols, partial))
            continue;
        any = true;
        // The same split into front and back as in CollectDependents, but judged against the whole
        // set of symbols and only for the given keys. A key without an entry is skipped.
        if (partial) {
            list.Append(key);
        } else if (list.Prepend(key)) {
            ++count;
        }
    }
    return any;
}
