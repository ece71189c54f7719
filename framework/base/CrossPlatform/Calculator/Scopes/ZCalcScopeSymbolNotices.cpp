/*
 * Carries a changed, removed or renamed symbol, or new source data, into the lines and symbols of
 * one scope. Methods that report changes mark the affected lines in the container first and raise
 * its change notice once at the end. The batch and the rename records live in the container, so
 * they outlast the object that made them. A batch runs from BeginSourceBatch through marking calls
 * of IsInSourceBatch to EndSourceBatch, which then tells the marked lines. Rename records form a
 * stack: PushRenameRecord adds one, ReplayRenameRecord works from the top one and PopRenameRecord
 * drops it.
 */
#include "Calculator/Scopes/ZCalcScopeSymbolNotices.h"

#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/CalcExpressionOptions.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Persistence/ZCalcSaveOpenHelper.h"
#include "Calculator/Scopes/ICalculationTransactionInfo.h"
#include "Calculator/Scopes/ZCalcDependencyTable.h"
#include "Calculator/Scopes/ZCalcScopeContainer_p.h"
#include "Calculator/Scopes/ZCalcScopeDependents.h"
#include "Calculator/Scopes/ZCalcScopeSet.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Scopes/ZCalcTransactionInfo.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <algorithm>

using ZCalcParserLib::ICalculationTransactionInfo;
using namespace CalcScopeRules;

// Returns true only when a batch was opened, which takes a known source symbol that the dependency
// table holds or that something in it reads, directly or through its twin.
bool ZCalcScopeSymbolNotices::BeginSourceBatch(const QUuid& euid)
{
    ZCalcDataSourceManager* manager = m_container.SourceManager();
    CalcSymbol* symbol = manager ? manager->FindSymbolByEUID(euid) : nullptr;
    // Batches do not nest: while one symbol holds the batch, a second begin is refused and the
    // first batch stays as it is.
    if (symbol == nullptr || m_container.m_batchSymbol)
        return false;
    if (!m_container.m_batchTable)
        m_container.m_batchTable = std::make_unique<ZCalcDependencyTable>(m_container.m_symbols, true);
    bool any = false;
    // Stops at the first row that reads the symbol or its twin, since one dependent is enough to
    // make the batch worthwhile.
    for (int i = 0; i < m_container.m_batchTable->Count() && !any; ++i) {
        bool other = false;
        any = m_container.m_batchTable->DependsOn(i, symbol, other) ||
              (symbol->twin && m_container.m_batchTable->DependsOn(i, symbol->twin, other));
    }
    // Passing false looks the symbol up without marking it. With neither a dependent nor a row of
    // its own there is nothing to collect, so the table is released and IsInSourceBatch goes on
    // answering false.
    if (!any && !m_container.m_batchTable->Find(symbol, false) &&
        !(symbol->twin && m_container.m_batchTable->Find(symbol->twin, false))) {
        m_container.m_batchTable.reset();
        return false;
    }
    m_container.m_batchSymbol = symbol;
    return true;
}

// With mark set, a hit also records the symbol for the end of the batch. A caller that gets true
// can therefore leave out its own recalculation, as ChangeBindingUnit does.
bool ZCalcScopeSymbolNotices::IsInSourceBatch(const QUuid& euid, bool mark)
{
    if (!m_container.m_batchTable)
        return false;
    ZCalcDataSourceManager* manager = m_container.SourceManager();
    CalcSymbol* symbol = manager ? manager->FindSymbolByEUID(euid) : nullptr;
    if (symbol == nullptr)
        return false;
    // The twin is tried only when the symbol itself is not in the table, so one call marks at most
    // one of the two.
    if (m_container.m_batchTable->Find(symbol, mark))
        return true;
    return symbol->twin && m_container.m_batchTable->Find(symbol->twin, mark);
}

