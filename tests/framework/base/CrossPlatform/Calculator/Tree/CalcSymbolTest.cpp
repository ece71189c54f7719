// Symbols: the table, the normalisation of names, dependency chains and the
// pointer lists the calculator keeps sets in.
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcPointerList.h"
#include "Calculator/Tree/CalcSymbolTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Lookup is both search and insertion: the second argument allows it to create a missing symbol,
// the third reports whether it did. The flag starts out true so that the first call has to write
// false on a miss, not just leave it alone.
TEST(SymbolTable, LookupInsertRemove)
{
    CalcSymbolTable table;
    bool created = true;
    EXPECT_EQ(table.Lookup("x", false, &created), nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(table.Count(), 0);
    CalcSymbol* x = table.Lookup("x", true, &created);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(table.Lookup("x", true, &created), x);
    EXPECT_FALSE(created);
    EXPECT_EQ(x->kind, 0);
    EXPECT_EQ(x->scope, -1);

    // Inserting another symbol of the same name releases the first (ASan checks it).
    CalcSymbol* other = NewCalcSymbol("x");
    // The euid is set before the insertion because the two euid calls below find the symbol by it.
    other->euid = QUuid::createUuid();
    table.Insert(other);
    EXPECT_EQ(table.Find("x"), other);
    EXPECT_EQ(table.Count(), 1);

    QVector<QUuid> euids;
    table.CollectEuids(euids);
    EXPECT_EQ(euids, QVector<QUuid>{other->euid});
    // Both removals hand the symbol back alive and leave its release to the caller, which is why
    // the same pointer can be inserted again right after.
    EXPECT_EQ(table.RemoveByEuid(other->euid), other);
    EXPECT_EQ(table.Count(), 0);
    table.Insert(other);
    EXPECT_EQ(table.Remove(QByteArray("x")), other);
    table.RemoveAndRelease(other, true); // not stored: kept
    EXPECT_EQ(other->name, QByteArray("x"));
    // The symbol is still outside the table. Passing false instead of true is what lets this call
    // release it, so it must not be read afterwards.
    table.RemoveAndRelease(other, false);
}

TEST(SymbolTable, IterationVisitsEverySymbolOnce)
{
    CalcSymbolTable table;
    for (const char* name : {"a", "b", "c", "d"})
        table.Lookup(name, true);
    // insert().second is false for a name already seen, so a repeated visit fails in the loop, and
    // the size check after it catches a symbol left out.
    std::set<QByteArray> seen;
    // A null argument starts the walk and a null result ends it; in between, each symbol is the
    // key to the next.
    for (CalcSymbol* symbol = table.Next(nullptr); symbol; symbol = table.Next(symbol))
        EXPECT_TRUE(seen.insert(symbol->name).second);
    EXPECT_EQ(seen.size(), 4u);
    // A symbol the table does not hold ends the walk instead of starting it again.
    CalcSymbol stranger("z");
    EXPECT_EQ(table.Next(&stranger), nullptr);
    // Four symbols are stored and 2 are asked for, so the argument acts as an upper limit.
    EXPECT_EQ(table.ListSymbols(2), 2);
}

// What a release frees depends on the symbol: a variable owns its definition and its dependency
// chain. The twin pointers run both ways, so releasing one side must clear the pointer in the
// other, which lives on.
TEST(Symbols, ReleaseFollowsTheKindAndDetachesTheTwin)
{
    CalcSymbol* variable = NewCalcSymbol("v");
    variable->kind = CalcSymbolKind::Variable;
    variable->definition = NewCalcNode(CalcNodeType::EmptyParameter);
    CalcSymbol* twin = NewCalcSymbol("[v]");
    variable->twin = twin;
    twin->twin = variable;
    AddDependency(variable, twin);
    ReleaseCalcSymbol(variable); // frees its tree and chain
    EXPECT_EQ(twin->twin, nullptr);

    // A data-source symbol does not own the tree it shows; a function id is no tree.
    CalcNode tree;
    // The tree is a local variable, so a release that tried to free it would be an invalid free.
    tree.type = CalcNodeType::EmptyParameter;
    twin->kind = CalcSymbolKind::Constant;
    twin->dataSourceName = 1;
    twin->definition = &tree;
    ReleaseCalcSymbol(twin);
    CalcSymbol* function = NewCalcSymbol("sin");
    function->kind = CalcSymbolKind::BuiltinFunction;
    // 11 is the id of sin in the built-in table, a plain number that the release must not follow
    // as a pointer.
    function->functionId = 11;
    ReleaseCalcSymbol(function);
}

// The return value says whether a new name was produced. A trailing underscore and digits become
// subscript digits, so x_12 turns into x followed by subscript 1 and 2, but a_b_1 with its second
// underscore stays as typed, and so does a quoted a_1.
TEST(Symbols, NormaliseName)
{
    const struct
    {
        const char* text;
        bool changed;
        const char* name;
        // 1 goes with a space inside the name and 2 with an operator sign such as the plus in a+b;
        // a leading space or an unclosed quote gives 0.
        int needsQuotes;
    } cases[] = {
        {"\"Position Score\"", true, "Position Score", 1},
        {"\"plain\"", true, "plain", 0},
        {"\"a+b\"", true, "a+b", 2},
        {"\"a_1\"", false, "", 0},
        {"\"open", false, "", 0},
        {"x_1", true, "x\xE2\x82\x81", 0},
        {"x_12", true, "x\xE2\x82\x81\xE2\x82\x82", 0},
        {"a_b_1", false, "", 0},
        {"a_b", false, "", 0},
        {"two words", false, "", 1},
        {" lead", false, "", 0},
        {"plain", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QByteArray name;
        // -1 is none of the expected answers, so the call has to write the value even when it
        // returns false.
        int needsQuotes = -1;
        EXPECT_EQ(NormaliseName(c.text, name, needsQuotes), c.changed);
        if (c.changed) {
            EXPECT_EQ(name, QByteArray(c.name));
        }
        EXPECT_EQ(needsQuotes, c.needsQuotes);
    }
}

// AddDependency(x, y) records that x depends on y. The test builds the ring a to b to c to a and
// asks direct and indirect questions about it.
TEST(Symbols, DependencyChains)
{
    CalcSymbol a("a");
    CalcSymbol b("b");
    CalcSymbol c("c");
    c.kind = CalcSymbolKind::SensorColumn;
    EXPECT_FALSE(AddDependency(&a, &a));
    EXPECT_TRUE(AddDependency(&a, &b));
    // A repeated dependency answers true without adding a cell: the result says that the
    // dependency holds, not that the chain grew.
    EXPECT_TRUE(AddDependency(&a, &b));
    EXPECT_EQ(ChainLength(a.dependencies), 1);
    EXPECT_TRUE(AddDependency(&b, &c));
    EXPECT_TRUE(AddDependency(&c, &a)); // a cycle: the search still ends
    EXPECT_TRUE(DependsOn(&a, &c, false));
    // With true as the last argument only the direct dependencies count, and a reaches c only
    // through b.
    EXPECT_FALSE(DependsOn(&a, &c, true));
    CalcSymbol d("d");
    EXPECT_FALSE(DependsOn(&a, &d, false));
    // c is a SensorColumn, yet a search for ColumnReference finds it, so that kind also matches
    // more specific column kinds.
    EXPECT_EQ(FindDependencyOfKind(&b, CalcSymbolKind::ColumnReference), &c);
    EXPECT_EQ(FindDependencyOfKind(&b, CalcSymbolKind::Constant), nullptr);

    CalcPointerList<CalcSymbol> list;
    list.Append(&b);
    EXPECT_TRUE(ChainEqualsList(a.dependencies, list));
    EXPECT_TRUE(AnyDependsOn(list, &a, false));
    EXPECT_FALSE(AnyDependsOn(list, &a, true));
    // The chain of b holds only c, so this true comes from b being in the list itself. The line
    // above is false because b reaches a only through c.
    EXPECT_TRUE(AnyDependsOn(list, &b, true));

    CalcSymbolCell* copy = CopyDependencies(b.dependencies);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->symbol, &c);
    // FreeChain gives back the copied cells only; the symbol they point to is a local and must
    // survive.
    FreeChain(copy);
    EXPECT_TRUE(RemoveDependency(&a, &b));
    // False here means that b has a chain and a is not in it. An empty chain answers true below,
    // while a symbol paired with itself is refused even then.
    EXPECT_FALSE(RemoveDependency(&b, &a));
    EXPECT_TRUE(RemoveDependency(&a, &b)); // an empty chain
    EXPECT_FALSE(RemoveDependency(&a, &a));
}

TEST(PointerLists, ActAsOrderedSets)
{
    CalcSymbol a("a");
    CalcSymbol b("b");
    CalcSymbol c("c");
    c.kind = CalcSymbolKind::TimeColumn;
    CalcPointerList<CalcSymbol> list;
    EXPECT_TRUE(list.Append(&a));
    EXPECT_FALSE(list.Append(&a));
    EXPECT_FALSE(list.Append(nullptr));
    list.Append(&b);
    list.Append(&c);
    EXPECT_EQ(list.IndexOf(&b), 1);
    // Three symbols are listed, so index 3 is one past the end and reads as null.
    EXPECT_EQ(list.At(3), nullptr);
    EXPECT_TRUE(list.Replace(&b, &c)); // c is listed already: b just leaves
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.Contains(&b));
    EXPECT_EQ(FindSymbolOfKind(list, CalcSymbolKind::ColumnReference), &c);
    EXPECT_TRUE(RemoveSymbolNamed(list, "a"));
    EXPECT_FALSE(RemoveSymbolNamed(list, "a"));
    CalcPointerList<CalcSymbol> other;
    other.Append(&a);
    other.AppendAll(list);
    EXPECT_EQ(other.Count(), 2);
    // Clear drops the pointers and leaves the symbols alone, as it must with locals.
    // ReleaseSymbols below is for lists whose symbols were made with NewCalcSymbol.
    other.Clear();
    EXPECT_TRUE(other.IsEmpty());

    CalcPointerList<CalcSymbol> owned;
    owned.Append(NewCalcSymbol("x"));
    owned.Append(NewCalcSymbol("y"));
    ReleaseSymbols(owned);
    EXPECT_TRUE(owned.IsEmpty());
}

