/*
 * Keeps the ordered calculation lines of one scope and the symbols they define and read, and
 * brings values, dependents and result sources up to date when a line is edited. An edit is first
 * classified by the name it assigns, then Place puts the tree on a line, settles the identity of
 * its result source and passes the change on through PropagateChange or Undefine. Touched line
 * indices gather in m_changed until RaiseChanged reports them, so code that inserts or erases
 * lines also has to correct that list. Text and commits from a working scope reach Place by way of
 * PlaceText. Loading builds the lines directly and binds them in ResolveAfterLoad as the names
 * they read become defined.
 */
#include "Calculator/ZCalcScopeContainer.h"

#include "Calculator/CalcExpressionOptions.h"
#include "Calculator/CalcNode.h"
#include "Calculator/CalcSourceLinks.h"
#include "Calculator/CalcSymbol.h"
#include "Calculator/ICalculationTransactionInfo.h"
#include "Calculator/ZCalcDataSourceManager.h"
#include "Calculator/ZCalcDependencyTable.h"
#include "Calculator/ZCalcEvaluator.h"
#include "Calculator/ZCalcExpression.h"
#include "Calculator/ZCalcParser.h"
#include "Calculator/ZCalcSaveOpenHelper.h"
#include "Calculator/ZCalcScopeSet.h"
#include "Calculator/ZCalcScopedExpression.h"
#include "Calculator/ZCalcTransactionInfo.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QStringList>
#include <algorithm>

using ZCalcParserLib::ICalculationTransactionInfo;

namespace {

// A null root counts as no assignment, so the root of an empty line can be passed in unchecked.
bool IsAssignmentRoot(const CalcNode* root)
{
    return root && root->type == CalcNodeType::Assignment;
}

// Such a root names a symbol in left.symbol, like a real assignment, but the search for it goes by
// that name and not by symbol->definition. Both kinds of root therefore count when a name is
// checked for duplicates.
bool IsPendingRoot(const CalcNode* root)
{
    return root && root->type == CalcNodeType::BadAssignment;
}

bool IsAcceptable(int status)
{
    return CalcCheckResult::IsStatusAcceptable(status);
}

// This is a range test and relies on the order of the CalcSymbolKind values: a kind added between
// ColumnReference and OtherColumn becomes a source kind here as well.
bool IsSourceSymbol(const CalcSymbol* symbol)
{
    return symbol && symbol->kind >= CalcSymbolKind::ColumnReference &&
           symbol->kind <= CalcSymbolKind::OtherColumn;
}

// Whether the symbol's own dependency chain names the other (itself too).
bool ChainNames(const CalcSymbol* symbol, const CalcSymbol* other)
{
    for (const CalcSymbolCell* cell = symbol->dependencies; cell; cell = cell->next) {
        if (cell->symbol == other)
            return true;
    }
    return false;
}

// The dependency table takes a list of symbols to look at; this wraps the one symbol whose
// dependents are wanted.
CalcPointerList<CalcSymbol> SingleSymbol(CalcSymbol* symbol)
{
    CalcPointerList<CalcSymbol> list;
    list.Append(symbol);
    return list;
}

} // namespace

ZCalcScopeContainer::ZCalcScopeContainer(int scope, bool identityManagement)
    : m_scope(scope), m_identityManagement(identityManagement)
{
}

ZCalcScopeContainer::~ZCalcScopeContainer()
{
    // Passing false detaches the result sources without deleting them, so they outlive the scope
    // object.
    Clear(false);
}

// ---- lines ----

ZCalcScopeSet* ZCalcScopeContainer::GetScopeSet() const
{
    // Null without a parser, and also when the parser's name scopes are of another type. Callers
    // have to handle both.
    return m_parser ? dynamic_cast<ZCalcScopeSet*>(m_parser->GetNameScopes()) : nullptr;
}

// Without a manager the callers skip subscriptions and symbol links and refuse to start a source
// batch; the lines themselves still work.
ZCalcDataSourceManager* ZCalcScopeContainer::SourceManager() const
{
    ZCalcScopeSet* set = GetScopeSet();
    return set ? set->GetDataSourceManager() : nullptr;
}

ZCalcScopedExpression* ZCalcScopeContainer::GetLine(int index) const
{
    // Out of range gives null and not an error, so a search result of -1 can be passed straight
    // in: GetLine(FindDefiningLine(...)) is null when nothing defines the symbol.
    return index >= 0 && index < int(m_lines.size()) ? m_lines[std::size_t(index)].get() : nullptr;
}

int ZCalcScopeContainer::IndexOf(const ZCalcScopedExpression* line) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].get() == line)
            return int(i);
    }
    return -1;
}

ZCalculationSupport::ICalculationExpression* ZCalcScopeContainer::GetExpression(int index) const
{
    return GetLine(index);
}

ZCalcParserLib::ICalculationExpressionAccess* ZCalcScopeContainer::GetExpressionAccess(int index) const
{
    return GetLine(index);
}

// A line that does not exist counts as empty too. Code that goes on to delete the line must check
// that it exists, as RemoveLineIfEmpty does.
bool ZCalcScopeContainer::IsExpressionEmpty(int index) const
{
    const ZCalcScopedExpression* line = GetLine(index);
    return line == nullptr || !line->HasRoot();
}

// Lines that hold no expression object at all are passed over; the search wants an expression
// without a root. Returns -1 when there is none.
int ZCalcScopeContainer::FindFirstEmptyExpression() const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i]->GetExpressionObject() && !m_lines[i]->HasRoot())
            return int(i);
    }
    return -1;
}

// A null argument produces an empty line that already has the parser's name scopes and options.
// The raw pointer goes to the new line, and nothing here keeps or deletes it.
std::unique_ptr<ZCalcScopedExpression> ZCalcScopeContainer::NewLine(ZCalcExpression* expression)
{
    if (expression == nullptr) {
        expression = new ZCalcExpression();
        if (m_parser) {
            expression->SetNameScopes(m_parser->GetNameScopes());
            CalcExpressionOptions options;
            m_parser->GetOptions(options);
            // Both results are dropped on purpose: an expression made a moment ago has no earlier
            // value whose change would need reporting.
            bool changed = false, valueChanged = false;
            expression->SetOptions(options, false, changed, valueChanged);
        }
    }
    return std::make_unique<ZCalcScopedExpression>(this, expression);
}

// An existing index comes back unchanged. Past the end, the answer is -1 unless appending is
// allowed, and then just one line is added: index 9 in a scope of 3 lines returns 3. A negative
// index appends whatever allowAppend says.
int ZCalcScopeContainer::EnsureLine(int index, bool allowAppend)
{
    if (index >= 0 && index < int(m_lines.size()))
        return index;
    if (index >= 0 && !allowAppend)
        return -1;
    m_lines.push_back(NewLine(nullptr));
    return int(m_lines.size()) - 1;
}

// Blank lines alone do not make a scope non-empty, but a symbol left in the table does, even if no
// line has a tree. CommitTo and CopyFrom choose their path by this answer.
bool ZCalcScopeContainer::IsScopeEmpty() const
{
    if (m_symbols.Count() > 0)
        return false;
    for (const auto& line : m_lines) {
        if (line->HasRoot())
            return false;
    }
    return true;
}

CalcSymbol* ZCalcScopeContainer::FindOrCreateSymbol(const QByteArray& name)
{
    bool created = false;
    CalcSymbol* symbol = m_symbols.Lookup(name, true, &created);
    // The scope is written just once, on creation. SweepOrphans later compares it with m_scope
    // before it discards a symbol.
    if (created && symbol)
        symbol->scope = m_scope;
    return symbol;
}

// Names are appended to what the list already holds. With no symbols the list stays untouched and
// the result is false.
bool ZCalcScopeContainer::GetSymbolNames(QStringList& names)
{
    if (m_symbols.Count() == 0)
        return false;
    for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s))
        names << QString::fromUtf8(s->name);
    return true;
}

// Writes kind and value straight into the symbols; no line is marked and no dependent is updated
// by this.
void ZCalcScopeContainer::ResetSymbols(int kind, double value)
{
    for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s)) {
        s->kind = kind;
        s->value = value;
    }
}

// ---- change tracking ----

void ZCalcScopeContainer::MarkChanged(int index, bool raiseAtOnce)
{
    // Out-of-range indices are ignored here, so callers may pass the -1 of a failed search or the
    // end of a range that has shrunk.
    if (index < 0 || index >= int(m_lines.size()))
        return;
    // An index is listed once. Its caches go at the moment it is listed, so marking it again
    // before the next raise does not drop caches built in between.
    if (std::find(m_changed.begin(), m_changed.end(), index) == m_changed.end()) {
        m_changed.push_back(index);
        m_lines[std::size_t(index)]->DropCaches();
    }
    // While a source batch is open the immediate raise is held back, and the index stays listed
    // until a later RaiseChanged. Direct calls to RaiseChanged do not look at the batch.
    if (raiseAtOnce && m_batchSymbol == nullptr)
        RaiseChanged();
}

void ZCalcScopeContainer::MarkRangeChanged(int first, int last)
{
    // Covers the removal of the last line: erasing index 4 of 5 lines leads to a call with (4, 3)
    // while 4 lines remain, and nothing is marked.
    if (first >= int(m_lines.size()))
        return;
    for (int i = std::max(first, 0); i <= last; ++i)
        MarkChanged(i, false);
}

// Returns whether there was anything to report, not whether somebody listened: with changes but no
// handler the list is just emptied and the result is true.
bool ZCalcScopeContainer::RaiseChanged()
{
    if (m_changed.empty())
        return false;
    if (Changed.GetHandlerCount() == 0) {
        m_changed.clear();
        return true;
    }
    // Receivers read the list while the event runs; one that edits the scope
    // again starts a list of its own, which its own raise reports.
    std::vector<int> raised;
    raised.swap(m_changed);
    std::vector<int> pending;
    // GetChangedIndex reads m_changed, so the list has to be filled again while the handlers run.
    m_changed = raised;
    Changed.Raise(this);
    // What a receiver marked after the raised list stays for the next notice.
    if (m_changed.size() > raised.size())
        pending.assign(m_changed.begin() + std::ptrdiff_t(raised.size()), m_changed.end());
    // Example: {2, 5} is raised and a handler marks 7 without raising. The list is now {2, 5, 7},
    // pending is {7}, and the recursive call reports 7 alone.
    m_changed.clear();
    if (!pending.empty()) {
        m_changed = pending;
        RaiseChanged();
    }
    return true;
}

