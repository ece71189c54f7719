// The dependency table: direct and indirect dependencies through definitions
// and data-source twins, cycles, and the dependents the scopes collect.
#include "Calculator/Scopes/ZCalcDependencyTable.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/CalcSymbolTable.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// A scope's symbols with the chains assignments give them.
class Symbols
{
public:
    // A name assigned from the others, in this order.
    CalcSymbol* Define(const char* name, std::initializer_list<CalcSymbol*> uses)
    {
        // Get returns a symbol that already exists, so a name can be fetched first and defined
        // later; the tests build cycles that way.
        CalcSymbol* symbol = Get(name);
        symbol->kind = CalcSymbolKind::Variable;
        // The assignment node has no operands: the dependencies the tests expect come from the
        // chain below, not from a tree.
        if (symbol->definition == nullptr)
            symbol->definition = NewCalcNode(CalcNodeType::Assignment);
        FreeChain(symbol->dependencies);
        symbol->dependencies = nullptr;
        // Cells are put in front: build from the last use.
        for (auto it = std::rbegin(uses); it != std::rend(uses); ++it) {
            // For {x, y} the loop puts in y and then x in front of it, so the chain reads x, y.
            auto* cell = new CalcSymbolCell;
            cell->symbol = *it;
            cell->next = symbol->dependencies;
            symbol->dependencies = cell;
        }
        return symbol;
    }
    CalcSymbol* Get(const char* name) { return table.Lookup(name, true); }

    CalcSymbolTable table;
};

// Keeps the list's order, so comparing the text checks order as well as content.
std::string Names(const CalcPointerList<CalcSymbol>& list)
{
    std::string text;
    for (const CalcSymbol* symbol : list)
        text += (text.empty() ? "" : " ") + symbol->name.toStdString();
    return text;
}

// a uses b and b uses c, so a has b as a direct and c as an indirect dependency. c gets no entry
// of its own but still counts as having dependents.
TEST(DependencyTable, IndirectDependenciesComeThroughDefinitions)
{
    Symbols s;
    CalcSymbol* c = s.Define("c", {});
    CalcSymbol* b = s.Define("b", {c});
    CalcSymbol* a = s.Define("a", {b});
    c->kind = CalcSymbolKind::Constant; // c = 3 has no chain: no entry

    ZCalcDependencyTable table(s.table, true);
    EXPECT_EQ(table.Count(), 2);
    const int ia = table.IndexOf(a);
    ASSERT_GE(ia, 0);
    EXPECT_EQ(Names(table.EntryAt(ia)->direct), "b");
    EXPECT_EQ(Names(table.EntryAt(ia)->indirect), "c");
    EXPECT_FALSE(table.EntryAt(ia)->cyclic);
    EXPECT_TRUE(table.HasDependents(c));
    EXPECT_FALSE(table.HasDependents(a));
    bool other = false;
    // The flag tells whether a has direct uses other than the symbol asked for: true for c, since
    // b remains, and false for b. It holds the opposite value before each of these two calls, so
    // the call has to write it.
    EXPECT_TRUE(table.DependsOn(ia, c, other));
    EXPECT_TRUE(other);
    other = true;
    EXPECT_TRUE(table.DependsOn(ia, b, other));
    EXPECT_FALSE(other) << "b is a's only direct dependency";
    EXPECT_FALSE(table.DependsOn(ia, a, other));
}

TEST(DependencyTable, SelfDependenceIsCyclicAndSkippedOnRequest)
{
    Symbols s;
    // The symbol has to exist before its own chain can name it, so it is defined without uses and
    // the cell is added by hand.
    CalcSymbol* a = s.Define("a", {});
    // a = a + 1: the chain names a itself.
    a->dependencies = new CalcSymbolCell{a, nullptr};

    ZCalcDependencyTable kept(s.table, false);
    ASSERT_EQ(kept.Count(), 1);
    EXPECT_TRUE(kept.EntryAt(0)->cyclic);
    ZCalcDependencyTable skipped(s.table, true);
    EXPECT_EQ(skipped.Count(), 0);
    // The argument decides for each call: a is refused with true and entered with false, even in a
    // table built to skip cyclic symbols.
    EXPECT_FALSE(skipped.AddSymbol(a, true));
    EXPECT_TRUE(skipped.AddSymbol(a, false));
    EXPECT_FALSE(skipped.AddSymbol(a, false)) << "a symbol is entered once";
}

