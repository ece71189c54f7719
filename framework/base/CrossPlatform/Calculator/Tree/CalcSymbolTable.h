#pragma once

// A table of symbols keyed by their exact name bytes; it owns its symbols.
// Iteration follows the hash order; nothing relies on another order.

#include <QByteArray>
#include <QHash>
#include <QUuid>
#include <QVector>

struct CalcSymbol;

class CalcSymbolTable
{
public:
    CalcSymbolTable() = default;
    ~CalcSymbolTable(); // releases every symbol
    CalcSymbolTable(const CalcSymbolTable&) = delete;
    CalcSymbolTable& operator=(const CalcSymbolTable&) = delete;

    // The symbol stored under exactly this name; with create a new one is made and
    // stored when none is (created tells which). Null when none is stored and
    // create is not set, or when memory runs out.
    CalcSymbol* Lookup(const QByteArray& name, bool create, bool* created = nullptr);
    CalcSymbol* Find(const QByteArray& name) const { return m_symbols.value(name, nullptr); }
    // Stores the symbol under its name; a different symbol stored there is
    // removed and released first.
    void Insert(CalcSymbol* symbol);
    // Remove the entry and return its symbol without releasing it; null when absent.
    CalcSymbol* Remove(CalcSymbol* symbol);
    CalcSymbol* Remove(const QByteArray& name);
    CalcSymbol* RemoveByEuid(const QUuid& euid);
    // Removes the symbol when stored and releases it; a symbol that is not
    // stored is released only when onlyIfStored is false.
    void RemoveAndRelease(CalcSymbol* symbol, bool onlyIfStored);
    void Clear();
    // Appends the non-null EUID of every symbol.
    void CollectEuids(QVector<QUuid>& euids) const;
    // Iteration: null restarts with the first symbol; the symbol returned last
    // gives the next one; anything else gives null.
    CalcSymbol* Next(const CalcSymbol* previous);
    int Count() const { return m_symbols.size(); }
    // Debug listing of up to limit symbols (all for 0) to the log; the number of lines.
    int ListSymbols(int limit) const;

private:
    QHash<QByteArray, CalcSymbol*> m_symbols;
    QHash<QByteArray, CalcSymbol*>::const_iterator m_cursor;
    const CalcSymbol* m_lastReturned = nullptr;
};