int ZCalcScopeContainer::GetChangedIndex(int position) const
{
    // The argument is a position in the list of changes, not a line index. A handler can count up
    // from 0 until it gets -1.
    return position >= 0 && position < int(m_changed.size()) ? m_changed[std::size_t(position)] : -1;
}

// ---- structural edits ----

int ZCalcScopeContainer::FindDefiningExpression(const CalcSymbol* symbol, bool pendingToo,
                                                bool& isAssignment) const
{
    // The first pass compares root pointers with symbol->definition and so finds the one real
    // definition; the second accepts a bad assignment that merely names the symbol. isAssignment
    // tells the two apart and is left as it was when the result is -1.
    if (symbol == nullptr)
        return -1;
    if (symbol->definition) {
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i]->GetRoot() == symbol->definition) {
                isAssignment = true;
                return int(i);
            }
        }
    }
    if (pendingToo) {
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i]->IsBadAssignmentOf(symbol)) {
                isAssignment = false;
                return int(i);
            }
        }
    }
    return -1;
}

// For a symbol that has a definition the answer is -1 straight away, unless evenWhenDefined asks
// for bad assignments regardless.
int ZCalcScopeContainer::FindPendingAssignment(const CalcSymbol* symbol, bool evenWhenDefined) const
{
    if (symbol == nullptr || (symbol->definition && !evenWhenDefined))
        return -1;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i]->IsBadAssignmentOf(symbol))
            return int(i);
    }
    return -1;
}

// A null id is compared like any other and would match the first line that has no id yet, so
// callers should pass a real one.
int ZCalcScopeContainer::FindExpressionByEUID(const QUuid& euid) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i]->GetExpressionObject() && m_lines[i]->GetEUID() == euid)
            return int(i);
    }
    return -1;
}

// Result codes: 0 no assignment, 1 a name to place as new, 2 the same with its earlier identity
// kept, 3 the target line already holds this name, 4 duplicate refused, 5 duplicate to be moved to
// the target. definingIndex is written for every code but 0, and is -1 when no line holds the
// name.
int ZCalcScopeContainer::ClassifyAssignment(int target, ZCalcExpression* expression, bool allowMove,
                                            bool keepIdentity, int& definingIndex)
{
    const CalcNode* root = expression ? expression->GetRoot() : nullptr;
    if (!IsAssignmentRoot(root) && !IsPendingRoot(root))
        return 0;
    bool isAssignment = false;
    definingIndex = FindDefiningExpression(root->left.symbol, true, isAssignment);
    if (target >= 0 && target == definingIndex)
        return 3;
    if (definingIndex >= 0) {
        if (allowMove)
            return 5;
        // Without permission to move, the handlers decide: a yes turns the edit into a move (5), a
        // no refuses it (4).
        if (DuplicateAssignmentQuery.GetHandlerCount() > 0) {
            ZCalcDuplicateAssignmentQueryEventArgs args(root->left.symbol ? root->left.symbol->name
                                                                          : QByteArray());
            DuplicateAssignmentQuery.Raise(this, &args);
            return args.GetAnswer() ? 5 : 4;
        }
    }
    // Besides new names, this is reached by a duplicate when moving is not allowed and nobody
    // handles the query; it is then placed like a new name.
    return keepIdentity ? 2 : 1;
}

// Returns 0 when placed, 1 on failure and 2 when a duplicate was refused. On 1 and 2 the
// expression has not been given to any line and still belongs to the caller; PlaceText deletes it
// in that case.
int ZCalcScopeContainer::AssignExpression(int index, ZCalcExpression* expression, bool allowMove,
                                          const QUuid& euid, ICalculationTransactionInfo* info, int& outIndex)
{
    if (expression == nullptr)
        return 1;
    int defining = -1;
    const int kind = ClassifyAssignment(index, expression, allowMove, false, defining);
    if (info)
        info->SetScope(m_scope);
    switch (kind) {
    case 0:
    case 1: {
        // Past the end the two codes differ: an assignment is refused, while an expression without
        // a name is appended. A negative index appends for both.
        if (kind == 1 && index >= int(m_lines.size()))
            return 1;
        const int line = EnsureLine(index, true);
        outIndex = line;
        if (line < 0)
            return 1;
        // Marked before Place because Place may raise the change itself through PropagateChange;
        // the edited line is then reported together with its dependents.
        MarkChanged(line, false);
        const bool empty = IsExpressionEmpty(line);
        Place(empty ? Variant::Fill : Variant::Replace, line, -1, expression, euid, info);
        if (info)
            info->SetIndex(line);
        RaiseChanged();
        return 0;
    }
    case 3: {
        const int line = EnsureLine(index, false);
        outIndex = line;
        if (line < 0)
            return 1;
        // The line keeps its name here, so Place runs as Redefine and neither undefines a symbol
        // nor searches for orphans.
        Place(Variant::Redefine, line, -1, expression, euid, info);
        if (info)
            info->SetIndex(line);
        MarkChanged(line, true);
        return 0;
    }
    case 4: {
        // The index of the existing target line is reported even though nothing is placed, so the
        // caller can tell where the refused edit was aimed.
        const int line = EnsureLine(index, false);
        outIndex = line;
        return line >= 0 ? 2 : 1;
    }
    case 5: {
        if (GetLine(index) == nullptr || GetLine(defining) == nullptr)
            return 1;
        // Both lines change: the target receives the expression, and the line that defined the
        // name until now stays in the list as an empty line.
        MarkChanged(index, false);
        MarkChanged(defining, false);
        Place(Variant::Move, index, defining, expression, euid, info);
        outIndex = index;
        if (info)
            info->SetIndex(index);
        RaiseChanged();
        return 0;
    }
    default:
        return 1;
    }
}

// Uses the same return codes as AssignExpression, but puts in a line of its own and moves the
// following ones down. A negative index appends; an index at or past the end fails with 1.
int ZCalcScopeContainer::InsertExpression(int index, ZCalcExpression* expression, bool allowMove,
                                          const QUuid& euid, ICalculationTransactionInfo* info, int& outIndex)
{
    if (expression == nullptr)
        return 1;
    int defining = -1;
    const bool keep = info && info->GetKeepIdentity();
    // The line count is passed as the target because no line has that index. Code 3 therefore
    // cannot come back: a definition sitting at the insertion point is a duplicate as well, since
    // its line will be pushed down.
    const int kind = ClassifyAssignment(int(m_lines.size()), expression, allowMove, keep, defining);
    if (info)
        info->SetScope(m_scope);
    // Refused before a line is inserted, so the list stays as it was.
    if (kind == 4)
        return 2;
    const int line = index < 0 ? -1 : EnsureLine(index, false);
    if (index >= 0 && line < 0) {
        outIndex = -1;
        return 1;
    }
    int at = line;
    if (index < 0) {
        m_lines.push_back(NewLine(nullptr));
        at = int(m_lines.size()) - 1;
    } else {
        m_lines.insert(m_lines.begin() + at, NewLine(nullptr));
    }
    outIndex = at;
    // Every line from the new one on now has a different index, so all of them are reported.
    MarkRangeChanged(at, int(m_lines.size()) - 1);
    switch (kind) {
    case 0:
    case 1:
    case 2:
        Place(kind == 2 ? Variant::FillKeepIdentity : Variant::Fill, at, -1, expression, euid, info);
        if (info)
            info->SetIndex(at);
        RaiseChanged();
        return 0;
    case 5: {
        const int from = defining >= at ? defining + 1 : defining;
        if (GetLine(from) == nullptr) {
            RaiseChanged();
            return 1;
        }
        MarkChanged(from, false);
        Place(Variant::Move, at, from, expression, euid, info);
        if (info)
            info->SetIndex(at);
        RaiseChanged();
        return 0;
    }
    default:
        RaiseChanged();
        return 1;
    }
}

// The result is inverted compared with the calls above: true means not taken, because the
// expression is null or its name is already defined or pending here. The line is filled directly,
// without the identity and propagation steps of Place.
bool ZCalcScopeContainer::AppendExpression(ZCalcExpression* expression, int& outIndex)
{
    if (expression == nullptr)
        return true;
    const CalcNode* root = expression->GetRoot();
    if (IsAssignmentRoot(root) || IsPendingRoot(root)) {
        bool isAssignment = false;
        if (FindDefiningExpression(root->left.symbol, true, isAssignment) >= 0)
            return true;
    }
    // The line starts without an expression object, since the real one is put on it just below.
    m_lines.push_back(std::make_unique<ZCalcScopedExpression>(this, nullptr));
    outIndex = int(m_lines.size()) - 1;
    MarkChanged(outIndex, false);
    expression->UpdateDependencies();
    m_lines.back()->ReplaceExpression(expression, false);
    return false;
}

// Accepts a bad assignment only; true means it was refused and false that it is now on a line. An
// empty line is reused before a new one is added.
bool ZCalcScopeContainer::AddPendingAssignment(ZCalcExpression* expression)
{
    if (expression == nullptr || !IsPendingRoot(expression->GetRoot()))
        return true;
    if (!expression->GetResultEuid().isNull())
        expression->SetResultEuid(expression->GetResultEuid(), false);
    int target = FindFirstEmptyExpression();
    if (target < 0) {
        m_lines.push_back(NewLine(nullptr));
        target = int(m_lines.size()) - 1;
    } else if (target == int(m_lines.size()) - 1) {
        m_lines.insert(m_lines.begin() + target, NewLine(nullptr));
    }
    expression->UpdateDependencies();
    m_lines[std::size_t(target)]->ReplaceExpression(expression, false);
    m_lines[std::size_t(target)]->GetExpressionObject()->RefreshResultSource(
        m_lines[std::size_t(target)].get());
    MarkChanged(target, true);
    return false;
}

// Returns 0 on success and 1 for an index past the end. Appending shifts nothing and marks
// nothing; inserting marks all lines from the index on and raises.
int ZCalcScopeContainer::InsertEmptyExpression(int index)
{
    if (index < 0) {
        m_lines.push_back(NewLine(nullptr));
        return 0;
    }
    if (index >= int(m_lines.size()))
        return 1;
    m_lines.insert(m_lines.begin() + index, NewLine(nullptr));
    MarkRangeChanged(index, int(m_lines.size()) - 1);
    RaiseChanged();
    return 0;
}