bool ZCalcScopeSymbolNotices::EndSourceBatch(const QUuid& euid)
{
    ZCalcDataSourceManager* manager = m_container.SourceManager();
    CalcSymbol* symbol = manager ? manager->FindSymbolByEUID(euid) : nullptr;
    // Only the symbol that opened the batch can close it. An end for another source returns false
    // and leaves the batch open.
    if (symbol == nullptr || symbol != m_container.m_batchSymbol || !m_container.m_batchTable)
        return false;
    // The table is taken out of the container and the batch symbol cleared before any line is
    // told. Calls that come back during the loop then find no open batch, and are neither
    // swallowed nor added to the table being walked.
    std::unique_ptr<ZCalcDependencyTable> table = std::move(m_container.m_batchTable);
    m_container.m_batchSymbol = nullptr;
    for (int i = 0; i < table->Count(); ++i) {
        if (!table->IsMarked(i))
            continue;
        CalcSymbol* marked = table->SymbolAt(i);
        bool isAssignment = false;
        // A marked symbol without a defining line in this scope gives no line and is passed over.
        if (ZCalcScopedExpression* line =
                m_container.GetLine(m_container.FindDefiningExpression(marked, true, isAssignment)))
            line->ValueChanged(IsSourceSymbol(marked));
    }
    return true;
}

// Code 0 cuts the links to the symbol, any other code keeps them. Lines that define a dependent
// are handled first, lines without an assignment after them.
void ZCalcScopeSymbolNotices::SymbolChanged(CalcSymbol* symbol, int code)
{
    ZCalcDependencyTable table(m_container.m_symbols, SingleSymbol(symbol), false);
    CalcPointerList<CalcSymbol> dependents;
    int ready = 0;
    // The dependents are gathered before the loop removes any dependency, because the table could
    // not find them through links already cut.
    table.CollectDependents(symbol, dependents, ready);
    ZCalcScopeDependents::LineRoots roots;
    for (CalcSymbol* d : dependents) {
        const int index = ZCalcScopeDependents(m_container).FindDefiningLine(d, roots);
        if (ZCalcScopedExpression* line = m_container.GetLine(index)) {
            // Defining lines are rechecked here, while the unnamed lines in the second pass are
            // only marked.
            line->MarkSymbolReferences(symbol, code != 0, false, true);
            m_container.MarkChanged(index, false);
        }
        if (code == 0)
            RemoveDependency(d, symbol);
    }
    for (std::size_t i = 0; i < m_container.m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_container.m_lines[i].get();
        if (line == nullptr)
            continue; // a placeholder
        // Assignments were reached above through the symbols they define; taking them again would
        // mark them and raise their event twice.
        if (IsAssignmentRoot(line->GetRoot()) || !line->DependsOn(symbol))
            continue;
        line->MarkSymbolReferences(symbol, code != 0, false, false);
        m_container.MarkChanged(int(i), false);
    }
    m_container.RaiseChanged();
}

// Clears the three places that can hold the pointer: dependency chains, twins and line trees. No
// change notice is raised here.
void ZCalcScopeSymbolNotices::SymbolDetached(CalcSymbol* symbol)
{
    for (CalcSymbol* s = m_container.m_symbols.Next(nullptr); s; s = m_container.m_symbols.Next(s)) {
        RemoveDependency(s, symbol);
        if (s->twin == symbol)
            s->twin = nullptr;
    }
    for (const auto& line : m_container.m_lines) {
        if (!line)
            continue; // a placeholder
        ZCalcExpression* expression = line->GetExpressionObject();
        if (expression == nullptr)
            continue;
        // No tree keeps pointing at a symbol that goes away.
        expression->DetachSymbol(symbol);
        line->DropCaches();
    }
}

// Does the work of SymbolDetached for a whole set in one walk over symbols and lines, instead of
// one walk for each symbol. An empty set costs nothing.
void ZCalcScopeSymbolNotices::SymbolsDetached(const QSet<const CalcSymbol*>& symbols)
{
    if (symbols.isEmpty())
        return;
    for (CalcSymbol* s = m_container.m_symbols.Next(nullptr); s; s = m_container.m_symbols.Next(s)) {
        RemoveDependencies(s, symbols);
        if (symbols.contains(s->twin))
            s->twin = nullptr;
    }
    for (const auto& line : m_container.m_lines) {
        if (!line)
            continue; // a placeholder
        ZCalcExpression* expression = line->GetExpressionObject();
        if (expression == nullptr)
            continue;
        expression->DetachSymbols(symbols);
        line->DropCaches();
    }
}

