/*
 * Holds the ordered lines of one calculator scope together with the symbols they define, and keeps
 * both in step through every edit. An edit first classifies the expression (plain, new definition,
 * redefinition, move or refused duplicate), lets ZCalcScopePlacement put it into a line, marks the
 * lines whose content or index changed, and then raises Changed once for the collected marks. Some
 * helpers only mark and leave the raising to their caller. An entry of the line list may be a null
 * placeholder, so loops over the list test each pointer, while GetLine turns a placeholder into a
 * real line. Loading, committing, symbol notices and dependents are handled by short-lived helper
 * objects that work on this container's state.
 */
#include "Calculator/Scopes/ZCalcScopeContainer.h"

#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/CalcExpressionOptions.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Persistence/ZCalcSaveOpenHelper.h"
#include "Calculator/Persistence/ZCalcScopePersistence.h"
#include "Calculator/Scopes/ICalculationTransactionInfo.h"
#include "Calculator/Scopes/ZCalcDependencyTable.h"
#include "Calculator/Scopes/ZCalcScopeCommit.h"
#include "Calculator/Scopes/ZCalcScopeContainer_p.h"
#include "Calculator/Scopes/ZCalcScopeDependents.h"
#include "Calculator/Scopes/ZCalcScopePlacement.h"
#include "Calculator/Scopes/ZCalcScopeSet.h"
#include "Calculator/Scopes/ZCalcScopeSymbolNotices.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Scopes/ZCalcTransactionInfo.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QStringList>
#include <algorithm>

using ZCalcParserLib::ICalculationTransactionInfo;

using namespace CalcScopeRules;

ZCalcScopeContainer::ZCalcScopeContainer(int scope, bool identityManagement)
    : m_scope(scope), m_identityManagement(identityManagement)
{
}

// Clears without releasing, so that closing a scope does not delete the sources its lines
// produced.
ZCalcScopeContainer::~ZCalcScopeContainer()
{
    Clear(false);
}

// ---- lines ----

ZCalcScopeSet* ZCalcScopeContainer::GetScopeSet() const
{
    // Null without a parser, and also when the parser's name scopes are of another type, so
    // callers have to test the result.
    return m_parser ? dynamic_cast<ZCalcScopeSet*>(m_parser->GetNameScopes()) : nullptr;
}

ZCalcDataSourceManager* ZCalcScopeContainer::SourceManager() const
{
    ZCalcScopeSet* set = GetScopeSet();
    return set ? set->GetDataSourceManager() : nullptr;
}

ZCalcScopedExpression* ZCalcScopeContainer::GetLine(int index) const
{
    // Null means the index is out of range; a valid index gives a line even where only a
    // placeholder stood. Use the list directly where a query must not create lines.
    if (index < 0 || index >= int(m_lines.size()))
        return nullptr;
    std::unique_ptr<ZCalcScopedExpression>& line = m_lines[std::size_t(index)];
    // A placeholder left by loading becomes a line when someone asks for it.
    if (!line)
        line = std::make_unique<ZCalcScopedExpression>(nullptr, nullptr);
    return line.get();
}

// Counts only real lines, so the result can be smaller than the number of entries while
// placeholders remain.
int ZCalcScopeContainer::GetMadeLineCount() const
{
    return int(std::count_if(m_lines.begin(), m_lines.end(), [](const auto& line) { return bool(line); }));
}

// Compares addresses, not contents. A null argument gives -1, because placeholders are skipped
// before the comparison.
int ZCalcScopeContainer::IndexOf(const ZCalcScopedExpression* line) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] && m_lines[i].get() == line)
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

// An index outside the list also answers true, so a caller that goes on to change the line needs
// its own range check, as RemoveLineIfEmpty has.
bool ZCalcScopeContainer::IsExpressionEmpty(int index) const
{
    // A placeholder is empty; asking does not make it.
    const ZCalcScopedExpression* line =
        index >= 0 && index < int(m_lines.size()) ? m_lines[std::size_t(index)].get() : nullptr;
    return line == nullptr || !line->HasRoot();
}

