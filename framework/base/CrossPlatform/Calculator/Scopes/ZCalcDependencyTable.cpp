/*
 * Each entry is filled by a forward walk from one symbol through its dependency chain, and the
 * questions are then answered from the two lists of the entry without walking again. The table can
 * be built over all symbols, or over a given set of used symbols, where a backward search first
 * picks the symbols worth an entry. Entries sit in a vector in the order they were added, and a
 * hash gives the position of each symbol; both must change together. The answers reflect the
 * symbols as they were when the entries were added.
 */
#include "Calculator/Scopes/ZCalcDependencyTable.h"

#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/CalcSymbolTable.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The symbols a walk goes on to from a symbol: the dependencies of a symbol
// defined by an assignment, else the paired symbol of a data source. Each
// reaches the sink once at most (the sink refuses what the entry holds).
template <typename Sink> void ForEachNext(const CalcSymbol* symbol, Sink sink)
{
    if (symbol->definition && symbol->definition->type == CalcNodeType::Assignment) {
        for (const CalcSymbolCell* cell = symbol->dependencies; cell; cell = cell->next)
            sink(cell->symbol);
    } else if (symbol->scope == 4 && symbol->twin) {
        sink(symbol->twin);
    }
}

// The same conditions AddSymbol puts on a symbol, apart from null and already entered ones. Keep
// the two in step, or the filtered constructor would pass over symbols that the full one enters.
bool CanHaveEntry(const CalcSymbol* symbol)
{
    return symbol->kind != CalcSymbolKind::BuiltinFunction && symbol->kind != CalcSymbolKind::UserFunction &&
           symbol->dependencies != nullptr;
}

// A pair keyed by the symbol it starts with, sorted for range look-ups.
template <typename T> using Keyed = std::pair<const CalcSymbol*, T>;

template <typename T> bool KeyLess(const Keyed<T>& a, const Keyed<T>& b)
{
    // std::less orders unrelated pointers consistently, which the plain < operator doesn't
    // guarantee.
    return std::less<const CalcSymbol*>()(a.first, b.first);
}

template <typename T, typename Visit>
void ForEachKeyed(const std::vector<Keyed<T>>& sorted, const CalcSymbol* key, Visit visit)
{
    // The second half of the probe pair is a dummy, as KeyLess looks at the key alone. The vector
    // must already be sorted by KeyLess.
    const auto range = std::equal_range(sorted.begin(), sorted.end(), Keyed<T>(key, T()), KeyLess<T>);
    for (auto it = range.first; it != range.second; ++it)
        visit(it->second);
}

} // namespace

ZCalcDependencyTable::ZCalcDependencyTable(CalcSymbolTable& symbols, bool skipCyclic)
{
    for (CalcSymbol* symbol = symbols.Next(nullptr); symbol; symbol = symbols.Next(symbol))
        AddSymbol(symbol, skipCyclic);
}

// Take a defined by an assignment using b, b by one using c, and c without dependencies, with c as
// the used symbol. The uses are (b, position of a) and (c, position of b), and the steps hold (c,
// b). Going backwards, c marks b as dependent and leads to b, and b marks a, so both a and b get
// entries.
ZCalcDependencyTable::ZCalcDependencyTable(CalcSymbolTable& symbols, const CalcPointerList<CalcSymbol>& used,
                                           bool skipCyclic)
{
    if (used.IsEmpty())
        return;
    // One pass over the table: the symbols that can have an entry (in table
    // order) and the symbols each of them uses.
    std::vector<CalcSymbol*> order;
    std::vector<Keyed<int>> uses;
    std::vector<const CalcSymbol*> members;
    members.reserve(std::size_t(symbols.Count()));
    for (CalcSymbol* symbol = symbols.Next(nullptr); symbol; symbol = symbols.Next(symbol)) {
        members.push_back(symbol);
        if (!CanHaveEntry(symbol))
            continue;
        // The symbol is pushed to order only after this loop, so the current size is the position
        // it will get.
        for (const CalcSymbolCell* cell = symbol->dependencies; cell; cell = cell->next) {
            if (cell->symbol)
                uses.emplace_back(cell->symbol, int(order.size()));
        }
        order.push_back(symbol);
    }
    std::sort(members.begin(), members.end(), std::less<const CalcSymbol*>());

    // Every step a walk can take, reversed (stepped to, stepped from), from
    // the symbols walks meet: those used, and where their steps lead, also
    // into other tables (globals, data-source symbols). Each symbol once.
    std::vector<Keyed<const CalcSymbol*>> steps;
    std::vector<bool> metMember(members.size(), false);
    QSet<const CalcSymbol*> metOutside;
    std::vector<const CalcSymbol*> pending;
    // Queues a symbol the first time it is met, which ends the walk on cycles. Symbols of this
    // table are flagged by their position in the sorted members, others are kept in a set.
    const auto meet = [&](const CalcSymbol* symbol) {
        if (symbol == nullptr)
            return;
        const auto it =
            std::lower_bound(members.begin(), members.end(), symbol, std::less<const CalcSymbol*>());
        if (it != members.end() && *it == symbol) {
            if (metMember[std::size_t(it - members.begin())])
                return;
            metMember[std::size_t(it - members.begin())] = true;
        } else if (metOutside.contains(symbol)) {
            return;
        } else {
            metOutside.insert(symbol);
        }
        pending.push_back(symbol);
    };
    for (const auto& use : uses)
        meet(use.first);
    while (!pending.empty()) {
        const CalcSymbol* symbol = pending.back();
        pending.pop_back();
        ForEachNext(symbol, [&](const CalcSymbol* next) {
            if (next) {
                steps.emplace_back(next, symbol);
                meet(next);
            }
        });
    }
    // The look-ups below use binary search, so both vectors must be complete and sorted before the
    // backward walk starts.
    std::sort(uses.begin(), uses.end(), KeyLess<int>);
    std::sort(steps.begin(), steps.end(), KeyLess<const CalcSymbol*>);

    // Backwards from the used symbols: every symbol whose walk reaches one of
    // them, and the symbols of the table that use any of those.
    QSet<const CalcSymbol*> reached;
    std::vector<const CalcSymbol*> walk;
    for (const CalcSymbol* symbol : used) {
        reached.insert(symbol);
        walk.push_back(symbol);
    }
    std::vector<bool> dependent(order.size(), false);
    while (!walk.empty()) {
        const CalcSymbol* symbol = walk.back();
        walk.pop_back();
        ForEachKeyed(uses, symbol, [&dependent](int position) { dependent[std::size_t(position)] = true; });
        ForEachKeyed(steps, symbol, [&reached, &walk](const CalcSymbol* from) {
            if (!reached.contains(from)) {
                reached.insert(from);
                walk.push_back(from);
            }
        });
    }
    // Going through order rather than the order of discovery keeps the table's iteration order.
    // AddSymbol does the full forward walk here and may still refuse a cyclic symbol.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (dependent[i])
            AddSymbol(order[i], skipCyclic);
    }
}