// The destination is a gap counted before the line is taken out, so it may equal the line count.
// Moving 1 to 4 in five lines erases 1, inserts at 3 and returns 3. Moving a line onto itself, or
// a bad index, gives -1.
int ZCalcScopeContainer::MoveExpression(int from, int to)
{
    const int count = int(m_lines.size());
    if (from < 0 || from >= count || to < 0 || to > count || to == from)
        return -1;
    // Just the pointer travels: the line object keeps its address, its tree and its symbol.
    std::unique_ptr<ZCalcScopedExpression> line = std::move(m_lines[std::size_t(from)]);
    m_lines.erase(m_lines.begin() + from);
    int result;
    if (to < from) {
        m_lines.insert(m_lines.begin() + to, std::move(line));
        // The lines between the old and the new place have all shifted by one, hence the whole
        // range.
        MarkRangeChanged(to, from);
        result = to;
    } else {
        m_lines.insert(m_lines.begin() + (to - 1), std::move(line));
        MarkRangeChanged(from, to - 1);
        result = to - 1;
    }
    RaiseChanged();
    return result;
}

// Removes the line together with what depends on it being there: its symbol becomes undefined,
// names that nothing reads any more are discarded, and its data subscriptions end. False just
// means that there is no such line.
bool ZCalcScopeContainer::RemoveExpression(int index, bool release, ICalculationTransactionInfo* info)
{
    ZCalcScopedExpression* line = GetLine(index);
    if (line == nullptr)
        return false;
    if (line->GetExpressionObject()) {
        // Dependencies, bindings and the defined symbol have to be read before Remove, which takes
        // the expression off the line.
        CalcPointerList<CalcSymbol> referenced;
        line->CopyDependencies(referenced);
        CalcBindingList bindings;
        line->GetExpressionObject()->CollectBoundEntries(bindings);
        CalcSymbol* defined = line->GetResultSymbol(false);
        line->Remove(release, release);
        // Must come before the orphan search: Undefine frees the symbol's own dependency chain,
        // and until then that chain would still count as a reader of the names collected above.
        if (defined)
            Undefine(defined, info);
        SweepOrphans(referenced, info);
        ReleaseBindings(bindings);
    } else {
        qDebug() << "Unexpected state in RemoveExpression() where old scoped expression doesn't contain an "
                    "expression!";
    }
    if (m_lines.size() > 1) {
        m_lines.erase(m_lines.begin() + index);
        // Indices after the line shifted.
        for (int& changed : m_changed) {
            if (changed > index)
                --changed;
        }
        // An entry that was just shifted from index + 1 onto index is dropped here too;
        // MarkRangeChanged lists it again below.
        m_changed.erase(std::remove(m_changed.begin(), m_changed.end(), index), m_changed.end());
    } else {
        // The only line stays, as an empty line.
        m_lines[0] = NewLine(nullptr);
    }
    MarkRangeChanged(index, int(m_lines.size()) - 1);
    RaiseChanged();
    return true;
}

// Requires a valid index and cleans up no symbols or bindings, so it suits lines without a tree.
// It keeps m_changed in step with the new indices but leaves the raise to the caller.
void ZCalcScopeContainer::DeleteLine(int index)
{
    m_lines.erase(m_lines.begin() + index);
    // Entries for the erased line go first. Shifting first would let the following line's entry
    // take this index and be removed along with it.
    m_changed.erase(std::remove(m_changed.begin(), m_changed.end(), index), m_changed.end());
    for (int& changed : m_changed) {
        if (changed > index)
            --changed;
    }
    MarkRangeChanged(index, int(m_lines.size()) - 1);
}

bool ZCalcScopeContainer::RemoveLineIfEmpty(int index)
{
    // IsExpressionEmpty is also true for a missing line, hence the second test before anything is
    // erased.
    if (!IsExpressionEmpty(index) || GetLine(index) == nullptr)
        return false;
    DeleteLine(index);
    return true;
}

bool ZCalcScopeContainer::TrimEmptyLines(bool removeAll, bool trimTrailing, bool keepLast)
{
    if (m_lines.empty())
        return false;
    int end = int(m_lines.size());
    if (keepLast && IsExpressionEmpty(end - 1))
        --end;
    bool removed = false;
    if (trimTrailing) {
        while (end > 0 && IsExpressionEmpty(end - 1)) {
            DeleteLine(end - 1);
            --end;
            removed = true;
        }
    }
    if (removeAll) {
        // Runs backwards so that a deletion does not move the lines still to be looked at.
        for (int i = end - 1; i >= 0; --i) {
            if (RemoveLineIfEmpty(i)) {
                --end;
                removed = true;
            }
        }
    }
    return removed;
}

// Settings reach a line only if its usesDC flag equals theirs; otherwise the result is false. True
// with changed still false means that they were applied and made no difference.
bool ZCalcScopeContainer::ApplyParseSettings(int index, const CalcExpressionOptions& settings, int value,
                                             bool& changed)
{
    Q_UNUSED(value);
    changed = false;
    ZCalcScopedExpression* line = GetLine(index);
    if (line == nullptr || line->GetFlags() == nullptr || line->GetFlags()->usesDC != settings.usesDC)
        return false;
    bool valueChanged = false;
    changed = line->SetOptionFlags(settings, true, valueChanged);
    if (changed)
        MarkChanged(index, true);
    return true;
}

void ZCalcScopeContainer::Clear(bool releaseSources)
{
    m_changed.clear();
    std::vector<std::unique_ptr<ZCalcScopedExpression>> lines;
    // The lines are taken out of the member first, so anything called while they are torn down
    // sees a scope without lines.
    lines.swap(m_lines);
    for (auto& line : lines) {
        if (ZCalcExpression* expression = line->GetExpressionObject()) {
            if (releaseSources) {
                CalcSourceRefreshExpression(expression->GetResultSource(), nullptr);
                expression->DropResultSource(false);
            } else {
                // The sources stay with the document; they let the line go.
                CalcSourceRefreshExpression(expression->GetResultSource(), nullptr);
                expression->ForgetResultSource();
            }
        }
        line.reset();
    }
    if (releaseSources) {
        // Symbols can carry a source id too, so their sources are deleted as well as those reached
        // through the lines.
        for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s)) {
            if (!s->euid.isNull())
                CalcSourceDelete(s->euid, false);
        }
    }
    // Needs the symbols with their names and ids, so it has to run before the table is cleared.
    for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s))
        ForgetPartner(s);
    m_symbols.Clear();
    m_morphs.clear();
    m_renames.clear();
    // The batch table was built from these symbols and cannot outlive them. An open batch ends
    // here without the recalculation that EndSourceBatch would do.
    m_batchTable.reset();
    m_batchSymbol = nullptr;
}

// ---- placing an expression on a line ----

int ZCalcScopeContainer::MorphKind(ZCalcExpression* expression, const QUuid& euid) const
{
    // Asks the expression first, then its source flags, and last the source that already carries
    // the id. If the kind is still 0 it is unknown, and Place does not treat the edit as a change
    // of result kind.
    int kind = expression->ResultKindFor(false);
    if (kind == 0) {
        if (CheckHasSecondByte(expression->GetCheckResult().sourceFlags))
            kind = 2;
        else if (!euid.isNull())
            kind = CalcSourceResultKind(euid, expression->AssignedSymbol() != nullptr);
    }
    return kind;
}

// A record has one slot for each data class from 1 to 3 and collects the ids one result has had.
// Going from class 1 with id A to class 2 with id B stores {A, B, null}. A later change of B to
// class 3 with id C finds that record through B and makes it {A, B, C}.
void ZCalcScopeContainer::RecordIdentity(int oldKind, const QUuid& oldEuid, int newKind, const QUuid& newEuid)
{
    Identity triple;
    if (DataClass(newKind) > 0)
        triple[std::size_t(DataClass(newKind) - 1)] = newEuid;
    if (DataClass(oldKind) > 0)
        triple[std::size_t(DataClass(oldKind) - 1)] = oldEuid;
    for (Identity& record : m_morphs) {
        bool match = false;
        for (std::size_t i = 0; i < 3; ++i)
            match = match || (!triple[i].isNull() && record[i] == triple[i]);
        // One shared id is enough to match. Slots that are null in the new triple keep their
        // recorded value.
        if (match) {
            for (std::size_t i = 0; i < 3; ++i) {
                if (!triple[i].isNull())
                    record[i] = triple[i];
            }
            return;
        }
    }
    m_morphs.push_back(triple);
}

// The way back for RecordIdentity: with {A, B, C} recorded, asking from class 2 with id B for
// class 1 gives A. The result is null when either class is 0, no record matches or the wanted slot
// was not filled.
QUuid ZCalcScopeContainer::LookupIdentity(int oldKind, int newKind, const QUuid& oldEuid) const
{
    const int from = DataClass(oldKind), to = DataClass(newKind);
    if (from == 0 || to == 0 || oldEuid.isNull())
        return QUuid();
    for (const Identity& record : m_morphs) {
        if (record[std::size_t(from - 1)] == oldEuid)
            return record[std::size_t(to - 1)];
    }
    return QUuid();
}

// Pairs with ReleaseBindings. Place and RemoveExpression have to release exactly the bindings that
// were collected from the tree they take away.
void ZCalcScopeContainer::SubscribeBindings(const CalcBindingList& bindings)
{
    if (ZCalcDataSourceManager* manager = SourceManager()) {
        for (const CalcBinding& binding : bindings)
            manager->SubscribeDataSet(binding.source, binding.run);
    }
}

void ZCalcScopeContainer::ReleaseBindings(const CalcBindingList& bindings)
{
    if (ZCalcDataSourceManager* manager = SourceManager()) {
        for (const CalcBinding& binding : bindings)
            manager->UnsubscribeDataSet(binding.source, binding.run);
    }
}

