/*
 * Manages the life of a symbol and the singly linked chain of symbols it depends on, and turns
 * typed text into a stored name. Destruction and re-initialisation share one release step, which
 * uses the kind to decide whether the definition tree belongs to the symbol. The chain functions
 * edit, search, copy and compare cells, while the symbols inside them stay untouched. The list
 * helpers at the end search a pointer list by kind or name, or release its symbols.
 */
#include "Calculator/Tree/CalcSymbol.h"

#include "Calculator/Parsing/CalcAssignmentText.h"
#include "Calculator/Parsing/CalcCharacters.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcPointerList.h"

#include <QSet>
#include <new>
#include <vector>

namespace {

// Decides from kind and dataSourceName, so both must still describe the definition when it is
// released. A user function owns its tree whatever dataSourceName says; kinds 1 to 4 own it only
// while dataSourceName is 0.
bool OwnsDefinition(const CalcSymbol* symbol)
{
    if (symbol->kind == CalcSymbolKind::UserFunction)
        return true;
    return symbol->kind >= CalcSymbolKind::Parameter && symbol->kind <= CalcSymbolKind::FitParameter &&
           symbol->dataSourceName == 0;
}

// Releases what the symbol owns besides its name and detaches its twin.
void ReleaseOwnedParts(CalcSymbol* symbol)
{
    if (OwnsDefinition(symbol))
        FreeCalcNodeTree(symbol->definition, true);
    // Cleared even when the tree is not owned, so a second release of the same symbol finds
    // nothing left to free.
    symbol->definition = nullptr;
    FreeChain(symbol->dependencies);
    symbol->dependencies = nullptr;
    // The back pointer is cleared only if the twin still points here; a twin since paired with
    // another symbol keeps that link.
    if (symbol->twin && symbol->twin->twin == symbol)
        symbol->twin->twin = nullptr;
    symbol->twin = nullptr;
}

} // namespace

CalcSymbol::~CalcSymbol()
{
    ReleaseOwnedParts(this);
}

CalcSymbol* NewCalcSymbol(const QByteArray& name)
{
    return new (std::nothrow) CalcSymbol(name);
}

void InitCalcSymbol(CalcSymbol* symbol, const QByteArray& name)
{
    if (symbol == nullptr)
        return;
    // Must come before the resets below: the release reads the old kind and dataSourceName, and
    // with kind already Undefined an owned definition tree would leak.
    ReleaseOwnedParts(symbol);
    symbol->kind = CalcSymbolKind::Undefined;
    symbol->scope = -1;
    symbol->quoted = 0;
    symbol->name = name;
    symbol->languageId = 0;
    symbol->dataSourceName = 0;
    symbol->value = 0.0;
    symbol->functionId = 0;
    symbol->argumentCount = 0;
    symbol->euid = QUuid();
}

void ReleaseCalcSymbol(CalcSymbol* symbol)
{
    delete symbol;
}

// On failure name keeps its previous content, because it is assigned only once the text has passed
// the checks of its branch.
bool NormaliseName(const QByteArray& text, QByteArray& name, int& needsQuotes,
                   const CalcSymbolTable* functions)
{
    needsQuotes = 0;
    const int underscores = text.count('_');
    if (text.startsWith('"')) {
        // The size test rejects a lone quote character, which both starts and ends with a quote.
        if (text.size() < 2 || !text.endsWith('"') || underscores > 0)
            return false;
        name = text.mid(1, text.size() - 2);
        needsQuotes = CalcAssignmentText::ClassifyName(name, functions);
        return true;
    }
    if (underscores == 1) {
        const int position = text.indexOf('_');
        QByteArray result = text.left(position);
        // For x_12 the result starts as "x"; '1' gives 0x2081 and '2' gives 0x2082, each appended
        // in encoded form. A text ending in the underscore skips the loop and yields just the part
        // before it.
        for (int i = position + 1; i < text.size(); ++i) {
            const char c = text.at(i);
            if (c < '0' || c > '9')
                return false;
            result += CalcCharacters::Encode(char32_t(0x2080 + (c - '0')));
        }
        name = result;
        return true;
    }
    // The search starts at index 1, so a blank in first position alone does not ask for quotes.
    if (text.size() > 1 && text.indexOf(' ', 1) > 0)
        needsQuotes = 1;
    return false;
}

bool AddDependency(CalcSymbol* symbol, CalcSymbol* other)
{
    if (symbol == nullptr || other == nullptr || symbol == other)
        return false;
    // A symbol already in the chain counts as success and adds no second cell, so false means a
    // null argument, a self-dependency or no memory.
    for (const CalcSymbolCell* cell = symbol->dependencies; cell; cell = cell->next) {
        if (cell->symbol == other)
            return true;
    }
    CalcSymbolCell* cell = new (std::nothrow) CalcSymbolCell;
    if (cell == nullptr)
        return false;
    cell->symbol = other;
    // New cells go in front, so the chain runs from the latest dependency to the earliest.
    cell->next = symbol->dependencies;
    symbol->dependencies = cell;
    return true;
}

bool RemoveDependency(CalcSymbol* symbol, CalcSymbol* other)
{
    if (symbol == nullptr || symbol == other)
        return false;
    if (symbol->dependencies == nullptr)
        return true;
    // Walking the address of each link lets the first cell be unlinked like any other, without a
    // special case for the head.
    for (CalcSymbolCell** link = &symbol->dependencies; *link; link = &(*link)->next) {
        if ((*link)->symbol == other) {
            CalcSymbolCell* cell = *link;
            *link = cell->next;
            delete cell;
            return true;
        }
    }
    return false;
}