// Random edits against a plain vector, on lists that grow past a scan and
// shrink again, so membership answers the same whether scanned or hashed.
TEST(PointerLists, FollowAPlainListThroughRandomEdits)
{
    // The pool owns the symbols for the whole test; the lists and the model hold bare pointers
    // into it.
    std::vector<std::unique_ptr<CalcSymbol>> pool;
    for (int i = 0; i < 48; ++i)
        pool.push_back(std::make_unique<CalcSymbol>(QByteArray::number(i)));
    // The seed is fixed, so a failing round and step come up again on the next run.
    std::mt19937 random(33);
    const auto any = [&]() { return pool[random() % pool.size()].get(); };
    for (int round = 0; round < 20; ++round) {
        CalcPointerList<CalcSymbol> list;
        std::vector<CalcSymbol*> model;
        const auto listed = [&model](const CalcSymbol* s) {
            return std::find(model.begin(), model.end(), s) != model.end();
        };
        for (int step = 0; step < 400; ++step) {
            CalcSymbol* s = any();
            // Half of the draws add and one in six removes, so lists tend to grow until a repeated
            // symbol is refused or a Clear comes.
            switch (random() % 6) {
            case 0:
            case 1:
                // The list is edited inside the expectation, and the model must follow only
                // afterwards, since the expected answer is read from its state before the edit.
                EXPECT_EQ(list.Append(s), !listed(s));
                if (!listed(s))
                    model.push_back(s);
                break;
            case 2:
                EXPECT_EQ(list.Prepend(s), !listed(s));
                if (!listed(s))
                    model.insert(model.begin(), s);
                break;
            case 3: {
                const auto it = std::find(model.begin(), model.end(), s);
                EXPECT_EQ(list.Remove(s), it != model.end());
                if (it != model.end())
                    model.erase(it);
                break;
            }
            case 4: {
                // One draw in five replaces a symbol by itself on purpose, which must answer true
                // and change nothing.
                CalcSymbol* by = random() % 5 == 0 ? s : any();
                const auto it = std::find(model.begin(), model.end(), s);
                EXPECT_EQ(list.Replace(s, by), it != model.end());
                // If the replacement is listed already, the old symbol just leaves; otherwise the
                // new one takes over its exact position.
                if (it != model.end() && by != s) {
                    if (listed(by))
                        model.erase(it);
                    else
                        *it = by;
                }
                break;
            }
            default:
                // One step in 240 clears on average (1/6 times 1/40), fewer than two in a round of
                // 400, which leaves lists time to grow.
                if (random() % 40 == 0) {
                    list.Clear();
                    model.clear();
                }
                break;
            }
            // The counts must agree before the loop below, which would otherwise index past the
            // end of the model.
            ASSERT_EQ(list.Count(), int(model.size())) << "round " << round << " step " << step;
            for (int i = 0; i < list.Count(); ++i)
                ASSERT_EQ(list.At(i), model[std::size_t(i)]) << "round " << round << " step " << step;
            // The whole pool is asked, not just the listed symbols, so an entry left behind by a
            // removal shows up too.
            for (const auto& candidate : pool)
                ASSERT_EQ(list.Contains(candidate.get()), listed(candidate.get()))
                    << "round " << round << " step " << step << " symbol " << candidate->name.constData();
        }
    }
}

} // namespace