TEST(DependencyTable, ADataSourceLeadsToTheNameItsExpressionAssigns)
{
    // a = [a column] + 1, where the column shows a's own result: the column's
    // symbol is paired with a, so a depends on itself.
    Symbols s;
    // The column's symbol lives in a table of its own, so the dependency table, built from
    // s.table, has a single entry, for a.
    CalcSymbolTable sources;
    CalcSymbol* column = sources.Lookup("[a]", true);
    column->scope = 4;
    column->kind = CalcSymbolKind::CalculatedColumn;
    CalcSymbol* a = s.Define("a", {column});
    column->twin = a;
    a->twin = column;

    ZCalcDependencyTable table(s.table, false);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_TRUE(table.EntryAt(0)->cyclic);
    // The direct use is the column; its twin leads back to a, which therefore shows up among its
    // own indirect dependencies.
    EXPECT_EQ(Names(table.EntryAt(0)->indirect), "a");
    // The pair is undone first because sources is destroyed before s, and neither symbol should be
    // left pointing into the other table.
    a->twin = nullptr;
    column->twin = nullptr;
}

TEST(DependencyTable, ACycleAmongOtherSymbolsEndsTheWalk)
{
    Symbols s;
    CalcSymbol* c = s.Get("c");
    CalcSymbol* d = s.Define("d", {c});
    s.Define("c", {d});
    CalcSymbol* a = s.Define("a", {c});

    ZCalcDependencyTable table(s.table, false);
    EXPECT_EQ(table.Count(), 3);
    const ZCalcDependencyEntry* entry = table.EntryAt(table.IndexOf(a));
    ASSERT_NE(entry, nullptr);
    // Reading from a cycle does not make a part of it: only c and d, which reach themselves, are
    // cyclic. Skipping cyclic symbols below therefore leaves a as the single entry.
    EXPECT_FALSE(entry->cyclic);
    EXPECT_EQ(Names(entry->direct), "c");
    EXPECT_EQ(Names(entry->indirect), "d") << "each symbol is collected once";
    EXPECT_TRUE(table.EntryAt(table.IndexOf(c))->cyclic);
    EXPECT_TRUE(table.EntryAt(table.IndexOf(d))->cyclic);

    ZCalcDependencyTable acyclic(s.table, true);
    EXPECT_EQ(acyclic.Count(), 1);
    EXPECT_EQ(acyclic.SymbolAt(0), a);
}

// Both functions have a chain, so it is their kind that keeps them out; x has no chain at all.
TEST(DependencyTable, FunctionsAndSymbolsWithoutChainsGetNoEntry)
{
    Symbols s;
    CalcSymbol* x = s.Get("x");
    CalcSymbol* sine = s.Get("sin");
    sine->kind = CalcSymbolKind::BuiltinFunction;
    sine->dependencies = new CalcSymbolCell{x, nullptr};
    CalcSymbol* f = s.Get("f");
    f->kind = CalcSymbolKind::UserFunction;
    f->dependencies = new CalcSymbolCell{x, nullptr};

    ZCalcDependencyTable table(s.table, false);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_FALSE(table.Find(x, false));
}

// y is the single entry, at index 0. Indexes outside the table and symbols without an entry give
// null or false, and calling Find with true sets the mark that IsMarked reads.
TEST(DependencyTable, OutOfRangeAndMarks)
{
    Symbols s;
    CalcSymbol* x = s.Get("x");
    CalcSymbol* y = s.Define("y", {x});
    ZCalcDependencyTable table(s.table, false);
    EXPECT_EQ(table.SymbolAt(-1), nullptr);
    EXPECT_EQ(table.SymbolAt(1), nullptr);
    EXPECT_FALSE(table.IsMarked(5));
    EXPECT_FALSE(table.IsMarked(0));
    EXPECT_TRUE(table.Find(y, true));
    EXPECT_TRUE(table.IsMarked(0));
    bool other = false;
    EXPECT_FALSE(table.DependsOn(3, x, other));
    CalcPointerList<CalcSymbol> symbols;
    symbols.Append(x);
    bool partial = false;
    EXPECT_FALSE(table.DependsOnAny(-1, symbols, partial));
    EXPECT_FALSE(table.DependsOnAnyOf(x, symbols, partial)) << "x has no entry";
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_FALSE(table.Find(y, false));
}

