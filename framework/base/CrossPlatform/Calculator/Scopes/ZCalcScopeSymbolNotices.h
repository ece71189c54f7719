#pragma once

// What a scope does when the symbols its lines read change: a symbol changed
// or went away, was renamed or replaced, or the column behind lines got new
// data; the rename records that let a rename be replayed or taken back; and
// the batches in which one data source delivers a block of changes, raised
// once at its end. Made for one operation on the scope; GUI thread.

#include "Calculator/Scopes/ZCalcScopeContainer.h"

class ZCalcScopeSymbolNotices
{
public:
    explicit ZCalcScopeSymbolNotices(ZCalcScopeContainer& container) : m_container(container) {}

    bool BeginSourceBatch(const QUuid& euid);
    bool IsInSourceBatch(const QUuid& euid, bool mark);
    bool EndSourceBatch(const QUuid& euid);
    void SymbolChanged(CalcSymbol* symbol, int code);
    void SymbolDetached(CalcSymbol* symbol);
    void SymbolsDetached(const QSet<const CalcSymbol*>& symbols);
    int RenameSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol, bool useRecord, bool rightSidesOnly);
    bool ReplaceSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol);
    void MarkLinesBoundTo(const QUuid& source, const QUuid& dataSet);
    bool PushRenameRecord(CalcSymbol* newSymbol, CalcSymbol* oldSymbol);
    bool IsTopRenameRecord(const CalcSymbol* symbol, const QByteArray& newName) const;
    bool ReplayRenameRecord(CalcSymbol* oldSymbol, CalcSymbol* newSymbol);
    bool PopRenameRecord();

private:
    ZCalcScopeContainer& m_container;
};