void ZCalcScopeContainer::Place(Variant variant, int target, int from, ZCalcExpression* expression,
                                const QUuid& euid, ICalculationTransactionInfo* info)
{
    // The target line must exist and the expression must not be null; the callers check both. The
    // order below matters: read the old state, settle the identity, swap the trees, move
    // subscriptions, update dependents, then remove what is left over.
    ZCalcScopedExpression* line = GetLine(target);
    // A move takes the identity from the line that defined the name until now, not from the line
    // being overwritten.
    ZCalcScopedExpression* identityLine = variant == Variant::Move ? GetLine(from) : line;
    ZCalcExpression* old = identityLine ? identityLine->GetExpressionObject() : nullptr;
    ZCalcExpression* targetOld = line->GetExpressionObject();
    const bool fill = variant == Variant::Fill || variant == Variant::FillKeepIdentity;
    const int recordKind = info ? info->GetKind() : 1;
    // The parse checked the tree without computing it: the line's value and
    // bindings are made here, with the names as they stand now.
    if (expression->HasTree())
        expression->Recheck(nullptr);

    // What the old lines held, before they let go of it.
    CalcPointerList<CalcSymbol> noted;
    CalcPointerList<CalcSymbol> notedFrom;
    CalcBindingList oldBindings;
    CalcBindingList fromBindings;
    CalcSymbol* oldDefined = nullptr;
    CalcSymbol* targetDefined = nullptr;
    if (!fill && targetOld) {
        line->CopyDependencies(noted);
        targetOld->CollectBoundEntries(oldBindings);
        targetDefined = line->GetResultSymbol(false);
    }
    if (variant == Variant::Move && old) {
        identityLine->CopyDependencies(notedFrom);
        old->CollectBoundEntries(fromBindings);
    }
    // Serves the Replace case further down. A move deals with the target line's former name
    // through targetDefined.
    oldDefined = variant == Variant::Move ? nullptr : targetDefined;
    quint32 keptFlag = 0;
    // This check flag is carried over when the same name is defined again, whether on its own line
    // or on another.
    if ((variant == Variant::Redefine || variant == Variant::Move) && old)
        keptFlag = old->GetCheckResult().flags & 0x1000000;
    if (keptFlag)
        expression->AddCheckFlags(keptFlag, 0);

    // The identity of the new expression's result source.
    bool morph = false;
    bool prepared = false;
    int oldKind = 0;
    QUuid oldEuid;
    // The reason goes along to the dependents: 2 for a name defined again, 3 for other placements,
    // 4 once the kind of result has changed, and 0 when the dependents have already been told.
    // UpdateDependent takes its short path for 1 and 2 alone.
    int reason = variant == Variant::Redefine || variant == Variant::Move ? 2 : 3;
    if (m_identityManagement && expression->HasTree()) {
        const int newKind = MorphKind(expression, euid);
        // An id from the caller wins. Otherwise the old line's id is kept where the kind of result
        // allows it, and a new source is created as the last resort.
        if (!euid.isNull()) {
            if (fill) {
                expression->SetResultEuid(euid, false);
                if (ZCalcDataSourceManager* manager = SourceManager())
                    if (CalcSymbol* symbol = expression->AssignedSymbol())
                        manager->LinkSymbol(symbol);
            } else {
                if (old) {
                    // Id and kind have to be read before the old expression is cleared.
                    oldEuid = old->GetResultEuid();
                    oldKind = old->ResultKindFor(true);
                    CalcSourceCalculationChanged(oldEuid);
                    old->Clear(true);
                }
                // The source has to change kind when the data class differs, the new kind is known
                // and there was an id before. With no old expression oldEuid is null, so this is
                // false.
                morph = DataClass(oldKind) != DataClass(newKind) && newKind != 0 && !oldEuid.isNull();
                expression->SetResultEuid(euid, false);
            }
        } else if (!fill && old && !old->GetResultEuid().isNull()) {
            oldEuid = old->GetResultEuid();
            oldKind = old->ResultKindFor(true);
            CalcSourceCalculationChanged(oldEuid);
            old->Clear(true);
            if (DataClass(oldKind) != DataClass(newKind) && newKind != 0) {
                morph = true;
                // If this name had a result of the new class earlier, its recorded id is taken up
                // again, provided that source still exists or can be restored.
                const QUuid reused = variant == Variant::Redefine || variant == Variant::Move
                                         ? LookupIdentity(oldKind, newKind, oldEuid)
                                         : QUuid();
                if (!reused.isNull() && (CalcSourceFind(reused) || CalcSourceCanRestore(reused))) {
                    expression->SetResultEuid(reused, true);
                    if (info)
                        info->SetIdentityReused(true);
                } else {
                    expression->CreateResultSource(false);
                    // The source is created but not registered yet. That waits until the tree is
                    // on its line.
                    prepared = true;
                }
            } else {
                // The data class is unchanged, so the new tree continues under the old id and
                // whatever refers to that id stays connected.
                expression->SetResultEuid(oldEuid, false);
            }
        } else if (variant == Variant::FillKeepIdentity) {
            // The name's earlier source becomes this line's.
            const CalcSymbol* symbol = expression->AssignedSymbol();
            oldEuid = symbol ? symbol->euid : QUuid();
            oldKind = 1;
            // The earlier id can be used directly just for result kind 1. Any other kind gets a
            // fresh source and is handled as a change of kind from the old one.
            if (!oldEuid.isNull() && expression->ResultKindFor(false) != 1) {
                expression->CreateResultSource(false);
                prepared = true;
                morph = true;
            } else if (!oldEuid.isNull()) {
                expression->SetResultEuid(oldEuid, false);
            } else {
                expression->CreateResultSource(false);
                prepared = true;
            }
        } else {
            expression->CreateResultSource(false);
            prepared = true;
        }
    }

    // Common steps.
    expression->UpdateDependencies();
    CalcBindingList newBindings;
    if (variant == Variant::Move) {
        // The defining line becomes empty; its identity went with the definition.
        auto empty = std::make_unique<ZCalcExpression>();
        empty->SetNameScopes(expression->GetNameScopes());
        // The old defining line is emptied before the target receives the expression, so that the
        // name does not sit on two lines at once.
        identityLine->ReplaceExpression(empty.release(), !(info && info->IsRestore()));
        if (recordKind == 2 && targetOld)
            targetOld->DropResultSource(false);
    }
    line->ReplaceExpression(expression, !(info && info->IsRestore()));
    // From here on the code works with the expression the line actually holds.
    expression = line->GetExpressionObject();
    // A tree whose source was not ready binds now.
    const int newKind = expression->ResultKindFor(false);
    if (morph) {
        reason = 4;
        CalcSourceRefreshExpression(expression->GetResultSource(), line);
        if (prepared) {
            // Stays true if registration failed or left no id, and the call further down then
            // tries once more. On success it turns false, so the source is not registered twice.
            prepared = !expression->RegisterResultSource() || expression->GetResultEuid().isNull();
            if (!prepared)
                expression->CopySourceSettings(oldEuid);
        }
        // Lets a later edit back to the old class find the old id again through LookupIdentity.
        RecordIdentity(oldKind, oldEuid, newKind, expression->GetResultEuid());
        expression->TransferResultSource(oldEuid, DataClass(oldKind), false,
                                         info ? info->GetKeepNames() : false);
        line->RaiseMorphed(oldEuid, recordKind);
    } else {
        expression->RefreshResultSource(line);
    }
    CalcSymbol* defined = line->GetResultSymbol(true);
    // The symbol takes the plain value if the result is untyped; a typed result leaves the
    // symbol's value as it was.
    if (IsAcceptable(line->GetStatus()) && defined && !CheckIsTyped(expression->GetCheckResult().sourceFlags))
        defined->value = expression->GetCheckResult().value;
    if (!IsAcceptable(line->GetStatus()) && defined) {
        // An empty right side leaves the name undefined, while other errors make it a parameter.
        // Dependents learn of it before any further propagation.
        defined->kind = line->GetStatus() == CalcStatus::EmptyRightSide ? CalcSymbolKind::Undefined
                                                                        : CalcSymbolKind::Parameter;
        NotifyDependents(defined, info);
    }
    expression->CollectBoundEntries(newBindings);
    // New subscriptions come before the old ones are released, so a data set read by both trees is
    // not let go before it has been taken again.
    SubscribeBindings(newBindings);
    ReleaseBindings(oldBindings);
    if (variant == Variant::Move)
        ReleaseBindings(fromBindings);
    if (prepared)
        expression->RegisterResultSource();
    if (fill && defined && !expression->GetResultEuid().isNull())
        defined->euid = expression->GetResultEuid();

    // Example: the line held a = 1 and now holds b = 1. In rename mode 1 the lines reading a are
    // switched to b first; what happens to a then depends on whether the line kept its source.
    if (variant == Variant::Replace && oldDefined && oldDefined != defined) {
        // The line names another symbol now.
        bool renamed = false;
        if (info && info->GetRenameMode() == 1 && defined) {
            if (RenameSymbol(oldDefined, defined, false, true) > 0)
                info->SetDependentsChanged(true);
            renamed = true;
        }
        const bool keptSource = !morph && !oldEuid.isNull() && expression->GetResultEuid() == oldEuid;
        // With the source kept this is a rename of the same result. Dependents are told right
        // here, and reason 0 prevents a second propagation below.
        if (keptSource && defined) {
            expression->RenameResultSource();
            PropagateChange(defined, 2, info);
            // Signals the general propagation further down that there is nothing left to pass on.
            reason = 0;
        } else if (!renamed || oldDefined->definition == nullptr) {
            Undefine(oldDefined, nullptr);
        }
    }
    // The overwritten target line defined another name, which has now lost its definition.
    if (variant == Variant::Move && targetDefined && targetDefined != defined)
        Undefine(targetDefined, nullptr);
    if (defined && reason != 0)
        PropagateChange(defined, reason, info);
    // Names the old tree read may have no reader left. This has to wait until the new tree is in
    // place, since it may read the same names.
    if (variant == Variant::Replace)
        SweepOrphans(noted, info);
    if (variant == Variant::Move) {
        SweepOrphans(noted, info);
        SweepOrphans(notedFrom, info);
    }
    // The old source goes last, when the settings have been copied and the dependents have moved
    // to the new one.
    if (morph && variant != Variant::Fill)
        ZCalcExpression::DeleteSourceOfKind(oldEuid, DataClass(oldKind));
}

// ---- symbols and dependents ----

