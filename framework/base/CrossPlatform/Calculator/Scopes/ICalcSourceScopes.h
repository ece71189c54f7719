#pragma once

// The scopes of named expressions as the data-source manager reaches them
// when the data sources behind its symbols change: the scope set's
// announcements to every scope that sees a symbol, and the line upkeep of the
// scopes 0 (internal), 1 (document) and 2 (global constants). The scope set
// implements it. GUI thread; each call may re-check and re-bind lines.
//
// A data-source symbol is only destroyed after its lines were told: either
// every reference was moved to its replacement (ReplaceSymbol in scopes 2, 1
// and 0) or the symbol was detached (NotifySymbolDetached), after which no
// tree, dependency chain or twin of a scope may point at it.

#include <QByteArray>
#include <QUuid>
#include <functional>
#include <vector>

struct CalcSymbol;

class ICalcSourceScopes
{
public:
    virtual ~ICalcSourceScopes() = default;

    // The source behind the symbol changed; code: 1 deleted with undo
    // possible, 0 deleted for good.
    virtual void NotifySymbolChanged(CalcSymbol* symbol, int code) = 0;
    // The symbol goes away: lines drop it from their trees and references.
    virtual void NotifySymbolDetached(CalcSymbol* symbol) = 0;
    // Several symbols go away at once (a rebuild or a teardown).
    virtual void NotifySymbolsDetached(const std::vector<CalcSymbol*>& symbols)
    {
        for (CalcSymbol* symbol : symbols)
            NotifySymbolDetached(symbol);
    }
    // A restored source's symbol is back: lines that used it are checked again.
    virtual void NotifySymbolRedefined(CalcSymbol* symbol) = 0;

    // Runs a change of the symbol's own fields (kind, value, EUID, twin) with
    // the evaluation jobs of every line that reads the symbol stopped (and
    // waited for); they go on after it.
    virtual void ChangeSymbol(CalcSymbol* symbol, const std::function<void()>& change) = 0;

    // Line upkeep of one scope (0, 1 or 2).
    virtual CalcSymbol* FindSymbolInScope(const QByteArray& name, int scope) = 0;
    virtual CalcSymbol* FindOrCreateSymbol(const QByteArray& name, int scope) = 0;
    // Every line's references to old refer to replacement; whether any did.
    virtual bool ReplaceSymbol(int scope, CalcSymbol* old, CalcSymbol* replacement) = 0;
    // As ReplaceSymbol for a rename; the number of lines changed.
    virtual int RenameSymbol(int scope, CalcSymbol* old, CalcSymbol* replacement, bool useRecord,
                             bool rightSidesOnly) = 0;
    // The rename records a scope keeps so that lines renamed with a source
    // find their identities again.
    virtual bool PushRenameRecord(int scope, CalcSymbol* newSymbol, CalcSymbol* oldSymbol) = 0;
    virtual bool IsTopRenameRecord(int scope, const CalcSymbol* symbol, const QByteArray& newName) = 0;
    virtual bool ReplayRenameRecord(int scope, CalcSymbol* oldSymbol, CalcSymbol* newSymbol) = 0;
    virtual bool PopRenameRecord(int scope) = 0;
    // The lines bound to that data set of the source show its new name.
    virtual void MarkLinesBoundTo(int scope, const QUuid& source, const QUuid& dataSet) = 0;
    // A constant's value changed (reason 1): its dependents compute again.
    virtual void PropagateValueChange(int scope, CalcSymbol* symbol, int reason) = 0;
    // The line defining the symbol (column lines too) is marked changed.
    virtual void MarkDefiningLineChanged(int scope, CalcSymbol* symbol) = 0;
    // The line whose result source has the EUID drops its texts and is marked changed.
    virtual void MarkLineOfEuidChanged(int scope, const QUuid& euid) = 0;
};