// Returns how many lines that read the old symbol were rewritten. A line that merely defines it is
// changed but not counted: with c=a+1 and a=5, renaming a to b gives 1.
int ZCalcScopeSymbolNotices::RenameSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol, bool useRecord,
                                          bool rightSidesOnly)
{
    if (oldSymbol == nullptr || newSymbol == nullptr || oldSymbol == newSymbol)
        return 0;
    // The old symbol gets back the kind and euid saved in the top record, but only if it belongs
    // to this scope.
    if (useRecord && !m_container.m_renames.empty() && oldSymbol->scope == m_container.m_scope) {
        oldSymbol->kind = m_container.m_renames.back().kind;
        oldSymbol->euid = m_container.m_renames.back().oldEuid;
    }
    int count = 0;
    // Defined symbols whose chains still name the old symbol after their own
    // line was handled keep them; only those can meet the chain pass below.
    std::vector<const CalcSymbol*> noted;
    for (std::size_t i = 0; i < m_container.m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_container.m_lines[i].get();
        if (line == nullptr)
            continue; // a placeholder
        ZCalcExpression* expression = line->GetExpressionObject();
        if (expression == nullptr || !expression->HasTree())
            continue;
        const bool defines = line->GetResultSymbol(false) == oldSymbol;
        if (line->DependsOn(oldSymbol)) {
            // A line that reads the old symbol but defines another one has only its right side
            // rewritten; its own target must stay.
            if (expression->ReplaceSymbol(oldSymbol, newSymbol, rightSidesOnly || !defines)) {
                line->DropCaches();
                ++count;
                m_container.MarkChanged(int(i), false);
                CalcSourceCommonRecalculate(expression->GetResultEuid());
            }
        } else if (defines) {
            if (expression->ReplaceSymbol(oldSymbol, newSymbol, rightSidesOnly)) {
                // When the left side moved too, the new symbol takes over this tree as its
                // definition.
                if (!rightSidesOnly)
                    newSymbol->definition = expression->GetRoot();
                line->Refresh();
                m_container.MarkChanged(int(i), false);
            }
        } else if (line->IsBadAssignmentOf(oldSymbol)) {
            // A bad assignment counts as neither defining nor, here, reading the symbol, so its
            // target is swapped directly in the tree.
            expression->GetRoot()->left.symbol = newSymbol;
            m_container.MarkChanged(int(i), false);
        }
        const CalcSymbol* defined = line->GetResultSymbol(true);
        if (defined && ChainNames(defined, oldSymbol))
            noted.push_back(defined);
    }
    for (CalcSymbol* s = m_container.m_symbols.Next(nullptr); s; s = m_container.m_symbols.Next(s)) {
        if (!ChainNames(s, oldSymbol) || std::find(noted.begin(), noted.end(), s) != noted.end())
            continue;
        for (CalcSymbolCell* cell = s->dependencies; cell; cell = cell->next) {
            if (cell->symbol == oldSymbol)
                cell->symbol = newSymbol;
        }
    }
    m_container.RaiseChanged();
    return count;
}

// Unlike RenameSymbol this touches right sides only, rechecks each rewritten line against the new
// symbol and moves twins along with the chains.
bool ZCalcScopeSymbolNotices::ReplaceSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol)
{
    for (std::size_t i = 0; i < m_container.m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_container.m_lines[i].get();
        if (line == nullptr)
            continue; // a placeholder
        ZCalcExpression* expression = line->GetExpressionObject();
        if (expression == nullptr || !expression->HasTree())
            continue;
        if (expression->ReplaceSymbol(oldSymbol, newSymbol, true)) {
            line->DropCaches();
            m_container.MarkChanged(int(i), false);
            CalcSourceCommonRecalculate(expression->GetResultEuid());
            expression->Recheck(line);
        }
    }
    for (CalcSymbol* s = m_container.m_symbols.Next(nullptr); s; s = m_container.m_symbols.Next(s)) {
        for (CalcSymbolCell* cell = s->dependencies; cell; cell = cell->next) {
            if (cell->symbol == oldSymbol)
                cell->symbol = newSymbol;
        }
        if (s->twin == oldSymbol)
            s->twin = newSymbol;
    }
    m_container.RaiseChanged();
    return true;
}

// Both the source and the run of a binding must match. One match is enough, so a line with several
// such bindings is marked once.
void ZCalcScopeSymbolNotices::MarkLinesBoundTo(const QUuid& source, const QUuid& dataSet)
{
    for (std::size_t i = 0; i < m_container.m_lines.size(); ++i) {
        ZCalcExpression* expression =
            m_container.m_lines[i] ? m_container.m_lines[i]->GetExpressionObject() : nullptr;
        if (expression == nullptr)
            continue;
        for (const CalcBinding& binding : expression->GetBindings()) {
            if (binding.source == source && binding.run == dataSet) {
                m_container.m_lines[i]->DropCaches();
                m_container.MarkChanged(int(i), false);
                break;
            }
        }
    }
    m_container.RaiseChanged();
}

