/*
 * Keeps the lines of one scope in step when a symbol they read changes, becomes undefined or is no
 * longer read. Each operation builds a fresh dependency table from the scope's symbols, collects
 * the dependent symbols and finds for each one the line whose root is its definition. Lines that
 * are not assignments are not reached that way, so a second walk over the lines covers them.
 * Touched lines are marked by index in the container. Propagating and notifying raise those marks
 * at their end, while sweeping leaves the raise to its caller.
 */
#include "Calculator/Scopes/ZCalcScopeDependents.h"

#include "Calculator/Evaluation/ZCalcEvaluator.h"
#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Scopes/ICalculationTransactionInfo.h"
#include "Calculator/Scopes/ZCalcDependencyTable.h"
#include "Calculator/Scopes/ZCalcScopeContainer_p.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <algorithm>

using ZCalcParserLib::ICalculationTransactionInfo;
using namespace CalcScopeRules;

// Works from the symbol's twin, EUID and name, so it has to run while the symbol still exists;
// SweepOrphans calls it just before the release.
void ZCalcScopeDependents::ForgetPartner(CalcSymbol* symbol)
{
    // No source symbol keeps pointing at a scope symbol that goes.
    if (symbol->twin && symbol->twin->twin == symbol)
        symbol->twin->twin = nullptr;
    symbol->twin = nullptr;
    // A source symbol may still point here without being the symbol's own twin, so it is looked up
    // by EUID and again by bracketed name: for a symbol named price the second lookup is [price].
    // Only a pointer back to this very symbol is cleared.
    if (ZCalcDataSourceManager* manager = m_container.SourceManager()) {
        CalcSymbol* source = symbol->euid.isNull() ? nullptr : manager->FindSymbolByEUID(symbol->euid);
        if (source && source->twin == symbol)
            source->twin = nullptr;
        source = manager->FindSymbol('[' + symbol->name + ']');
        if (source && source->twin == symbol)
            source->twin = nullptr;
    }
}

void ZCalcScopeDependents::Undefine(CalcSymbol* symbol, ICalculationTransactionInfo* info)
{
    if (symbol == nullptr)
        return;
    // The kind changes before the dependents are marked, and the chain is freed only after that.
    // The pointer is then set to null because walkers such as ChainNames follow it until they meet
    // null.
    symbol->kind = CalcSymbolKind::Undefined;
    NotifyDependents(symbol, info);
    FreeChain(symbol->dependencies);
    symbol->dependencies = nullptr;
}

void ZCalcScopeDependents::NotifyDependents(CalcSymbol* symbol, ICalculationTransactionInfo* info)
{
    // The dependents are only marked here, not computed, so their order does not matter and the
    // ready count goes unused.
    ZCalcDependencyTable table(m_container.m_symbols, SingleSymbol(symbol), false);
    CalcPointerList<CalcSymbol> dependents;
    int ready = 0;
    table.CollectDependents(symbol, dependents, ready);
    LineRoots roots;
    for (CalcSymbol* d : dependents) {
        const int index = FindDefiningLine(d, roots);
        if (ZCalcScopedExpression* line = m_container.GetLine(index)) {
            line->MarkSymbolReferences(symbol, false, !(info && info->IsRestore()), true);
            m_container.MarkChanged(index, false);
            if (info) {
                info->SetDependentsChanged(true);
                if (!d->euid.isNull())
                    info->AddSymbolEuid(d, d->euid);
            }
        }
        d->kind = CalcSymbolKind::Parameter;
    }
    // Reads the vector directly instead of calling GetLine, which would make an object for every
    // placeholder left by loading.
    for (std::size_t i = 0; i < m_container.m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_container.m_lines[i].get();
        if (line == nullptr)
            continue; // a placeholder
        if (IsAssignmentRoot(line->GetRoot()) || !line->IsUnnamedWithDependencies() ||
            !line->DependsOn(symbol))
            continue;
        line->MarkSymbolReferences(symbol, false, info && info->IsRestore(), false);
        m_container.MarkChanged(int(i), false);
    }
    m_container.RaiseChanged();
}