void ZCalcScopeContainer::ForgetPartner(CalcSymbol* symbol)
{
    // No source symbol keeps pointing at a scope symbol that goes.
    if (symbol->twin && symbol->twin->twin == symbol)
        symbol->twin->twin = nullptr;
    symbol->twin = nullptr;
    // A source symbol may point here without this symbol pointing back. It is looked up by id and
    // also by its bracketed name, so total is searched as [total].
    if (ZCalcDataSourceManager* manager = SourceManager()) {
        CalcSymbol* source = symbol->euid.isNull() ? nullptr : manager->FindSymbolByEUID(symbol->euid);
        if (source && source->twin == symbol)
            source->twin = nullptr;
        source = manager->FindSymbol('[' + symbol->name + ']');
        if (source && source->twin == symbol)
            source->twin = nullptr;
    }
}

// The symbol stays in the table without a value for those who still read it; SweepOrphans decides
// whether it can go. Its dependency chain is freed because an undefined name reads nothing itself.
void ZCalcScopeContainer::Undefine(CalcSymbol* symbol, ICalculationTransactionInfo* info)
{
    if (symbol == nullptr)
        return;
    symbol->kind = CalcSymbolKind::Undefined;
    NotifyDependents(symbol, info);
    FreeChain(symbol->dependencies);
    symbol->dependencies = nullptr;
}

// Marks the references to a lost symbol in the lines that read it. Lines that define a symbol are
// found through the dependency table; unnamed lines are not in it and need the second loop.
void ZCalcScopeContainer::NotifyDependents(CalcSymbol* symbol, ICalculationTransactionInfo* info)
{
    ZCalcDependencyTable table(m_symbols, SingleSymbol(symbol), false);
    CalcPointerList<CalcSymbol> dependents;
    int ready = 0;
    table.CollectDependents(symbol, dependents, ready);
    LineRoots roots;
    for (CalcSymbol* d : dependents) {
        const int index = FindDefiningLine(d, roots);
        if (ZCalcScopedExpression* line = GetLine(index)) {
            line->MarkSymbolReferences(symbol, false, !(info && info->IsRestore()), true);
            MarkChanged(index, false);
            if (info) {
                info->SetDependentsChanged(true);
                // The id is noted for a later restore: UpdateDependent compares it with the line's
                // id to decide whether to announce the result again.
                if (!d->euid.isNull())
                    info->AddSymbolEuid(d, d->euid);
            }
        }
        // Applies to a dependent without a defining line as well.
        d->kind = CalcSymbolKind::Parameter;
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_lines[i].get();
        if (IsAssignmentRoot(line->GetRoot()) || !line->IsUnnamedWithDependencies() ||
            !line->DependsOn(symbol))
            continue;
        line->MarkSymbolReferences(symbol, false, info && info->IsRestore(), false);
        MarkChanged(int(i), false);
    }
    RaiseChanged();
}

// Meant for loops over many dependents: the first call sorts the line roots by address, and later
// calls with the same LineRoots do a binary search. The caller keeps that object for one pass.
int ZCalcScopeContainer::FindDefiningLine(const CalcSymbol* symbol, LineRoots& roots) const
{
    if (symbol == nullptr || symbol->definition == nullptr)
        return -1;
    if (!roots.made) {
        roots.roots.clear();
        roots.roots.reserve(m_lines.size());
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (const CalcNode* root = m_lines[i]->GetRoot())
                roots.roots.emplace_back(root, int(i));
        }
        std::stable_sort(roots.roots.begin(), roots.roots.end(), [](const auto& a, const auto& b) {
            // std::less gives a total order over unrelated pointers, which the plain operator does
            // not promise.
            return std::less<const CalcNode*>()(a.first, b.first);
        });
        roots.made = true;
    }
    const auto it = std::lower_bound(roots.roots.begin(), roots.roots.end(), symbol->definition,
                                     [](const auto& entry, const CalcNode* node) {
                                         return std::less<const CalcNode*>()(entry.first, node);
                                     });
    // A root holds one line at a time; anything else means the lines changed.
    if (it != roots.roots.end() && it->first == symbol->definition) {
        const ZCalcScopedExpression* line = GetLine(it->second);
        if (line && line->GetRoot() == symbol->definition)
            return it->second;
    }
    // The index has no entry or a stale one, so the lines are scanned as they stand now.
    bool isAssignment = false;
    return FindDefiningExpression(symbol, false, isAssignment);
}

// Brings one dependent up to date after source has changed. A symbol without a line in this scope
// is skipped.
void ZCalcScopeContainer::UpdateDependent(CalcSymbol* dependent, CalcSymbol* source, int reason,
                                          ICalculationTransactionInfo* info, LineRoots& roots)
{
    const int index = FindDefiningLine(dependent, roots);
    ZCalcScopedExpression* line = GetLine(index);
    if (line == nullptr)
        return;
    ZCalcExpression* expression = line->GetExpressionObject();
    // A copy, because Recheck overwrites the result and the old status is still needed at the end.
    const CalcCheckResult before = expression->GetCheckResult();
    // Values the tree kept from the last evaluation are stale now.
    ZCalcEvaluator::ClearNodeValues(expression->GetRoot());
    // If the source is a constant and only its value is new, a valid untyped dependent keeps its
    // type and status. Recomputing the value is then enough and the full recheck is skipped.
    const bool constantSource = source->kind == CalcSymbolKind::Constant && (reason == 1 || reason == 2);
    if (constantSource && IsAcceptable(before.status) && !CheckIsTyped(before.sourceFlags)) {
        // A constant result computes again from the new value.
        line->ValueChanged(false);
        dependent->value = expression->GetCheckResult().value;
        MarkChanged(index, false);
        return;
    }
    expression->Recheck(line);
    MarkChanged(index, false);
    const bool valid = IsAcceptable(expression->GetCheckResult().status);
    // An invalid dependent becomes undefined, so lines that read it and are updated later in the
    // same pass see that state.
    dependent->kind = valid ? CalcSymbolKind::Parameter : CalcSymbolKind::Undefined;
    if (valid) {
        if (!expression->GetResultEuid().isNull())
            expression->RefreshResultSource(line);
        if (CheckIsTyped(expression->GetCheckResult().sourceFlags)) {
            line->ValueChanged(true);
        } else {
            line->ValueChanged(false);
            dependent->value = expression->GetCheckResult().value;
        }
    }
    // During a restore the line is announced only if the transaction recorded this very id for the
    // symbol when it was lost.
    if (info && info->IsRestore() && (reason == 2 || reason == 3) &&
        info->FindSymbolEuid(dependent) == line->GetEUID() && !line->GetEUID().isNull())
        line->NotifyChanged(false);
    // A dependent whose status returns to 0 counts as a change the transaction has to know about.
    if (info && before.status != 0 && expression->GetCheckResult().status == 0)
        info->SetDependentsChanged(true);
}

void ZCalcScopeContainer::PropagateChange(CalcSymbol* symbol, int reason, ICalculationTransactionInfo* info)
{
    if (symbol == nullptr)
        return;
    // A scope symbol and its source twin stand for the same result, so readers of the twin are
    // updated too. The twin is a source symbol, so this goes just one level deep.
    if (!IsSourceSymbol(symbol) && IsSourceSymbol(symbol->twin))
        PropagateChange(symbol->twin, reason, info);
    ZCalcDependencyTable table(m_symbols, SingleSymbol(symbol), false);
    LineRoots roots;
    // Dependents in an order where every one comes after what it reads,
    // as far as cycles allow.
    CalcPointerList<CalcSymbol> done;
    done.Append(symbol);
    CalcPointerList<CalcSymbol> list;
    int ready = 0;
    table.CollectDependents(symbol, list, ready);
    // The first ready entries of the list can be updated now. With {b, c, d} and ready 1, b is
    // updated and joins done, and c and d are ordered again against what is done by then.
    while (!list.IsEmpty()) {
        if (ready == list.Count()) {
            for (CalcSymbol* d : list)
                UpdateDependent(d, symbol, reason, info, roots);
            break;
        }
        CalcPointerList<CalcSymbol> rest;
        // Nothing is ready, so the remaining symbols wait for each other in a cycle. The first one
        // is updated anyway to get the pass moving.
        if (ready == 0) {
            UpdateDependent(list.At(0), symbol, reason, info, roots);
            done.Append(list.At(0));
            for (int i = 1; i < list.Count(); ++i)
                rest.Append(list.At(i));
        } else {
            for (int i = 0; i < list.Count(); ++i) {
                if (i < ready) {
                    UpdateDependent(list.At(i), symbol, reason, info, roots);
                    done.Append(list.At(i));
                } else {
                    rest.Append(list.At(i));
                }
            }
        }
        if (rest.IsEmpty())
            break;
        // A single symbol left over needs no ordering.
        if (rest.Count() == 1) {
            UpdateDependent(rest.At(0), symbol, reason, info, roots);
            break;
        }
        list.Clear();
        ready = 0;
        table.CollectDependentsOf(done, rest, list, ready);
        // Keys no longer reached still need their update.
        for (CalcSymbol* key : rest) {
            if (!list.Contains(key))
                list.Append(key);
        }
    }
    // Unnamed lines come after all named dependents and therefore compute with their new values.
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_lines[i].get();
        if (IsAssignmentRoot(line->GetRoot()) || !line->DependsOn(symbol))
            continue;
        ZCalcExpression* expression = line->GetExpressionObject();
        const CalcCheckResult before = expression->GetCheckResult();
        expression->Recheck(line);
        const CalcCheckResult& after = expression->GetCheckResult();
        // Unlike the named dependents, these lines are reported just when kind, status or value
        // really differ.
        if (after.resultKind != before.resultKind || after.status != before.status ||
            after.value != before.value) {
            MarkChanged(int(i), false);
            if (info)
                info->SetDependentsChanged(true);
        }
    }
    RaiseChanged();
}

