/*
 * Answers the calculator's name lookups from tables a test fills beforehand. Scope and AddSymbol
 * install scopes and fill them, while AddSource puts data sources into a separate table and keeps
 * what they report in a map keyed by the symbol's address. The lookups hand out symbols, and the
 * later queries take such a symbol back to find its details; one without details gets -1, a null
 * identity or false.
 */
#pragma once

// The scopes of named expressions and the data-source symbols, as plain tables:
// scopes 0, 1, 2, 3 and 5 (each installed on demand) searched along the chains
// of the scope set, and data sources with units, runs and data groups.

#include "Calculator/Scopes/ICalcNameScopes.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/CalcSymbolTable.h"

#include <QHash>
#include <map>
#include <memory>
#include <vector>

class FakeCalcNameScopes : public ICalcNameScopes
{
public:
    struct Source
    {
        qint32 defaultUnit = -1;
        QHash<QByteArray, qint32> units;
        QHash<QByteArray, QUuid> runs;
        // Data set identity to the group and number FindColumn reports. A run's identity from the
        // table above has to be a key here too if its column is to be found.
        QHash<QUuid, std::pair<qint32, qint32>> dataGroups;
        bool constant = false;
        qint32 type = -1;  // data-source type code (100: an experimental constant)
        int runCount = -1; // -1: the source does not tell
        bool currentRun = false;
        int seriesFlags = -1; // bit 0 continuous, bit 1 unbounded; -1: no expression
    };

    // Makes the scope's table (an empty scope has none until then).
    CalcSymbolTable& Scope(int scope)
    {
        // Indexing adds the key, and a key in the map is what counts as installed; the lookups
        // below use find or count, so asking does not install a scope.
        auto& table = m_scopes[scope];
        if (!table)
            table = std::make_unique<CalcSymbolTable>();
        return *table;
    }
    CalcSymbol* AddSymbol(int scope, const QByteArray& name, qint32 kind, double value = 0.0)
    {
        CalcSymbol* symbol = Scope(scope).Lookup(name, true);
        symbol->kind = kind;
        symbol->scope = scope;
        symbol->value = value;
        return symbol;
    }
    // A data source named with its brackets ("[Position]").
    CalcSymbol* AddSource(const QByteArray& name, qint32 kind) { return AddSource(name, kind, Source()); }
    CalcSymbol* AddSource(const QByteArray& name, qint32 kind, const Source& source)
    {
        CalcSymbol* symbol = m_sources.Lookup(name, true);
        symbol->kind = kind;
        // No search chain contains 4, so FindSymbol does not reach the sources' table; the
        // data-source lookups do.
        symbol->scope = 4;
        symbol->dataSourceName = 1;
        symbol->euid = QUuid::createUuid();
        m_details[symbol] = source;
        return symbol;
    }

    // What the source behind any symbol reports (a named symbol may stand for one).
    Source& DetailsOf(const CalcSymbol* symbol) { return m_details[symbol]; }