// Stricter than IsExpressionEmpty: placeholders and lines without an expression object are passed
// over, since the line found is meant to be filled.
int ZCalcScopeContainer::FindFirstEmptyExpression() const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] && m_lines[i]->GetExpressionObject() && !m_lines[i]->HasRoot())
            return int(i);
    }
    return -1;
}

// Without an expression, a fresh empty one is made with the parser's name scopes and options, so
// that the new line follows the current settings. Without a parser it keeps its defaults. The line
// is not yet in the list; the caller inserts it.
std::unique_ptr<ZCalcScopedExpression> ZCalcScopeContainer::NewLine(ZCalcExpression* expression)
{
    if (expression == nullptr) {
        expression = new ZCalcExpression();
        if (m_parser) {
            expression->SetNameScopes(m_parser->GetNameScopes());
            CalcExpressionOptions options;
            m_parser->GetOptions(options);
            bool changed = false, valueChanged = false;
            expression->SetOptions(options, false, changed, valueChanged);
        }
    }
    return std::make_unique<ZCalcScopedExpression>(this, expression);
}

// A negative index always appends. An index past the end appends one line only if allowed, and the
// result is that line's real index: with 3 lines, index 7 gives 3, not 7.
int ZCalcScopeContainer::EnsureLine(int index, bool allowAppend)
{
    if (index >= 0 && index < int(m_lines.size()))
        return index;
    if (index >= 0 && !allowAppend)
        return -1;
    m_lines.push_back(NewLine(nullptr));
    return int(m_lines.size()) - 1;
}

// Symbols are counted first: a scope with a known symbol is not empty even if none of its lines
// has a root.
bool ZCalcScopeContainer::IsScopeEmpty() const
{
    if (m_symbols.Count() > 0)
        return false;
    for (const auto& line : m_lines) {
        if (!line)
            continue; // a placeholder
        if (line->HasRoot())
            return false;
    }
    return true;
}

// The scope number is stamped only on a symbol made by this call; one that was already there keeps
// the scope it has.
CalcSymbol* ZCalcScopeContainer::FindOrCreateSymbol(const QByteArray& name)
{
    bool created = false;
    CalcSymbol* symbol = m_symbols.Lookup(name, true, &created);
    if (created && symbol)
        symbol->scope = m_scope;
    return symbol;
}

bool ZCalcScopeContainer::GetSymbolNames(QStringList& names)
{
    // With no symbols the caller's list is left as it was. Otherwise the names are appended to
    // whatever it already holds.
    if (m_symbols.Count() == 0)
        return false;
    for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s))
        names << QString::fromUtf8(s->name);
    return true;
}

// Overwrites the kind and value of every symbol but marks no line and raises no event, so lines
// that read these symbols are not told of it here.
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
    if (index < 0 || index >= int(m_lines.size()))
        return;
    // Mark's answer decides whether the line drops its caches. A placeholder has no caches but is
    // still recorded as changed.
    if (m_changed.Mark(index)) {
        if (ZCalcScopedExpression* line = m_lines[std::size_t(index)].get())
            line->DropCaches();
    }
    // While a source batch has a symbol set, the notice is held back and only the marks collect.
    if (raiseAtOnce && m_batchSymbol == nullptr)
        RaiseChanged();
}

void ZCalcScopeContainer::MarkRangeChanged(int first, int last)
{
    if (first >= int(m_lines.size()))
        return;
    // The last index is inclusive and may lie past the end, since MarkChanged ignores indices out
    // of range. A last index of -1, as after deleting the only line, marks nothing.
    for (int i = std::max(first, 0); i <= last; ++i)
        MarkChanged(i, false);
}

