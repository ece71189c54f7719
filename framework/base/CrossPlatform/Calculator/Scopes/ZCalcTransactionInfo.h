/*
 * Carries the settings of an edit and the identities it replaced, so that the same pairs can be
 * read forwards or, when the kind is 3, backwards. The setters just store their value. The kind
 * decides the direction of MapEuid at the moment of the call, so it has to be right before
 * anything is mapped. The Add methods return the position their entry got.
 */
#pragma once

// The transaction record of one scope edit (see ICalculationTransactionInfo).

#include "Calculator/Scopes/ICalculationTransactionInfo.h"

#include <QList>
#include <vector>

class ZCalcTransactionInfo : public ZCalcParserLib::ICalculationTransactionInfo
{
public:
    explicit ZCalcTransactionInfo(int kind) : m_kind(kind) {}

    void SetKind(int kind) override { m_kind = kind; }
    void SetRenameMode(int mode) override { m_renameMode = mode; }
    void SetScope(int scope) override { m_scope = scope; }
    void SetIndex(int index) override { m_index = index; }
    void SetKeepIdentity(bool keep) override { m_keepIdentity = keep; }
    void SetIdentityReused(bool reused) override { m_identityReused = reused; }
    void SetKeepNames(bool keep) override { m_keepNames = keep; }
    void SetDependentsChanged(bool changed) override { m_dependentsChanged = changed; }
    int AddEuidPair(const QUuid& oldEuid, const QUuid& newEuid) override;
    int AddSymbolEuid(CalcSymbol* symbol, const QUuid& euid) override;
    int AddDiscardableEuid(const QUuid& euid) override;
    int GetKind() const override { return m_kind; }
    int GetRenameMode() const override { return m_renameMode; }
    int GetScope() const override { return m_scope; }
    int GetIndex() const override { return m_index; }
    bool GetKeepIdentity() const override { return m_keepIdentity; }
    bool GetIdentityReused() const override { return m_identityReused; }
    bool GetKeepNames() const override { return m_keepNames; }
    bool GetDependentsChanged() const override { return m_dependentsChanged; }
    // Derived from the kind, so a later SetKind also turns the mapping direction of pairs already
    // added.
    bool IsRestore() const override { return m_kind == 3; }
    int GetEuidPairCount() const override { return m_oldEuids.size(); }
    // QList::value answers a null QUuid for a position outside the list instead of requiring a
    // valid one.
    QUuid GetOldEuid(int position) const override { return m_oldEuids.value(position); }
    QUuid GetNewEuid(int position) const override { return m_newEuids.value(position); }
    QUuid MapEuid(const QUuid& euid) const override;
    int GetSymbolEuidCount() const override { return int(m_symbols.size()); }
    QUuid FindSymbolEuid(const CalcSymbol* symbol) const override;
    int GetDiscardableEuidCount() const override { return m_discardable.size(); }
    bool IsDiscardableEuid(const QUuid& euid) const override { return m_discardable.contains(euid); }

private:
    int m_kind;
    int m_renameMode = 0;
    int m_scope = -1;
    int m_index = -1;
    bool m_keepIdentity = false;
    bool m_identityReused = false;
    bool m_keepNames = false;
    bool m_dependentsChanged = false;
    // Grows together with m_newEuids, in AddEuidPair: the same position holds both sides of one
    // replacement, which is why counting one list is enough.
    QList<QUuid> m_oldEuids;
    QList<QUuid> m_newEuids;
    // Not owned: the pointers are stored and compared, not dereferenced or deleted here. Position
    // i goes with position i of m_symbolEuids.
    std::vector<CalcSymbol*> m_symbols;
    QList<QUuid> m_symbolEuids;
    QList<QUuid> m_discardable;
};
