/*
 * Records an edit's replaced, symbol-bound and discardable EUIDs in lists that only grow here, and
 * answers lookups by linear search over paired positions.
 */
#include "Calculator/Scopes/ZCalcTransactionInfo.h"

int ZCalcTransactionInfo::AddEuidPair(const QUuid& oldEuid, const QUuid& newEuid)
{
    const int count = m_oldEuids.size();
    m_oldEuids.append(oldEuid);
    m_newEuids.append(newEuid);
    return count;
}

int ZCalcTransactionInfo::AddSymbolEuid(CalcSymbol* symbol, const QUuid& euid)
{
    const int count = int(m_symbols.size());
    m_symbols.push_back(symbol);
    m_symbolEuids.append(euid);
    return count;
}

int ZCalcTransactionInfo::AddDiscardableEuid(const QUuid& euid)
{
    const int count = m_discardable.size();
    m_discardable.append(euid);
    return count;
}

// A restore reads the pairs backwards: for a pair A to B, kind 3 maps B to A and the other kinds
// map A to B. Without a match the result is a null EUID; of duplicates the first counts.
QUuid ZCalcTransactionInfo::MapEuid(const QUuid& euid) const
{
    const QList<QUuid>& from = IsRestore() ? m_newEuids : m_oldEuids;
    const QList<QUuid>& to = IsRestore() ? m_oldEuids : m_newEuids;
    const int position = from.indexOf(euid);
    return position < 0 ? QUuid() : to.at(position);
}

QUuid ZCalcTransactionInfo::FindSymbolEuid(const CalcSymbol* symbol) const
{
    for (std::size_t i = 0; i < m_symbols.size(); ++i) {
        if (m_symbols[i] == symbol)
            return m_symbolEuids.at(int(i));
    }
    return QUuid();
}