// Removes undefined symbols that nothing reads any more, together with the bad assignments that
// name them. Called with the symbols an old tree had referenced.
void ZCalcScopeContainer::SweepOrphans(const CalcPointerList<CalcSymbol>& symbols,
                                       ICalculationTransactionInfo* info)
{
    if (symbols.IsEmpty())
        return;
    ZCalcDependencyTable table(m_symbols, symbols, true);
    int lowest = -1;
    for (CalcSymbol* symbol : symbols) {
        // The list can hold symbols of other scopes, and those are not this container's to remove.
        // The lookup makes sure the table still holds this very symbol and not another of the same
        // name.
        if (symbol->scope != m_scope || m_symbols.Find(symbol->name) != symbol)
            continue;
        if (symbol->kind != CalcSymbolKind::Undefined)
            continue;
        // Within a transaction, the transaction decides by id whether a symbol may be thrown away.
        if (info && !info->IsDiscardableEuid(symbol->euid))
            continue;
        if (table.HasDependents(symbol))
            continue;
        // The dependency table knows the chains of symbols. A line without a name has none, so its
        // own dependency list is searched.
        bool used = false;
        for (const auto& line : m_lines) {
            if (!IsAssignmentRoot(line->GetRoot()) && line->GetExpressionObject() &&
                line->GetExpressionObject()->GetDependencyList() &&
                line->GetExpressionObject()->GetDependencyList()->Contains(symbol)) {
                used = true;
                break;
            }
        }
        if (used)
            continue;
        // The symbol is undefined, yet a bad assignment may still point at it; that line has to go
        // before the symbol is released.
        const int pending = FindPendingAssignment(symbol, false);
        if (pending >= 0) {
            m_lines.erase(m_lines.begin() + pending);
            if (lowest < 0 || pending < lowest)
                lowest = pending;
        }
        ForgetPartner(symbol);
        m_symbols.RemoveAndRelease(symbol, true);
    }
    // Erasing has shifted the indices, so all lines from the lowest erased one on are marked. If
    // nothing follows it, the last line is marked instead.
    if (lowest >= 0) {
        m_changed.clear();
        if (lowest < int(m_lines.size()))
            MarkRangeChanged(lowest, int(m_lines.size()) - 1);
        else
            MarkChanged(int(m_lines.size()) - 1, false);
    }
}

// Appends to the list given. The pointers belong to the container and hold only as long as those
// lines stay.
void ZCalcScopeContainer::CollectReaders(const CalcSymbol* symbol,
                                         std::vector<ZCalcScopedExpression*>& readers) const
{
    for (const auto& line : m_lines) {
        if (line->DependsOn(symbol))
            readers.push_back(line.get());
    }
}

// Code 0 means that the symbol is no longer available: references are marked so and the dependents
// drop it from their chains. Other codes mark the references as available again and leave the
// chains alone.
void ZCalcScopeContainer::SymbolChanged(CalcSymbol* symbol, int code)
{
    ZCalcDependencyTable table(m_symbols, SingleSymbol(symbol), false);
    CalcPointerList<CalcSymbol> dependents;
    int ready = 0;
    table.CollectDependents(symbol, dependents, ready);
    LineRoots roots;
    for (CalcSymbol* d : dependents) {
        const int index = FindDefiningLine(d, roots);
        if (ZCalcScopedExpression* line = GetLine(index)) {
            line->MarkSymbolReferences(symbol, code != 0, false, true);
            MarkChanged(index, false);
        }
        // Safe for the loop, because the dependents were collected into a list of their own
        // beforehand.
        if (code == 0)
            RemoveDependency(d, symbol);
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_lines[i].get();
        if (IsAssignmentRoot(line->GetRoot()) || !line->DependsOn(symbol))
            continue;
        line->MarkSymbolReferences(symbol, code != 0, false, false);
        MarkChanged(int(i), false);
    }
    RaiseChanged();
}

// Clears the places that may hold the pointer: dependency chains, twins, and the trees with their
// caches. It has to run while the symbol still exists, and it neither marks lines nor raises a
// change.
void ZCalcScopeContainer::SymbolDetached(CalcSymbol* symbol)
{
    for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s)) {
        RemoveDependency(s, symbol);
        if (s->twin == symbol)
            s->twin = nullptr;
    }
    for (const auto& line : m_lines) {
        ZCalcExpression* expression = line->GetExpressionObject();
        if (expression == nullptr)
            continue;
        // No tree keeps pointing at a symbol that goes away.
        expression->DetachSymbol(symbol);
        line->DropCaches();
    }
}

// Switches lines from one symbol to the other and returns how many reading lines were changed.
// Renaming a to b turns c = a + 1 into c = b + 1, which counts; a = 2 becomes b = 2 only if
// rightSidesOnly is false, and does not count.
int ZCalcScopeContainer::RenameSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol, bool useRecord,
                                      bool rightSidesOnly)
{
    if (oldSymbol == nullptr || newSymbol == nullptr || oldSymbol == newSymbol)
        return 0;
    if (useRecord && !m_renames.empty() && oldSymbol->scope == m_scope) {
        // Undoing a rename: the old symbol gets back the kind and id saved in the newest record.
        oldSymbol->kind = m_renames.back().kind;
        oldSymbol->euid = m_renames.back().oldEuid;
    }
    int count = 0;
    // Defined symbols whose chains still name the old symbol after their own
    // line was handled keep them; only those can meet the chain pass below.
    std::vector<const CalcSymbol*> noted;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_lines[i].get();
        ZCalcExpression* expression = line->GetExpressionObject();
        if (expression == nullptr || !expression->HasTree())
            continue;
        const bool defines = line->GetResultSymbol(false) == oldSymbol;
        if (line->DependsOn(oldSymbol)) {
            // The left side may be touched only on the line that defines the old symbol, and not
            // even there if just right sides are wanted.
            if (expression->ReplaceSymbol(oldSymbol, newSymbol, rightSidesOnly || !defines)) {
                line->DropCaches();
                ++count;
                MarkChanged(int(i), false);
                CalcSourceCommonRecalculate(expression->GetResultEuid());
            }
        } else if (defines) {
            if (expression->ReplaceSymbol(oldSymbol, newSymbol, rightSidesOnly)) {
                // The new symbol takes over the definition. Without this, FindDefiningExpression
                // would not find its line.
                if (!rightSidesOnly)
                    newSymbol->definition = expression->GetRoot();
                line->Refresh();
                MarkChanged(int(i), false);
            }
        } else if (line->IsBadAssignmentOf(oldSymbol)) {
            // A bad assignment merely names the symbol, so the pointer in its root is exchanged
            // directly.
            expression->GetRoot()->left.symbol = newSymbol;
            MarkChanged(int(i), false);
        }
        const CalcSymbol* defined = line->GetResultSymbol(true);
        if (defined && ChainNames(defined, oldSymbol))
            noted.push_back(defined);
    }
    for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s)) {
        if (!ChainNames(s, oldSymbol) || std::find(noted.begin(), noted.end(), s) != noted.end())
            continue;
        // The cells are redirected in place, so the order of the chain stays as it is.
        for (CalcSymbolCell* cell = s->dependencies; cell; cell = cell->next) {
            if (cell->symbol == oldSymbol)
                cell->symbol = newSymbol;
        }
    }
    RaiseChanged();
    return count;
}

// Differs from RenameSymbol in that left sides and definitions stay untouched, changed lines are
// checked again at once, and twin pointers move over as well.
bool ZCalcScopeContainer::ReplaceSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol)
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_lines[i].get();
        ZCalcExpression* expression = line->GetExpressionObject();
        if (expression == nullptr || !expression->HasTree())
            continue;
        if (expression->ReplaceSymbol(oldSymbol, newSymbol, true)) {
            line->DropCaches();
            MarkChanged(int(i), false);
            CalcSourceCommonRecalculate(expression->GetResultEuid());
            expression->Recheck(line);
        }
    }
    for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s)) {
        for (CalcSymbolCell* cell = s->dependencies; cell; cell = cell->next) {
            if (cell->symbol == oldSymbol)
                cell->symbol = newSymbol;
        }
        if (s->twin == oldSymbol)
            s->twin = newSymbol;
    }
    RaiseChanged();
    return true;
}

// Marks the lines that read the given data set of the given source; one matching binding is
// enough.
void ZCalcScopeContainer::MarkLinesBoundTo(const QUuid& source, const QUuid& dataSet)
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        ZCalcExpression* expression = m_lines[i]->GetExpressionObject();
        if (expression == nullptr)
            continue;
        for (const CalcBinding& binding : expression->GetBindings()) {
            if (binding.source == source && binding.run == dataSet) {
                // Dropped explicitly, because MarkChanged does so only for an index that is not
                // listed yet.
                m_lines[i]->DropCaches();
                MarkChanged(int(i), false);
                break;
            }
        }
    }
    RaiseChanged();
}

// Saves what a rename is about to change, so that it can be undone. Returns false, with nothing
// pushed, if no line besides the one defining the new name reads the old symbol.
bool ZCalcScopeContainer::PushRenameRecord(CalcSymbol* newSymbol, CalcSymbol* oldSymbol)
{
    if (newSymbol == nullptr || oldSymbol == nullptr)
        return false;
    bool pushed = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_lines[i].get();
        if (line->GetResultSymbol(true) == newSymbol || !line->DependsOn(oldSymbol))
            continue;
        // The record is made when the first reader turns up, which keeps renames without readers
        // off the stack.
        if (!pushed) {
            RenameRecord record;
            record.kind = oldSymbol->kind;
            record.oldName = oldSymbol->name;
            record.oldEuid = oldSymbol->euid;
            record.newName = newSymbol->name;
            record.newEuid = newSymbol->euid;
            m_renames.push_back(record);
            oldSymbol->value = newSymbol->value;
            pushed = true;
        }
        // Texts and ids are stored by line index, and ReplayRenameRecord looks lines up by that
        // index. The record therefore fits only while the lines keep their places.
        m_renames.back().texts.insert(int(i), line->GetText(0));
        m_renames.back().euids.insert(int(i), line->GetEUID());
    }
    return pushed;
}

// Recognises the undo of the newest rename: the symbol carries the id and the old name from the
// record, and the wanted name is the recorded new one.
bool ZCalcScopeContainer::IsTopRenameRecord(const CalcSymbol* symbol, const QByteArray& newName) const
{
    if (m_renames.empty() || symbol == nullptr)
        return false;
    const RenameRecord& top = m_renames.back();
    return top.newEuid == symbol->euid && top.newName == newName && top.oldName == symbol->name;
}

