/*
 * Keeps symbols in a hash keyed by name and owns those stored in it: clearing or destroying the
 * table releases them, while the Remove functions hand ownership back to the caller. Next walks
 * the table through one shared cursor, and every change to the hash resets m_lastReturned so that
 * a walk in progress ends instead of using a stale cursor.
 */
#include "Calculator/Tree/CalcSymbolTable.h"

#include "Calculator/Tree/CalcSymbol.h"

#include <QDebug>
#include <QString>

CalcSymbolTable::~CalcSymbolTable()
{
    Clear();
}

CalcSymbol* CalcSymbolTable::Lookup(const QByteArray& name, bool create, bool* created)
{
    if (created)
        *created = false;
    if (CalcSymbol* found = Find(name))
        return found;
    if (!create)
        return nullptr;
    CalcSymbol* symbol = NewCalcSymbol(name);
    if (symbol == nullptr)
        return nullptr;
    m_symbols.insert(name, symbol);
    // Inserting can rearrange the hash and invalidate m_cursor, so the walk is cut off here.
    m_lastReturned = nullptr;
    if (created)
        *created = true;
    return symbol;
}

void CalcSymbolTable::Insert(CalcSymbol* symbol)
{
    if (symbol == nullptr)
        return;
    CalcSymbol* existing = Find(symbol->name);
    // Without this check, inserting a symbol that is already stored would release it below while
    // the hash still points to it.
    if (existing == symbol)
        return;
    m_symbols.insert(symbol->name, symbol);
    m_lastReturned = nullptr;
    // The table takes over the new symbol, and the one it displaced under the same name is
    // destroyed, so pointers to the old one become invalid.
    ReleaseCalcSymbol(existing);
}

CalcSymbol* CalcSymbolTable::Remove(CalcSymbol* symbol)
{
    // Comparing pointers keeps a different symbol stored under the same name from being taken out.
    if (symbol == nullptr || Find(symbol->name) != symbol)
        return nullptr;
    return Remove(symbol->name);
}

CalcSymbol* CalcSymbolTable::Remove(const QByteArray& name)
{
    const auto it = m_symbols.find(name);
    if (it == m_symbols.end())
        return nullptr;
    CalcSymbol* symbol = it.value();
    m_symbols.erase(it);
    m_lastReturned = nullptr;
    return symbol;
}

CalcSymbol* CalcSymbolTable::RemoveByEuid(const QUuid& euid)
{
    // The hash is keyed by name, so finding an euid takes a scan of the values.
    for (auto it = m_symbols.begin(); it != m_symbols.end(); ++it) {
        if (it.value()->euid == euid) {
            CalcSymbol* symbol = it.value();
            m_symbols.erase(it);
            m_lastReturned = nullptr;
            return symbol;
        }
    }
    return nullptr;
}

void CalcSymbolTable::RemoveAndRelease(CalcSymbol* symbol, bool onlyIfStored)
{
    if (symbol == nullptr)
        return;
    // Removal is tried first in either case, so the table keeps no pointer to a released symbol.
    // With onlyIfStored false, a symbol outside the table is released too.
    if (Remove(symbol) != nullptr || !onlyIfStored)
        ReleaseCalcSymbol(symbol);
}

void CalcSymbolTable::Clear()
{
    // Twins may point into this table: take every symbol out before releasing any.
    QHash<QByteArray, CalcSymbol*> symbols;
    symbols.swap(m_symbols);
    m_lastReturned = nullptr;
    for (CalcSymbol* symbol : qAsConst(symbols))
        ReleaseCalcSymbol(symbol);
}

void CalcSymbolTable::CollectEuids(QVector<QUuid>& euids) const
{
    for (const CalcSymbol* symbol : m_symbols) {
        if (!symbol->euid.isNull())
            euids.append(symbol->euid);
    }
}

CalcSymbol* CalcSymbolTable::Next(const CalcSymbol* previous)
{
    if (previous == nullptr) {
        m_cursor = m_symbols.constBegin();
    } else {
        // previous must be the symbol returned last. After a change m_lastReturned is null, so
        // this test fails before the cursor is touched. Passing null restarts the walk, also for
        // any other caller in the middle of one.
        if (previous != m_lastReturned || m_cursor == m_symbols.constEnd())
            return nullptr;
        ++m_cursor;
    }
    if (m_cursor == m_symbols.constEnd()) {
        m_lastReturned = nullptr;
        return nullptr;
    }
    m_lastReturned = m_cursor.value();
    return m_cursor.value();
}

int CalcSymbolTable::ListSymbols(int limit) const
{
    qDebug().noquote() << QStringLiteral("Inside listSymbols; find up to %1 symbols").arg(limit);
    int lines = 0;
    for (const CalcSymbol* symbol : m_symbols) {
        // A limit of 0 or less lists everything. Symbols with empty names are skipped and do not
        // count towards it.
        if (limit > 0 && lines >= limit)
            break;
        if (symbol->name.isEmpty())
            continue;
        QString line = QStringLiteral("%1: %2 ( stype = %3, ftype = %4, value = %5 ) ref:")
                           .arg(lines + 1, 3)
                           .arg(QString::fromUtf8(symbol->name))
                           .arg(symbol->kind)
                           .arg(symbol->kind == 12 ? symbol->functionId : 0)
                           .arg(symbol->value, 0, 'f', 6);
        for (const CalcSymbolCell* cell = symbol->dependencies; cell; cell = cell->next) {
            if (cell->symbol)
                line += QString::fromUtf8(cell->symbol->name) + QLatin1Char(' ');
        }
        qDebug().noquote() << line;
        ++lines;
    }
    return lines;
}