void RemoveDependencies(CalcSymbol* symbol, const QSet<const CalcSymbol*>& others)
{
    if (symbol == nullptr || others.isEmpty())
        return;
    for (CalcSymbolCell** link = &symbol->dependencies; *link;) {
        CalcSymbolCell* cell = *link;
        // After an unlink the link already holds the following cell, so it advances only when a
        // cell is kept; advancing in both cases would skip a neighbour. A cell naming the symbol
        // itself stays even if the set contains it.
        if (cell->symbol != symbol && others.contains(cell->symbol)) {
            *link = cell->next;
            delete cell;
        } else {
            link = &cell->next;
        }
    }
}

bool DependsOn(const CalcSymbol* symbol, const CalcSymbol* other, bool direct)
{
    if (symbol == nullptr || other == nullptr || symbol == other || symbol->dependencies == nullptr)
        return false;
    if (direct) {
        for (const CalcSymbolCell* cell = symbol->dependencies; cell; cell = cell->next) {
            if (cell->symbol == other)
                return true;
        }
        return false;
    }
    // Depth-first search with an explicit stack. Symbols are marked when pushed, so one reached
    // over two paths is expanded once and a cycle cannot keep the loop running.
    QSet<const CalcSymbol*> visited;
    std::vector<const CalcSymbol*> pending{symbol};
    visited.insert(symbol);
    while (!pending.empty()) {
        const CalcSymbol* current = pending.back();
        pending.pop_back();
        for (const CalcSymbolCell* cell = current->dependencies; cell; cell = cell->next) {
            if (cell->symbol == other)
                return true;
            if (cell->symbol && !visited.contains(cell->symbol)) {
                visited.insert(cell->symbol);
                pending.push_back(cell->symbol);
            }
        }
    }
    return false;
}

bool AnyDependsOn(const CalcPointerList<CalcSymbol>& list, const CalcSymbol* other, bool directOnly)
{
    // Membership in the list itself is the direct case; the chains of the members are followed
    // only when directOnly is false.
    if (list.Contains(other))
        return true;
    if (directOnly)
        return false;
    for (const CalcSymbol* member : list) {
        if (DependsOn(member, other, false))
            return true;
    }
    return false;
}

CalcSymbol* FindDependencyOfKind(const CalcSymbol* symbol, qint32 kind)
{
    if (symbol == nullptr)
        return nullptr;
    for (const CalcSymbolCell* cell = symbol->dependencies; cell; cell = cell->next) {
        if (cell->symbol == nullptr)
            continue;
        // Asking for kind 5 accepts any measurement kind, so a time column (8) matches; asking for
        // kind 8 matches 8 alone.
        if (cell->symbol->kind == kind ||
            (kind == CalcSymbolKind::ColumnReference && CalcSymbolKind::IsMeasurement(cell->symbol->kind)))
            return cell->symbol;
    }
    return nullptr;
}

CalcSymbolCell* CopyDependencies(const CalcSymbolCell* chain)
{
    CalcSymbolCell* head = nullptr;
    // The tail points at the link to fill next, which keeps the source order without searching for
    // the end.
    CalcSymbolCell** tail = &head;
    for (const CalcSymbolCell* cell = chain; cell; cell = cell->next) {
        CalcSymbolCell* copy = new (std::nothrow) CalcSymbolCell;
        if (copy == nullptr) {
            // The partial copy is freed, so a caller never gets a shortened chain. Null can also
            // mean an empty source, so it does not prove failure.
            FreeChain(head);
            return nullptr;
        }
        copy->symbol = cell->symbol;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

int ChainLength(const CalcSymbolCell* chain)
{
    int length = 0;
    for (; chain; chain = chain->next)
        ++length;
    return length;
}

// Order is ignored: a chain of a, b equals a list of b, a. The length check catches list items the
// chain lacks.
bool ChainEqualsList(const CalcSymbolCell* chain, const CalcPointerList<CalcSymbol>& list)
{
    for (const CalcSymbolCell* cell = chain; cell; cell = cell->next) {
        if (!list.Contains(cell->symbol))
            return false;
    }
    return ChainLength(chain) == list.Count();
}

void FreeChain(CalcSymbolCell* chain)
{
    while (chain) {
        CalcSymbolCell* next = chain->next;
        delete chain;
        chain = next;
    }
}

CalcSymbol* FindSymbolOfKind(const CalcPointerList<CalcSymbol>& list, int kind)
{
    for (CalcSymbol* symbol : list) {
        if (symbol && (symbol->kind == kind || (kind == CalcSymbolKind::ColumnReference &&
                                                CalcSymbolKind::IsMeasurement(symbol->kind))))
            return symbol;
    }
    return nullptr;
}

bool RemoveSymbolNamed(CalcPointerList<CalcSymbol>& list, const QByteArray& name)
{
    for (CalcSymbol* symbol : list) {
        // Returning at once matters, since Remove changes the vector this loop iterates over.
        if (symbol && symbol->name == name)
            return list.Remove(symbol);
    }
    return false;
}

void ReleaseSymbols(CalcPointerList<CalcSymbol>& list)
{
    // Works on a copy so that the caller's list is already empty when the first symbol is
    // destroyed. The list holds no duplicates, so no symbol is deleted twice.
    CalcPointerList<CalcSymbol> symbols = list;
    list.Clear();
    for (CalcSymbol* symbol : symbols)
        ReleaseCalcSymbol(symbol);
}