// Checks the recorded lines again and gives them back their earlier source ids. The record itself
// stays on the stack until PopRenameRecord.
bool ZCalcScopeContainer::ReplayRenameRecord(CalcSymbol* oldSymbol, CalcSymbol* newSymbol)
{
    Q_UNUSED(oldSymbol);
    Q_UNUSED(newSymbol);
    if (m_renames.empty() || m_renames.back().euids.isEmpty())
        return false;
    for (auto it = m_renames.back().euids.cbegin(); it != m_renames.back().euids.cend(); ++it) {
        ZCalcScopedExpression* line = GetLine(it.key());
        if (line == nullptr || line->GetExpressionObject() == nullptr)
            continue;
        CalcSymbol* defined = line->GetResultSymbol(true);
        // The kind has to be read before the recheck, which may change it.
        const int before = line->GetKind();
        line->GetExpressionObject()->Recheck(line);
        if (!line->IsValid(false)) {
            if (defined)
                defined->kind = CalcSymbolKind::Undefined;
            continue;
        }
        // The line keeps its source while its kind of result stays.
        const QUuid target = DataClass(line->GetKind()) == DataClass(before)
                                 ? it.value()
                                 : LookupIdentity(before, line->GetKind(), it.value());
        if (!target.isNull()) {
            // The expression takes the id only if its source exists or can be restored, whereas
            // the symbol gets it in either case.
            if (CalcSourceFind(target) || CalcSourceCanRestore(target))
                line->GetExpressionObject()->SetResultEuid(target, true);
            if (defined)
                defined->euid = target;
        }
        line->GetExpressionObject()->RefreshResultSource(line);
        MarkChanged(it.key(), false);
    }
    RaiseChanged();
    return true;
}

bool ZCalcScopeContainer::PopRenameRecord()
{
    if (m_renames.empty())
        return false;
    m_renames.pop_back();
    return true;
}

// ---- source batches ----

bool ZCalcScopeContainer::BeginSourceBatch(const QUuid& euid)
{
    // One batch can be open at a time. True means that this scope is affected by the source, and
    // the caller then has to finish with EndSourceBatch and the same id.
    ZCalcDataSourceManager* manager = SourceManager();
    CalcSymbol* symbol = manager ? manager->FindSymbolByEUID(euid) : nullptr;
    if (symbol == nullptr || m_batchSymbol)
        return false;
    if (!m_batchTable)
        m_batchTable = std::make_unique<ZCalcDependencyTable>(m_symbols, true);
    bool any = false;
    // The search stops at the first symbol that reads the source, directly or by way of its twin.
    for (int i = 0; i < m_batchTable->Count() && !any; ++i) {
        bool other = false;
        any = m_batchTable->DependsOn(i, symbol, other) ||
              (symbol->twin && m_batchTable->DependsOn(i, symbol->twin, other));
    }
    // The source does not concern this scope. The table is dropped, so IsInSourceBatch answers
    // false as well.
    if (!any && !m_batchTable->Find(symbol, false) &&
        !(symbol->twin && m_batchTable->Find(symbol->twin, false))) {
        m_batchTable.reset();
        return false;
    }
    // From now on MarkChanged holds back its immediate raise.
    m_batchSymbol = symbol;
    return true;
}

// Tells whether the symbol of this id, or its twin, is in the table of the open batch. With mark
// set, the entry is also noted for the recalculation in EndSourceBatch.
bool ZCalcScopeContainer::IsInSourceBatch(const QUuid& euid, bool mark)
{
    if (!m_batchTable)
        return false;
    ZCalcDataSourceManager* manager = SourceManager();
    CalcSymbol* symbol = manager ? manager->FindSymbolByEUID(euid) : nullptr;
    if (symbol == nullptr)
        return false;
    if (m_batchTable->Find(symbol, mark))
        return true;
    return symbol->twin && m_batchTable->Find(symbol->twin, mark);
}

bool ZCalcScopeContainer::EndSourceBatch(const QUuid& euid)
{
    ZCalcDataSourceManager* manager = SourceManager();
    CalcSymbol* symbol = manager ? manager->FindSymbolByEUID(euid) : nullptr;
    if (symbol == nullptr || symbol != m_batchSymbol || !m_batchTable)
        return false;
    // The batch is closed before the values are recomputed, so that changes marked on the way can
    // be raised at once again.
    std::unique_ptr<ZCalcDependencyTable> table = std::move(m_batchTable);
    m_batchSymbol = nullptr;
    for (int i = 0; i < table->Count(); ++i) {
        // Recalculates just the entries that IsInSourceBatch marked while the batch was open.
        if (!table->IsMarked(i))
            continue;
        CalcSymbol* marked = table->SymbolAt(i);
        bool isAssignment = false;
        if (ZCalcScopedExpression* line = GetLine(FindDefiningExpression(marked, true, isAssignment)))
            line->ValueChanged(IsSourceSymbol(marked));
    }
    return true;
}

// ---- transactions ----

int ZCalcScopeContainer::PlaceText(const QString& text, int index, bool insert, const QUuid& euid,
                                   ICalculationTransactionInfo* info)
{
    // Parses the text in this scope and places the result, returning the line index or -1.
    // Assignments are placed with moving allowed, so a name already defined on another line moves
    // to the new place.
    if (m_parser == nullptr || text.isEmpty())
        return -1;
    // The parser is shared and remembers a current scope, which is put back as soon as the parse
    // is over, on success and failure alike.
    const int current = m_parser->GetCurrentScope();
    m_parser->Reset();
    m_parser->SetCurrentScope(m_scope);
    m_parser->Parse(text, false);
    // The expression now belongs to this function. It passes to a line on success and is deleted
    // on the failure paths.
    ZCalcExpression* expression = m_parser->TakeCurrentExpression();
    m_parser->SetCurrentScope(current);
    if (expression == nullptr || !expression->HasTree()) {
        delete expression;
        return -1;
    }
    int placed = -1;
    const int code = insert ? InsertExpression(index, expression, true, euid, info, placed)
                            : AssignExpression(index, expression, true, euid, info, placed);
    if (code != 0) {
        delete expression;
        return -1;
    }
    return placed;
}

bool ZCalcScopeContainer::CopyFrom(ZCalcScopeContainer* source)
{
    if (source == nullptr)
        return false;
    if (source->IsScopeEmpty())
        return true;
    // InsertExpression needs an existing line at its index. This empty line serves that purpose
    // and is pushed down by the inserts.
    EnsureLine(0, true);
    for (int i = 0; i < source->GetExpressionCount(); ++i) {
        ZCalcScopedExpression* line = source->GetLine(i);
        if (line == nullptr)
            continue;
        ZCalcTransactionInfo info(0);
        const int placed = PlaceText(line->GetText(0x20), i, true, QUuid(), &info);
        ZCalcScopedExpression* copy = GetLine(placed);
        // The tag remembers the line's index in the source scope. CommitTo uses it to match the
        // working line with the original.
        if (copy)
            copy->SetTag(i);
        // A line that is not copied whole would be removed from the source
        // by the commit: the copy fails instead.
        const bool acceptable = CalcCheckResult::IsStatusAcceptable(line->GetStatus());
        // Blank lines are allowed to have no copy. A line with content needs one, and if the
        // original was acceptable the copy must be too.
        if (!source->IsExpressionEmpty(i) &&
            (copy == nullptr || (acceptable && !CalcCheckResult::IsStatusAcceptable(copy->GetStatus()))))
            return false;
    }
    TrimEmptyLines(false, true, true);
    return true;
}

// A trial parse that places nothing. The expression stays with the parser, so its status is read
// before the final Reset.
bool ZCalcScopeContainer::ParsesAcceptably(const QString& text)
{
    if (m_parser == nullptr || text.isEmpty())
        return false;
    const int current = m_parser->GetCurrentScope();
    m_parser->Reset();
    m_parser->SetCurrentScope(m_scope);
    m_parser->Parse(text, false);
    const ZCalcExpression* expression = m_parser->GetCurrentExpression();
    const bool acceptable = expression && expression->HasTree() &&
                            CalcCheckResult::IsStatusAcceptable(expression->GetCheckResult().status);
    m_parser->Reset();
    m_parser->SetCurrentScope(current);
    return acceptable;
}

bool ZCalcScopeContainer::CommitWouldParse(ZCalcScopeContainer* target)
{
    // Every text the commit would place, read from the target without
    // changing it, parsed here in the working scope first: a working line
    // that parses acceptably must still do so in the form the commit gives it.
    for (int g = 0; g < GetExpressionCount(); ++g) {
        ZCalcScopedExpression* line = GetLine(g);
        if (line == nullptr || IsExpressionEmpty(g) ||
            !CalcCheckResult::IsStatusAcceptable(line->GetStatus()))
            continue;
        const QString workingText = line->GetText(0);
        const int tag = line->GetTag();
        ZCalcScopedExpression* source = tag >= 0 ? target->GetLine(tag) : nullptr;
        QString placed = workingText;
        if (source) {
            bool isAssignment = false;
            // The counterpart is found through the symbol the tagged line defines, the same way
            // CommitTo does it.
            const int h = target->FindDefiningExpression(source->GetResultSymbol(true), true, isAssignment);
            ZCalcScopedExpression* targetLine = target->GetLine(h);
            if (targetLine == nullptr)
                continue;
            const QString targetText = targetLine->GetText(0);
            if (workingText == targetText)
                continue;
            const CalcSymbol* newName = line->GetResultSymbol(true);
            const CalcSymbol* oldName = targetLine->GetResultSymbol(true);
            const bool sameName = newName && oldName && newName->name == oldName->name;
            // When a line with an id changes its name, the commit places the new right side under
            // the old name and renames the source afterwards. Target a=1 and working b=2 give a=2
            // as the text to test.
            if (!sameName && !targetLine->GetEUID().isNull()) {
                const int workingEquals = workingText.indexOf(QLatin1Char('='));
                const int targetEquals = targetText.indexOf(QLatin1Char('='));
                // The equals sign is part of the piece, so the old name can be put directly in
                // front of it.
                const QString workingRight = workingEquals < 0 ? QString() : workingText.mid(workingEquals);
                const QString targetRight = targetEquals < 0 ? QString() : targetText.mid(targetEquals);
                // Only the name differs, so the commit will place no text for this line.
                if (workingRight == targetRight || oldName == nullptr)
                    continue;
                placed = QString::fromUtf8(oldName->name) + workingRight;
            }
        }
        if (!ParsesAcceptably(placed))
            return false;
    }
    return true;
}