    CalcSymbol* FindSymbol(const QByteArray& name, int scope) override
    {
        static const std::map<int, std::vector<int>> chains = {
            {0, {0, 1, 2}}, {1, {1, 2}}, {2, {2}}, {3, {3, 2}}, {5, {5, 2}}};
        const auto chain = chains.find(scope);
        if (chain == chains.end())
            return nullptr;
        // Scopes 3 and 5 see the globals only while they are installed themselves.
        if ((scope == 3 || scope == 5) && !m_scopes.count(scope))
            return nullptr;
        // The first hit wins: from scope 0, a name held in both 0 and 2 gives the symbol of 0, and
        // one held only in 2 is found last.
        for (const int step : chain->second) {
            if (CalcSymbol* symbol = FindSymbolInScope(name, step))
                return symbol;
        }
        return nullptr;
    }
    CalcSymbol* FindSymbolInScope(const QByteArray& name, int scope) override
    {
        const auto it = m_scopes.find(scope);
        return it == m_scopes.end() ? nullptr : it->second->Find(name);
    }
    CalcSymbol* FindOrCreateSymbol(const QByteArray& name, int scope) override
    {
        const auto it = m_scopes.find(scope);
        // Unlike Scope, this does not make a missing scope; the caller gets null.
        if (it == m_scopes.end())
            return nullptr;
        bool created = false;
        CalcSymbol* symbol = it->second->Lookup(name, true, &created);
        if (created)
            symbol->scope = scope;
        return symbol;
    }
    CalcSymbol* FindDataSourceSymbol(const QByteArray& name) override { return m_sources.Find(name); }
    CalcSymbol* FindConstantSymbol(const QByteArray& name) override
    {
        CalcSymbol* symbol = m_sources.Find(name);
        // Constants share the table of the data sources and differ just in this flag, so an
        // ordinary source gives null here.
        return symbol && m_details[symbol].constant ? symbol : nullptr;
    }
    // Column names come without brackets: Position is looked up as [Position].
    CalcSymbol* FindColumnSymbol(const QByteArray& name) override { return m_sources.Find('[' + name + ']'); }
    CalcSymbol* FindSourceSymbolByEuid(const QUuid& euid) override
    {
        for (CalcSymbol* symbol = m_sources.Next(nullptr); symbol; symbol = m_sources.Next(symbol)) {
            if (symbol->euid == euid)
                return symbol;
        }
        return nullptr;
    }
    qint32 GetDefaultUnit(const CalcSymbol* symbol) override
    {
        const auto it = m_details.find(symbol);
        return it == m_details.end() ? -1 : it->second.defaultUnit;
    }
    qint32 FindUnitCode(const CalcSymbol* symbol, const QByteArray& unitName) override
    {
        const auto it = m_details.find(symbol);
        return it == m_details.end() ? -1 : it->second.units.value(unitName, -1);
    }
    QUuid FindDataSetIdentity(const CalcSymbol* symbol, const QByteArray& runName) override
    {
        const auto it = m_details.find(symbol);
        return it == m_details.end() ? QUuid() : it->second.runs.value(runName);
    }
    bool FindColumn(const QUuid& sourceEuid, const QUuid& dataSet, qint32& group, qint32& number) override
    {
        for (const auto& entry : m_details) {
            // The key is dereferenced here, so a symbol must outlive its entry in m_details. With
            // a dataGroups value of (2, 5) the group is 2 and the number 5; without a match both
            // outputs stay as they were.
            if (entry.first->euid == sourceEuid && entry.second.dataGroups.contains(dataSet)) {
                group = entry.second.dataGroups.value(dataSet).first;
                number = entry.second.dataGroups.value(dataSet).second;
                return true;
            }
        }
        return false;
    }

    qint32 GetSourceType(const CalcSymbol* symbol) override
    {
        const auto it = m_details.find(symbol);
        return it == m_details.end() ? -1 : it->second.type;
    }
    bool GetRunInfo(const CalcSymbol* symbol, int& runCount, bool& currentRun) override
    {
        const auto it = m_details.find(symbol);
        // A run count of 0 is still an answer and returns true; a negative one leaves both outputs
        // untouched.
        if (it == m_details.end() || it->second.runCount < 0)
            return false;
        runCount = it->second.runCount;
        currentRun = it->second.currentRun;
        return true;
    }
    bool GetSeriesFlags(const CalcSymbol* symbol, bool& continuous, bool& unbounded) override
    {
        const auto it = m_details.find(symbol);
        if (it == m_details.end() || it->second.seriesFlags < 0)
            return false;
        // Flags of 2 give continuous false and unbounded true; flags of 0 give both false but
        // still return true.
        continuous = it->second.seriesFlags & 1;
        unbounded = it->second.seriesFlags & 2;
        return true;
    }

private:
    std::map<int, std::unique_ptr<CalcSymbolTable>> m_scopes;
    CalcSymbolTable m_sources;
    std::map<const CalcSymbol*, Source> m_details;
};