bool ZCalcDependencyTable::AddSymbol(CalcSymbol* symbol, bool skipCyclic)
{
    if (symbol == nullptr || symbol->kind == CalcSymbolKind::BuiltinFunction ||
        symbol->kind == CalcSymbolKind::UserFunction || symbol->dependencies == nullptr ||
        m_index.contains(symbol))
        return false;

    auto entry = std::make_unique<ZCalcDependencyEntry>();
    entry->symbol = symbol;
    for (const CalcSymbolCell* cell = symbol->dependencies; cell; cell = cell->next)
        entry->direct.Append(cell->symbol);

    // The symbol itself is not filtered out, and that is how an indirect cycle shows: if a uses b
    // and b uses a, the step from b puts a into a's own indirect list, where the loop below finds
    // it.
    const auto extend = [&entry](CalcSymbol* next) {
        if (next && !entry->direct.Contains(next))
            entry->indirect.Append(next);
    };
    // If a uses b and c, and b's assignment uses c and d, the direct list is b, c and the indirect
    // list gets only d. Finding a cycle stops the walk, so the indirect list of a cyclic entry can
    // be incomplete.
    for (const CalcSymbol* used : entry->direct) {
        if (used == symbol) {
            entry->cyclic = true;
            break;
        }
        ForEachNext(used, extend);
    }
    // The indirect list grows while it is walked; every symbol enters it once.
    for (int i = 0; !entry->cyclic && i < entry->indirect.Count(); ++i) {
        const CalcSymbol* reached = entry->indirect.At(i);
        if (reached == symbol) {
            entry->cyclic = true;
            break;
        }
        ForEachNext(reached, extend);
    }

    // A refused symbol is not remembered, so adding it again repeats the walk.
    if (entry->cyclic && skipCyclic)
        return false;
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
    // Passing false leaves an earlier mark in place.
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
    // Each entry is allocated on its own, so the pointer stays valid while further symbols are
    // added, until Clear or the end of the table.
    return index >= 0 && index < Count() ? m_entries[std::size_t(index)].get() : nullptr;
}

bool ZCalcDependencyTable::DependsOn(int index, const CalcSymbol* symbol, bool& other) const
{
    const ZCalcDependencyEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return false;
    // With b and c as direct uses, asking for b sets other to true; with b alone it sets false. On
    // a false answer other is not written.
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
    // Both lists hold each symbol once: count from the (short) direct list.
    for (const CalcSymbol* used : entry->direct) {
        if (symbols.Contains(used))
            ++count;
    }
    // Direct uses b and c against the symbols b and d give a count of 1 of 2, so partial is true.
    // It is written even when the answer turns out false, and a use found only in the indirect
    // list comes with partial true, as the count is then 0.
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
        // Each sole user is put in front of the earlier ones, so they end up in reverse table
        // order. If a and c use only x, and b uses x and y, an empty list becomes c, a, b and
        // count grows by 2. The count is added to, not reset, so the caller sets its start.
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
        // A key using x and y directly goes to the front when both are among the symbols, and to
        // the end when only x is. As above, count continues from the caller's value.
        if (partial) {
            list.Append(key);
        } else if (list.Prepend(key)) {
            ++count;
        }
    }
    return any;
}