// Returns true if a record was pushed. Each line that reads the old symbol is stored by its index
// with its text and euid, except the line that defines the new symbol.
bool ZCalcScopeSymbolNotices::PushRenameRecord(CalcSymbol* newSymbol, CalcSymbol* oldSymbol)
{
    if (newSymbol == nullptr || oldSymbol == nullptr)
        return false;
    bool pushed = false;
    for (std::size_t i = 0; i < m_container.m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_container.m_lines[i].get();
        if (line == nullptr)
            continue; // a placeholder
        if (line->GetResultSymbol(true) == newSymbol || !line->DependsOn(oldSymbol))
            continue;
        if (!pushed) {
            ZCalcScopeContainer::RenameRecord record;
            record.kind = oldSymbol->kind;
            record.oldName = oldSymbol->name;
            record.oldEuid = oldSymbol->euid;
            record.newName = newSymbol->name;
            record.newEuid = newSymbol->euid;
            m_container.m_renames.push_back(record);
            oldSymbol->value = newSymbol->value;
            pushed = true;
        }
        m_container.m_renames.back().texts.insert(int(i), line->GetText(0));
        m_container.m_renames.back().euids.insert(int(i), line->GetEUID());
    }
    return pushed;
}

bool ZCalcScopeSymbolNotices::IsTopRenameRecord(const CalcSymbol* symbol, const QByteArray& newName) const
{
    if (m_container.m_renames.empty() || symbol == nullptr)
        return false;
    const ZCalcScopeContainer::RenameRecord& top = m_container.m_renames.back();
    // Matches a symbol that already carries the new euid but still has the old name, so the
    // question must be asked before the name is changed.
    return top.newEuid == symbol->euid && top.newName == newName && top.oldName == symbol->name;
}

// Rechecks the recorded lines and gives them their sources back. The record stays on the stack
// afterwards; PopRenameRecord is the call that removes it.
bool ZCalcScopeSymbolNotices::ReplayRenameRecord(CalcSymbol* oldSymbol, CalcSymbol* newSymbol)
{
    Q_UNUSED(oldSymbol);
    Q_UNUSED(newSymbol);
    if (m_container.m_renames.empty() || m_container.m_renames.back().euids.isEmpty())
        return false;
    for (auto it = m_container.m_renames.back().euids.cbegin();
         it != m_container.m_renames.back().euids.cend(); ++it) {
        ZCalcScopedExpression* line = m_container.GetLine(it.key());
        if (line == nullptr || line->GetExpressionObject() == nullptr)
            continue;
        CalcSymbol* defined = line->GetResultSymbol(true);
        // The kind has to be read before the recheck, which can change it; the two kinds decide
        // below which euid the line gets.
        const int before = line->GetKind();
        line->GetExpressionObject()->Recheck(line);
        if (!line->IsValid(false)) {
            if (defined)
                defined->kind = CalcSymbolKind::Undefined;
            continue;
        }
        // The line keeps its source while its kind of result stays.
        const QUuid target =
            ZCalcScopeIdentities::DataClass(line->GetKind()) == ZCalcScopeIdentities::DataClass(before)
                ? it.value()
                : m_container.m_identities.Lookup(before, line->GetKind(), it.value());
        // A null target leaves the identity of the line and its symbol alone, though the result
        // source is still refreshed.
        if (!target.isNull()) {
            // The expression takes the euid only if its source exists or can be restored, while
            // the defined symbol takes it in either case.
            if (CalcSourceFind(target) || CalcSourceCanRestore(target))
                line->GetExpressionObject()->SetResultEuid(target, true);
            if (defined)
                defined->euid = target;
        }
        line->GetExpressionObject()->RefreshResultSource(line);
        m_container.MarkChanged(it.key(), false);
    }
    m_container.RaiseChanged();
    return true;
}

bool ZCalcScopeSymbolNotices::PopRenameRecord()
{
    if (m_container.m_renames.empty())
        return false;
    m_container.m_renames.pop_back();
    return true;
}