// Answers whether there was anything to report, not whether someone received it.
bool ZCalcScopeContainer::RaiseChanged()
{
    if (m_changed.IsEmpty())
        return false;
    // With nobody listening the marks are dropped, so a handler added later does not get a stale
    // list.
    if (Changed.GetHandlerCount() == 0) {
        m_changed.Clear();
        return true;
    }
    // Receivers read the list while the event runs; one that edits the scope
    // again starts a list of its own, which its own raise reports.
    const int raised = m_changed.Count();
    Changed.Raise(this);
    // What a receiver marked after the raised list stays for the next notice.
    std::vector<int> all = m_changed.Take();
    // If 2 lines were raised and a receiver marked one more, Take returns 3 entries. The one from
    // position 2 on is marked again and reported by the nested call, which repeats until a round
    // adds nothing.
    if (int(all.size()) > raised) {
        m_changed.MarkAll(std::vector<int>(all.begin() + raised, all.end()));
        RaiseChanged();
    }
    return true;
}

// Meant to be read while Changed runs; once the raise is over, the reported entries have been
// taken out of the list.
int ZCalcScopeContainer::GetChangedIndex(int position) const
{
    return m_changed.At(position);
}

// ---- structural edits ----

int ZCalcScopeContainer::FindDefiningExpression(const CalcSymbol* symbol, bool pendingToo,
                                                bool& isAssignment) const
{
    if (symbol == nullptr)
        return -1;
    // Matches the line by the address of its root node, so a real definition wins over any pending
    // line for the same symbol. The flag isAssignment is written only when a line is found, so
    // callers initialise it.
    if (symbol->definition) {
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i] && m_lines[i]->GetRoot() == symbol->definition) {
                isAssignment = true;
                return int(i);
            }
        }
    }
    // Falls back to lines that try to define the symbol but are not valid assignments, and tells
    // them apart by setting isAssignment to false.
    if (pendingToo) {
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i] && m_lines[i]->IsBadAssignmentOf(symbol)) {
                isAssignment = false;
                return int(i);
            }
        }
    }
    return -1;
}

// A symbol that already has a definition gives -1 unless evenWhenDefined is set, even if a pending
// line for it exists.
int ZCalcScopeContainer::FindPendingAssignment(const CalcSymbol* symbol, bool evenWhenDefined) const
{
    if (symbol == nullptr || (symbol->definition && !evenWhenDefined))
        return -1;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] && m_lines[i]->IsBadAssignmentOf(symbol))
            return int(i);
    }
    return -1;
}

// A null EUID is compared like any other value, so it matches the first line whose own EUID is
// null.
int ZCalcScopeContainer::FindExpressionByEUID(const QUuid& euid) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] && m_lines[i]->GetExpressionObject() && m_lines[i]->GetEUID() == euid)
            return int(i);
    }
    return -1;
}

// Answers 0 for anything but an assignment, 3 when the target line already defines the symbol, 5
// to move the definition from definingIndex, 4 when the user query refuses that, and otherwise 2
// or 1 for an assignment with or without its identity kept. On 0, definingIndex is not written.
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
        // Only a handler can turn a duplicate into a move or a refusal here. With no handler, the
        // duplicate falls through and is classed like a new definition.
        if (DuplicateAssignmentQuery.GetHandlerCount() > 0) {
            ZCalcDuplicateAssignmentQueryEventArgs args(root->left.symbol ? root->left.symbol->name
                                                                          : QByteArray());
            DuplicateAssignmentQuery.Raise(this, &args);
            return args.GetAnswer() ? 5 : 4;
        }
    }
    return keepIdentity ? 2 : 1;
}