int ZCalcScopeDependents::FindDefiningLine(const CalcSymbol* symbol, LineRoots& roots) const
{
    if (symbol == nullptr || symbol->definition == nullptr)
        return -1;
    // The flag, not an empty list, tells whether the roots were collected, so a scope without any
    // rooted line is not walked again at each lookup.
    if (!roots.made) {
        roots.roots.clear();
        roots.roots.reserve(m_container.m_lines.size());
        for (std::size_t i = 0; i < m_container.m_lines.size(); ++i) {
            if (const CalcNode* root = m_container.m_lines[i] ? m_container.m_lines[i]->GetRoot() : nullptr)
                roots.roots.emplace_back(root, int(i));
        }
        // std::less gives a total order even for pointers into unrelated objects, which a plain
        // comparison does not promise. The binary search below has to use the same order.
        std::stable_sort(roots.roots.begin(), roots.roots.end(), [](const auto& a, const auto& b) {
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
        const ZCalcScopedExpression* line = m_container.GetLine(it->second);
        if (line && line->GetRoot() == symbol->definition)
            return it->second;
    }
    bool isAssignment = false;
    return m_container.FindDefiningExpression(symbol, false, isAssignment);
}

void ZCalcScopeDependents::UpdateDependent(CalcSymbol* dependent, CalcSymbol* source, int reason,
                                           ICalculationTransactionInfo* info, LineRoots& roots)
{
    // An index of -1, meaning no defining line, goes straight into GetLine, and the null line that
    // comes back ends the update.
    const int index = FindDefiningLine(dependent, roots);
    ZCalcScopedExpression* line = m_container.GetLine(index);
    if (line == nullptr)
        return;
    ZCalcExpression* expression = line->GetExpressionObject();
    // Taken as a copy because Recheck replaces the stored result, and the old status is still
    // needed at the end.
    const CalcCheckResult before = expression->GetCheckResult();
    // Values the tree kept from the last evaluation are stale now.
    ZCalcEvaluator::ClearNodeValues(expression->GetRoot());
    // Here source is the symbol the whole propagation started from, even for a dependent that
    // reads it only through others. If x = 2 becomes x = 3 with reason 1, an acceptable, untyped y
    // = x + 1 skips the recheck and just takes the value 4. With reason 4 the same line is checked
    // again in full.
    const bool constantSource = source->kind == CalcSymbolKind::Constant && (reason == 1 || reason == 2);
    if (constantSource && IsAcceptable(before.status) && !CheckIsTyped(before.sourceFlags)) {
        // A constant result computes again from the new value.
        line->ValueChanged(false);
        dependent->value = expression->GetCheckResult().value;
        m_container.MarkChanged(index, false);
        return;
    }
    expression->Recheck(line);
    m_container.MarkChanged(index, false);
    const bool valid = IsAcceptable(expression->GetCheckResult().status);
    // Set before later dependents are updated, so they are checked against the new kind. The
    // symbol's value is replaced only for an acceptable, untyped result; otherwise the previous
    // one stays.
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
    // The null test matters because two null EUIDs compare equal, and a dependent without a
    // recorded EUID would then pass as a match.
    if (info && info->IsRestore() && (reason == 2 || reason == 3) &&
        info->FindSymbolEuid(dependent) == line->GetEUID() && !line->GetEUID().isNull())
        line->NotifyChanged(false);
    if (info && before.status != 0 && expression->GetCheckResult().status == 0)
        info->SetDependentsChanged(true);
}

void ZCalcScopeDependents::PropagateChange(CalcSymbol* symbol, int reason, ICalculationTransactionInfo* info)
{
    if (symbol == nullptr)
        return;
    // Goes one level deep at most, since the twin is itself a source symbol and fails this test.
    // It comes before the table is built because the inner call raises its changes, and a receiver
    // may edit the scope.
    if (!IsSourceSymbol(symbol) && IsSourceSymbol(symbol->twin))
        PropagateChange(symbol->twin, reason, info);
    ZCalcDependencyTable table(m_container.m_symbols, SingleSymbol(symbol), false);
    LineRoots roots;
    // Dependents in an order where every one comes after what it reads,
    // as far as cycles allow.
    CalcPointerList<CalcSymbol> done;
    done.Append(symbol);
    CalcPointerList<CalcSymbol> list;
    int ready = 0;
    table.CollectDependents(symbol, list, ready);
    while (!list.IsEmpty()) {
        // The first ready entries wait for nothing else in the list; when that is all of them, one
        // pass finishes the work.
        if (ready == list.Count()) {
            for (CalcSymbol* d : list)
                UpdateDependent(d, symbol, reason, info, roots);
            break;
        }
        CalcPointerList<CalcSymbol> rest;
        // Nothing is ready, so the remaining symbols form or hang on a cycle. Updating the first
        // one breaks it: with a and b reading each other, a is updated, then b as the only one
        // left, and a is not visited again.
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
        if (rest.Count() == 1) {
            UpdateDependent(rest.At(0), symbol, reason, info, roots);
            break;
        }
        list.Clear();
        ready = 0;
        // Orders the remainder against everything updated so far. With three dependents and one
        // ready, the first is updated and the other two are sorted again. Keys appended below lie
        // beyond the ready count, so they wait for a later pass.
        table.CollectDependentsOf(done, rest, list, ready);
        // Keys no longer reached still need their update.
        for (CalcSymbol* key : rest) {
            if (!list.Contains(key))
                list.Append(key);
        }
    }
    for (std::size_t i = 0; i < m_container.m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_container.m_lines[i].get();
        if (line == nullptr)
            continue; // a placeholder
        if (IsAssignmentRoot(line->GetRoot()) || !line->DependsOn(symbol))
            continue;
        ZCalcExpression* expression = line->GetExpressionObject();
        const CalcCheckResult before = expression->GetCheckResult();
        expression->Recheck(line);
        const CalcCheckResult& after = expression->GetCheckResult();
        // Unlike a dependent symbol's line, which is marked after every recheck, these lines are
        // marked only when kind, status or value differs.
        if (after.resultKind != before.resultKind || after.status != before.status ||
            after.value != before.value) {
            m_container.MarkChanged(int(i), false);
            if (info)
                info->SetDependentsChanged(true);
        }
    }
    // Raised last because a receiver may edit the scope, after which the line pointers and indices
    // gathered above need not hold.
    m_container.RaiseChanged();
}

void ZCalcScopeDependents::SweepOrphans(const CalcPointerList<CalcSymbol>& symbols,
                                        ICalculationTransactionInfo* info)
{
    if (symbols.IsEmpty())
        return;
    ZCalcDependencyTable table(m_container.m_symbols, symbols, true);
    int lowest = -1;
    for (CalcSymbol* symbol : symbols) {
        // Skips symbols of another scope and any that the table no longer holds under their name,
        // so only this scope's registered symbol can be released.
        if (symbol->scope != m_container.m_scope || m_container.m_symbols.Find(symbol->name) != symbol)
            continue;
        if (symbol->kind != CalcSymbolKind::Undefined)
            continue;
        // Within a transaction, an undefined symbol stays unless the transaction says its EUID can
        // be discarded.
        if (info && !info->IsDiscardableEuid(symbol->euid))
            continue;
        if (table.HasDependents(symbol))
            continue;
        bool used = false;
        for (const auto& line : m_container.m_lines) {
            if (!line)
                continue; // a placeholder
            if (!IsAssignmentRoot(line->GetRoot()) && line->GetExpressionObject() &&
                line->GetExpressionObject()->GetDependencyList() &&
                line->GetExpressionObject()->GetDependencyList()->Contains(symbol)) {
                used = true;
                break;
            }
        }
        if (used)
            continue;
        const int pending = m_container.FindPendingAssignment(symbol, false);
        if (pending >= 0) {
            // Erasing moves every later line down by one, so the lowest erased index is kept and
            // all lines from there on are marked. With six lines, erasing 4 and then 2 leaves four
            // lines and marks 2 to 3.
            m_container.m_lines.erase(m_container.m_lines.begin() + pending);
            if (lowest < 0 || pending < lowest)
                lowest = pending;
        }
        ForgetPartner(symbol);
        m_container.m_symbols.RemoveAndRelease(symbol, true);
    }
    if (lowest >= 0) {
        // Indices noted before the erasures may now name other lines, so the list is started
        // again.
        m_container.m_changed.Clear();
        if (lowest < int(m_container.m_lines.size()))
            m_container.MarkRangeChanged(lowest, int(m_container.m_lines.size()) - 1);
        else
            m_container.MarkChanged(int(m_container.m_lines.size()) - 1, false);
    }
}