TEST(DependencyTable, DependentsOfASymbolAloneGoFirstAndAreCounted)
{
    Symbols s;
    CalcSymbol* x = s.Get("x");
    CalcSymbol* y = s.Get("y");
    CalcSymbol* only = s.Define("only", {x});
    CalcSymbol* both = s.Define("both", {x, y});
    CalcSymbol* through = s.Define("through", {only});
    s.Define("unrelated", {y});

    ZCalcDependencyTable table(s.table, false);
    CalcPointerList<CalcSymbol> list;
    CalcSymbol* earlier = s.Get("earlier");
    list.Append(earlier);
    int count = 0;
    // The list already holds one symbol, earlier. The symbol only uses nothing but x, so it goes
    // to the front and is counted. both also uses y, and through reaches x indirectly, so these
    // two come after earlier and are not counted; their order between themselves is left open.
    EXPECT_TRUE(table.CollectDependents(x, list, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list.At(0), only);
    EXPECT_EQ(list.At(1), earlier);
    EXPECT_TRUE(list.Contains(both));
    EXPECT_TRUE(list.Contains(through));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_GT(list.IndexOf(both), list.IndexOf(earlier));
    EXPECT_GT(list.IndexOf(through), list.IndexOf(earlier));

    CalcPointerList<CalcSymbol> none;
    count = 0;
    EXPECT_FALSE(table.CollectDependents(s.Get("nobody"), none, count));
    EXPECT_TRUE(none.IsEmpty());
}

TEST(DependencyTable, DependsOnAnyTellsWhetherOtherDirectUsesRemain)
{
    Symbols s;
    CalcSymbol* x = s.Get("x");
    CalcSymbol* y = s.Get("y");
    CalcSymbol* z = s.Define("z", {y});
    CalcSymbol* both = s.Define("both", {x, y});
    CalcSymbol* deep = s.Define("deep", {z});
    ZCalcDependencyTable table(s.table, false);

    const struct
    {
        CalcSymbol* key;
        std::initializer_list<CalcSymbol*> symbols;
        bool uses;
        bool partial;
    } cases[] = {
        {both, {x}, true, true},  {both, {x, y}, true, false},
        {deep, {y}, true, true}, // only indirectly: z still is a direct use
        {deep, {x}, false, true}, {z, {x}, false, false},
    };
    for (const auto& c : cases) {
        CalcPointerList<CalcSymbol> symbols;
        for (CalcSymbol* symbol : c.symbols)
            symbols.Append(symbol);
        bool partial = !c.partial;
        const bool uses = table.DependsOnAnyOf(c.key, symbols, partial);
        EXPECT_EQ(uses, c.uses) << c.key->name.constData();
        // When none of the symbols is used the flag is not compared, so the partial value in those
        // rows is not checked.
        if (uses) {
            EXPECT_EQ(partial, c.partial) << c.key->name.constData();
        }
    }

    CalcPointerList<CalcSymbol> symbols;
    symbols.Append(x);
    symbols.Append(y);
    CalcPointerList<CalcSymbol> keys;
    keys.Append(deep);
    keys.Append(both);
    keys.Append(z);
    CalcPointerList<CalcSymbol> list;
    int count = 0;
    // The keys are taken as deep, both, z. deep is appended, both goes in front of it and z in
    // front of both, which gives "z both deep" and a count of 2.
    EXPECT_TRUE(table.CollectDependentsOf(symbols, keys, list, count));
    // both and z use only the given symbols directly; deep still uses z.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Names(list), "z both deep");
}

// Puts the names, in order, and the count into one text, so two tables can be compared in a single
// check.
std::string Dependents(const ZCalcDependencyTable& table, CalcSymbol* symbol)
{
    CalcPointerList<CalcSymbol> list;
    int count = 0;
    table.CollectDependents(symbol, list, count);
    return Names(list) + " / " + std::to_string(count);
}

// A table limited to the dependents of some symbols must give the same answers about them as the
// full table. For e these are d directly, c through the column paired with d, then b and a: four
// entries. Asking for e and v together adds u, which makes five.
TEST(DependencyTable, ATableOfTheDependentsAnswersAsTheFullTable)
{
    // a = b, b = c, c = [col] with the column paired with d, d = e; a cycle
    // m = n, n = m read by k = m; u = v stands apart; s = s + 1 reads itself.
    Symbols s;
    CalcSymbolTable sources;
    CalcSymbol* column = sources.Lookup("[col]", true);
    column->scope = 4;
    column->kind = CalcSymbolKind::CalculatedColumn;
    CalcSymbol* e = s.Get("e");
    CalcSymbol* d = s.Define("d", {e});
    column->twin = d;
    CalcSymbol* c = s.Define("c", {column});
    CalcSymbol* b = s.Define("b", {c});
    s.Define("a", {b});
    CalcSymbol* m = s.Get("m");
    CalcSymbol* n = s.Define("n", {m});
    s.Define("m", {n});
    s.Define("k", {m});
    CalcSymbol* v = s.Get("v");
    CalcSymbol* u = s.Define("u", {v});
    CalcSymbol* self = s.Define("s", {});
    self->dependencies = new CalcSymbolCell{self, nullptr};

    const struct
    {
        std::initializer_list<CalcSymbol*> used;
        int entries; // with cyclic ones
    } cases[] = {
        {{e}, 4},      // d, and c, b, a through the column
        {{column}, 3}, // c, b, a
        {{d}, 3},      // c, b, a through the column
        {{m}, 3},      // n, m, k
        {{v}, 1},      {{u}, 0}, {{self}, 1}, {{e, v}, 5},
    };
    for (const bool skipCyclic : {false, true}) {
        ZCalcDependencyTable full(s.table, skipCyclic);
        for (const auto& c : cases) {
            CalcPointerList<CalcSymbol> used;
            for (CalcSymbol* symbol : c.used)
                used.Append(symbol);
            const std::string name = Names(used) + (skipCyclic ? " skipping cycles" : "");
            ZCalcDependencyTable part(s.table, used, skipCyclic);
            // The expected counts include the cyclic n, m and s, so they are checked only while
            // cycles are kept.
            if (!skipCyclic) {
                EXPECT_EQ(part.Count(), c.entries) << name;
            }
            EXPECT_LE(part.Count(), full.Count()) << name;
            // Entries keep the table's order.
            for (int i = 1; i < part.Count(); ++i)
                EXPECT_LT(full.IndexOf(part.SymbolAt(i - 1)), full.IndexOf(part.SymbolAt(i))) << name;
            for (CalcSymbol* symbol : used) {
                EXPECT_EQ(part.HasDependents(symbol), full.HasDependents(symbol)) << name;
                EXPECT_EQ(Dependents(part, symbol), Dependents(full, symbol)) << name;
            }
            // Both tables get the same keys, the entries of the smaller one, since the order of
            // the result depends on the order of the keys.
            CalcPointerList<CalcSymbol> keys;
            for (int i = 0; i < part.Count(); ++i)
                keys.Append(part.SymbolAt(i));
            CalcPointerList<CalcSymbol> fromPart;
            CalcPointerList<CalcSymbol> fromFull;
            int countPart = 0;
            int countFull = 0;
            part.CollectDependentsOf(used, keys, fromPart, countPart);
            full.CollectDependentsOf(used, keys, fromFull, countFull);
            EXPECT_EQ(Names(fromPart), Names(fromFull)) << name;
            EXPECT_EQ(countPart, countFull) << name;
        }
    }
    column->twin = nullptr;
}

} // namespace