// Returns 0 when placed, 1 on failure and 2 when a duplicate was refused. The caller still owns
// the expression after a result other than 0. Kind 2 cannot occur, because keepIdentity is passed
// as false.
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
        // A plain expression past the end gets a new line, but an assignment there is rejected. A
        // negative index passes this test and appends in both cases.
        if (kind == 1 && index >= int(m_lines.size()))
            return 1;
        const int line = EnsureLine(index, true);
        outIndex = line;
        if (line < 0)
            return 1;
        MarkChanged(line, false);
        // Read before placing, because afterwards the line has content and Fill could no longer be
        // told from Replace.
        const bool empty = IsExpressionEmpty(line);
        ZCalcScopePlacement(*this).Place(empty ? ZCalcScopePlacement::Variant::Fill
                                               : ZCalcScopePlacement::Variant::Replace,
                                         line, -1, expression, euid, info);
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
        ZCalcScopePlacement(*this).Place(ZCalcScopePlacement::Variant::Redefine, line, -1, expression, euid,
                                         info);
        if (info)
            info->SetIndex(line);
        MarkChanged(line, true);
        return 0;
    }
    case 4: {
        const int line = EnsureLine(index, false);
        outIndex = line;
        return line >= 0 ? 2 : 1;
    }
    case 5: {
        // GetLine both rejects a bad index and turns placeholders into real lines, so the move has
        // two lines to work with.
        if (GetLine(index) == nullptr || GetLine(defining) == nullptr)
            return 1;
        // Both ends change: one line receives the definition and the other loses it. They are
        // marked without raising so that receivers get one notice after the move is complete.
        MarkChanged(index, false);
        MarkChanged(defining, false);
        ZCalcScopePlacement(*this).Place(ZCalcScopePlacement::Variant::Move, index, defining, expression,
                                         euid, info);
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

// Adds a line before the index, or at the end for a negative one, and fills it. The return codes
// and the ownership on failure are those of AssignExpression.
int ZCalcScopeContainer::InsertExpression(int index, ZCalcExpression* expression, bool allowMove,
                                          const QUuid& euid, ICalculationTransactionInfo* info, int& outIndex)
{
    if (expression == nullptr)
        return 1;
    int defining = -1;
    const bool keep = info && info->GetKeepIdentity();
    // The line count is passed as the target because no existing line can have that index, so an
    // insert is never taken for a redefinition of the line in place.
    const int kind = ClassifyAssignment(int(m_lines.size()), expression, allowMove, keep, defining);
    if (info)
        info->SetScope(m_scope);
    // A refused duplicate leaves before the new line is made, so the list stays unchanged.
    if (kind == 4)
        return 2;
    // An index equal to the line count fails here; appending is asked for with a negative index.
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
    // Every line from the insertion point down now has a new index, so all of them are marked, not
    // just the new one.
    MarkRangeChanged(at, int(m_lines.size()) - 1);
    switch (kind) {
    case 0:
    case 1:
    case 2:
        ZCalcScopePlacement(*this).Place(kind == 2 ? ZCalcScopePlacement::Variant::FillKeepIdentity
                                                   : ZCalcScopePlacement::Variant::Fill,
                                         at, -1, expression, euid, info);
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
        ZCalcScopePlacement(*this).Place(ZCalcScopePlacement::Variant::Move, at, from, expression, euid,
                                         info);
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

// The answer is reversed from what one might expect: true means nothing was appended, either for a
// null expression or because the symbol already has a defining or pending line. In that case
// outIndex is not written.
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
    m_lines.push_back(std::make_unique<ZCalcScopedExpression>(this, nullptr));
    outIndex = int(m_lines.size()) - 1;
    // Marked but not raised, so a caller can append several expressions and raise once.
    MarkChanged(outIndex, false);
    expression->UpdateDependencies();
    m_lines.back()->ReplaceExpression(expression, false);
    return false;
}

// Returns false when the line was added and true when the expression is null or not a pending
// assignment.
bool ZCalcScopeContainer::AddPendingAssignment(ZCalcExpression* expression)
{
    if (expression == nullptr || !IsPendingRoot(expression->GetRoot()))
        return true;
    if (!expression->GetResultEuid().isNull())
        expression->SetResultEuid(expression->GetResultEuid(), false);
    int target = FindFirstEmptyExpression();
    if (target < 0) {
        m_lines.push_back(NewLine(nullptr));
        // If the first empty line is the last one, a new line goes in before it so that the scope
        // still ends in an empty line: with the empty line at 2, the new line takes 2 and the
        // empty one moves to 3.
        target = int(m_lines.size()) - 1;
    } else if (target == int(m_lines.size()) - 1) {
        m_lines.insert(m_lines.begin() + target, NewLine(nullptr));
    }
    expression->UpdateDependencies();
    ZCalcScopedExpression* line = GetLine(target);
    line->ReplaceExpression(expression, false);
    line->GetExpressionObject()->RefreshResultSource(line);
    MarkChanged(target, true);
    return false;
}

// Returns 0 on success and 1 for an index past the end. Appending with a negative index shifts no
// line, and it neither marks nor raises.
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

int ZCalcScopeContainer::MoveExpression(int from, int to)
{
    const int count = int(m_lines.size());
    if (from < 0 || from >= count || to < 0 || to > count || to == from)
        return -1;
    std::unique_ptr<ZCalcScopedExpression> line = std::move(m_lines[std::size_t(from)]);
    m_lines.erase(m_lines.begin() + from);
    int result;
    if (to < from) {
        m_lines.insert(m_lines.begin() + to, std::move(line));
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

bool ZCalcScopeContainer::RemoveExpression(int index, bool release, ICalculationTransactionInfo* info)
{
    ZCalcScopedExpression* line = GetLine(index);
    if (line == nullptr)
        return false;
    if (line->GetExpressionObject()) {
        // The symbols read, the data sets bound and the symbol defined are collected first,
        // because they are read from the expression that Remove is about to take away.
        CalcPointerList<CalcSymbol> referenced;
        line->CopyDependencies(referenced);
        CalcBindingList bindings;
        line->GetExpressionObject()->CollectBoundEntries(bindings);
        CalcSymbol* defined = line->GetResultSymbol(false);
        line->Remove(release, release);
        // The defined symbol is undefined before the orphan sweep, so the sweep sees the symbols
        // as they stand without this line. The data sets are let go last.
        if (defined)
            ZCalcScopeDependents(*this).Undefine(defined, info);
        ZCalcScopeDependents(*this).SweepOrphans(referenced, info);
        ReleaseBindings(bindings);
    } else {
        qDebug() << "Unexpected state in RemoveExpression() where old scoped expression doesn't contain an "
                    "expression!";
    }
    if (m_lines.size() > 1) {
        m_lines.erase(m_lines.begin() + index);
        // Indices after the line shifted.
        m_changed.LineRemoved(index);
    } else {
        // The only line stays, as an empty line.
        m_lines[0] = NewLine(nullptr);
    }
    MarkRangeChanged(index, int(m_lines.size()) - 1);
    RaiseChanged();
    return true;
}

// Does no range check and raises nothing; callers make sure the index is valid and report the
// marks themselves.
void ZCalcScopeContainer::DeleteLine(int index)
{
    m_lines.erase(m_lines.begin() + index);
    m_changed.LineRemoved(index);
    MarkRangeChanged(index, int(m_lines.size()) - 1);
}

// Unlike RemoveExpression, this can delete the only line and leave the list empty.
bool ZCalcScopeContainer::RemoveLineIfEmpty(int index)
{
    if (index < 0 || index >= int(m_lines.size()) || !IsExpressionEmpty(index))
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
        // One pass: the lines kept close up in order, the changed marks move
        // with their lines, and every line that moved is marked.
        std::vector<int> emptied;
        std::size_t write = 0;
        for (std::size_t read = 0; read < m_lines.size(); ++read) {
            // The end limit applies only to removal: the protected last line is still visited, so
            // it is moved up with the others.
            if (int(read) < end && IsExpressionEmpty(int(read))) {
                emptied.push_back(int(read));
                continue;
            }
            if (write != read)
                m_lines[write] = std::move(m_lines[read]);
            ++write;
        }
        if (!emptied.empty()) {
            m_lines.resize(write);
            m_changed.LinesRemoved(emptied);
            MarkRangeChanged(emptied.front(), int(m_lines.size()) - 1);
            removed = true;
        }
    }
    return removed;
}

bool ZCalcScopeContainer::ApplyParseSettings(int index, const CalcExpressionOptions& settings, int value,
                                             bool& changed)
{
    Q_UNUSED(value);
    changed = false;
    ZCalcScopedExpression* line = GetLine(index);
    // Settings are refused when their usesDC differs from the line's own, or when the line has no
    // flags. The return value tells whether they applied and changed tells whether they made a
    // difference, so true with changed false is normal.
    if (line == nullptr || line->GetFlags() == nullptr || line->GetFlags()->usesDC != settings.usesDC)
        return false;
    bool valueChanged = false;
    changed = line->SetOptionFlags(settings, true, valueChanged);
    if (changed)
        MarkChanged(index, true);
    return true;
}

// Pending marks are dropped and no Changed event is raised, so a caller that needs one has to see
// to it.
void ZCalcScopeContainer::Clear(bool releaseSources)
{
    m_changed.Clear();
    std::vector<std::unique_ptr<ZCalcScopedExpression>> lines;
    // The lines are swapped out first, so code that looks at the scope while they are torn down
    // finds an empty list instead of half-destroyed lines.
    lines.swap(m_lines);
    for (auto& line : lines) {
        if (ZCalcExpression* expression = line ? line->GetExpressionObject() : nullptr) {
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
    // Runs after the lines are gone but before the symbols are cleared, since the EUIDs to delete
    // are read from the symbols.
    if (releaseSources) {
        for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s)) {
            if (!s->euid.isNull())
                CalcSourceDelete(s->euid, false);
        }
    }
    // Partners are let go while the symbols still exist; after the Clear below there would be
    // nothing left to walk. The lines had to go earlier because their trees point to these
    // symbols.
    for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s))
        ZCalcScopeDependents(*this).ForgetPartner(s);
    m_symbols.Clear();
    m_identities.Clear();
    m_renames.clear();
    m_batchTable.reset();
    m_batchSymbol = nullptr;
}

// ---- the data sets the lines read ----

void ZCalcScopeContainer::SubscribeBindings(const CalcBindingList& bindings)
{
    if (ZCalcDataSourceManager* manager = SourceManager()) {
        // Each binding is one pair of source and run. ReleaseBindings has to be given the same
        // pairs later to undo this.
        for (const CalcBinding& binding : bindings)
            manager->SubscribeDataSet(binding.source, binding.run);
    }
}

// Does nothing without a data source manager, just like subscribing, so the two stay matched in a
// scope that has no parser.
void ZCalcScopeContainer::ReleaseBindings(const CalcBindingList& bindings)
{
    if (ZCalcDataSourceManager* manager = SourceManager()) {
        for (const CalcBinding& binding : bindings)
            manager->UnsubscribeDataSet(binding.source, binding.run);
    }
}

void ZCalcScopeContainer::PropagateChange(CalcSymbol* symbol, int reason, ICalculationTransactionInfo* info)
{
    ZCalcScopeDependents(*this).PropagateChange(symbol, reason, info);
}

// Appends to the list without clearing it. The pointers stay owned by the scope: they survive a
// line being moved, but not its removal.
void ZCalcScopeContainer::CollectReaders(const CalcSymbol* symbol,
                                         std::vector<ZCalcScopedExpression*>& readers) const
{
    for (const auto& line : m_lines) {
        if (!line)
            continue; // a placeholder
        if (line->DependsOn(symbol))
            readers.push_back(line.get());
    }
}

// ---- work done by the classes that take a scope's lines in hand ----

void ZCalcScopeContainer::Save(QDomElement& element)
{
    // The helper lives only for this call, as do those in the methods below. Anything that must
    // last between calls, such as a batch or the rename records, is therefore kept in the
    // container.
    ZCalcScopePersistence(*this).Save(element);
}

void ZCalcScopeContainer::Load(const QDomElement& element)
{
    ZCalcScopePersistence(*this).Load(element);
}

bool ZCalcScopeContainer::CopyFrom(ZCalcScopeContainer* source)
{
    return ZCalcScopeCommit(*this).CopyFrom(source);
}

// This container is the working scope and the target is the one written to; the roles are the
// other way round from CopyFrom, where this container receives.
bool ZCalcScopeContainer::CommitTo(ZCalcScopeContainer* target, const QList<QUuid>& euids,
                                   QMap<int, QUuid>& results)
{
    return ZCalcScopeCommit(*this).CommitTo(target, euids, results);
}

bool ZCalcScopeContainer::BeginSourceBatch(const QUuid& euid)
{
    return ZCalcScopeSymbolNotices(*this).BeginSourceBatch(euid);
}

bool ZCalcScopeContainer::IsInSourceBatch(const QUuid& euid, bool mark)
{
    return ZCalcScopeSymbolNotices(*this).IsInSourceBatch(euid, mark);
}

bool ZCalcScopeContainer::EndSourceBatch(const QUuid& euid)
{
    return ZCalcScopeSymbolNotices(*this).EndSourceBatch(euid);
}

void ZCalcScopeContainer::SymbolChanged(CalcSymbol* symbol, int code)
{
    ZCalcScopeSymbolNotices(*this).SymbolChanged(symbol, code);
}

void ZCalcScopeContainer::SymbolDetached(CalcSymbol* symbol)
{
    ZCalcScopeSymbolNotices(*this).SymbolDetached(symbol);
}

void ZCalcScopeContainer::SymbolsDetached(const QSet<const CalcSymbol*>& symbols)
{
    ZCalcScopeSymbolNotices(*this).SymbolsDetached(symbols);
}

int ZCalcScopeContainer::RenameSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol, bool useRecord,
                                      bool rightSidesOnly)
{
    return ZCalcScopeSymbolNotices(*this).RenameSymbol(oldSymbol, newSymbol, useRecord, rightSidesOnly);
}