// Carries the lines of this working scope over to target. results maps a line's tag to the id it
// got in target, for lines that were newly inserted there and have an id.
bool ZCalcScopeContainer::CommitTo(ZCalcScopeContainer* target, const QList<QUuid>& euids,
                                   QMap<int, QUuid>& results)
{
    if (target == nullptr)
        return false;
    // Nothing is half-committed: a line that would no longer parse fails the
    // commit before the target changes.
    if (!CommitWouldParse(target))
        return false;
    QMap<int, int> indexByTag;
    const int n = GetExpressionCount();
    if (target->IsScopeEmpty()) {
        target->EnsureLine(0, true);
        for (int i = 0; i < n; ++i) {
            ZCalcTransactionInfo info(1);
            // QList::value returns a null id if the list is shorter than the lines, and Place then
            // chooses the id itself.
            const int placed = target->PlaceText(GetLine(i)->GetText(0), i, true, euids.value(i), &info);
            if (placed >= 0)
                indexByTag.insert(GetLine(i)->GetTag(), placed);
        }
        target->TrimEmptyLines(false, true, true);
    } else {
        // Tags are target indices from the time of the copy and stop matching as soon as lines are
        // removed or inserted. The symbols are therefore noted first, and each line is found again
        // through its symbol.
        std::vector<CalcSymbol*> noted(std::size_t(n), nullptr);
        std::vector<bool> kept(std::size_t(target->GetExpressionCount()), false);
        for (int i = 0; i < n; ++i) {
            const int tag = GetLine(i)->GetTag();
            if (tag < 0 || tag >= int(kept.size()))
                continue;
            noted[std::size_t(i)] = target->GetLine(tag)->GetResultSymbol(true);
            kept[std::size_t(tag)] = true;
        }
        // Target lines without a working copy were deleted by the user. Going backwards keeps the
        // lower indices valid.
        for (int t = int(kept.size()) - 1; t >= 0; --t) {
            if (!kept[std::size_t(t)]) {
                ZCalcTransactionInfo info(1);
                target->RemoveExpression(t, false, &info);
            }
        }
        // An empty last line gives the following inserts a line to push down.
        if (target->GetExpressionCount() == 0 || !target->IsExpressionEmpty(target->GetExpressionCount() - 1))
            target->m_lines.push_back(target->NewLine(nullptr));
        for (int g = 0; g < n; ++g) {
            ZCalcScopedExpression* line = GetLine(g);
            const int tag = line->GetTag();
            ZCalcTransactionInfo info(1);
            // A negative tag means the line did not come from target, so it is inserted as a new
            // one.
            if (tag < 0) {
                const int placed = target->PlaceText(line->GetText(0), g, true, euids.value(g), &info);
                if (placed >= 0)
                    indexByTag.insert(tag, placed);
                continue;
            }
            bool isAssignment = false;
            const int h = target->FindDefiningExpression(noted[std::size_t(g)], true, isAssignment);
            ZCalcScopedExpression* targetLine = target->GetLine(h);
            if (targetLine == nullptr)
                continue;
            const QString workingText = line->GetText(0);
            const QString targetText = targetLine->GetText(0);
            if (workingText == targetText)
                continue;
            const QUuid euid = targetLine->GetEUID();
            const CalcSymbol* newName = line->GetResultSymbol(true);
            const CalcSymbol* oldName = targetLine->GetResultSymbol(true);
            // With the same name, or without an id worth keeping, the whole working text simply
            // replaces the line.
            if ((newName && oldName && newName->name == oldName->name) || euid.isNull()) {
                target->PlaceText(workingText, g, false, euid, &info);
                continue;
            }
            const int workingEquals = workingText.indexOf(QLatin1Char('='));
            const int targetEquals = targetText.indexOf(QLatin1Char('='));
            const QString workingRight = workingEquals < 0 ? QString() : workingText.mid(workingEquals);
            const QString targetRight = targetEquals < 0 ? QString() : targetText.mid(targetEquals);
            // Target a=1 and working b=2: a=2 is placed first, so the line keeps its id, and then
            // the source is renamed to b. If just the name differs, the rename is all that
            // happens.
            if (workingRight != targetRight && oldName)
                target->PlaceText(QString::fromUtf8(oldName->name) + workingRight, g, false, euid, &info);
            if (newName)
                CalcSourceRename(euid, QString::fromUtf8(newName->name));
        }
    }
    for (int i = 0; i < n; ++i) {
        const int tag = GetLine(i)->GetTag();
        const auto it = indexByTag.constFind(tag);
        if (it == indexByTag.constEnd())
            continue;
        const QUuid euid = target->GetLine(it.value()) ? target->GetLine(it.value())->GetEUID() : QUuid();
        if (!euid.isNull())
            results.insert(tag, euid);
    }
    return true;
}

// ---- persistence ----

void ZCalcScopeContainer::Save(QDomElement& element)
{
    // The helper exists only while saving or loading runs and is reset at the end.
    m_helper = std::make_unique<ZCalcSaveOpenHelper>(this, m_scope, 1.1);
    element.setAttribute(QStringLiteral("Scope"), m_scope);
    element.setAttribute(QStringLiteral("Count"), int(m_lines.size()));
    element.setAttribute(QStringLiteral("RulesVersion"), QStringLiteral("1.1"));
    QDomDocument document = element.ownerDocument();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        // Lines without an expression object write no element. The Index attribute keeps the gap,
        // and Load fills it with placeholder lines.
        if (m_lines[i]->GetExpressionObject() == nullptr)
            continue;
        QDomElement child = document.createElement(QStringLiteral("Expression"));
        child.setAttribute(QStringLiteral("Index"), int(i));
        m_lines[i]->Save(child);
        element.appendChild(child);
    }
    m_helper.reset();
}

void ZCalcScopeContainer::Load(const QDomElement& element)
{
    bool ok = false;
    // A missing or unreadable version counts as 1.0.
    double rules = element.attribute(QStringLiteral("RulesVersion"), QStringLiteral("1.0")).toDouble(&ok);
    if (!ok)
        rules = 1.0;
    m_helper = std::make_unique<ZCalcSaveOpenHelper>(this, m_scope, rules);
    int loaded = 0;
    for (QDomElement child = element.firstChildElement(QStringLiteral("Expression")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("Expression"))) {
        const int index = ZCalcSaveOpenHelper::ReadIntAttribute(child, QStringLiteral("Index"), -1);
        if (index < 0)
            continue;
        // Gaps are filled with placeholder lines, so this limit bounds how many of them a single
        // index can create.
        if (index >= kMaxLoadedLines) {
            qDebug() << "Calculator load: line index" << index << "of scope" << m_scope << "exceeds"
                     << kMaxLoadedLines - 1 << "; the expression is skipped";
            continue;
        }
        // An element that comes out of order or repeats an index finds its line already there and
        // loads into it. A placeholder has no container yet and is given one first.
        if (index < loaded) {
            ZCalcScopedExpression* line = GetLine(index);
            if (line->GetContainer() == nullptr)
                line->SetContainer(this);
            line->Load(child);
            continue;
        }
        while (int(m_lines.size()) < index)
            m_lines.push_back(std::make_unique<ZCalcScopedExpression>(nullptr, nullptr));
        auto line = std::make_unique<ZCalcScopedExpression>(this, nullptr);
        line->Load(child);
        if (m_helper->WasDamaged())
            m_helper->SetValidity(line.get(), -CalcStatus::SyntaxError);
        m_lines.push_back(std::move(line));
        loaded = index + 1;
    }
    // Has to wait for all lines, because a line may read a name that is defined further down.
    ResolveAfterLoad();
    m_helper.reset();
}

// Binds the loaded lines in the order their names become available. A line reading b while b is
// defined on a later line is parked in the helper, and taken up again when that later line reports
// b as defined.
void ZCalcScopeContainer::ResolveAfterLoad()
{
    if (m_lines.empty())
        return;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_lines[i].get();
        MarkChanged(int(i), false);
        if (line->GetExpressionObject() == nullptr)
            continue;
        CalcPointerList<CalcSymbol> unresolved;
        CalcPointerList<CalcSymbol> referenced;
        line->CheckAndCollect(&unresolved, &referenced, true);
        int saved = 0;
        if (m_helper->GetValidity(line, saved) && saved == -CalcStatus::SyntaxError) {
            // A damaged tree was dropped on reading.
            line->SetStatus(CalcStatus::SyntaxError);
            continue;
        }
        // The check found a misplaced assignment sign again; the status saved with the line takes
        // its place, with the offending character if one was stored.
        if (line->GetStatus() == CalcStatus::MisplacedAssignSign && m_helper->GetValidity(line, saved)) {
            QChar character;
            if (m_helper->GetUnknownChar(line, character))
                line->SetStatusAndText(saved, QString(character));
            else
                line->SetStatus(saved);
        }
        // A calculated column without its twin is not linked to a source yet, so the line has to
        // wait for it as for an unknown name.
        for (CalcSymbol* symbol : referenced) {
            if (symbol->kind == CalcSymbolKind::CalculatedColumn && symbol->twin == nullptr)
                unresolved.Append(symbol);
        }
        m_helper->RemoveDefined(unresolved);
        if (!unresolved.IsEmpty()) {
            m_helper->AddPending(int(i), unresolved);
            continue;
        }
        // The value is stored before the symbol is reported as defined, since waiting lines read
        // it as soon as they are released.
        if (CalcSymbol* defined = line->GetResultSymbol(false)) {
            if (line->IsValid(false) && !CheckIsTyped(line->GetCheckResult()->sourceFlags))
                defined->value = line->GetValue();
        }
        // The symbol is reported even if binding failed; otherwise the lines waiting for it would
        // not be taken up.
        if (line->Bind(true))
            m_helper->SymbolDefined(line->GetResultSymbol(false));
        else if (CalcSymbol* defined = line->GetResultSymbol(false))
            m_helper->SymbolDefined(defined);
        // A released line may define the name another one waits for, so this goes on while the
        // helper has lines ready.
        while (m_helper->ReadyCount() > 0) {
            ZCalcScopedExpression* ready = GetLine(m_helper->TakeReady());
            if (ready == nullptr)
                continue;
            ready->Check(true);
            ready->Bind(true);
            CalcSymbol* defined = ready->GetResultSymbol(false);
            if (defined == nullptr)
                break;
            if (ready->IsValid(false) && !CheckIsTyped(ready->GetCheckResult()->sourceFlags))
                defined->value = ready->GetValue();
            m_helper->SymbolDefined(defined);
        }
    }
    RaiseChanged();
}
