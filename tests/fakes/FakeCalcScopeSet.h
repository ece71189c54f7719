/*
 * Answers name lookups from one symbol table per scope and passes questions about data sources to
 * a manager that is set later. Notices about a symbol travel the other way: each finds the lines
 * whose trees refer to it, lets those lines mark or re-check themselves, and for a symbol that
 * goes for good also clears the pointers to it in the scope tables. Lines and manager are
 * borrowed, so a test must remove a line here before destroying it. The log keeps the notices in
 * the order they arrived.
 */
#pragma once

// The scope set as the parser and the data-source manager see it: scopes 0,
// 1 and 2 as plain tables with the lines (expressions) each holds, data-source
// names answered by the manager. The line upkeep the manager asks for works on
// the lines' trees: replacing and renaming symbols, marking the references to
// a changed or deleted source, dropping a detached one, re-checking the lines
// of a restored one. Every call is logged as a short line.

#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Scopes/ICalcNameScopes.h"
#include "Calculator/Scopes/ICalcSourceScopes.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcPointerList.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/CalcSymbolTable.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class FakeCalcScopeSet : public ICalcNameScopes, public ICalcSourceScopes
{
public:
    FakeCalcScopeSet()
    {
        // The three tables exist from construction on and none is added later, so a scope outside
        // 0 to 2 has no table.
        for (int scope : {0, 1, 2})
            m_tables[scope] = std::make_unique<CalcSymbolTable>();
    }

    // Until a manager is set, the source questions answer null, -1, false or a null QUuid, so name
    // lookups in the scopes work without one.
    void SetManager(ZCalcDataSourceManager* manager) { m_manager = manager; }
    // Throws std::out_of_range for a scope other than 0, 1 or 2, unlike the lookups below, which
    // answer null.
    CalcSymbolTable& Table(int scope) { return *m_tables.at(scope); }

    // The lines of a scope (not owned).
    void AddLine(int scope, ZCalcExpression* expression) { m_lines[scope].push_back(expression); }
    void RemoveLine(ZCalcExpression* expression)
    {
        // The line is taken out of all scopes, and a line added twice goes completely. A line that
        // was never added is ignored.
        for (auto& lines : m_lines)
            lines.second.erase(std::remove(lines.second.begin(), lines.second.end(), expression),
                               lines.second.end());
    }

    static bool Refers(const ZCalcExpression* line, const CalcSymbol* symbol)
    {
        // Reads the line's current tree on each call, so nothing has to be kept in step when a
        // replacement rewrites the tree.
        CalcPointerList<CalcSymbol> symbols;
        CollectReferencedSymbols(line->GetRoot(), symbols);
        return symbols.Contains(symbol);
    }

    // ICalcNameScopes
    CalcSymbol* FindSymbol(const QByteArray& name, int scope) override
    {
        // Searches from the given scope upwards and the nearest hit wins: scope 1 tries 1, then 2,
        // and never 0. A scope below 0 or above 2 finds nothing because the loop body is not
        // entered.
        for (int step = scope; step <= 2 && step >= 0; ++step) {
            if (CalcSymbol* symbol = FindSymbolInScope(name, step))
                return symbol;
        }
        return nullptr;
    }
    CalcSymbol* FindSymbolInScope(const QByteArray& name, int scope) override
    {
        const auto it = m_tables.find(scope);
        return it == m_tables.end() ? nullptr : it->second->Find(name);
    }
    CalcSymbol* FindOrCreateSymbol(const QByteArray& name, int scope) override
    {
        const auto it = m_tables.find(scope);
        if (it == m_tables.end())
            return nullptr;
        bool created = false;
        CalcSymbol* symbol = it->second->Lookup(name, true, &created);
        // Stamped just on creation, so a symbol found in the table keeps the scope it already has.
        if (created)
            symbol->scope = scope;
        return symbol;
    }
    CalcSymbol* FindDataSourceSymbol(const QByteArray& name) override
    {
        return m_manager ? m_manager->FindSymbol(name) : nullptr;
    }
    CalcSymbol* FindConstantSymbol(const QByteArray& name) override
    {
        return m_manager ? m_manager->FindConstantSymbol(name) : nullptr;
    }
    CalcSymbol* FindColumnSymbol(const QByteArray& name) override
    {
        // Columns are known to the manager under their bracketed name: a column A is asked for as
        // [A].
        return m_manager ? m_manager->FindSymbol('[' + name + ']') : nullptr;
    }
    CalcSymbol* FindSourceSymbolByEuid(const QUuid& euid) override
    {
        return m_manager ? m_manager->FindSymbolByEUID(euid) : nullptr;
    }
    qint32 GetDefaultUnit(const CalcSymbol* symbol) override
    {
        return m_manager ? m_manager->GetDefaultUnit(symbol) : -1;
    }
    qint32 FindUnitCode(const CalcSymbol* symbol, const QByteArray& unitName) override
    {
        return m_manager ? m_manager->FindUnitCode(symbol, unitName) : -1;
    }
    QUuid FindDataSetIdentity(const CalcSymbol* symbol, const QByteArray& runName) override
    {
        return m_manager ? m_manager->FindDataSetIdentity(symbol, runName) : QUuid();
    }
    bool FindColumn(const QUuid& sourceEuid, const QUuid& dataSet, qint32& group, qint32& number) override
    {
        // Without a manager the call is skipped and group and number keep the caller's values.
        return m_manager && m_manager->FindColumn(false, sourceEuid, dataSet, group, number);
    }
    qint32 GetSourceType(const CalcSymbol* symbol) override
    {
        // Scope 4 marks the symbols the manager is asked about; a null symbol or one from another
        // scope, including the tables here, gets -1.
        return m_manager && symbol && symbol->scope == 4 ? m_manager->GetSourceType(symbol) : -1;
    }

    // ICalcSourceScopes
    void NotifySymbolChanged(CalcSymbol* symbol, int code) override
    {
        log << QStringLiteral("changed %1 %2").arg(QString::fromUtf8(symbol->name)).arg(code);
        // A source that can come back keeps its references bound.
        for (ZCalcExpression* line : AllLines()) {
            if (Refers(line, symbol))
                line->MarkDeleted(symbol, code != 0);
        }
        // Code 0 means the source will not return, so chains and twins must let go of it. With
        // another code they stay, ready for the source's return.
        if (code == 0)
            DropDependencies(symbol);
    }
    void ChangeSymbol(CalcSymbol* symbol, const std::function<void()>& change) override
    {
        // Every reading line holds its jobs stopped while the change runs.
        std::vector<ZCalcExpression*> readers;
        // The readers are gathered before the change runs, because the change may alter what the
        // trees refer to.
        for (ZCalcExpression* line : AllLines()) {
            if (Refers(line, symbol))
                readers.push_back(line);
        }
        // Nests one call per reader: with readers A and B, A stops, B stops inside it, the change
        // runs, then B ends and A last. With no readers the change runs at once. The captures are
        // references, so RunWithJobsStopped has to run its callback before it returns.
        std::function<void(std::size_t)> stopFrom = [&](std::size_t i) {
            if (i == readers.size())
                change();
            else
                readers[i]->RunWithJobsStopped([&] { stopFrom(i + 1); });
        };
        stopFrom(0);
    }
    void NotifySymbolDetached(CalcSymbol* symbol) override
    {
        log << QStringLiteral("detached %1").arg(QString::fromUtf8(symbol->name));
        for (ZCalcExpression* line : AllLines()) {
            if (Refers(line, symbol))
                line->MarkDeleted(symbol, false);
        }
        // A detached symbol is treated like one changed with code 0: references marked first, then
        // the pointers from the scope tables dropped.
        DropDependencies(symbol);
    }
    void NotifySymbolRedefined(CalcSymbol* symbol) override
    {
        log << QStringLiteral("redefined %1").arg(QString::fromUtf8(symbol->name));
        for (ZCalcExpression* line : AllLines()) {
            if (Refers(line, symbol))
                line->Recheck(nullptr);
        }
    }
    bool ReplaceSymbol(int scope, CalcSymbol* old, CalcSymbol* replacement) override
    {
        bool any = false;
        for (ZCalcExpression* line : m_lines[scope])
            any = line->ReplaceSymbol(old, replacement, false) || any;
        // Runs even when no line changed, since a dependency cell can name the old symbol on its
        // own. The result and the log speak of lines alone.
        ReplaceInChains(scope, old, replacement);
        if (any)
            log << QStringLiteral("replaced %1 in %2").arg(QString::fromUtf8(old->name)).arg(scope);
        return any;
    }
    int RenameSymbol(int scope, CalcSymbol* old, CalcSymbol* replacement, bool useRecord,
                     bool rightSidesOnly) override
    {
        Q_UNUSED(useRecord);
        int count = 0;
        for (ZCalcExpression* line : m_lines[scope]) {
            // Counts lines, not references: a line that uses the old symbol three times adds one.
            if (line->ReplaceSymbol(old, replacement, rightSidesOnly))
                ++count;
        }
        // The chains are rewritten whatever rightSidesOnly says; that choice reaches the lines
        // alone.
        ReplaceInChains(scope, old, replacement);
        if (count > 0)
            log << QStringLiteral("renamed %1 to %2 in %3")
                       .arg(QString::fromUtf8(old->name), QString::fromUtf8(replacement->name))
                       .arg(scope);
        return count;
    }
    // No rename records are kept, so all four record methods answer false.
    bool PushRenameRecord(int, CalcSymbol*, CalcSymbol*) override { return false; }
    bool IsTopRenameRecord(int, const CalcSymbol*, const QByteArray&) override { return false; }
    bool ReplayRenameRecord(int, CalcSymbol*, CalcSymbol*) override { return false; }
    bool PopRenameRecord(int) override { return false; }
    void MarkLinesBoundTo(int scope, const QUuid& source, const QUuid& dataSet) override
    {
        Q_UNUSED(source);
        Q_UNUSED(dataSet);
        log << QStringLiteral("bound lines marked in %1").arg(scope);
    }
    void PropagateValueChange(int scope, CalcSymbol* symbol, int reason) override
    {
        log << QStringLiteral("value of %1 in %2 (%3)")
                   .arg(QString::fromUtf8(symbol->name))
                   .arg(scope)
                   .arg(reason);
    }
    void MarkDefiningLineChanged(int scope, CalcSymbol* symbol) override
    {
        log << QStringLiteral("unit of %1 in %2").arg(QString::fromUtf8(symbol->name)).arg(scope);
    }
    void MarkLineOfEuidChanged(int scope, const QUuid&) override
    {
        log << QStringLiteral("format in %1").arg(scope);
    }

    QStringList log;

private:
    // Returns a copy, in scope order and then in the order of adding. Adding or removing lines
    // while a caller loops over it is harmless to the loop, but a line held in two scopes appears
    // twice.
    std::vector<ZCalcExpression*> AllLines() const
    {
        std::vector<ZCalcExpression*> all;
        for (const auto& lines : m_lines)
            all.insert(all.end(), lines.second.begin(), lines.second.end());
        return all;
    }
    // Scope symbols never keep a symbol that goes in their dependency chains.
    void DropDependencies(CalcSymbol* symbol)
    {
        for (const auto& table : m_tables) {
            for (CalcSymbol* s = table.second->Next(nullptr); s; s = table.second->Next(s)) {
                RemoveDependency(s, symbol);
                // The twin pointer is separate from the dependency chain, so it has to be cleared
                // as well or it would still point at the symbol that goes.
                if (s->twin == symbol)
                    s->twin = nullptr;
            }
        }
    }
    void ReplaceInChains(int scope, CalcSymbol* old, CalcSymbol* replacement)
    {
        // The scope must be 0, 1 or 2, as at() throws for others.
        CalcSymbolTable& table = *m_tables.at(scope);
        for (CalcSymbol* s = table.Next(nullptr); s; s = table.Next(s)) {
            for (CalcSymbolCell* cell = s->dependencies; cell; cell = cell->next) {
                // Cells are changed in place, so the chain keeps its length and order; a chain
                // that already held the replacement then names it twice.
                if (cell->symbol == old)
                    cell->symbol = replacement;
            }
        }
    }

    std::map<int, std::unique_ptr<CalcSymbolTable>> m_tables;
    std::map<int, std::vector<ZCalcExpression*>> m_lines;
    ZCalcDataSourceManager* m_manager = nullptr;
};
