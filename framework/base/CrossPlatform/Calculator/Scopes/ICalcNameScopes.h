#pragma once

// The scopes of named expressions and the data-source symbols as the parser
// resolves names through them: the scope set with its containers, and the
// data-source manager behind it. Scope numbers: 0 internal, 1 document, 2 global
// constants, 3 a curve-fit formula, 4 data sources, 5 a transaction's copy.
// Every operation answers null, -1 or the null QUuid when it has no answer.

#include <QByteArray>
#include <QUuid>
#include <QtGlobal>

struct CalcSymbol;

class ICalcNameScopes
{
public:
    virtual ~ICalcNameScopes() = default;

    // Search along the scope chain from the scope (0: 0, 1, 2; 1: 1, 2; 2: 2;
    // 3: 3, 2; 5: 5, 2).
    virtual CalcSymbol* FindSymbol(const QByteArray& name, int scope) = 0;
    // Only the scope's own table.
    virtual CalcSymbol* FindSymbolInScope(const QByteArray& name, int scope) = 0;
    // Found or created in the scope's own table; null when the scope is missing.
    virtual CalcSymbol* FindOrCreateSymbol(const QByteArray& name, int scope) = 0;

    // The data-source symbol of exactly this name (bracketed names included).
    virtual CalcSymbol* FindDataSourceSymbol(const QByteArray& name) = 0;
    // The data-source symbol of the name, when it is a constant.
    virtual CalcSymbol* FindConstantSymbol(const QByteArray& name) = 0;
    // The data-source symbol named "[" + name + "]".
    virtual CalcSymbol* FindColumnSymbol(const QByteArray& name) = 0;
    virtual CalcSymbol* FindSourceSymbolByEuid(const QUuid& euid) = 0;
    // The default unit code of the symbol's data source; -1 without one.
    virtual qint32 GetDefaultUnit(const CalcSymbol* symbol) = 0;
    // The code of the entry of the source's unit list with that name; -1 when none.
    virtual qint32 FindUnitCode(const CalcSymbol* symbol, const QByteArray& unitName) = 0;
    // The data set of the source's run of that name; null when none.
    virtual QUuid FindDataSetIdentity(const CalcSymbol* symbol, const QByteArray& runName) = 0;
    // The data group and number of a data set of the source; false when unknown.
    virtual bool FindColumn(const QUuid& sourceEuid, const QUuid& dataSet, qint32& group, qint32& number) = 0;

    // What the semantic checks ask of a symbol's data source; the defaults
    // answer for a source that is not known.
    // The data-source type code (100: an experimental constant); -1 when none.
    virtual qint32 GetSourceType(const CalcSymbol* symbol)
    {
        Q_UNUSED(symbol);
        return -1;
    }
    // The number of runs the column's source holds and whether it carries the
    // current-run mark; false when unknown.
    virtual bool GetRunInfo(const CalcSymbol* symbol, int& runCount, bool& currentRun)
    {
        Q_UNUSED(symbol);
        Q_UNUSED(runCount);
        Q_UNUSED(currentRun);
        return false;
    }
    // The two series flags of the expression behind a calculated column (a
    // continuous range, and one with an infinite bound); false when there is
    // no such expression.
    virtual bool GetSeriesFlags(const CalcSymbol* symbol, bool& continuous, bool& unbounded)
    {
        Q_UNUSED(symbol);
        Q_UNUSED(continuous);
        Q_UNUSED(unbounded);
        return false;
    }
};