bool ZCalcScopeContainer::ReplaceSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol)
{
    return ZCalcScopeSymbolNotices(*this).ReplaceSymbol(oldSymbol, newSymbol);
}

void ZCalcScopeContainer::MarkLinesBoundTo(const QUuid& source, const QUuid& dataSet)
{
    ZCalcScopeSymbolNotices(*this).MarkLinesBoundTo(source, dataSet);
}

bool ZCalcScopeContainer::PushRenameRecord(CalcSymbol* newSymbol, CalcSymbol* oldSymbol)
{
    return ZCalcScopeSymbolNotices(*this).PushRenameRecord(newSymbol, oldSymbol);
}

// The helper takes a non-const container, hence the cast. What it does for this query must stay
// read-only, since callers may hold a const scope.
bool ZCalcScopeContainer::IsTopRenameRecord(const CalcSymbol* symbol, const QByteArray& newName) const
{
    return ZCalcScopeSymbolNotices(const_cast<ZCalcScopeContainer&>(*this))
        .IsTopRenameRecord(symbol, newName);
}

bool ZCalcScopeContainer::ReplayRenameRecord(CalcSymbol* oldSymbol, CalcSymbol* newSymbol)
{
    return ZCalcScopeSymbolNotices(*this).ReplayRenameRecord(oldSymbol, newSymbol);
}

bool ZCalcScopeContainer::PopRenameRecord()
{
    return ZCalcScopeSymbolNotices(*this).PopRenameRecord();
}
